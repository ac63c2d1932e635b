// Detection and deformable models through CreateVarsokPredictor on the host
// kernels, against double-precision loops: box_coder decoding into matrix
// NMS (linear and Gaussian), RetinaNet detection output over two levels, and
// deformable convolutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>

#include "visioninfer/lite/api/tests/model_builder.h"
#include "visioninfer/lite/kernels/host/tests/deformable_conv_reference.h"

namespace varsok::lite {
namespace {

using operators::testing::Desc;
using testing::Blocks;
using Rows = std::vector<std::vector<double>>;

std::vector<float> Uniform(size_t n, float low, float high, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(low, high);
  std::vector<float> v(n);
  for (float& x : v) x = d(gen);
  return v;
}

void Feed(lite_api::VarsokPredictor& p, int index, const std::vector<int64_t>& dims,
          const std::vector<float>& values) {
  auto t = p.GetInput(index);
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<float>());
}

Rows Fetched(const lite_api::VarsokPredictor& p, int index, int64_t width) {
  auto t = p.GetOutput(index);
  const auto shape = t->shape();
  EXPECT_EQ(shape.size(), 2u);
  EXPECT_EQ(shape[1], width);
  Rows rows;
  for (int64_t i = 0; i < shape[0]; ++i) {
    rows.emplace_back(t->data<float>() + i * width, t->data<float>() + (i + 1) * width);
  }
  return rows;
}

void ExpectRows(const Rows& got, const Rows& want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size());
    for (size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_NEAR(got[i][k], want[i][k], tolerance) << "row " << i << " column " << k;
    }
  }
}

double Overlap(const double* a, const double* b, double n) {
  if (b[0] > a[2] || b[2] < a[0] || b[1] > a[3] || b[3] < a[1]) return 0;
  auto area = [n](const double* x) {
    return x[2] < x[0] || x[3] < x[1] ? 0.0 : (x[2] - x[0] + n) * (x[3] - x[1] + n);
  };
  const double inter = (std::min(a[2], b[2]) - std::max(a[0], b[0]) + n) *
                       (std::min(a[3], b[3]) - std::max(a[1], b[1]) + n);
  return inter / (area(a) + area(b) - inter);
}

// --- box_coder → matrix_nms ---------------------------------------------

constexpr int64_t kImages = 2, kPriors = 8, kClasses = 3;
const std::vector<float> kVariance = {0.1f, 0.1f, 0.2f, 0.2f};

std::vector<float> Priors() {
  std::vector<float> p;
  for (int64_t j = 0; j < kPriors; ++j) {
    // Overlapping squares along a diagonal, so the decay has work to do.
    const float x = static_cast<float>(j % 4) * 6, y = static_cast<float>(j / 4) * 6;
    p.insert(p.end(), {x, y, x + 11, y + 11});
  }
  return p;
}

// Decoded [N, M, 4] boxes with the end pixel counted.
std::vector<double> Decode(const std::vector<float>& priors, const std::vector<float>& deltas) {
  std::vector<double> out;
  for (int64_t i = 0; i < kImages; ++i) {
    for (int64_t j = 0; j < kPriors; ++j) {
      const float* p = priors.data() + 4 * j;
      const float* t = deltas.data() + (i * kPriors + j) * 4;
      const double pw = p[2] - p[0] + 1.0, ph = p[3] - p[1] + 1.0;
      const double cx = p[0] + 0.5 * pw + pw * kVariance[0] * t[0];
      const double cy = p[1] + 0.5 * ph + ph * kVariance[1] * t[1];
      const double w = std::exp(kVariance[2] * t[2]) * pw, h = std::exp(kVariance[3] * t[3]) * ph;
      out.insert(out.end(), {cx - 0.5 * w, cy - 0.5 * h, cx + 0.5 * w - 1, cy + 0.5 * h - 1});
    }
  }
  return out;
}

