// x86 "sequence_reshape", "sequence_concat" and the sequence arithmetic: the
// worked examples as tables, both reshape element types, and the LoDs and
// attributes refused before Out changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::RunX86;

// Each value equals its own flat index, so an element that is moved, dropped or repeated shows up
// when the output is compared with a second Iota of the same length.
std::vector<float> Iota(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i);
  return v;
}

// Reshaping keeps the flat values and their order; only the row width changes. Each offset is
// therefore rescaled by old width over new width, and the first dimension becomes the element
// count over new_dim.
TEST(X86SequenceReshapeTest, RescalesTheLodForEveryWidthAndElementType) {
  const struct {
    int new_dim;
    std::vector<int64_t> dims;
    std::vector<uint64_t> lod;
  } cases[] = {{8, {3, 8}, {0, 1, 3}}, {2, {12, 2}, {0, 4, 12}}, {4, {6, 4}, {0, 2, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.new_dim);
    TensorLite x, out;
    Fill(&x, {6, 4}, Iota(24));
    x.set_lod({{0, 2, 6}});
    operators::SequenceReshapeParam p;
    p.X = &x;
    p.Out = &out;
    p.new_dim = c.new_dim;
    RunX86("sequence_reshape", p);
    EXPECT_EQ(out.dims().Vectorize(), c.dims);
    EXPECT_EQ(out.lod(), (LoD{c.lod}));
    EXPECT_EQ(Floats(out), Iota(24));

    TensorLite ints, int_out;
    ints.Resize(std::vector<int64_t>{6, 4});
    int64_t* v = ints.mutable_data<int64_t>();
    // Values start at 2^33, which neither a 32-bit integer nor a float can carry exactly, so a
    // copy that passes through a narrower type changes them.
    for (int i = 0; i < 24; ++i) v[i] = (int64_t{1} << 33) + i;
    ints.set_lod({{0, 2, 6}});
    // The same record is reused with its tensors swapped; new_dim stays, so both element types
    // must give the same shape and LoD.
    p.X = &ints;
    p.Out = &int_out;
    RunX86("sequence_reshape", p, PrecisionType::kInt64);
    EXPECT_EQ(int_out.dims().Vectorize(), c.dims);
    EXPECT_EQ(int_out.lod(), (LoD{c.lod}));
    EXPECT_EQ(int_out.data<int64_t>()[23], (int64_t{1} << 33) + 23);
  }
}

TEST(X86SequenceReshapeTest, RefusalsLeaveOutsLodAlone) {
  // Every row breaks one condition. With new_dim 3 the whole tensor would still divide (24/3 = 8
  // rows), but the first sequence holds 2*4 = 8 values, which is no multiple of 3: divisibility is
  // required of each sequence, not just of the total. The last offset must also equal the row
  // count exactly, neither above it (6 against 5 rows) nor below it (5 against 6).
  const struct {
    const char* name;
    std::vector<int64_t> dims;
    LoD lod;
    int new_dim;
  } cases[] = {{"sequence not a multiple", {6, 4}, {{0, 2, 6}}, 3},
               {"rows past the last offset", {5, 4}, {{0, 2, 6}}, 2},
               {"rows short of it", {6, 4}, {{0, 2, 5}}, 2},
               {"two levels", {6, 4}, {{0, 6}, {0, 2, 6}}, 2},
               {"no offset", {6, 4}, {{}}, 2},
               {"zero width", {6, 4}, {{0, 2, 6}}, 0},
               {"negative width", {6, 4}, {{0, 2, 6}}, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x, out;
    Fill(&x, c.dims, Iota(static_cast<int>(c.dims[0] * c.dims[1])));
    x.set_lod(c.lod);
    // A marker LoD that no case could produce, so finding it afterwards shows that the kernel
    // threw before it set Out's LoD.
    out.set_lod({{0, 9}});
    operators::SequenceReshapeParam p;
    p.X = &x;
    p.Out = &out;
    p.new_dim = c.new_dim;
    EXPECT_ANY_THROW(RunX86("sequence_reshape", p));
    EXPECT_EQ(out.lod(), (LoD{{0, 9}}));
  }
}

// Out's sequence i is sequence i of each input, joined in the order of p.X. Sequence 0 takes row 0
// of x0 and rows 0-1 of x1, 3 rows; sequence 1 takes rows 1-2 of x0 and nothing from x1, whose
// second sequence is empty. The offsets are therefore 0, 3, 5.
TEST(X86SequenceConcatTest, InterleavesSequencesInInputOrder) {
  TensorLite x0, x1, out;
  Fill(&x0, {3, 2}, {0, 1, 2, 3, 4, 5});
  x0.set_lod({{0, 1, 3}});
  Fill(&x1, {2, 2}, {10, 11, 12, 13});
  x1.set_lod({{0, 2, 2}});
  operators::SequenceConcatParam p;
  p.X = {&x0, &x1};
  p.Out = &out;
  RunX86("sequence_concat", p);
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{5, 2}));
  EXPECT_EQ(out.lod(), (LoD{{0, 3, 5}}));
  EXPECT_EQ(Floats(out), (std::vector<float>{0, 1, 10, 11, 12, 13, 2, 3, 4, 5}));
}

