// The CRF decoding kernel: Viterbi paths against a brute force over every
// tag path, both input forms, the label comparison, and the inputs it refuses
// where it meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

using Dims = std::vector<int64_t>;
using Path = std::vector<int64_t>;

template <typename T>
TensorLite* Fill(TensorLite* t, const Dims& dims, const std::vector<T>& values) {
  t->Resize(dims);
  std::copy(values.begin(), values.end(), t->mutable_data<T>());
  return t;
}

// The best path of S rows of D scores, over all D^S paths, in double.
Path BruteForce(const std::vector<float>& x, int64_t s, int64_t d, const std::vector<float>& w) {
  Path best_path, path(s, 0);
  double best = -1e300;
  while (true) {
    double score = w[path[0]] + w[d + path[s - 1]];
    for (int64_t k = 0; k < s; ++k) score += x[k * d + path[k]];
    for (int64_t k = 1; k < s; ++k) score += w[(2 + path[k - 1]) * d + path[k]];
    if (score > best) {
      best = score;
      best_path = path;
    }
    int64_t k = s - 1;
    while (k >= 0 && ++path[k] == d) path[k--] = 0;
    if (k < 0) break;
  }
  return best_path;
}

struct Crf {
  TensorLite emission, transition, label, length, path;
  operators::CrfDecodingParam param;
  Crf() {
    param.Emission = &emission;
    param.Transition = &transition;
    param.ViterbiPath = &path;
  }
  std::optional<Path> Run() {
    auto kernels = KernelFactory::Global().Create("crf_decoding", TargetType::kHost,
                                                  PrecisionType::kFloat, DataLayoutType::kNCHW);
    kernels.front()->SetParam(param);
    try {
      kernels.front()->Run();
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return Path(path.data<int64_t>(), path.data<int64_t>() + path.numel());
  }
};

TEST(CrfDecodingComputeTest, BothFormsMatchABruteForce) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> score(-2.0f, 2.0f);
  for (int64_t d = 1; d <= 3; ++d) {
    std::vector<float> w((d + 2) * d);
    for (float& v : w) v = score(random);
    // Three sequences of 5, 1 and 3 rows; 5 is the padded width.
    const std::vector<int64_t> lengths = {5, 1, 3};
    std::vector<std::vector<float>> rows;
    for (int64_t s : lengths) {
      rows.emplace_back(s * d);
      for (float& v : rows.back()) v = score(random);
    }
    SCOPED_TRACE(d);
    Crf lod;
    std::vector<float> flat;
    for (const auto& r : rows) flat.insert(flat.end(), r.begin(), r.end());
    Fill(&lod.emission, {9, d}, flat)->set_lod({{0, 5, 6, 9}});
    Fill(&lod.transition, {d + 2, d}, w);
    lod.path.Resize(Dims{9, 1});
    Path expected;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Path best = BruteForce(rows[i], lengths[i], d, w);
      expected.insert(expected.end(), best.begin(), best.end());
    }
    EXPECT_EQ(lod.Run(), expected);

    Crf padded;
    std::vector<float> batch(3 * 5 * d, 0.0f);
    Path padded_expected(15, 0);
    size_t at = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      std::copy(rows[i].begin(), rows[i].end(), batch.begin() + i * 5 * d);
      for (int64_t k = 0; k < lengths[i]; ++k) padded_expected[i * 5 + k] = expected[at++];
    }
    Fill(&padded.emission, {3, 5, d}, batch);
    Fill(&padded.transition, {d + 2, d}, w);
    Fill<int64_t>(&padded.length, {3}, lengths);
    padded.param.Length = &padded.length;
    padded.path.Resize(Dims{3, 5});
    EXPECT_EQ(padded.Run(), padded_expected);
    EXPECT_EQ(padded.path.dims().data(), (Dims{15, 1}));

    // Labels equal to the path mark every position within a length.
    Fill<int64_t>(&padded.label, {3, 5}, padded_expected);
    padded.param.Label = &padded.label;
    Path marks(15, 0);
    for (size_t i = 0; i < lengths.size(); ++i) {
      for (int64_t k = 0; k < lengths[i]; ++k) marks[i * 5 + k] = 1;
    }
    EXPECT_EQ(padded.Run(), marks);
    Fill<int64_t>(&lod.label, {9}, expected)->set_lod({{0, 5, 6, 9}});
    lod.label.mutable_data<int64_t>()[0] = d;  // no such tag
    lod.param.Label = &lod.label;
    Path lod_marks(9, 1);
    lod_marks[0] = 0;
    EXPECT_EQ(lod.Run(), lod_marks);
  }
}

TEST(CrfDecodingComputeTest, TiesAndEmptySequences) {
  Crf crf;
  Fill<float>(&crf.emission, {2, 2}, {1, 0, 0, 1})->set_lod({{0, 0, 2}});
  std::vector<float> w(8, 0.0f);
  Fill(&crf.transition, {4, 2}, w);
  crf.path.Resize(Dims{2, 1});
  EXPECT_EQ(crf.Run(), Path({0, 1}));
  w[2 * 2 + 1] = -10;  // from tag 0 to tag 1
  Fill(&crf.transition, {4, 2}, w);
  EXPECT_EQ(crf.Run(), Path({0, 0}));

  Crf padded;
  Fill<float>(&padded.emission, {2, 3, 2}, {0, 1, 1, 0, 5, 5, 9, 9, 9, 9, 9, 9});
  Fill(&padded.transition, {4, 2}, std::vector<float>(8, 0.0f));
  Fill<int64_t>(&padded.length, {2}, {2, 0});
  padded.param.Length = &padded.length;
  padded.path.Resize(Dims{2, 3});
  EXPECT_EQ(padded.Run(), Path({1, 0, 0, 0, 0, 0}));
}

