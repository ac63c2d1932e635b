// Sequence pooling and its gradients against double definitions, over
// sequences of lengths 2, 0, 4 and 1 (and rows past the last sequence), the
// maximum's ties and NaNs, and the LoDs and shapes that are refused before
// anything is written.
#include "visioninfer/x86math/sequence_pooling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

constexpr TargetType kX86 = TargetType::kX86;
constexpr int64_t kW = 3;
// Sequence i owns the rows from kOffsets[i] up to, not including, kOffsets[i + 1], so the repeated
// 2 is what makes sequence 1 empty. The tests below write out 4 output rows, 12 pooled values and
// 8 input rows to match, and have to change along with these offsets.
const std::vector<uint64_t> kOffsets = {0, 2, 2, 6, 7};
using PoolF = SequencePoolFunctor<kX86, float>;
using GradF = SequencePoolGradFunctor<kX86, float>;

// On x86, where the kernels' tensors live: a tensor moved to another target
// gets fresh storage.
template <typename T>
void Fill(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<double>& v) {
  // The shape goes first because the storage is sized by it. v may not hold more values than dims
  // has room for; with fewer, the rest of the storage is left unset.
  t->Resize(dims);
  T* d = t->mutable_data<T>(kX86);
  for (size_t i = 0; i < v.size(); ++i) d[i] = static_cast<T>(v[i]);
}

// Widening float or int32 to double is exact, so comparing the result with EXPECT_EQ is still a
// bitwise-strict check of the stored numbers.
template <typename T>
std::vector<double> Values(const TensorLite& t) {
  return std::vector<double>(t.data<T>(), t.data<T>() + t.numel());
}

// Input rows with a spread of values, eight rows so the last is in no
// sequence.
std::vector<double> Input() {
  // Each value is a multiple of 0.25 and so exact in float. Within a column the remainders of r *
  // 5 by 7 differ over rows 0 to 6, so no sequence has a tied maximum and its index is
  // unambiguous. Row 0 is -2.5, 0.75, 4.
  std::vector<double> v;
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < kW; ++k) v.push_back(((r * 5 + k * 3) % 7) - 2.5 + 0.25 * k);
  }
  return v;
}

// Returns kW values per sequence, worked out in double whatever type is under test. For Input()
// and sequence 2, column 0 holds 0.5, -1.5, 3.5, 1.5 in rows 2 to 5: SUM 4, AVERAGE 1, SQRT 4 / 2
// = 2, MAX 3.5 at row 4, LAST 1.5, FIRST 0.5.
std::vector<double> Pooled(const std::string& type, const std::vector<double>& x,
                           const std::vector<uint64_t>& o, double pad, std::vector<int>* index) {
  std::vector<double> out;
  for (size_t i = 0; i + 1 < o.size(); ++i) {
    const int64_t lo = o[i], h = o[i + 1] - o[i];
    for (int k = 0; k < kW; ++k) {
      // An empty sequence yields the pad value for each type and -1 as its index. Leaving here
      // also keeps the averages from dividing by zero and x[lo * kW + k] from reading a row of the
      // next sequence.
      if (h == 0) {
        out.push_back(pad);
        if (index) index->push_back(-1);
        continue;
      }
      double sum = 0, best = x[lo * kW + k];
      // The index counts rows of the whole input, not rows within the sequence.
      int at = static_cast<int>(lo);
      for (int64_t r = lo; r < lo + h; ++r) {
        sum += x[r * kW + k];
        // The strict comparison keeps the earliest of equal values.
        if (x[r * kW + k] > best) best = x[r * kW + k], at = static_cast<int>(r);
      }
      if (type == "SUM") out.push_back(sum);
      if (type == "AVERAGE") out.push_back(sum / h);
      if (type == "SQRT") out.push_back(sum / std::sqrt(double(h)));
      if (type == "MAX") out.push_back(best);
      if (type == "LAST") out.push_back(x[(lo + h - 1) * kW + k]);
      if (type == "FIRST") out.push_back(x[lo * kW + k]);
      if (index) index->push_back(at);
    }
  }
  return out;
}