struct NmsOut {
  Rows rows;
  std::vector<int32_t> index;
  std::vector<uint64_t> lod;
};

NmsOut MatrixNms(const std::vector<double>& boxes, const std::vector<float>& scores, bool gaussian,
                 double threshold, double post, double sigma, int64_t keep) {
  NmsOut r;
  r.lod = {0};
  for (int64_t i = 0; i < kImages; ++i) {
    struct Kept {
      double score;
      int64_t c, box;
    };
    std::vector<Kept> kept;
    for (int64_t c = 0; c < kClasses; ++c) {
      const float* s = scores.data() + (i * kClasses + c) * kPriors;
      std::vector<int64_t> order;
      for (int64_t b = 0; b < kPriors; ++b) {
        if (s[b] > threshold) order.push_back(b);
      }
      std::stable_sort(order.begin(), order.end(),
                       [s](int64_t a, int64_t b) { return s[a] > s[b]; });
      const auto p = order.size();
      std::vector<double> iou_max(p, 0);
      std::vector<std::vector<double>> iou(p, std::vector<double>(p, 0));
      for (size_t a = 1; a < p; ++a) {
        for (size_t b = 0; b < a; ++b) {
          iou[a][b] = Overlap(&boxes[(i * kPriors + order[a]) * 4],
                              &boxes[(i * kPriors + order[b]) * 4], 1);
          iou_max[a] = std::max(iou_max[a], iou[a][b]);
        }
      }
      for (size_t a = 0; a < p; ++a) {
        double decay = 1;
        for (size_t b = 0; b < a; ++b) {
          const double d = gaussian
                               ? std::exp((iou_max[b] * iou_max[b] - iou[a][b] * iou[a][b]) * sigma)
                               : (1 - iou[a][b]) / (1 - iou_max[b]);
          decay = std::min(decay, d);
        }
        const double decayed = decay * s[order[a]];
        if (decayed > post) kept.push_back({decayed, c, order[a]});
      }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Kept& a, const Kept& b) { return a.score > b.score; });
    if (keep >= 0 && static_cast<size_t>(keep) < kept.size()) kept.resize(keep);
    for (const Kept& k : kept) {
      const double* b = &boxes[(i * kPriors + k.box) * 4];
      r.rows.push_back({static_cast<double>(k.c), k.score, b[0], b[1], b[2], b[3]});
      r.index.push_back(static_cast<int32_t>(i * kPriors + k.box));
    }
    r.lod.push_back(r.lod.back() + kept.size());
  }
  return r;
}

std::shared_ptr<lite_api::VarsokPredictor> DecodeThenNms(bool gaussian) {
  Blocks m(1);
  m.Input("deltas", VarDataType::FP32);
  m.Input("scores", VarDataType::FP32);
  m.Weight<float>("priors", {kPriors, 4}, Priors());
  for (const char* name : {"boxes", "out"}) m.Var(name, VarDataType::FP32);
  m.Var("index", VarDataType::INT32);
  m.Op(0, Desc("box_coder")
              .In("PriorBox", {"priors"})
              .In("TargetBox", {"deltas"})
              .Out("OutputBox", {"boxes"})
              .Text("code_type", "decode_center_size")
              .Attr("box_normalized", false)
              .Attr<int32_t>("axis", 0)
              .Floats("variance", kVariance));
  m.Op(0, Desc("matrix_nms")
              .In("BBoxes", {"boxes"})
              .In("Scores", {"scores"})
              .Out("Out", {"out"})
              .Out("Index", {"index"})
              .Attr<int32_t>("background_label", -1)
              .Attr<float>("score_threshold", 0.2f)
              .Attr<float>("post_threshold", 0.15f)
              .Attr<int32_t>("nms_top_k", -1)
              .Attr<int32_t>("keep_top_k", 9)
              .Attr("normalized", false)
              .Attr("use_gaussian", gaussian)
              .Attr<float>("gaussian_sigma", 2.0f));
  m.Output("out");
  m.Output("index");
  return m.Build();
}