TEST(CrfDecodingComputeTest, RefusesWhatWouldReadPastItsInputs) {
  const auto padded = [](const Dims& lengths_dims, const std::vector<int64_t>& lengths,
                         PrecisionType precision = PrecisionType::kInt64) {
    Crf crf;
    Fill<float>(&crf.emission, {2, 3, 2}, std::vector<float>(12, 1.0f));
    Fill(&crf.transition, {4, 2}, std::vector<float>(8, 0.0f));
    if (precision == PrecisionType::kInt64) {
      Fill<int64_t>(&crf.length, lengths_dims, lengths);
    } else {
      Fill<int32_t>(&crf.length, lengths_dims, {lengths.begin(), lengths.end()});
    }
    crf.param.Length = &crf.length;
    crf.path.Resize(Dims{2, 3});
    return crf.Run();
  };
  EXPECT_TRUE(padded({2}, {3, 1}));
  EXPECT_TRUE(padded({2}, {6, 0}));   // past the width, within the batch
  EXPECT_FALSE(padded({2}, {7, 0}));  // past the batch
  EXPECT_FALSE(padded({2}, {0, 4}));
  EXPECT_FALSE(padded({2}, {-1, 0}));
  EXPECT_FALSE(padded({3}, {1, 1, 1}));    // more lengths than sequences
  EXPECT_FALSE(padded({2}, {1, 1}, PrecisionType::kInt32));

  Crf crf;
  Fill<float>(&crf.emission, {3, 2}, std::vector<float>(6, 1.0f));
  Fill(&crf.transition, {4, 2}, std::vector<float>(8, 0.0f));
  crf.path.Resize(Dims{3, 1});
  crf.emission.set_lod({{}});
  EXPECT_FALSE(crf.Run());  // an empty level
  crf.emission.set_lod({{0, 4}});
  EXPECT_FALSE(crf.Run());  // past the rows
  // Two levels fail once the path is zeroed.
  std::fill(crf.path.mutable_data<int64_t>(), crf.path.mutable_data<int64_t>() + 3, 7);
  crf.emission.set_lod({{0, 1}, {0, 1}});
  EXPECT_FALSE(crf.Run());
  EXPECT_EQ(Path(crf.path.data<int64_t>(), crf.path.data<int64_t>() + 3), Path(3, 0));
  crf.emission.set_lod({{0, 3}});
  ASSERT_TRUE(crf.Run());
  Fill<int64_t>(&crf.label, {4}, {0, 0, 0, 0})->set_lod({{0, 4}});
  crf.param.Label = &crf.label;
  EXPECT_FALSE(crf.Run());  // a label longer than the path
  crf.param.Label = nullptr;
  Fill<float>(&crf.emission, {3, 0}, {})->set_lod({{0, 3}});
  Fill<float>(&crf.transition, {2, 0}, {});
  EXPECT_FALSE(crf.Run());  // no tags
}

// Transition is read as D + 2 rows of D weights and Emission as rows of D
// scores, whatever their shapes; storage short of them is refused.
TEST(CrfDecodingComputeTest, WeightsAndScoresAreReadAsRowsOfTheTags) {
  const std::vector<float> x = {0.5f, 0.1f, 0.2f, 0.9f, 0.7f, 0.3f};
  const std::vector<float> w = {0.1f, 0.4f, 0.3f, 0.2f, 0.0f, 0.8f, 0.6f, 0.1f};
  const auto run = [&](const Dims& x_dims, const Dims& w_dims) {
    Crf crf;
    Fill(&crf.emission, x_dims, x)->set_lod({{0, 3}});
    Fill(&crf.transition, w_dims, w);
    crf.path.Resize(Dims{3, 1});
    return crf.Run();
  };
  const auto want = BruteForce(x, 3, 2, w);
  EXPECT_EQ(run({3, 2}, {4, 2}), want);
  EXPECT_EQ(run({3, 2}, {8}), want);
  EXPECT_EQ(run({3, 1, 2}, {2, 2, 2}), want);
  EXPECT_EQ(run({3, 2}, {3, 2}), std::nullopt);
}

// A padded length past the width decodes on into the next slot's rows; a
// sequence past the batch fails once the sequences before it are decoded.
TEST(CrfDecodingComputeTest, PaddedLengthsRunAcrossSlotsUntilTheBatchEnds) {
  const int64_t d = 2;
  std::vector<float> x(2 * 3 * d);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>((i * 7) % 5) - 2.0f;
  const std::vector<float> w = {0.5f, -1.0f, 0.25f, 0.0f, 1.0f, -0.5f, -0.75f, 0.5f};
  Crf crf;
  Fill(&crf.emission, {2, 3, d}, x);
  Fill(&crf.transition, {d + 2, d}, w);
  crf.param.Length = &crf.length;
  crf.path.Resize(Dims{2, 3});

  Fill<int64_t>(&crf.length, {2}, {4, 0});
  Path expected = BruteForce(std::vector<float>(x.begin(), x.begin() + 4 * d), 4, d, w);
  expected.resize(6, 0);
  EXPECT_EQ(crf.Run(), expected);

  Fill<int64_t>(&crf.length, {2}, {2, 4});
  EXPECT_EQ(crf.Run(), std::nullopt);
  Path first = BruteForce(std::vector<float>(x.begin(), x.begin() + 2 * d), 2, d, w);
  first.resize(6, 0);
  EXPECT_EQ(Path(crf.path.data<int64_t>(), crf.path.data<int64_t>() + 6), first);
}

}  // namespace
}  // namespace varsok::lite::kernels::host