template <typename T>
void PoolCase(const std::string& type, bool is_test, double pad, const std::vector<int64_t>& dims,
              double tol) {
  const auto x = Input();
  TensorLite in, out, index;
  Fill<T>(&in, dims, x);
  in.set_lod({kOffsets});
  std::vector<int64_t> out_dims = dims;
  // One output row per sequence; the other extents carry over from the input.
  out_dims[0] = 4;
  // The 99s stand in for stale output: a value that the functor fails to overwrite, pad rows
  // included, shows up in the comparison.
  Fill<T>(&out, out_dims, std::vector<double>(12, 99));
  // The index gets a shape but no storage here, so its data is read further down only for the mode
  // in which the functor has to fill it.
  index.Resize(out_dims);
  std::vector<int> want_index;
  const auto want = Pooled(type, x, kOffsets, pad, &want_index);
  SequencePoolFunctor<kX86, T>()(Context<kX86>(), type, static_cast<T>(pad), in, &out, is_test,
                                 &index);
  const auto got = Values<T>(out);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << i;
  if (type == "MAX" && !is_test) {
    const std::vector<int> idx(index.data<int32_t>(), index.data<int32_t>() + index.numel());
    EXPECT_EQ(idx, want_index);
  }
}

TEST(SequencePoolTest, EveryTypeAgainstTheDefinition) {
  for (const char* type : {"SUM", "AVERAGE", "SQRT", "MAX", "LAST", "FIRST"}) {
    for (bool is_test : {true, false}) {
      for (double pad : {0.0, -5.0}) {
        // Both shapes have three values per row, so a single reference serves rank 2 and rank 3.
        // The pad of -5 tells a padded row from one that was merely zeroed.
        for (const auto& dims : {std::vector<int64_t>{8, kW}, std::vector<int64_t>{8, 1, kW}}) {
          SCOPED_TRACE(::testing::Message()
                       << type << " test " << is_test << " pad " << pad << " rank " << dims.size());
          PoolCase<float>(type, is_test, pad, dims, 1e-5);
          // The tighter bound would fail if the double form went through float anywhere.
          PoolCase<double>(type, is_test, pad, dims, 1e-12);
        }
      }
    }
  }
}

TEST(SequencePoolTest, LengthFourSquareRootAndMaxIndexByInputRow) {
  TensorLite in, out, index;
  Fill<float>(&in, {5, 1}, {1, 9, 3, 4, 5});
  in.set_lod({{0, 1, 5}});
  Fill<float>(&out, {2, 1}, {0, 0});
  PoolF()(Context<kX86>(), "SQRT", 0, in, &out);
  // Sequence 1 sums to 9 + 3 + 4 + 5 = 21 and is divided by the root of its length 4. Both results
  // are exact in float, hence the plain equality.
  EXPECT_EQ(Values<float>(out), (std::vector<double>{1, 21.0 / 2}));
  index.Resize({2, 1});
  PoolF()(Context<kX86>(), "MAX", 0, in, &out, false, &index);
  EXPECT_EQ(Values<float>(out), (std::vector<double>{1, 9}));
  EXPECT_EQ(index.data<int32_t>()[0], 0);
  // The 9 is the first row of its sequence but row 1 of the input, and the input row is what is
  // stored.
  EXPECT_EQ(index.data<int32_t>()[1], 1);
}

TEST(SequencePoolTest, MaxKeepsTheEarliestTieAndNeverTakesANaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TensorLite in, out, index;
  // Column 0 ties at rows 1 and 2; column 1 has a NaN in row 1; column 2
  // opens with a NaN.
  Fill<float>(&in, {3, 3}, {1, 2, nan, 4, nan, 8, 4, 3, 9});
  in.set_lod({{0, 3}});
  Fill<float>(&out, {1, 3}, {0, 0, 0});
  index.Resize({1, 3});
  PoolF()(Context<kX86>(), "MAX", 0, in, &out, false, &index);
  const float* o = out.data<float>();
  // A comparison with NaN is false. Column 1 therefore passes over its NaN and moves from 2 to 3
  // at row 2, while column 2 starts from its NaN, which neither 8 nor 9 can replace, so it keeps
  // NaN and index 0.
  EXPECT_EQ(o[0], 4);
  EXPECT_EQ(o[1], 3);
  EXPECT_TRUE(std::isnan(o[2]));
  const int32_t* idx = index.data<int32_t>();
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 2);
  EXPECT_EQ(idx[2], 0);
}

