// The matrix NMS host kernel: linear and Gaussian decay, the thresholds and
// top-k cuts, background classes, box numbering and the per-image LoD.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Rows = std::vector<std::vector<float>>;

struct Settings {
  int32_t background_label = -1;
  float score_threshold = 0.1f;
  float post_threshold = 0.0f;
  int32_t nms_top_k = -1;
  int32_t keep_top_k = -1;
  bool normalized = false;
  bool use_gaussian = false;
  float sigma = 2.0f;
};

struct Result {
  Rows rows;
  std::vector<int32_t> index;
  LoD lod;
};

// scores [N, C, M], boxes [N, M, 4] unless given.
std::optional<Result> Nms(const Dims& score_dims, const std::vector<float>& scores,
                          const std::vector<float>& boxes, const Settings& s,
                          const Dims& box_dims = {}) {
  TensorLite sc, bb, out, index;
  sc.Resize(score_dims);
  std::copy(scores.begin(), scores.end(), sc.mutable_data<float>());
  bb.Resize(box_dims.empty() ? Dims{score_dims[0], score_dims[2], 4} : box_dims);
  std::copy(boxes.begin(), boxes.end(), bb.mutable_data<float>());
  operators::MatrixNmsParam p;
  p.BBoxes = &bb;
  p.Scores = &sc;
  p.Out = &out;
  p.Index = &index;
  p.background_label = s.background_label;
  p.score_threshold = s.score_threshold;
  p.post_threshold = s.post_threshold;
  p.nms_top_k = s.nms_top_k;
  p.keep_top_k = s.keep_top_k;
  p.normalized = s.normalized;
  p.use_gaussian = s.use_gaussian;
  p.gaussian_sigma = s.sigma;
  auto kernels = KernelFactory::Global().Create("matrix_nms", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(p);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  Result r;
  const int64_t width = bb.dims()[2] + 2;
  EXPECT_EQ(out.dims()[1], width);
  EXPECT_EQ(index.dims().data(), (Dims{out.dims()[0], 1}));
  for (int64_t i = 0; i < out.dims()[0]; ++i) {
    r.rows.emplace_back(out.data<float>() + width * i, out.data<float>() + width * (i + 1));
    r.index.push_back(index.data<int32_t>()[i]);
  }
  EXPECT_EQ(out.lod(), index.lod());
  r.lod = out.lod();
  return r;
}

const std::vector<float> kTwin = {0, 0, 9, 9, 0, 0, 9, 9};

TEST(MatrixNmsComputeTest, LinearAndGaussianDecay) {
  // Two identical boxes of one class scored 0.9 and 0.8.
  auto r = Nms({1, 1, 2}, {0.9f, 0.8f}, kTwin, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{0, 0.9f, 0, 0, 9, 9}})) << "linear: decay 0";
  Settings gaussian;
  gaussian.use_gaussian = true;
  r = Nms({1, 1, 2}, {0.9f, 0.8f}, kTwin, gaussian);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 2u);
  EXPECT_NEAR(r->rows[1][1], 0.8 * std::exp(-2.0), 1e-6);
  EXPECT_EQ(r->index, (std::vector<int32_t>{0, 1}));
  // Touching boxes share a pixel only when unnormalized: IoU 1/115.
  const std::vector<float> touching = {0, 0, 9, 9, 9, 9, 12, 12};
  r = Nms({1, 1, 2}, {0.9f, 0.8f}, touching, {});
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->rows[1][1], 0.8 * (1 - 1.0 / 115), 1e-6);
  Settings normalized;
  normalized.normalized = true;
  r = Nms({1, 1, 2}, {0.9f, 0.8f}, touching, normalized);
  ASSERT_TRUE(r);
  EXPECT_FLOAT_EQ(r->rows[1][1], 0.8f) << "no overlap: no decay";
}