TEST(DetectionModelsTest, BoxCoderDecodeIntoMatrixNms) {
  const std::vector<float> deltas = Uniform(kImages * kPriors * 4, -1, 1, 7);
  const std::vector<float> scores = Uniform(kImages * kClasses * kPriors, 0, 1, 8);
  const std::vector<double> boxes = Decode(Priors(), deltas);
  for (bool gaussian : {false, true}) {
    SCOPED_TRACE(gaussian ? "gaussian" : "linear");
    auto predictor = DecodeThenNms(gaussian);
    Feed(*predictor, 0, {kImages, kPriors, 4}, deltas);
    Feed(*predictor, 1, {kImages, kClasses, kPriors}, scores);
    predictor->Run();
    const NmsOut want = MatrixNms(boxes, scores, gaussian, 0.2, 0.15, 2.0, 9);
    ASSERT_GT(want.rows.size(), 4u);
    ExpectRows(Fetched(*predictor, 0, 6), want.rows, 1e-4);
    auto index = predictor->GetOutput(1);
    EXPECT_EQ(
        std::vector<int32_t>(index->data<int32_t>(), index->data<int32_t>() + want.index.size()),
        want.index);
    EXPECT_EQ(predictor->GetOutput(0)->lod(), (lite_api::LoD{want.lod}));
  }
}

// --- retinanet_detection_output ------------------------------------------

struct Level {
  int64_t anchors;
  std::vector<float> boxes, scores, anchor_boxes;
};

constexpr int64_t kRetinaClasses = 2;