// The first input sets the number of sequences: a later input's sequences
// past it are left out, its rows still count in Out's first dimension.
TEST(X86SequenceConcatTest, SequencesPastTheFirstInputsCountAreLeftOut) {
  TensorLite x0, x1, out;
  Fill(&x0, {3, 2}, {0, 1, 2, 3, 4, 5});
  x0.set_lod({{0, 1, 3}});
  Fill(&x1, {3, 2}, {10, 11, 12, 13, 14, 15});
  // Three sequences against two in x0: the last one, row 2 with values 14 and 15, has no partner.
  x1.set_lod({{0, 2, 2, 3}});
  operators::SequenceConcatParam p;
  p.X = {&x0, &x1};
  p.Out = &out;
  RunX86("sequence_concat", p);
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{6, 2}));
  EXPECT_EQ(out.lod(), (LoD{{0, 3, 5}}));
  // Out has 6 rows but its LoD covers 5, so only the first 10 values are compared; the contents of
  // the last row are not part of what is checked.
  const std::vector<float> want = {0, 1, 10, 11, 12, 13, 2, 3, 4, 5};
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + want.size()), want);
}

// x0 is valid in every case and x1 carries the fault, so the checks have to reach past the first
// input. Fewer sequences than x0 is refused, while more is accepted by the test before this one.
TEST(X86SequenceConcatTest, RefusesInputsThatDoNotLineUp) {
  const struct {
    const char* name;
    std::vector<int64_t> dims1;
    LoD lod1;
  } cases[] = {{"row sizes 2 and 3", {2, 3}, {{0, 2, 2}}},
               {"fewer sequences", {2, 2}, {{0, 2}}},
               {"offsets past the rows", {2, 2}, {{0, 2, 3}}},
               {"decreasing", {2, 2}, {{0, 2, 1}}},
               {"no LoD", {2, 2}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x0, x1, out;
    Fill(&x0, {3, 2}, {0, 1, 2, 3, 4, 5});
    x0.set_lod({{0, 1, 3}});
    Fill(&x1, c.dims1, Iota(static_cast<int>(c.dims1[0] * c.dims1[1])));
    x1.set_lod(c.lod1);
    operators::SequenceConcatParam p;
    p.X = {&x0, &x1};
    p.Out = &out;
    EXPECT_ANY_THROW(RunX86("sequence_concat", p));
    // Out starts with neither shape nor storage and must still have neither, so all inputs are
    // checked before Out is resized.
    EXPECT_FALSE(out.IsInitialized());
    EXPECT_TRUE(out.dims().empty());
  }
}

TEST(X86SequenceArithmeticTest, WorksOverTheOverlapAndCopiesTheRestOfX) {
  // Width 2; X sequences of 2 and 1 rows, Y of 1 and 2.
  const std::vector<float> xs = {1, 2, 3, 4, 5, 6};
  const std::vector<float> ys = {10, 20, 30, 40, 50, 60};
  // Types 1, 2 and 3 add, subtract Y from X, and multiply. Sequence 0 pairs X row 0 with Y row 0
  // and copies X row 1 (3, 4), since Y has no second row there. Sequence 1 pairs X row 2 (5, 6)
  // with Y row 1 (30, 40), giving 35, 46 for type 1; Y's row (50, 60) has no partner in X and is
  // unused.
  const struct {
    int op_type;
    std::vector<float> want;
  } cases[] = {{1, {11, 22, 3, 4, 35, 46}},
               {2, {-9, -18, 3, 4, -25, -34}},
               {3, {10, 40, 3, 4, 150, 240}}};
  // Both op names must give the same results over the whole table.
  for (const char* op : {"sequence_arithmetic", "search_seq_arithmetic"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(op) + " " + std::to_string(c.op_type));
      TensorLite x, y, out;
      Fill(&x, {3, 2}, xs);
      x.set_lod({{0, 2, 3}});
      Fill(&y, {3, 2}, ys);
      y.set_lod({{0, 1, 3}});
      operators::SequenceArithmeticParam p;
      p.X = &x;
      p.Y = &y;
      p.Out = &out;
      p.op_type = c.op_type;
      RunX86(op, p);
      EXPECT_EQ(Floats(out), c.want);
      EXPECT_EQ(out.lod(), x.lod());
    }
  }
}

// Only X's sequences are combined: sequences of Y past X's count are not read.
TEST(X86SequenceArithmeticTest, SequencesOfYPastXsAreIgnored) {
  TensorLite x, y, out;
  Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
  x.set_lod({{0, 2, 3}});
  Fill(&y, {3, 2}, Iota(6));
  y.set_lod({{0, 1, 2, 3}});
  operators::SequenceArithmeticParam p;
  p.X = &x;
  p.Y = &y;
  p.Out = &out;
  p.op_type = 1;
  RunX86("sequence_arithmetic", p);
  // Sequence 0: X rows 0-1 against Y row 0, the rest of X copied; sequence
  // 1: X row 2 against Y row 1.
  EXPECT_EQ(Floats(out), (std::vector<float>{1, 3, 3, 4, 7, 9}));
  EXPECT_EQ(out.lod(), x.lod());
}

