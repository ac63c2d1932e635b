// x86 "search_seq_fc", "search_fc" and "sequence_topk_avg_pooling": products
// against double loops, the bias binding, and the checks that fail before
// (or, for a bias of the wrong size, after) the product.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "visioninfer/lite/core/tests/large_tensors.h"
#include "visioninfer/lite/kernels/x86/tests/x86_kernel_test_util.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite::kernels::x86 {
namespace {

using testing::Fill;
using testing::Floats;
using testing::RunX86;

std::vector<float> Spread(int64_t n, float scale) {
  std::vector<float> v(n);
  for (int64_t i = 0; i < n; ++i) v[i] = scale * static_cast<float>(i % 5 - 2);
  return v;
}

// Row i of X times Wᵀ, plus b when given.
std::vector<double> Dense(const std::vector<float>& x, const std::vector<float>& w,
                          const std::vector<float>& b, int64_t rows, int64_t in, int64_t out) {
  std::vector<double> y(rows * out);
  for (int64_t i = 0; i < rows; ++i) {
    for (int64_t o = 0; o < out; ++o) {
      double s = b.empty() ? 0 : b[o];
      for (int64_t k = 0; k < in; ++k) s += double{x[i * in + k]} * w[o * in + k];
      y[i * out + o] = s;
    }
  }
  return y;
}

TEST(X86SearchSeqFcTest, ProductWithAndWithoutBias) {
  const auto xs = Spread(6, 0.5f), ws = Spread(12, 0.25f), bs = Spread(4, 1.0f);
  for (bool bias : {false, true}) {
    SCOPED_TRACE(bias);
    TensorLite x, w, b, out;
    Fill(&x, {2, 3}, xs);
    Fill(&w, {4, 3}, ws);
    Fill(&b, {4}, bs);
    out.Resize(std::vector<int64_t>{2, 4});
    operators::SearchSeqFcParam p;
    p.X = &x;
    p.W = &w;
    p.b = bias ? &b : nullptr;
    p.Out = &out;
    p.out_size = 4;
    RunX86("search_seq_fc", p);
    const auto want = Dense(xs, ws, bias ? bs : std::vector<float>{}, 2, 3, 4);
    const auto got = Floats(out);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
  }
}

TEST(X86SearchSeqFcTest, ShapeChecks) {
  const struct {
    const char* name;
    int out_size;
    std::vector<int64_t> b_dims;
    bool written;  // whether Out holds the product when the check fails
  } cases[] = {{"out_size 5 with W of 4 rows", 5, {4}, false},
               {"bias of 3", 4, {3}, true},
               {"bias of two dimensions", 4, {1, 4}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TensorLite x, w, b, out;
    Fill(&x, {2, 3}, Spread(6, 1));
    Fill(&w, {4, 3}, Spread(12, 1));
    Fill(&b, c.b_dims, Spread(4, 1));
    out.Resize(std::vector<int64_t>{2, 4});
    operators::SearchSeqFcParam p;
    p.X = &x;
    p.W = &w;
    p.b = &b;
    p.Out = &out;
    p.out_size = c.out_size;
    EXPECT_ANY_THROW(RunX86("search_seq_fc", p));
    EXPECT_EQ(out.IsInitialized(), c.written);
  }
  // No rows: an empty product and no bias.
  TensorLite x, w, b, out;
  x.Resize(std::vector<int64_t>{0, 3});
  x.mutable_data<float>();
  Fill(&w, {4, 3}, Spread(12, 1));
  Fill(&b, {4}, Spread(4, 1));
  out.Resize(std::vector<int64_t>{0, 4});
  operators::SearchSeqFcParam p;
  p.X = &x;
  p.W = &w;
  p.b = &b;
  p.Out = &out;
  p.out_size = 4;
  EXPECT_NO_THROW(RunX86("search_seq_fc", p));
  EXPECT_EQ(out.numel(), 0);
}

TEST(X86SearchFcTest, SizesOutAndAddsTheBias) {
  const auto xs = Spread(6, 0.5f), ws = Spread(8, 0.25f), bs = Spread(4, 1.0f);
  TensorLite x, w, b, out;
  Fill(&x, {3, 2}, xs);
  Fill(&w, {4, 2}, ws);
  Fill(&b, {4}, bs);
  operators::SearchFcParam p;
  p.X = &x;
  p.W = &w;
  p.b = &b;
  p.Out = &out;
  p.out_size = 4;
  RunX86("search_fc", p);
  EXPECT_EQ(out.dims().Vectorize(), (std::vector<int64_t>{3, 4}));
  const auto want = Dense(xs, ws, bs, 3, 2, 4);
  const auto got = Floats(out);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
  // out_size must be W's row count: it sets the width that is written.
  p.out_size = 5;
  TensorLite other;
  p.Out = &other;
  EXPECT_ANY_THROW(RunX86("search_fc", p));
  EXPECT_FALSE(other.IsInitialized());
}

struct Topk {
  TensorLite x, row, column, out, pos;
  operators::SequenceTopkAvgPoolingParam Param(int channels, std::vector<int> topks) {
    operators::SequenceTopkAvgPoolingParam p;
    p.X = &x;
    p.ROW = &row;
    p.COLUMN = &column;
    p.Out = &out;
    p.pos = &pos;
    p.channel_num = channels;
    p.topks = std::move(topks);
    return p;
  }
};

TEST(X86SequenceTopkAvgPoolingTest, TwoChannelsOfTwoAveragesEach) {
  // One sequence: a 1 × 4 match matrix per channel.
  Topk t;
  Fill(&t.x, {8, 1}, {2, 5, 5, 1, 0, -1, 9, 3});
  t.x.set_lod({{0, 8}});
  t.row.Resize(std::vector<int64_t>{1, 1});
  t.row.set_lod({{0, 1}});
  t.column.Resize(std::vector<int64_t>{4, 1});
  t.column.set_lod({{0, 4}});
  t.out.Resize(std::vector<int64_t>{1, 4});
  RunX86("sequence_topk_avg_pooling", t.Param(2, {1, 3}));
  EXPECT_EQ(Floats(t.out), (std::vector<float>{5, 4, 9, 4}));
  EXPECT_EQ(t.pos.numel(), 6);
  EXPECT_EQ(t.out.lod(), (LoD{{0, 1}}));
}

// Rows and positions are 64-bit, a row's columns an int: 2^39 rows of no
// columns reach the positions' allocation, which no machine holds.
TEST(X86SequenceTopkAvgPoolingTest, RowsPastThirtyTwoBitsMeetOnlyTheAllocation) {
  const int64_t rows = int64_t{1} << 39;
  Topk t;
  t.x.Resize(std::vector<int64_t>{0, 1});
  t.x.set_lod({{0, 0}});
  t.row.set_lod({{0, static_cast<uint64_t>(rows)}});
  t.column.set_lod({{0, 0}});
  t.out.Resize(std::vector<int64_t>{rows, 1});
  large_tensors::HeldThenShaped(&t.pos, {1});
  EXPECT_ANY_THROW(RunX86("sequence_topk_avg_pooling", t.Param(1, {1})));
  EXPECT_TRUE(large_tensors::AllocationFailed(t.pos));
}

}  // namespace
}  // namespace varsok::lite::kernels::x86
