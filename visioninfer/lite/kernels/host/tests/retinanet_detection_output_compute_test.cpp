// The RetinaNet detection output host kernel: decoding and clipping, the
// per-level thresholds and top-k, suppression on the unnormalized overlap,
// the order and cap of each image's rows, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Rows = std::vector<std::vector<float>>;

// One level of N images: per image and anchor, 4 deltas and C scores.
struct Level {
  Dims bbox_dims, score_dims, anchor_dims;
  std::vector<float> deltas, scores, anchors;
};

// A level whose deltas are all zero, so every box is its anchor.
Level Anchored(int64_t images, int64_t classes, const Rows& anchors,
               const std::vector<float>& scores) {
  Level l;
  const auto m = static_cast<int64_t>(anchors.size());
  l.bbox_dims = {images, m, 4};
  l.score_dims = {images, m, classes};
  l.anchor_dims = {m, 4};
  l.deltas.assign(static_cast<size_t>(images * m * 4), 0.0f);
  l.scores = scores;
  for (const auto& a : anchors) l.anchors.insert(l.anchors.end(), a.begin(), a.end());
  return l;
}

struct Settings {
  float score_threshold = 0.05f;
  int32_t nms_top_k = 100;
  float nms_threshold = 0.5f;
  float nms_eta = 1.0f;
  int32_t keep_top_k = 100;
};

struct Result {
  Rows rows;
  LoD lod;
};

TensorLite Filled(const Dims& dims, const std::vector<float>& v) {
  TensorLite t;
  t.Resize(dims);
  float* p = t.mutable_data<float>();
  for (int64_t i = 0; i < t.numel() && i < static_cast<int64_t>(v.size()); ++i) p[i] = v[i];
  return t;
}

// `unpaired` Scores and Anchors tensors follow the levels, with no BBoxes.
std::optional<Result> Detect(const std::vector<Level>& levels, const Dims& info_dims,
                             const std::vector<float>& info, const Settings& s = {},
                             int unpaired = 0) {
  std::vector<TensorLite> boxes, scores, anchors;
  for (const Level& l : levels) {
    boxes.push_back(Filled(l.bbox_dims, l.deltas));
    scores.push_back(Filled(l.score_dims, l.scores));
    anchors.push_back(Filled(l.anchor_dims, l.anchors));
  }
  TensorLite im_info = Filled(info_dims, info), out;
  operators::RetinanetDetectionOutputParam param;
  for (size_t i = 0; i < levels.size(); ++i) {
    param.BBoxes.push_back(&boxes[i]);
    param.Scores.push_back(&scores[i]);
    param.Anchors.push_back(&anchors[i]);
  }
  TensorLite stray = Filled({1, 7, 3}, {});
  for (int i = 0; i < unpaired; ++i) {
    param.Scores.push_back(&stray);
    param.Anchors.push_back(&stray);
  }
  param.ImInfo = &im_info;
  param.Out = &out;
  param.score_threshold = s.score_threshold;
  param.nms_top_k = s.nms_top_k;
  param.nms_threshold = s.nms_threshold;
  param.nms_eta = s.nms_eta;
  param.keep_top_k = s.keep_top_k;
  auto kernels = KernelFactory::Global().Create("retinanet_detection_output", TargetType::kHost,
                                                PrecisionType::kFloat, DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u);
  kernels.front()->SetParam(param);
  try {
    kernels.front()->Run();
  } catch (const std::exception&) {
    EXPECT_TRUE(out.lod().empty());
    return std::nullopt;
  }
  Result r;
  EXPECT_EQ(out.dims().size(), 2u);
  EXPECT_EQ(out.dims()[1], 6);
  for (int64_t i = 0; i < out.dims()[0]; ++i) {
    r.rows.emplace_back(out.data<float>() + 6 * i, out.data<float>() + 6 * i + 6);
  }
  r.lod = out.lod();
  return r;
}

const Rows kNoRows;

