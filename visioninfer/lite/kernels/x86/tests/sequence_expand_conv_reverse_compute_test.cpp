// x86 "sequence_expand_as", "sequence_conv", "search_group_padding" and
// "sequence_reverse": the worked examples, a convolution against a double
// loop over each sequence's own rows, and fed LoDs refused before any output
// is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/tests/large_tensors.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using large_tensors::AllocationFailed;
using large_tensors::HeldThenShaped;
using testing::Fill;
using testing::Floats;
using testing::RunX86;

TEST(X86SequenceExpandAsTest, RepeatsEachRowOverItsSequence) {
  TensorLite x, y, out;
  Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
  // Y needs no shape or values, since its offsets alone say how often to repeat. Lengths 2, 0 and
  // 3 write row 0 twice, drop row 1 and write row 2 three times.
  y.set_lod({{0, 2, 2, 5}});
  out.Resize(std::vector<int64_t>{5, 2});
  operators::SequenceExpandAsParam p;
  p.X = &x;
  p.Y = &y;
  p.Out = &out;
  RunX86("sequence_expand_as", p);
  EXPECT_EQ(Floats(out), (std::vector<float>{1, 2, 1, 2, 5, 6, 5, 6, 5, 6}));
  // Out's shape is the op's: one with room to spare takes Y's rows first.
  Fill(&out, {12}, std::vector<float>(12, 9));
  RunX86("sequence_expand_as", p);
  EXPECT_EQ(Floats(out), (std::vector<float>{1, 2, 1, 2, 5, 6, 5, 6, 5, 6, 9, 9}));
}

