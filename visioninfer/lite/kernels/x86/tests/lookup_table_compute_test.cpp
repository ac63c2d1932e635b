// x86 "lookup_table" and "lookup_table_v2": rows by id, the padding id's
// zero row wherever it points, and an id outside the table stopping the run
// with the rows before it written and the rest of Out zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::X86Kernel;

constexpr int64_t kRows = 10, kWidth = 3;

struct Lookup {
  TensorLite w, ids, out;
  operators::LookupTableParam p;
  Lookup(const std::vector<int64_t>& id_values, int64_t padding_idx) {
    std::vector<float> table;
    for (int64_t i = 0; i < kRows * kWidth; ++i) table.push_back(static_cast<float>(i + 1));
    Fill(&w, {kRows, kWidth}, table);
    ids.Resize({static_cast<int64_t>(id_values.size()), 1});
    int64_t* d = ids.mutable_data<int64_t>();
    for (size_t i = 0; i < id_values.size(); ++i) d[i] = id_values[i];
    const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(id_values.size()));
    Fill(&out, {n, kWidth}, std::vector<float>(n * kWidth, 99));
    p.W = &w;
    p.Ids = &ids;
    p.Out = &out;
    p.padding_idx = padding_idx;
  }
  void Run(const std::string& op) {
    auto kernel = X86Kernel(op);
    ASSERT_TRUE(kernel);
    kernel->SetParam(p);
    kernel->Run();
  }
};

std::vector<float> Row(int64_t id) {
  if (id < 0) return std::vector<float>(kWidth, 0);
  std::vector<float> r;
  for (int64_t k = 0; k < kWidth; ++k) r.push_back(static_cast<float>(id * kWidth + k + 1));
  return r;
}

TEST(X86LookupTableTest, RowsByIdAndZeroRowsForThePaddingId) {
  const struct {
    std::vector<int64_t> ids;
    int64_t padding_idx;
    std::vector<int64_t> rows;  // -1: a zero row
  } cases[] = {
      {{3, 0, 9, 3}, 3, {-1, 0, 9, -1}},
      {{3, 0, 9}, -1, {3, 0, 9}},
      {{-5, 2, -5}, -5, {-1, 2, -1}},
      {{100, 7}, 100, {-1, 7}},
  };
  for (const char* op : {"lookup_table", "lookup_table_v2"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << op << " padding " << c.padding_idx);
      Lookup l(c.ids, c.padding_idx);
      l.Run(op);
      std::vector<float> want;
      for (int64_t r : c.rows) {
        const auto row = Row(r);
        want.insert(want.end(), row.begin(), row.end());
      }
      EXPECT_EQ(Floats(l.out), want);
    }
  }
  // No ids: Out, whatever its size, is all zeros.
  Lookup empty({}, -1);
  empty.Run("lookup_table_v2");
  EXPECT_EQ(Floats(empty.out), std::vector<float>(kWidth, 0));
  // Out is cleared over its whole shape, also past the rows of the ids.
  Lookup wide({4}, -1);
  Fill(&wide.out, {2, kWidth}, std::vector<float>(2 * kWidth, 99));
  wide.Run("lookup_table");
  std::vector<float> want = Row(4);
  want.resize(2 * kWidth, 0);
  EXPECT_EQ(Floats(wide.out), want);
}

TEST(X86LookupTableTest, StopsAtAnIdOutsideTheTable) {
  const struct {
    std::vector<int64_t> ids;
    int64_t padding_idx;
    std::vector<int64_t> rows;  // what Out holds when the check fails; -1: a zero row
  } cases[] = {
      {{0, -1}, -1, {0, -1}},
      {{1, 10, 2}, 3, {1, -1, -1}},
      {{3, 2, -2}, 3, {-1, 2, -1}},
      {{10}, 100, {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padding_idx);
    Lookup l(c.ids, c.padding_idx);
    auto kernel = X86Kernel("lookup_table");
    ASSERT_TRUE(kernel);
    kernel->SetParam(l.p);
    EXPECT_ANY_THROW(kernel->Run());
    std::vector<float> want;
    for (int64_t r : c.rows) {
      const auto row = Row(r);
      want.insert(want.end(), row.begin(), row.end());
    }
    EXPECT_EQ(Floats(l.out), want);
  }
  // Out must hold a table row per id.
  Lookup short_out({1, 2}, -1);
  Fill(&short_out.out, {1, kWidth}, std::vector<float>(kWidth, 99));
  auto kernel = X86Kernel("lookup_table");
  ASSERT_TRUE(kernel);
  kernel->SetParam(short_out.p);
  EXPECT_ANY_THROW(kernel->Run());
  EXPECT_EQ(Floats(short_out.out), std::vector<float>(kWidth, 99));
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