TEST(SequencePoolTest, NoSequenceAndUnknownTypes) {
  // MAX is not in this list because it pools one sequence per output row, and the single output
  // row here has no sequence behind it. MEDIAN passes since the type is not looked at until there
  // is a row to pool.
  for (const char* type : {"SUM", "AVERAGE", "SQRT", "LAST", "FIRST", "MEDIAN"}) {
    SCOPED_TRACE(type);
    // n sequences take n + 1 offsets, so a level with no offset and a level with one both describe
    // none, and the output must stay as it was.
    for (const LoD& lod : {LoD{{}}, LoD{{0}}}) {
      TensorLite in, out;
      Fill<float>(&in, {2, kW}, std::vector<double>(6, 1));
      in.set_lod(lod);
      Fill<float>(&out, {1, kW}, {99, 99, 99});
      PoolF()(Context<kX86>(), type, 0, in, &out);
      EXPECT_EQ(Values<float>(out), std::vector<double>(3, 99));
    }
  }
  // With no sequence the output still gets its storage.
  TensorLite none_in, fresh;
  Fill<float>(&none_in, {2, kW}, std::vector<double>(6, 1));
  none_in.set_lod({{0}});
  // Only the shape is set, so the precision and target checked below can come from nowhere but the
  // functor.
  fresh.Resize({0, kW});
  PoolF()(Context<kX86>(), "SUM", 0, none_in, &fresh);
  EXPECT_EQ(fresh.precision(), PrecisionType::kFloat);
  EXPECT_EQ(fresh.target(), kX86);
  // An unknown type fails only with a row to pool, after the pad rows of the
  // empty sequences before it.
  TensorLite in, out;
  Fill<float>(&in, {2, kW}, std::vector<double>(6, 1));
  // Two empty sequences: both output rows become the pad of 7 and the unknown type goes unnoticed.
  in.set_lod({{0, 0, 0}});
  Fill<float>(&out, {2, kW}, std::vector<double>(6, 99));
  PoolF()(Context<kX86>(), "MEDIAN", 7, in, &out);
  EXPECT_EQ(Values<float>(out), std::vector<double>(6, 7));
  in.set_lod({{0, 0, 2}});
  for (const char* type : {"MEDIAN", "sum"}) {
    SCOPED_TRACE(type);
    Fill<float>(&out, {2, kW}, std::vector<double>(6, 99));
    EXPECT_ANY_THROW(PoolF()(Context<kX86>(), type, 7, in, &out));
    // Sequence 0 is empty and gets its pad row before sequence 1 reaches the type, so a caller
    // that catches the failure finds the output partly written. The lower-case name fails too, as
    // types are matched by case.
    EXPECT_EQ(Values<float>(out), std::vector<double>({7, 7, 7, 99, 99, 99}));
  }
}

// Rows of no value pool to rows of no value: the maximum, last and first rows
// and their gradients copy nothing, there being no block to copy from.
TEST(SequencePoolTest, RowsOfNoValuePoolToRowsOfNone) {
  for (const char* type : {"MAX", "LAST", "FIRST"}) {
    SCOPED_TRACE(type);
    TensorLite in, out, index, grad;
    in.Resize({7, 0});
    in.mutable_data<float>(kX86);
    in.set_lod({kOffsets});
    out.Resize({4, 0});
    index.Resize({4, 0});
    PoolF()(Context<kX86>(), type, 0, in, &out, false, &index);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{4, 0}));
    grad.Resize({7, 0});
    grad.set_lod({kOffsets});
    // The pooled output doubles as the upstream gradient, since with no values only its shape
    // counts.
    GradF()(Context<kX86>(), type, out, &grad, &index);
    EXPECT_EQ(grad.numel(), 0);
  }
}