TEST(RetinanetDetectionOutputComputeTest, DecodesScalesAndClips) {
  const Level level = Anchored(1, 1, {{0, 0, 15, 15}}, {0.9f});
  auto r = Detect({level}, {1, 3}, {100, 100, 1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.9f, 0, 0, 15, 15}}));
  EXPECT_EQ(r->lod, (LoD{{0, 1}}));
  r = Detect({level}, {1, 3}, {200, 200, 2});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.9f, 0, 0, 7.5f, 7.5f}}));
  // Width 101 at scale 2 rounds to 51: x is clipped to 50, y to 39 (80 / 2 − 1).
  r = Detect({Anchored(1, 1, {{-20, -20, 120, 120}}, {0.9f})}, {1, 3}, {80, 101, 2});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.9f, 0, 0, 50, 39}}));
  // Deltas move the centre by the anchor's size and scale it by exp.
  Level moved = level;
  moved.deltas = {0.5f, -0.25f, std::log(2.0f), 0.0f};
  r = Detect({moved}, {1, 3}, {100, 100, 1});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->rows.size(), 1u);
  // Centre (8 + 8, 8 − 4), width 32, height 16.
  const std::vector<float> want = {1, 0.9f, 0, 0, 31, 11};
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(r->rows[0][k], want[k], 1e-4) << k;
}

TEST(RetinanetDetectionOutputComputeTest, LevelThresholdsAndTopK) {
  // Three far-apart anchors per level; level 0 scores 0.05 (the threshold),
  // 0.3 and 0.6, the last level 0, 0.01 and 0.2.
  const Rows a = {{0, 0, 9, 9}, {20, 20, 29, 29}, {40, 40, 49, 49}};
  const Rows b = {{60, 0, 69, 9}, {0, 60, 9, 69}, {60, 60, 69, 69}};
  const Level first = Anchored(1, 1, a, {0.05f, 0.3f, 0.6f});
  const Level last = Anchored(1, 1, b, {0.0f, 0.01f, 0.2f});
  const std::vector<float> info = {100, 100, 1};
  auto r = Detect({first, last}, {1, 3}, info);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.6f, 40, 40, 49, 49},
                           {1, 0.3f, 20, 20, 29, 29},
                           {1, 0.2f, 60, 60, 69, 69},
                           {1, 0.01f, 0, 60, 9, 69}}));
  // A single level is the last: any positive score counts.
  r = Detect({first}, {1, 3}, info);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows.size(), 3u);
  // The top-k applies per level before decoding: -1 keeps all, 0 none.
  Settings s;
  s.nms_top_k = 1;
  r = Detect({first, last}, {1, 3}, info, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.6f, 40, 40, 49, 49}, {1, 0.2f, 60, 60, 69, 69}}));
  s.nms_top_k = -1;
  EXPECT_EQ(Detect({first, last}, {1, 3}, info, s)->rows.size(), 4u);
  s.nms_top_k = 0;
  r = Detect({first, last}, {1, 3}, info, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, kNoRows);
  EXPECT_EQ(r->lod, (LoD{{0, 0}}));
}

TEST(RetinanetDetectionOutputComputeTest, SuppressionOrderAndCap) {
  // Two classes; boxes [0,0,9,9] and [5,5,14,14] overlap 25 / 175 ≈ 0.1429
  // counted with the end pixel.
  const Rows anchors = {{0, 0, 9, 9}, {5, 5, 14, 14}, {50, 50, 59, 59}};
  // anchor-major: (class 0, class 1) per anchor.
  const Level level = Anchored(1, 2, anchors, {0.9f, 0.4f, 0.8f, 0.0f, 0.4f, 0.7f});
  const std::vector<float> info = {100, 100, 1};
  Settings s;
  s.nms_threshold = 0.15f;
  auto r = Detect({level}, {1, 3}, info, s);
  ASSERT_TRUE(r);
  // Across classes in descending score; the tie at 0.4 goes to class 0 first.
  EXPECT_EQ(r->rows, (Rows{{1, 0.9f, 0, 0, 9, 9},
                           {1, 0.8f, 5, 5, 14, 14},
                           {2, 0.7f, 50, 50, 59, 59},
                           {1, 0.4f, 50, 50, 59, 59},
                           {2, 0.4f, 0, 0, 9, 9}}));
  s.nms_threshold = 0.14f;
  r = Detect({level}, {1, 3}, info, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows.size(), 4u);
  EXPECT_EQ(r->rows[1], (std::vector<float>{2, 0.7f, 50, 50, 59, 59}));
  s.keep_top_k = 2;
  r = Detect({level}, {1, 3}, info, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, (Rows{{1, 0.9f, 0, 0, 9, 9}, {2, 0.7f, 50, 50, 59, 59}}));
  s.keep_top_k = 0;
  r = Detect({level}, {1, 3}, info, s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, kNoRows);
}