Rows Retinanet(const std::vector<Level>& levels, const std::vector<float>& info, double threshold,
               double nms, int64_t keep, std::vector<uint64_t>* lod) {
  Rows rows;
  *lod = {0};
  for (int64_t i = 0; i < kImages; ++i) {
    const double height = info[i * 3], width = info[i * 3 + 1], scale = info[i * 3 + 2];
    std::map<int64_t, Rows> preds;
    for (size_t l = 0; l < levels.size(); ++l) {
      const Level& lv = levels[l];
      const double thr = l + 1 == levels.size() ? 0 : threshold;
      std::vector<std::pair<double, int64_t>> cands;
      for (int64_t j = 0; j < lv.anchors * kRetinaClasses; ++j) {
        const double s = lv.scores[i * lv.anchors * kRetinaClasses + j];
        if (s > thr) cands.emplace_back(s, j);
      }
      std::stable_sort(cands.begin(), cands.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      const double h = std::round(height / scale), w = std::round(width / scale);
      for (const auto& [s, j] : cands) {
        const int64_t a = j / kRetinaClasses, c = j % kRetinaClasses;
        const float* an = &lv.anchor_boxes[a * 4];
        const float* d = &lv.boxes[(i * lv.anchors + a) * 4];
        const double aw = an[2] - an[0] + 1.0, ah = an[3] - an[1] + 1.0;
        const double cx = an[0] + 0.5 * aw + aw * d[0], cy = an[1] + 0.5 * ah + ah * d[1];
        const double bw = std::exp(d[2]) * aw, bh = std::exp(d[3]) * ah;
        auto clip = [](double v, double hi) { return std::max(std::min(v, hi - 1), 0.0); };
        preds[c].push_back({clip((cx - 0.5 * bw) / scale, w), clip((cy - 0.5 * bh) / scale, h),
                            clip((cx + 0.5 * bw - 1) / scale, w),
                            clip((cy + 0.5 * bh - 1) / scale, h), s});
      }
    }
    struct Det {
      double score;
      int64_t c;
      std::vector<double> box;
    };
    std::vector<Det> dets;
    for (auto& entry : preds) {
      const int64_t c = entry.first;
      const Rows& list = entry.second;
      std::vector<size_t> order(list.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(),
                       [&list](size_t a, size_t b) { return list[a][4] > list[b][4]; });
      std::vector<size_t> kept;
      for (size_t o : order) {
        bool keep_it = true;
        for (size_t k : kept) keep_it = keep_it && Overlap(&list[o][0], &list[k][0], 1) <= nms;
        if (keep_it) kept.push_back(o);
      }
      for (size_t k : kept) dets.push_back({list[k][4], c, list[k]});
    }
    std::stable_sort(dets.begin(), dets.end(),
                     [](const Det& a, const Det& b) { return a.score > b.score; });
    if (static_cast<size_t>(keep) < dets.size()) dets.resize(keep);
    for (const Det& d : dets) {
      rows.push_back(
          {static_cast<double>(d.c + 1), d.score, d.box[0], d.box[1], d.box[2], d.box[3]});
    }
    lod->push_back(lod->back() + dets.size());
  }
  return rows;
}

TEST(DetectionModelsTest, RetinanetOverTwoLevels) {
  std::vector<Level> levels;
  for (int64_t l = 0; l < 2; ++l) {
    Level lv;
    lv.anchors = l == 0 ? 6 : 3;
    const float size = l == 0 ? 15 : 31;
    for (int64_t a = 0; a < lv.anchors; ++a) {
      const float x = static_cast<float>(a) * size * 0.6f;
      lv.anchor_boxes.insert(lv.anchor_boxes.end(), {x, x * 0.5f, x + size, x * 0.5f + size});
    }
    lv.boxes = Uniform(kImages * lv.anchors * 4, -0.3f, 0.3f, 20 + static_cast<unsigned>(l));
    lv.scores = Uniform(kImages * lv.anchors * kRetinaClasses, 0, 1, 30 + static_cast<unsigned>(l));
    levels.push_back(std::move(lv));
  }
  // Image 1 is shown at half size: its boxes are divided by 2 and clipped.
  const std::vector<float> info = {60, 80, 1, 120, 90, 2};
  Blocks m(1);
  m.Input("info", VarDataType::FP32);
  std::vector<std::string> boxes, scores, anchors;
  for (size_t l = 0; l < levels.size(); ++l) {
    const std::string n = std::to_string(l);
    m.Weight<float>("boxes" + n, {kImages, levels[l].anchors, 4}, levels[l].boxes);
    m.Weight<float>("scores" + n, {kImages, levels[l].anchors, kRetinaClasses}, levels[l].scores);
    m.Weight<float>("anchors" + n, {levels[l].anchors, 4}, levels[l].anchor_boxes);
    boxes.push_back("boxes" + n);
    scores.push_back("scores" + n);
    anchors.push_back("anchors" + n);
  }
  m.Var("out", VarDataType::FP32);
  m.Op(0, Desc("retinanet_detection_output")
              .In("BBoxes", boxes)
              .In("Scores", scores)
              .In("Anchors", anchors)
              .In("ImInfo", {"info"})
              .Out("Out", {"out"})
              .Attr<float>("score_threshold", 0.4f)
              .Attr<int32_t>("nms_top_k", 100)
              .Attr<float>("nms_threshold", 0.3f)
              .Attr<float>("nms_eta", 1.0f)
              .Attr<int32_t>("keep_top_k", 7));
  m.Output("out");
  auto predictor = m.Build();
  Feed(*predictor, 0, {kImages, 3}, info);
  predictor->Run();
  std::vector<uint64_t> lod;
  const Rows want = Retinanet(levels, info, 0.4, 0.3, 7, &lod);
  ASSERT_GT(want.size(), 4u);
  ExpectRows(Fetched(*predictor, 0, 6), want, 1e-4);
  EXPECT_EQ(predictor->GetOutput(0)->lod(), (lite_api::LoD{lod}));
}

// --- deformable_conv -------------------------------------------------------

// x, filter, offset and mask into y, at stride and dilation 1.
Desc DeformableConv(const std::vector<int32_t>& paddings, int32_t groups, int32_t step) {
  return Desc("deformable_conv")
      .In("Input", {"x"})
      .In("Filter", {"filter"})
      .In("Offset", {"offset"})
      .In("Mask", {"mask"})
      .Out("Output", {"y"})
      .Ints("strides", {1, 1})
      .Ints("paddings", paddings)
      .Ints("dilations", {1, 1})
      .Attr<int32_t>("groups", groups)
      .Attr<int32_t>("deformable_groups", groups)
      .Attr<int32_t>("im2col_step", step);
}

TEST(DetectionModelsTest, DeformableConvolutions) {
  using kernels::host::reference::Conv;
  Conv c;
  c.n = 3;
  c.c = 4;
  c.h = 5;
  c.w = 6;
  c.cout = 4;
  c.kh = 3;
  c.kw = 3;
  c.groups = 2;
  c.paddings = {1, 1, 1, 1};
  for (const auto& [offsets, step] : {std::pair{0.0f, 1}, std::pair{1.5f, 1}, std::pair{1.5f, 2}}) {
    SCOPED_TRACE(step);
    c.step = step;
    const auto d = kernels::host::reference::Random(c, offsets, 40);
    const std::vector<double> want = offsets == 0 ? kernels::host::reference::Direct(c, d)
                                                  : kernels::host::reference::Reference(c, d);
    Blocks m(1);
    m.Input("x", VarDataType::FP32);
    m.Input("offset", VarDataType::FP32);
    m.Input("mask", VarDataType::FP32);
    m.Weight<float>("filter", {c.cout, c.c / c.groups, c.kh, c.kw}, d.filter);
    m.Var("y", VarDataType::FP32);
    m.Op(0, DeformableConv({1, 1}, c.groups, step));
    m.Output("y");
    auto predictor = m.Build();
    const int64_t taps = c.kh * c.kw;
    Feed(*predictor, 0, {c.n, c.c, c.h, c.w}, d.input);
    Feed(*predictor, 1, {c.n, 2 * c.groups * taps, c.oh(), c.ow()}, d.offset);
    Feed(*predictor, 2, {c.n, c.groups * taps, c.oh(), c.ow()}, d.mask);
    predictor->Run();
    auto y = predictor->GetOutput(0);
    ASSERT_EQ(y->shape(), (std::vector<int64_t>{c.n, c.cout, c.oh(), c.ow()}));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(y->data<float>()[i], want[i], 1e-4) << i;
  }
}

// An image smaller than the filter has an output of no rows or columns: the
// convolution runs and computes nothing, with offsets and masks of no cell.
TEST(DetectionModelsTest, DeformableConvolutionOfAnImageSmallerThanItsFilter) {
  Blocks m(1);
  m.Input("x", VarDataType::FP32);
  m.Input("offset", VarDataType::FP32);
  m.Input("mask", VarDataType::FP32);
  m.Weight<float>("filter", {4, 2, 3, 3}, Uniform(4 * 2 * 9, -1, 1, 41));
  m.Var("y", VarDataType::FP32);
  m.Op(0, DeformableConv({0, 0}, 1, 1));
  m.Output("y");
  auto predictor = m.Build();
  ASSERT_TRUE(predictor);
  Feed(*predictor, 0, {2, 2, 2, 2}, Uniform(16, -1, 1, 42));
  Feed(*predictor, 1, {2, 18, 0, 0}, {});
  Feed(*predictor, 2, {2, 9, 0, 0}, {});
  // (2 - 3) / 1 + 1 = 0 in both directions.
  for (int run = 0; run < 2; ++run) {
    predictor->Run();
    EXPECT_EQ(predictor->GetOutput(0)->shape(), (std::vector<int64_t>{2, 4, 0, 0}));
  }
}

}  // namespace
}  // namespace varsok::lite