TEST(MatrixNmsComputeTest, ClassesCutsAndOrder) {
  // Two classes over three far-apart boxes; rows in decreasing score across
  // classes, labels as floats.
  const std::vector<float> boxes = {0, 0, 1, 1, 10, 10, 11, 11, 20, 20, 21, 21};
  const std::vector<float> scores = {0.5f, 0.05f, 0.7f, 0.6f, 0.9f, 0.2f};
  auto r = Nms({1, 2, 3}, scores, boxes, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.9f, 10, 10, 11, 11},
                           {0, 0.7f, 20, 20, 21, 21},
                           {1, 0.6f, 0, 0, 1, 1},
                           {0, 0.5f, 0, 0, 1, 1},
                           {1, 0.2f, 20, 20, 21, 21}}));
  Settings s;
  s.background_label = 0;
  EXPECT_EQ(Nms({1, 2, 3}, scores, boxes, s)->rows.size(), 3u);
  s = {};
  s.keep_top_k = 2;
  EXPECT_EQ(Nms({1, 2, 3}, scores, boxes, s)->rows.size(), 2u);
  s = {};
  s.nms_top_k = 1;
  EXPECT_EQ(Nms({1, 2, 3}, scores, boxes, s)->rows.size(), 2u) << "one per class";
  s.nms_top_k = 0;
  r = Nms({1, 2, 3}, scores, boxes, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, Rows{}) << "nothing for any class";
  EXPECT_EQ(r->lod, (LoD{{0, 0}}));
}

TEST(MatrixNmsComputeTest, ImagesNumberTheirBoxes) {
  // M = 100; image 1's box 3 is 103. Image 0 keeps nothing.
  std::vector<float> scores(200, 0), boxes(800, 0);
  scores[100 + 3] = 0.5f;
  for (int k = 0; k < 4; ++k) boxes[(100 + 3) * 4 + k] = static_cast<float>(k);
  auto r = Nms({2, 1, 100}, scores, boxes, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->index, (std::vector<int32_t>{103}));
  EXPECT_EQ(r->lod, (LoD{{0, 0, 1}}));
  EXPECT_EQ(r->rows, (Rows{{0, 0.5f, 0, 1, 2, 3}}));
  r = Nms({2, 1, 100}, std::vector<float>(200, 0), boxes, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lod, (LoD{{0, 0, 0}}));
  // A NaN score neither crashes the ordering nor loses the numbers.
  r = Nms({1, 1, 3}, {NAN, 0.5f, 0.4f}, {0, 0, 1, 1, 5, 5, 6, 6, 9, 9, 10, 10}, {});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 3u);
  EXPECT_EQ(r->rows[0][1], 0.5f);
}

// The images and boxes are the scores': the boxes of further images, further
// boxes of an image and coordinates past the fourth are not compared, the
// coordinates going out with each row; too few of any are refused.
TEST(MatrixNmsComputeTest, BoxesReadForTheScoresImagesAndBoxes) {
  const std::vector<float> scores = {0.9f, 0.8f};
  // Two images of three boxes: image 0's first two are the twins, at 5
  // coordinates each.
  std::vector<float> boxes(30, 7.0f);
  for (int b = 0; b < 2; ++b) {
    for (int k = 0; k < 4; ++k) boxes[b * 5 + k] = kTwin[b * 4 + k];
  }
  auto r = Nms({1, 1, 2}, scores, boxes, {}, {2, 3, 5});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{0, 0.9f, 0, 0, 9, 9, 7}}));
  EXPECT_EQ(r->index, (std::vector<int32_t>{0}));
  EXPECT_EQ(r->lod, (LoD{{0, 1}}));
  EXPECT_EQ(Nms({2, 1, 2}, {0.9f, 0.8f, 0.9f, 0.8f}, kTwin, {}, {1, 2, 4}), std::nullopt);
  EXPECT_EQ(Nms({1, 1, 2}, scores, {0, 0, 9, 9}, {}, {1, 1, 4}), std::nullopt);
  EXPECT_EQ(Nms({1, 1, 2}, scores, {0, 0, 9, 0, 0, 9}, {}, {1, 2, 3}), std::nullopt);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
