// x86 "sequence_pool": the pooled shape, an empty sequence's zero row under
// every type, and the LoDs refused before Out is reshaped.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

void RunPool(operators::SequencePoolParam p) {
  auto kernel = X86Kernel("sequence_pool");
  ASSERT_TRUE(kernel);
  kernel->SetParam(p);
  kernel->Run();
}

TEST(X86SequencePoolTest, EmptySequenceInTheMiddleGivesZerosUnderEveryType) {
  // Rows: one sequence of 1, an empty one, four equal rows v = (1, -2).
  const std::vector<float> x = {3, 5, 1, -2, 1, -2, 1, -2, 1, -2};
  const struct {
    std::string type;
    std::vector<float> last;  // the third sequence's row
    std::vector<float> first;
  } cases[] = {{"SUM", {4, -8}, {3, 5}},  {"AVERAGE", {1, -2}, {3, 5}}, {"SQRT", {2, -4}, {3, 5}},
               {"MAX", {1, -2}, {3, 5}},  {"LAST", {1, -2}, {3, 5}},    {"FIRST", {1, -2}, {3, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TensorLite in, out, max_index;
    Fill(&in, {5, 1, 2}, x);
    in.set_lod({{0, 1, 1, 5}});
    operators::SequencePoolParam p;
    p.X = &in;
    p.Out = &out;
    p.MaxIndex = &max_index;
    p.pooltype = c.type;
    RunPool(p);
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{3, 1, 2}));
    std::vector<float> want = c.first;
    want.insert(want.end(), {0, 0});
    want.insert(want.end(), c.last.begin(), c.last.end());
    EXPECT_EQ(Floats(out), want);
    EXPECT_TRUE(max_index.dims().empty());
  }
}

TEST(X86SequencePoolTest, UnknownTypeFailsOnlyWithRowsToPool) {
  TensorLite in, out;
  Fill(&in, {2, 2}, {1, 2, 3, 4});
  in.set_lod({{0, 0, 0}});
  operators::SequencePoolParam p;
  p.X = &in;
  p.Out = &out;
  p.pooltype = "MIN";
  RunPool(p);
  EXPECT_EQ(Floats(out), std::vector<float>(4, 0));
  in.set_lod({{0, 0, 2}});
  auto kernel = X86Kernel("sequence_pool");
  ASSERT_TRUE(kernel);
  kernel->SetParam(p);
  EXPECT_ANY_THROW(kernel->Run());
}

TEST(X86SequencePoolTest, RefusesLodsBeforeReshapingOut) {
  const struct {
    const char* name;
    LoD lod;
  } cases[] = {{"no level", {}},
               {"two levels", {{0, 2}, {0, 1, 2}}},
               {"no offset", {{}}},
               {"more sequences than rows", {{0, 0, 1, 1, 2}}},
               {"offsets past the rows", {{0, 1, 3}}},
               {"decreasing offsets", {{0, 2, 1}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite in, out;
    Fill(&in, {2, 2}, {1, 2, 3, 4});
    in.set_lod(c.lod);
    Fill(&out, {1, 2}, {99, 99});
    operators::SequencePoolParam p;
    p.X = &in;
    p.Out = &out;
    p.pooltype = "SUM";
    auto kernel = X86Kernel("sequence_pool");
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    EXPECT_ANY_THROW(kernel->Run());
    EXPECT_EQ(Floats(out), (std::vector<float>{99, 99}));
  }
}

// Offsets index in 64 bits: a sequence past 2^31 - 1 rows is pooled (rows of
// no values here, so nothing is held). Only the summing kernel takes each
// sequence's rows as 32 bits, and refuses more.
TEST(X86SequencePoolTest, SequencesPastThirtyTwoBitRows) {
  const int64_t rows = (int64_t{1} << 31) + 1;
  for (const char* type : {"AVERAGE", "SQRT", "SUM"}) {
    SCOPED_TRACE(type);
    TensorLite in, out;
    in.Resize(std::vector<int64_t>{rows, 0});
    in.set_lod({{0, 1, static_cast<uint64_t>(rows)}});
    operators::SequencePoolParam p;
    p.X = &in;
    p.Out = &out;
    p.pooltype = type;
    auto kernel = X86Kernel("sequence_pool");
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    if (std::string(type) == "SUM") {
      EXPECT_ANY_THROW(kernel->Run());
      continue;
    }
    kernel->Run();
    EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{2, 0}));
  }
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
