/*
 * Checks the host multiclass NMS kernels in two input layouts: scores by image, class and box, and
 * the LoD layout with scores by box and class. A fixture owns the tensors, binds them to the
 * kernel parameter and returns the output as flat rows of six: label, score and four coordinates.
 * Random batched input is compared with an independent greedy NMS in double, while the smaller
 * cases mostly use literal values. The tests also pin the LoD, the per-image counts, the index and
 * the state left after a refused run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

// Moves the one matching kernel out of the list, so the caller owns it. EXPECT is used because
// gtest's ASSERT macros cannot stand in a function that returns a value.
std::unique_ptr<KernelBase> Create(const std::string& op) {
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, PrecisionType::kFloat,
                                                DataLayoutType::kNCHW);
  EXPECT_EQ(kernels.size(), 1u) << op;
  return kernels.empty() ? nullptr : std::move(kernels.front());
}

// The shape is set first because mutable_data sizes the buffer from it. The copy has no length
// check: pass as many values as the dimensions multiply to, such as 24 for {3, 2, 4}.
void Fill(TensorLite* t, std::vector<int64_t> dims, const std::vector<float>& values) {
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<float>());
}

// The parameter holds raw pointers to the struct's own tensors, so a copied or moved object would
// still point at the old ones; tests build it in place. Index, rois and kept_num start unbound,
// and a test that needs them sets the pointer itself.
struct Nms {
  TensorLite boxes, scores, out, index, rois, kept_num;
  operators::MulticlassNmsParam param;
  Nms() {
    param.bboxes = &boxes;
    param.scores = &scores;
    param.output = &out;
    param.background_label = -1;
    param.score_threshold = 0.0f;
    param.nms_top_k = -1;
    param.nms_threshold = 0.5f;
    param.nms_eta = 1.0f;
    param.keep_top_k = -1;
  }
  // Each call builds a new kernel and passes the parameter again, so a test can change a field or
  // tensor between runs. The result is a copy in which row r starts at r * 6.
  std::vector<float> Run(const std::string& op = "multiclass_nms3") {
    auto kernel = Create(op);
    kernel->SetParam(param);
    kernel->Run();
    return std::vector<float>(out.data<float>(), out.data<float>() + out.numel());
  }
};

// Batch layout reference in double: candidates above the threshold, best
// first (ties by box index), greedy IoU with +1 for unnormalized boxes and the
// shrinking threshold, then the cap across classes.
std::vector<std::vector<double>> Reference(const std::vector<float>& boxes,
                                           const std::vector<float>& scores, int classes, int m,
                                           double threshold, double eta, double score_min,
                                           int keep_top_k, bool normalized) {
  const double n = normalized ? 0 : 1;
  auto area = [&](const float* b) {
    return (b[2] < b[0] || b[3] < b[1]) ? 0.0 : (b[2] - b[0] + n) * (b[3] - b[1] + n);
  };
  auto iou = [&](const float* a, const float* b) {
    // Without this exit, boxes apart on both axes would multiply two negative extents into a
    // positive overlap. Boxes that only touch go on: unnormalized {0, 0, 1, 1} and {1, 0, 2, 1}
    // share 1 * 2 of 4 + 4 - 2, an IoU of 0.333.
    if (b[0] > a[2] || a[0] > b[2] || b[1] > a[3] || a[1] > b[3]) return 0.0;
    const double inter = (std::min(a[2], b[2]) - std::max(a[0], b[0]) + n) *
                         (std::min(a[3], b[3]) - std::max(a[1], b[1]) + n);
    return inter / (area(a) + area(b) - inter);
  };
  std::vector<std::tuple<double, int, int>> kept_all;  // score, label, box
  std::map<int, std::vector<int>> kept;
  for (int c = 0; c < classes; ++c) {
    std::vector<int> order;
    for (int i = 0; i < m; ++i) {
      if (scores[c * m + i] > score_min) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return scores[c * m + a] > scores[c * m + b]; });
    // Each class starts again from the full threshold; shrinking in one class does not reach the
    // next.
    double t = threshold;
    for (int i : order) {
      bool keep = true;
      for (int j : kept[c]) keep = keep && iou(&boxes[i * 4], &boxes[j * 4]) <= t;
      if (!keep) continue;
      kept[c].push_back(i);
      // Only a kept box shrinks the threshold, and only while it is above 0.5: with eta 0.9, 0.7
      // goes to 0.63, 0.567, 0.5103 and 0.459, then stays.
      if (eta < 1 && t > 0.5) t *= eta;
    }
  }
  std::vector<std::pair<int, int>> rows;
  size_t total = 0;
  for (auto& [c, list] : kept) total += list.size();
  if (keep_top_k >= 0 && total > static_cast<size_t>(keep_top_k)) {
    std::vector<std::pair<int, int>> pairs;
    for (auto& [c, list] : kept) {
      for (int i : list) pairs.push_back({c, i});
    }
    // The pairs come in label order and, within a label, in the order they were kept, so the
    // stable sort gives equal scores to the lower label and then to the box kept earlier.
    std::stable_sort(pairs.begin(), pairs.end(), [&](auto a, auto b) {
      return scores[a.first * m + a.second] > scores[b.first * m + b.second];
    });
    pairs.resize(keep_top_k);
    // Regrouping by label puts the rows back in class order, best first within a class, rather
    // than in order of score over all classes.
    std::map<int, std::vector<int>> capped;
    for (auto& p : pairs) capped[p.first].push_back(p.second);
    kept = capped;
  }
  std::vector<std::vector<double>> out;
  for (auto& [c, list] : kept) {
    for (int i : list) {
      out.push_back({double(c), scores[c * m + i], boxes[i * 4], boxes[i * 4 + 1], boxes[i * 4 + 2],
                     boxes[i * 4 + 3]});
    }
  }
  return out;
}

TEST(MulticlassNmsComputeTest, MatchesTheReferenceOnRandomHeads) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(0, 50), size(1, 20), score(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const int classes = 3, m = 40;
    std::vector<float> boxes, scores;
    for (int i = 0; i < m; ++i) {
      const float x = coord(rng), y = coord(rng);
      boxes.insert(boxes.end(), {x, y, x + size(rng), y + size(rng)});
    }
    // Coarse scores so that ties occur.
    for (int i = 0; i < classes * m; ++i) scores.push_back(std::round(score(rng) * 10) / 10);
    Nms nms;
    Fill(&nms.boxes, {1, m, 4}, boxes);
    Fill(&nms.scores, {1, classes, m}, scores);
    // The remainders mix the settings: trial 0 has no shrinking, no cap and unnormalized boxes,
    // trial 1 has eta 0.9, a cap of 15 and normalized ones. At 0.4 eta changes nothing, as
    // shrinking needs more than 0.5.
    nms.param.nms_threshold = trial % 2 ? 0.7f : 0.4f;
    nms.param.nms_eta = trial % 3 ? 0.9f : 1.0f;
    nms.param.score_threshold = 0.2f;
    nms.param.keep_top_k = trial % 4 ? 15 : -1;
    nms.param.normalized = trial % 5 != 0;
    auto got = nms.Run("multiclass_nms");
    auto want = Reference(boxes, scores, classes, m, nms.param.nms_threshold, nms.param.nms_eta,
                          nms.param.score_threshold, nms.param.keep_top_k, nms.param.normalized);
    ASSERT_EQ(nms.out.dims()[0], static_cast<int64_t>(want.size())) << trial;
    for (size_t r = 0; r < want.size(); ++r) {
      for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[r * 6 + c], want[r][c], 1e-6) << trial;
    }
  }
}

// Five identical-width boxes in a row, each overlapping the previous kept one
// a little less than the last: IoU of neighbours at offset d is (10-d)/(10+d).
TEST(MulticlassNmsComputeTest, AdaptiveThresholdShrinksAboveOneHalf) {
  // Overlaps with the first box: 0.667, 0.6, 0.538, 0.481; the threshold
  // 0.7 → 0.63 → 0.567 → 0.5103 → 0.459 decides which survive.
  Nms nms;
  std::vector<float> boxes;
  for (float d : {0.f, 2.f, 2.5f, 3.f, 3.5f}) boxes.insert(boxes.end(), {d, 0, d + 10, 10});
  Fill(&nms.boxes, {1, 5, 4}, boxes);
  Fill(&nms.scores, {1, 1, 5}, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f});
  nms.param.normalized = true;
  nms.param.nms_threshold = 0.7f;
  nms.param.nms_eta = 0.9f;
  auto got = nms.Run();
  // The reference keeps boxes 0 and 2. Box 1 overlaps box 0 by 0.667, above 0.63; box 2 has 0.6
  // and stays, after which boxes 3 and 4 fall to their overlaps of 0.905 and 0.818 with box 2.
  auto want = Reference(boxes, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, 1, 5, 0.7, 0.9, 0.0, -1, true);
  ASSERT_EQ(nms.out.dims()[0], static_cast<int64_t>(want.size()));
  EXPECT_LT(want.size(), 5u);
  // The scores tell more than the count: a threshold fixed at 0.7 would also keep two boxes, but 0
  // and 1, giving 0.8 in the second row in place of 0.7.
  for (size_t r = 0; r < want.size(); ++r) EXPECT_FLOAT_EQ(got[r * 6 + 1], want[r][1]);
  // At exactly 0.5 the threshold never moves.
  nms.param.nms_threshold = 0.5f;
  // Boxes 0 and 4 survive, as their overlap of 0.481 is below 0.5; a step down to 0.45 would have
  // dropped box 4 and left one row.
  nms.Run();
  EXPECT_EQ(
      nms.out.dims()[0],
      static_cast<int64_t>(
          Reference(boxes, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, 1, 5, 0.5, 0.9, 0, -1, true).size()));
}

TEST(MulticlassNmsComputeTest, KeepTopKTiesGoToTheLowerLabel) {
  Nms nms;
  Fill(&nms.boxes, {1, 2, 4}, {0, 0, 1, 1, 5, 5, 6, 6});
  // Class 0 box 1 and class 1 box 0 share 0.5; the cap of 2 keeps class 0's.
  Fill(&nms.scores, {1, 2, 2}, {0.9f, 0.5f, 0.5f, 0.1f});
  nms.param.keep_top_k = 2;
  nms.index.Resize({1});
  nms.param.index = &nms.index;
  auto got = nms.Run();
  ASSERT_EQ(nms.out.dims().data(), (std::vector<int64_t>{2, 6}));
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[6], 0);
  EXPECT_FLOAT_EQ(got[7], 0.5f);
  // Row 1 came from box 1, so the index tells it apart from class 1's tied box 0.
  EXPECT_EQ(nms.index.data<int32_t>()[1], 1);
}

TEST(MulticlassNmsComputeTest, NothingKept) {
  for (bool with_index : {false, true}) {
    Nms nms;
    Fill(&nms.boxes, {3, 2, 4}, std::vector<float>(24, 0));
    Fill(&nms.scores, {3, 1, 2}, std::vector<float>(6, 0.0f));  // equal to the threshold
    nms.param.nms_rois_num = &nms.kept_num;
    if (with_index) nms.param.index = &nms.index;
    auto got = nms.Run();
    if (with_index) {
      EXPECT_EQ(nms.out.dims().data(), (std::vector<int64_t>{0, 6}));
      EXPECT_EQ(nms.index.dims().data(), (std::vector<int64_t>{0, 1}));
      EXPECT_EQ(nms.out.lod(), (LoD{{0, 0, 0, 0}}));
    } else {
      // Without Index an empty result becomes a single -1, a 1 x 1 tensor rather than a row of six
      // columns.
      EXPECT_EQ(nms.out.dims().data(), (std::vector<int64_t>{1, 1}));
      EXPECT_EQ(got, (std::vector<float>{-1}));
      EXPECT_EQ(nms.out.lod(), (LoD{{0, 1}}));
    }
    // The counts follow the LoD: with the placeholder row the first image
    // counts that one row; with Index bound every image counts 0.
    ASSERT_EQ(nms.kept_num.numel(), 3);
    EXPECT_EQ(std::vector<int32_t>(nms.kept_num.data<int32_t>(), nms.kept_num.data<int32_t>() + 3),
              (std::vector<int32_t>{with_index ? 0 : 1, 0, 0}));
  }
}

// LoD layout: per-class box variants, rows in ascending box index and the
// flat score position as index.
TEST(MulticlassNmsComputeTest, LodLayout) {
  Nms nms;
  // Three boxes, two classes; images of 2 and 1 boxes.
  std::vector<float> boxes;
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 2; ++c) {
      // Each class has its own box, class 1's shifted by 1: box 2 starts at 40 for class 0 and at
      // 41 for class 1, so a row shows which variant was used.
      const float o = 20.0f * i + c;
      boxes.insert(boxes.end(), {o, o, o + 5, o + 5});
    }
  }
  Fill(&nms.boxes, {3, 2, 4}, boxes);
  Fill(&nms.scores, {3, 2}, {0.3f, 0.0f, 0.8f, 0.0f, 0.0f, 0.6f});
  nms.rois.Resize({2});
  std::copy_n(std::vector<int32_t>{2, 1}.begin(), 2, nms.rois.mutable_data<int32_t>());
  nms.param.rois_num = &nms.rois;
  nms.param.index = &nms.index;
  nms.param.nms_rois_num = &nms.kept_num;
  auto got = nms.Run();
  ASSERT_EQ(nms.out.dims().data(), (std::vector<int64_t>{3, 6}));
  EXPECT_EQ(nms.out.lod(), (LoD{{0, 2, 3}}));
  // Box 0 before box 1 although box 1 scores higher.
  EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 6),
            (std::vector<float>{0, 0.3f, 0, 0, 5, 5}));
  EXPECT_EQ(std::vector<float>(got.begin() + 6, got.begin() + 12),
            (std::vector<float>{0, 0.8f, 20, 20, 25, 25}));
  EXPECT_EQ(std::vector<float>(got.begin() + 12, got.end()),
            (std::vector<float>{1, 0.6f, 41, 41, 46, 46}));
  // Each index is box * 2 + class over the whole batch: 0, then 1 * 2 + 0 = 2, then 2 * 2 + 1 = 5.
  // Counted within the second image, the last would be 1.
  EXPECT_EQ(std::vector<int32_t>(nms.index.data<int32_t>(), nms.index.data<int32_t>() + 3),
            (std::vector<int32_t>{0, 2, 5}));
  EXPECT_EQ(std::vector<int32_t>(nms.kept_num.data<int32_t>(), nms.kept_num.data<int32_t>() + 2),
            (std::vector<int32_t>{2, 1}));
}

// LoD layout: an image of no boxes is a slice of no rows, which fails the
// run before any output is shaped, whether the counts or the boxes' LoD
// give the images.
TEST(MulticlassNmsComputeTest, LodLayoutFailsAnImageWithoutBoxes) {
  for (bool counted : {true, false}) {
    SCOPED_TRACE(counted ? "RoisNum" : "LoD");
    Nms nms;
    Fill(&nms.boxes, {3, 2, 4}, std::vector<float>(24, 1));
    Fill(&nms.scores, {3, 2}, {0.3f, 0.0f, 0.8f, 0.0f, 0.0f, 0.6f});
    if (counted) {
      nms.rois.Resize({3});
      std::copy_n(std::vector<int32_t>{2, 0, 1}.begin(), 3, nms.rois.mutable_data<int32_t>());
      nms.param.rois_num = &nms.rois;
    } else {
      nms.boxes.set_lod({{0, 2, 2, 3}});
    }
    nms.param.index = &nms.index;
    nms.param.nms_rois_num = &nms.kept_num;
    // A shape this run would not produce, so any reshaping before the failure shows.
    nms.out.Resize({7, 7});
    EXPECT_ANY_THROW(nms.Run(counted ? "multiclass_nms3" : "multiclass_nms2"));
    EXPECT_EQ(nms.out.dims().data(), (std::vector<int64_t>{7, 7}));
    EXPECT_TRUE(nms.out.lod().empty());
    EXPECT_FALSE(nms.kept_num.IsInitialized());
  }
}

// The images are the scores': boxes of a further image are not read, and
// too few are refused.
TEST(MulticlassNmsComputeTest, BoxesOfMoreImagesThanScoresAreLeftAlone) {
  const std::vector<float> boxes = {0, 0, 1, 1, 5, 5, 6, 6};
  Nms one;
  Fill(&one.boxes, {1, 2, 4}, boxes);
  Fill(&one.scores, {1, 1, 2}, {0.5f, 0.4f});
  const auto want = one.Run("multiclass_nms");
  ASSERT_EQ(want, (std::vector<float>{0, 0.5f, 0, 0, 1, 1, 0, 0.4f, 5, 5, 6, 6}));
  Nms more;
  std::vector<float> two = boxes;
  two.insert(two.end(), 8, 9.0f);
  Fill(&more.boxes, {2, 2, 4}, two);
  Fill(&more.scores, {1, 1, 2}, {0.5f, 0.4f});
  EXPECT_EQ(more.Run("multiclass_nms"), want);
  EXPECT_EQ(more.out.lod(), (LoD{{0, 2}}));
  Nms fewer;
  Fill(&fewer.boxes, {1, 2, 4}, boxes);
  Fill(&fewer.scores, {2, 1, 2}, {0.5f, 0.4f, 0.3f, 0.2f});
  EXPECT_ANY_THROW(fewer.Run("multiclass_nms"));
}

TEST(MulticlassNmsComputeTest, RefusesBadInput) {
  {
    // Counts that claim more boxes than there are.
    Nms nms;
    Fill(&nms.boxes, {2, 1, 4}, std::vector<float>(8, 0));
    Fill(&nms.scores, {2, 1}, {0.5f, 0.5f});
    nms.rois.Resize({2});
    std::copy_n(std::vector<int32_t>{2, 1}.begin(), 2, nms.rois.mutable_data<int32_t>());
    nms.param.rois_num = &nms.rois;
    EXPECT_ANY_THROW(nms.Run());
    // The parameter points at the tensor, so editing the count is enough for the next run. Now -1
    // and 1 add up to 0, which a check for too many boxes in total would let through.
    nms.rois.mutable_data<int32_t>()[0] = -1;
    EXPECT_ANY_THROW(nms.Run());
  }
  {
    // Polygons cannot be compared.
    Nms nms;
    Fill(&nms.boxes, {1, 2, 8}, std::vector<float>(16, 1));
    Fill(&nms.scores, {1, 1, 2}, {0.5f, 0.4f});
    EXPECT_ANY_THROW(nms.Run());
  }
  {
    // Scores whose box count no longer matches the boxes.
    Nms nms;
    Fill(&nms.boxes, {1, 2, 4}, std::vector<float>(8, 1));
    Fill(&nms.scores, {1, 1, 3}, {0.5f, 0.4f, 0.3f});
    EXPECT_ANY_THROW(nms.Run());
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::host