// Y is read with X's row size only as far as X's last sequence reaches, so a
// narrower Y with further sequences is enough when it holds those elements.
TEST(X86SequenceArithmeticTest, YIsReadOnlyUpToTheEndOfXsSequences) {
  TensorLite x, y, out;
  Fill(&x, {2, 2}, {1, 2, 3, 4});
  x.set_lod({{0, 1, 2}});
  // Y holds 4 values, while its full LoD at X's width of 2 would need 4*2 = 8. X has two
  // sequences, so only Y's offsets up to 2 count: 2*2 = 4 values, just enough. Sequence 0 reads
  // 10, 20 and sequence 1 reads 30, 40.
  Fill(&y, {4, 1}, {10, 20, 30, 40});
  y.set_lod({{0, 1, 2, 4}});
  operators::SequenceArithmeticParam p;
  p.X = &x;
  p.Y = &y;
  p.Out = &out;
  p.op_type = 1;
  RunX86("sequence_arithmetic", p);
  EXPECT_EQ(Floats(out), (std::vector<float>{11, 22, 33, 44}));
}

// Types 0 and 4 lie just outside the accepted 1 to 3. The two size cases fail on element counts:
// Y's offsets reach row 3, which at X's width of 2 needs 6 values, and the shapes {2, 2} and {3,
// 1} hold 4 and 3.
TEST(X86SequenceArithmeticTest, RefusesUnknownOperationsAndUnpairedLods) {
  const struct {
    const char* name;
    int op_type;
    std::vector<int64_t> y_dims;
    LoD y_lod;
  } cases[] = {{"op 0", 0, {3, 2}, {{0, 1, 3}}},
               {"op 4", 4, {3, 2}, {{0, 1, 3}}},
               {"fewer Y sequences", 1, {3, 2}, {{0, 3}}},
               {"Y shorter than its offsets at X's width", 1, {2, 2}, {{0, 1, 3}}},
               {"Y of narrower rows", 1, {3, 1}, {{0, 1, 3}}},
               {"Y decreasing", 1, {3, 2}, {{0, 2, 1}}},
               {"Y without LoD", 1, {3, 2}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x, y, out;
    Fill(&x, {3, 2}, {1, 2, 3, 4, 5, 6});
    x.set_lod({{0, 2, 3}});
    Fill(&y, c.y_dims, Iota(static_cast<int>(c.y_dims[0] * c.y_dims[1])));
    y.set_lod(c.y_lod);
    operators::SequenceArithmeticParam p;
    p.X = &x;
    p.Y = &y;
    p.Out = &out;
    p.op_type = c.op_type;
    EXPECT_ANY_THROW(RunX86("sequence_arithmetic", p));
    EXPECT_FALSE(out.IsInitialized());
  }
}

// Offsets index in 64 bits: sequences past 2^31 - 1 rows are reshaped,
// concatenated and combined (rows of no values here, so nothing is held).
TEST(X86SequenceKernelsTest, OffsetsPastThirtyTwoBitRows) {
  const int64_t rows = (int64_t{1} << 31) + 1;
  const auto Rows = [](TensorLite* t, int64_t n) {
    t->Resize(std::vector<int64_t>{n, 0});
    t->set_lod({{0, static_cast<uint64_t>(n)}});
  };
  {
    TensorLite x, out;
    Rows(&x, rows);
    operators::SequenceReshapeParam p;
    p.X = &x;
    p.Out = &out;
    p.new_dim = 1;
    RunX86("sequence_reshape", p);
    // With no values, the element count is 0, so there are 0 rows of width 1, and the offset 2^31
    // + 1 rescales to 0.
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(out.lod(), (LoD{{0, 0}}));
  }
  {
    TensorLite x0, x1, out;
    // The two inputs have 2^31 and 2^31 + 1 rows, so the sum is 2^32 + 1. That exceeds even an
    // unsigned 32-bit count, where it would wrap to 1.
    Rows(&x0, rows - 1);
    Rows(&x1, rows);
    operators::SequenceConcatParam p;
    p.X = {&x0, &x1};
    p.Out = &out;
    RunX86("sequence_concat", p);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{2 * rows - 1, 0}));
    EXPECT_EQ(out.lod(), (LoD{{0, static_cast<uint64_t>(2 * rows - 1)}}));
  }
  {
    TensorLite x, y, out;
    Rows(&x, rows);
    Rows(&y, rows);
    operators::SequenceArithmeticParam p;
    p.X = &x;
    p.Y = &y;
    p.Out = &out;
    p.op_type = 1;
    RunX86("sequence_arithmetic", p);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{rows, 0}));
    EXPECT_EQ(out.lod(), x.lod());
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