TEST(SequencePoolTest, RefusesLodsAndShapesBeforeWriting) {
  // Each case breaks one rule over an input of three rows. The decreasing offsets end at 1, inside
  // the rows, so looking at the last offset alone would let them through; the offsets starting at
  // 1 end exactly at the last row and are still refused.
  const struct {
    const char* name;
    LoD lod;
    std::vector<int64_t> out_dims;
  } cases[] = {
      {"offsets past the rows", {{0, 2, 5}}, {2, kW}},
      {"decreasing offsets", {{0, 3, 1}}, {2, kW}},
      {"not from 0", {{1, 2, 3}}, {2, kW}},
      {"no LoD", {}, {2, kW}},
      {"fewer output rows than sequences", {{0, 1, 3}}, {1, kW}},
      {"output rows of another width", {{0, 1, 3}}, {2, kW + 1}},
  };
  for (const char* type : {"SUM", "AVERAGE", "SQRT", "MAX", "LAST", "FIRST"}) {
    for (const auto& c : cases) {
      // The maximum pools as many sequences as the output has rows.
      if (std::string(type) == "MAX" && c.out_dims[0] == 1) continue;
      SCOPED_TRACE(::testing::Message() << type << ": " << c.name);
      TensorLite in, out, index;
      Fill<float>(&in, {3, kW}, std::vector<double>(9, 1));
      in.set_lod(c.lod);
      int64_t n = 1;
      for (int64_t d : c.out_dims) n *= d;
      // Filling with 99 lets the check after the throw prove that no row, not even that of a valid
      // first sequence, was written.
      Fill<float>(&out, c.out_dims, std::vector<double>(n, 99));
      index.Resize(c.out_dims);
      EXPECT_ANY_THROW(PoolF()(Context<kX86>(), type, 0, in, &out, false, &index));
      EXPECT_EQ(Values<float>(out), std::vector<double>(n, 99));
    }
  }
  // The maximum outside test mode needs an index of the pooled shape.
  TensorLite in, out, index;
  Fill<float>(&in, {3, kW}, std::vector<double>(9, 1));
  in.set_lod({{0, 1, 3}});
  Fill<float>(&out, {2, kW}, std::vector<double>(6, 99));
  // The row count is right but there is one column where three are pooled.
  index.Resize({2, 1});
  EXPECT_ANY_THROW(PoolF()(Context<kX86>(), "MAX", 0, in, &out, false, &index));
  EXPECT_ANY_THROW(PoolF()(Context<kX86>(), "MAX", 0, in, &out, false, nullptr));
  EXPECT_EQ(Values<float>(out), std::vector<double>(6, 99));
}

// The maximum takes its sequence count from the output: an output of fewer
// rows than the LoD has sequences pools only the first ones.
TEST(SequencePoolTest, MaxPoolsAsManySequencesAsTheOutputHasRows) {
  const auto x = Input();
  TensorLite in, out, index;
  Fill<float>(&in, {8, kW}, x);
  in.set_lod({kOffsets});
  Fill<float>(&out, {3, kW}, std::vector<double>(9, 99));
  index.Resize({3, kW});
  std::vector<int> want_index;
  auto want = Pooled("MAX", x, kOffsets, -1, &want_index);
  // The reference covers all four sequences, so it is cut to the 3 * 3 values of the output. The
  // empty sequence is among those kept, so the pad and the index -1 are still covered.
  want.resize(9);
  want_index.resize(9);
  PoolF()(Context<kX86>(), "MAX", -1, in, &out, false, &index);
  EXPECT_EQ(Values<float>(out), want);
  EXPECT_EQ(std::vector<int>(index.data<int32_t>(), index.data<int32_t>() + 9), want_index);
  Fill<float>(&out, {1, kW}, std::vector<double>(3, 99));
  // In test mode no index is written, so a null one is accepted.
  PoolF()(Context<kX86>(), "MAX", -1, in, &out, true, nullptr);
  EXPECT_EQ(Values<float>(out), std::vector<double>(want.begin(), want.begin() + 3));
}

// The maximum compares the input's extents after the first with the
// output's; further output extents of 1 keep the row width, more would read
// past the input.
TEST(SequencePoolTest, MaxTakesAnOutputWithFurtherExtents) {
  const auto x = Input();
  TensorLite in, out;
  Fill<float>(&in, {8, kW}, x);
  in.set_lod({kOffsets});
  Fill<float>(&out, {4, kW, 1}, std::vector<double>(12, 99));
  PoolF()(Context<kX86>(), "MAX", -1, in, &out, true, nullptr);
  EXPECT_EQ(Values<float>(out), Pooled("MAX", x, kOffsets, -1, nullptr));
  // Each output row now has 3 * 3 = 9 values against the 3 of an input row.
  Fill<float>(&out, {4, kW, 3}, std::vector<double>(36, 99));
  EXPECT_ANY_THROW(PoolF()(Context<kX86>(), "MAX", -1, in, &out, true, nullptr));
}