TEST(RetinanetDetectionOutputComputeTest, ImagesGetTheirOwnRows) {
  const Rows anchors = {{0, 0, 9, 9}, {30, 30, 39, 39}};
  // Image 0: nothing; image 1: two; image 2: one.
  const Level level = Anchored(3, 1, anchors, {0, 0, 0.5f, 0.6f, 0.7f, 0});
  auto r = Detect({level}, {3, 3}, {100, 100, 1, 100, 100, 1, 20, 20, 1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lod, (LoD{{0, 0, 2, 3}}));
  EXPECT_EQ(r->rows,
            (Rows{{1, 0.6f, 30, 30, 39, 39}, {1, 0.5f, 0, 0, 9, 9}, {1, 0.7f, 0, 0, 9, 9}}));
  // Nothing anywhere: [0, 6] and a LoD of zeros.
  r = Detect({Anchored(2, 1, anchors, {0, 0, 0, -1})}, {2, 3}, {10, 10, 1, 10, 10, 1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->rows, kNoRows);
  EXPECT_EQ(r->lod, (LoD{{0, 0, 0}}));
}

TEST(RetinanetDetectionOutputComputeTest, RefusesLevelsThatBreakLevelZero) {
  const Rows anchors = {{0, 0, 9, 9}, {30, 30, 39, 39}};
  const Level good = Anchored(1, 1, anchors, {0.5f, 0.6f});
  const std::vector<float> info = {100, 100, 1};
  ASSERT_TRUE(Detect({good, good}, {1, 3}, info));
  // The levels are BBoxes': Scores and Anchors past them are not read.
  const auto one = Detect({good}, {1, 3}, info);
  ASSERT_TRUE(one);
  const auto stray = Detect({good}, {1, 3}, info, {}, 2);
  ASSERT_TRUE(stray);
  EXPECT_EQ(stray->rows, one->rows);
  EXPECT_EQ(stray->lod, one->lod);
  Settings negative;
  negative.keep_top_k = -1;
  EXPECT_EQ(Detect({good}, {1, 3}, info, negative), std::nullopt);
  std::vector<Level> bad(5, good);
  bad[0].anchor_dims = {1, 4};    // fewer anchors than the level's rows
  bad[1].score_dims = {1, 2, 2};  // another class count than level 0
  bad[2].bbox_dims = {1, 3, 4};
  bad[3].bbox_dims = {1, 2, 5};
  bad[4].score_dims = {0, 2, 1};  // fewer images than level 0
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(Detect({good, bad[i]}, {1, 3}, info), std::nullopt) << i;
  }
  EXPECT_EQ(Detect({good}, {1, 2}, {100, 100}), std::nullopt);
  EXPECT_EQ(Detect({good}, {0, 3}, {}), std::nullopt);
}

// The images are level 0's scores': rows of further images, anchors past the
// level's boxes and information past the three values are not read.
TEST(RetinanetDetectionOutputComputeTest, TensorsHoldingMoreThanIsReadAreTaken) {
  const Rows anchors = {{0, 0, 9, 9}, {30, 30, 39, 39}};
  const Level good = Anchored(1, 1, anchors, {0.5f, 0.6f});
  const std::vector<float> info = {100, 100, 1};
  const auto want = Detect({good, good}, {1, 3}, info);
  ASSERT_TRUE(want);
  ASSERT_EQ(want->rows.size(), 2u);
  Level more = Anchored(2, 1, anchors, {0.5f, 0.6f, 0.9f, 0.9f});
  more.anchor_dims = {4, 4};
  more.anchors.insert(more.anchors.end(), 8, 50.0f);
  const auto got = Detect({good, more}, {2, 4}, {100, 100, 1, 0, 7, 7, 7, 7});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->rows, want->rows);
  EXPECT_EQ(got->lod, want->lod);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