TEST(X86SequenceExpandAsTest, RefusesLodsThatDoNotPairWithX) {
  // X has 3 rows, so exactly one level of four offsets fits. In the case of two levels the last
  // one would fit by itself, so it is the number of levels that is refused. Apart from the last
  // case, out_rows agrees with the offsets, which keeps Out's size from being the cause.
  const struct {
    const char* name;
    LoD lod;
    int64_t out_rows;
  } cases[] = {{"no level", {}, 5},
               {"two levels", {{0, 5}, {0, 2, 2, 5}}, 5},
               {"one offset", {{0}}, 0},
               {"fewer sequences than rows", {{0, 2, 5}}, 5},
               {"more sequences than rows", {{0, 1, 2, 3, 5}}, 5},
               {"decreasing", {{0, 4, 2, 5}}, 5},
               {"not from 0", {{1, 2, 3, 5}}, 4},
               {"Out too short", {{0, 2, 2, 5}}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x, y, out;
    Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
    y.set_lod(c.lod);
    out.Resize(std::vector<int64_t>{c.out_rows, 2});
    operators::SequenceExpandAsParam p;
    p.X = &x;
    p.Y = &y;
    p.Out = &out;
    EXPECT_ANY_THROW(RunX86("sequence_expand_as", p));
    EXPECT_FALSE(out.IsInitialized());
  }
}

// A window of length rows that begins start rows away from the output row: {-2, 3} covers the two
// rows before it and the row itself.
struct ConvCase {
  int start, length;
};

// Out row r = sum over k and c of x[r + k + start][c] · filter[k·W + c][n],
// rows outside r's own sequence counting as zero.
std::vector<double> ConvReference(const std::vector<float>& x, const std::vector<uint64_t>& lod,
                                  int64_t width, const std::vector<float>& filter, int64_t n,
                                  ConvCase c) {
  std::vector<double> out(lod.back() * n, 0);
  for (size_t s = 0; s + 1 < lod.size(); ++s) {
    for (int64_t r = lod[s]; r < static_cast<int64_t>(lod[s + 1]); ++r) {
      for (int k = 0; k < c.length; ++k) {
        // Signed on purpose: a negative start can take src below 0, and the offsets are cast for
        // the comparison because an unsigned -1 would look like a huge row.
        const int64_t src = r + k + c.start;
        if (src < static_cast<int64_t>(lod[s]) || src >= static_cast<int64_t>(lod[s + 1])) {
          continue;
        }
        for (int64_t j = 0; j < n; ++j) {
          for (int64_t w = 0; w < width; ++w) {
            // The filter has one row for each pair of window position and input column, and n
            // columns. With width 3 and n = 2, k = 1, w = 2 and j = 1 read filter row 5, value 11.
            out[r * n + j] += double{x[src * width + w]} * filter[(k * width + w) * n + j];
          }
        }
      }
    }
  }
  return out;
}

TEST(X86SequenceConvTest, WindowsStayInsideTheirSequence) {
  // Rows a = (1, 2), b = (3, 4) in one sequence, c = (5, 6) alone: with an
  // identity filter Out is the context projection itself.
  TensorLite x, filter, out;
  Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
  x.set_lod({{0, 2, 3}});
  std::vector<float> eye(36, 0);
  // A step of 7 walks the diagonal of a 6 × 6 matrix. The 6 filter rows are 3 window positions
  // times X's 2 columns.
  for (int i = 0; i < 6; ++i) eye[i * 7] = 1;
  Fill(&filter, {6, 6}, eye);
  out.Resize(std::vector<int64_t>{3, 6});
  operators::SequenceConvParam p;
  p.X = &x;
  p.Filter = &filter;
  p.Out = &out;
  p.contextStart = -1;
  p.contextLength = 3;
  RunX86("sequence_conv", p);
  // Row a has nothing before it, so its window opens with zeros. Row b's window ends in zeros
  // although c follows in memory, because c belongs to another sequence.
  EXPECT_EQ(Floats(out), (std::vector<float>{0, 0, 1, 2, 3, 4,  //
                                             1, 2, 3, 4, 0, 0,  //
                                             0, 0, 5, 6, 0, 0}));
}

// The context step and length are the projection's as given: a step of 0
// gives every row of a sequence the same window, a length of 0 no column
// and an Out of zeros.
TEST(X86SequenceConvTest, StepsAndLengthsAsGiven) {
  TensorLite x, filter, out;
  Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
  x.set_lod({{0, 2, 3}});
  std::vector<float> eye(16, 0);
  for (int i = 0; i < 4; ++i) eye[i * 5] = 1;
  Fill(&filter, {4, 4}, eye);
  out.Resize(std::vector<int64_t>{3, 4});
  operators::SequenceConvParam p;
  p.X = &x;
  p.Filter = &filter;
  p.Out = &out;
  p.contextStart = 0;
  p.contextLength = 2;
  // The window no longer moves with the row: a and b both see (a, b). The lone c fills its first
  // position, and the second falls outside its sequence and stays zero.
  p.contextStride = 0;
  RunX86("sequence_conv", p);
  EXPECT_EQ(Floats(out), (std::vector<float>{1, 2, 3, 4,  //
                                             1, 2, 3, 4,  //
                                             5, 6, 0, 0}));
  TensorLite no_rows;
  // The filter must have contextLength times X's width rows, which is 0 for a length of 0. Its 2
  // columns still set Out's width.
  Fill(&no_rows, {0, 2}, {});
  // Filled with 9s first, so the zeros expected below must have been written by the kernel and not
  // merely left there.
  Fill(&out, {3, 2}, std::vector<float>(6, 9));
  p.Filter = &no_rows;
  p.contextLength = 0;
  p.contextStride = 1;
  RunX86("sequence_conv", p);
  EXPECT_EQ(Floats(out), std::vector<float>(6, 0));
}

TEST(X86SequenceConvTest, MatchesADoubleLoopForEachWindow) {
  // The lengths are 4, 0, 1 and 4, so windows meet an empty sequence, a single row and neighbours
  // on both sides.
  const std::vector<uint64_t> lod = {0, 4, 4, 5, 9};
  constexpr int64_t kWidth = 3, kOut = 2;
  std::vector<float> xs(9 * kWidth);
  for (size_t i = 0; i < xs.size(); ++i) xs[i] = 0.25f * static_cast<float>(i % 7) - 0.5f;
  // The windows are the row alone, two that look back a little, and one that looks back 4 rows. No
  // sequence is longer than 4, so the first position of that last window always falls outside and
  // must add nothing.
  for (ConvCase c : {ConvCase{0, 1}, ConvCase{-2, 3}, ConvCase{-1, 2}, ConvCase{-4, 5}}) {
    SCOPED_TRACE(c.start);
    std::vector<float> fs(c.length * kWidth * kOut);
    for (size_t i = 0; i < fs.size(); ++i) fs[i] = 0.1f * static_cast<float>(i % 5) - 0.2f;
    TensorLite x, filter, out;
    Fill(&x, {9, kWidth}, xs);
    x.set_lod({lod});
    Fill(&filter, {c.length * kWidth, kOut}, fs);
    out.Resize(std::vector<int64_t>{9, kOut});
    operators::SequenceConvParam p;
    p.X = &x;
    p.Filter = &filter;
    p.Out = &out;
    p.contextStart = c.start;
    p.contextLength = c.length;
    RunX86("sequence_conv", p);
    const auto want = ConvReference(xs, lod, kWidth, fs, kOut, c);
    const auto got = Floats(out);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
  }
}

TEST(X86SequenceConvTest, RefusesLodsAndFiltersThatDoNotFit) {
  // X has 3 rows of 2 columns, so a length of 3 needs 6 filter rows. The first four cases keep
  // that filter and break the offsets, while the last keeps good offsets and gives 4 filter rows.
  const struct {
    const char* name;
    LoD lod;
    int64_t filter_rows;
    int length;
  } cases[] = {{"two levels", {{0, 3}, {0, 1, 3}}, 6, 3},
               {"no level", {}, 6, 3},
               {"past the rows", {{0, 2, 4}}, 6, 3},
               {"decreasing", {{0, 2, 1, 3}}, 6, 3},
               {"filter rows", {{0, 3}}, 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x, filter, out;
    Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
    x.set_lod(c.lod);
    Fill(&filter, {c.filter_rows, 2}, std::vector<float>(c.filter_rows * 2, 1));
    out.Resize(std::vector<int64_t>{3, 2});
    operators::SequenceConvParam p;
    p.X = &x;
    p.Filter = &filter;
    p.Out = &out;
    p.contextStart = -1;
    p.contextLength = c.length;
    EXPECT_ANY_THROW(RunX86("sequence_conv", p));
  }
}

TEST(X86SearchGroupPaddingTest, PadsEverySequenceToTheLongest) {
  TensorLite x, emb, fresh, padding;
  Fill(&x, {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  x.set_lod({{0, 1, 4}});
  operators::SearchGroupPaddingParam p;
  p.X = &x;
  p.Out_emb_padding = &emb;
  p.Out_new = &fresh;
  p.Out_padding = &padding;
  // Not zero, so that padded places in Out_padding differ from real rows, which are marked 0.
  p.pad_id = 7;
  RunX86("search_group_padding", p);
  // The longest sequence has 3 rows, so both take 3 and the output has 6. The sequence of one row
  // is followed by two rows of zeros: pad_id goes to Out_padding, not to the embeddings.
  EXPECT_EQ(emb.dims().Vectorize(), (std::vector<int64_t>{6, 2}));
  EXPECT_EQ(Floats(emb), (std::vector<float>{1, 2, 0, 0, 0, 0, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(emb.lod(), (LoD{{0, 3, 6}}));
  EXPECT_EQ(Floats(padding), (std::vector<float>{0, 7, 7, 0, 0, 0}));
  EXPECT_EQ(padding.lod(), (LoD{{0, 3, 6}}));
  // Out_new is not padded: it has one zero for each row of X and keeps X's own offsets.
  EXPECT_EQ(fresh.dims().Vectorize(), (std::vector<int64_t>{4, 1}));
  EXPECT_EQ(Floats(fresh), std::vector<float>(4, 0));
  EXPECT_EQ(fresh.lod(), (LoD{{0, 1, 4}}));
}

TEST(X86SearchGroupPaddingTest, RefusesOffsetsOutsideTheRows) {
  // In turn: no level at all, an end past the 4 rows, offsets that decrease, and a first offset
  // that is not 0.
  for (const LoD& lod : {LoD{}, LoD{{0, 1, 5}}, LoD{{0, 3, 2}}, LoD{{2, 4}}}) {
    TensorLite x, emb, fresh, padding;
    Fill(&x, {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
    x.set_lod(lod);
    operators::SearchGroupPaddingParam p;
    p.X = &x;
    p.Out_emb_padding = &emb;
    p.Out_new = &fresh;
    p.Out_padding = &padding;
    EXPECT_ANY_THROW(RunX86("search_group_padding", p));
    EXPECT_FALSE(emb.IsInitialized());
    EXPECT_FALSE(fresh.IsInitialized());
  }
}

TEST(X86SequenceReverseTest, ReversesWithinTheLastLevelForBothElementTypes) {
  // The two levels would give different results. Reversing by the first would order the rows 0, 4,
  // 3, 2, 1, while the last gives 1, 0, 4, 3, 2, with its empty sequence adding nothing.
  const LoD lod = {{0, 1, 5}, {0, 2, 2, 5}};
  {
    TensorLite x, y;
    Fill(&x, {5, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    x.set_lod(lod);
    operators::SequenceReverseParam p;
    p.X = &x;
    p.Y = &y;
    RunX86("sequence_reverse", p);
    EXPECT_EQ(Floats(y), (std::vector<float>{2, 3, 0, 1, 8, 9, 6, 7, 4, 5}));
    EXPECT_EQ(y.lod(), lod);
  }
  TensorLite x, y;
  x.Resize(std::vector<int64_t>{5});
  int64_t* v = x.mutable_data<int64_t>();
  // Values of 2^40 and more do not fit in 32 bits, so a copy through a narrower type would lose
  // them.
  for (int i = 0; i < 5; ++i) v[i] = int64_t{1} << (40 + i);
  x.set_lod(lod);
  operators::SequenceReverseParam p;
  p.X = &x;
  p.Y = &y;
  // The precision picks the kernel for 64-bit integers. X has one dimension here, so a row is a
  // single value.
  RunX86("sequence_reverse", p, PrecisionType::kInt64);
  const int64_t* out = y.data<int64_t>();
  EXPECT_EQ(std::vector<int64_t>(out, out + 5),
            (std::vector<int64_t>{v[1], v[0], v[4], v[3], v[2]}));
}

TEST(X86SequenceReverseTest, RefusesSharedDataAndBadOffsets) {
  TensorLite x;
  Fill(&x, {3, 1}, {1, 2, 3});
  x.set_lod({{0, 3}});
  operators::SequenceReverseParam in_place;
  in_place.X = &x;
  in_place.Y = &x;
  // Reversing onto the same data would overwrite rows that are still to be read. X must also come
  // out unchanged, so the refusal has to precede the first copy.
  EXPECT_ANY_THROW(RunX86("sequence_reverse", in_place));
  EXPECT_EQ(Floats(x), (std::vector<float>{1, 2, 3}));
  // In turn: no level, a level without offsets, an end past the 3 rows, decreasing offsets, and a
  // last level that starts at 1 although the level above it is valid.
  for (const LoD& lod : {LoD{}, LoD{{}}, LoD{{0, 4}}, LoD{{0, 2, 1}}, LoD{{0, 1}, {1, 3}}}) {
    TensorLite src, y;
    Fill(&src, {3, 1}, {1, 2, 3});
    src.set_lod(lod);
    operators::SequenceReverseParam p;
    p.X = &src;
    p.Y = &y;
    EXPECT_ANY_THROW(RunX86("sequence_reverse", p));
    EXPECT_FALSE(y.IsInitialized());
  }
}

// LoD offsets index in 64 bits: sequences past 2^31 - 1 rows are expanded,
// padded and reversed as far as memory goes, here to the first output's
// allocation, which no machine holds.
TEST(X86SequenceCopyKernelsTest, LodsPastThirtyTwoBitsMeetOnlyTheAllocation) {
  const uint64_t rows = (uint64_t{1} << 31) + 1;
  {
    TensorLite x, y, out;
    // The wide row is what makes Out impossible to hold: 2^31 + 1 rows of one float would be about
    // 8 GiB, which some machines have, while 2^20 columns raise it to about 2^53 bytes. X itself
    // takes 4 MiB.
    Fill(&x, {1, int64_t{1} << 20}, std::vector<float>(size_t{1} << 20, 1));
    y.set_lod({{0, rows}});
    HeldThenShaped(&out, {static_cast<int64_t>(rows), int64_t{1} << 20});
    operators::SequenceExpandAsParam p;
    p.X = &x;
    p.Y = &y;
    p.Out = &out;
    EXPECT_ANY_THROW(RunX86("sequence_expand_as", p));
    // A throw alone could also come from a refused LoD. This tells the two apart, so the offsets
    // must have passed the checks.
    EXPECT_TRUE(AllocationFailed(out));
  }
  // 2^39 rows of one value: an Out_new and a Y of 2^41 bytes.
  const int64_t long_rows = int64_t{1} << 39;
  {
    TensorLite x, emb, fresh, padding;
    // X gets a shape but no memory, so the output's allocation has to fail before any row is read.
    x.Resize(std::vector<int64_t>{long_rows, 1});
    x.set_lod({{0, static_cast<uint64_t>(long_rows)}});
    HeldThenShaped(&fresh, {1});
    operators::SearchGroupPaddingParam p;
    p.X = &x;
    p.Out_emb_padding = &emb;
    p.Out_new = &fresh;
    p.Out_padding = &padding;
    EXPECT_ANY_THROW(RunX86("search_group_padding", p));
    EXPECT_TRUE(AllocationFailed(fresh));
    // The full row count reached the shape before the allocation failed.
    EXPECT_EQ(fresh.dims().Vectorize(), (std::vector<int64_t>{long_rows, 1}));
  }
  {
    TensorLite x, y;
    x.Resize(std::vector<int64_t>{long_rows, 1});
    x.set_lod({{0, static_cast<uint64_t>(long_rows)}});
    HeldThenShaped(&y, {1});
    operators::SequenceReverseParam p;
    p.X = &x;
    p.Y = &y;
    EXPECT_ANY_THROW(RunX86("sequence_reverse", p));
    EXPECT_TRUE(AllocationFailed(y));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