template <typename T>
void GradCase(const std::string& type, double tol) {
  const auto x = Input();
  const std::vector<double> g = {1, -2, 3, 5, 6, 7, 0.5, 4, -8, 2, 2, 2};
  TensorLite in, out, index, out_grad, in_grad;
  Fill<T>(&in, {8, kW}, x);
  in.set_lod({kOffsets});
  Fill<T>(&out, {4, kW}, std::vector<double>(12, 0));
  index.Resize({4, kW});
  // The forward pass is MAX whatever type is being tested, because its index is what the MAX
  // gradient follows. The other types are handed the same index and their expected values make no
  // use of it.
  SequencePoolFunctor<kX86, T>()(Context<kX86>(), "MAX", 0, in, &out, false, &index);
  Fill<T>(&out_grad, {4, kW}, g);
  Fill<T>(&in_grad, {8, kW}, std::vector<double>(24, 99));
  in_grad.set_lod({kOffsets});
  SequencePoolGradFunctor<kX86, T>()(Context<kX86>(), type, out_grad, &in_grad, &index);
  // Row 7 is in no sequence.
  const bool clears = type == "MAX" || type == "LAST" || type == "FIRST";
  // MAX, LAST and FIRST zero the whole gradient before placing values, so row 7 ends as 0. The
  // other three write only rows that belong to a sequence and leave row 7 at 99.
  std::vector<double> want(24, clears ? 0 : 99);
  for (size_t i = 0; i + 1 < kOffsets.size(); ++i) {
    const int64_t lo = kOffsets[i], h = kOffsets[i + 1] - lo;
    for (int64_t r = lo; r < lo + h; ++r) {
      for (int k = 0; k < kW; ++k) {
        // Row 1 of g belongs to the empty sequence and reaches no input row. For sequence 2 and
        // column 1 the upstream value is 4: SUM puts 4 in each of rows 2 to 5, AVERAGE 1, SQRT 2,
        // LAST 4 in row 5 alone and FIRST 4 in row 2 alone.
        const double gi = g[i * kW + k];
        double& w = want[r * kW + k];
        if (type == "SUM") w = gi;
        if (type == "AVERAGE") w = gi / h;
        if (type == "SQRT") w = gi / std::sqrt(double(h));
        if (type == "LAST") w = r == lo + h - 1 ? gi : 0;
        if (type == "FIRST") w = r == lo ? gi : 0;
        // The winning row is chosen per column: in sequence 2 the maxima lie in rows 4, 2 and 4,
        // so one upstream row is scattered over two input rows.
        if (type == "MAX") w = index.data<int32_t>()[i * kW + k] == r ? gi : 0;
      }
    }
  }
  const auto got = Values<T>(in_grad);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << i;
}

TEST(SequencePoolGradTest, EveryTypeSpreadsThePooledRow) {
  for (const char* type : {"SUM", "AVERAGE", "SQRT", "MAX", "LAST", "FIRST"}) {
    SCOPED_TRACE(type);
    GradCase<float>(type, 1e-6);
    GradCase<double>(type, 1e-14);
  }
}

TEST(SequencePoolGradTest, RefusesRowsOutsideTheGradient) {
  TensorLite out_grad, in_grad, index;
  Fill<float>(&out_grad, {2, kW}, std::vector<double>(6, 1));
  Fill<float>(&in_grad, {3, kW}, std::vector<double>(9, 99));
  in_grad.set_lod({{0, 1, 3}});
  // The 3 names a row past the gradient's three and comes after valid entries, so the whole index
  // has to be checked before the first value is placed.
  Fill<int32_t>(&index, {2, kW}, {0, 0, 0, 1, 3, 2});
  EXPECT_ANY_THROW(GradF()(Context<kX86>(), "MAX", out_grad, &in_grad, &index));
  EXPECT_ANY_THROW(GradF()(Context<kX86>(), "MAX", out_grad, &in_grad));
  for (const char* type : {"SUM", "AVERAGE", "SQRT", "LAST", "FIRST"}) {
    SCOPED_TRACE(type);
    in_grad.set_lod({{0, 1, 4}});
    EXPECT_ANY_THROW(GradF()(Context<kX86>(), type, out_grad, &in_grad));
    TensorLite narrow;
    Fill<float>(&narrow, {2, 2}, std::vector<double>(4, 1));
    // Puts back offsets that fit, so that the width of 2 is all that is left to refuse.
    in_grad.set_lod({{0, 1, 3}});
    EXPECT_ANY_THROW(GradF()(Context<kX86>(), type, narrow, &in_grad));
  }
  // Checked once after all the refusals. It also shows that the types which zero the gradient do
  // so only after their checks.
  EXPECT_EQ(Values<float>(in_grad), std::vector<double>(9, 99));
}

}  // namespace
}  // namespace varsok::lite::x86::math
