/*
 * Runs elementwise operators one at a time, each in a small model built in memory, and compares
 * the results with values worked out in the test. A model is written, loaded and turned into a
 * graph, then fed and run, and its output is read back by tensor index. Building and feeding share
 * a convention: input i is called "x" plus i and has index i, and the output follows the last
 * input. Bad configurations must fail when the graph is made, while bad shapes must get past that
 * step and fail when fed or run, with the failed condition in the captured report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;
using zur_eredi::mobile::Graph;

// The values are in row-major order and should fill dims. They may stay empty where just the model
// is built, since op_model reads the dims alone.
struct In {
  std::vector<int32_t> dims;
  std::vector<float> values;
};

// Inputs x0, x1, ... -> one operator of `type` -> y.
std::vector<uint8_t> op_model(const std::string& type, const std::vector<In>& ins,
                              std::vector<AttrSpec> attrs, uint8_t activation = 0) {
  // Tensors are numbered in the order they are added, and run_op relies on the inputs coming first
  // and y last.
  ModelWriter w;
  std::vector<int32_t> ids;
  int buffer = 0;
  for (size_t i = 0; i < ins.size(); ++i) {
    ids.push_back(w.add_tensor("x" + std::to_string(i), ins[i].dims, 1, buffer++));
    w.add_empty_buffer();
  }
  // The shape {1} is a placeholder; the operator sets the real one when it runs, such as (2, 3, 4,
  // 5) for a product.
  const int y = w.add_tensor("y", {1}, 1, buffer);
  w.add_empty_buffer();
  w.add_operator("op", type, ids, {y}, activation, std::move(attrs));
  w.set_inputs(ids);
  w.set_outputs({y});
  return w.build();
}

bool feed(Graph* g, const std::vector<In>& ins) {
  std::vector<std::string> names;
  std::vector<const char*> name_ptrs;
  std::vector<const void*> datas;
  std::vector<int32_t> types, ranks, dims;
  // The names are completed in a loop of their own before any c_str() is taken. Growing the vector
  // moves its strings, and pointers to short ones, stored inside the string object, would dangle.
  for (size_t i = 0; i < ins.size(); ++i) names.push_back("x" + std::to_string(i));
  for (size_t i = 0; i < ins.size(); ++i) {
    name_ptrs.push_back(names[i].c_str());
    datas.push_back(ins[i].values.data());
    // Type 1 matches the element type op_model gives its tensors.
    types.push_back(1);
    ranks.push_back(static_cast<int32_t>(ins[i].dims.size()));
    // The shapes are laid end to end and split again by the ranks: (3, 1) and (4) become dims {3,
    // 1, 4} with ranks {2, 1}.
    dims.insert(dims.end(), ins[i].dims.begin(), ins[i].dims.end());
  }
  return g->set_input_data(static_cast<int32_t>(ins.size()), name_ptrs.data(), datas.data(),
                           types.data(), ranks.data(), dims.data()) &&
         g->run();
}

// When the run fails, ok stays false and y is empty, so assert ok before indexing y.
struct Result {
  bool ok = false;
  std::vector<int32_t> dims;
  std::vector<float> y;
};

Result run_op(const std::string& type, const std::vector<In>& ins, std::vector<AttrSpec> attrs = {},
              uint8_t activation = 0) {
  Result r;
  Loaded l = load_both(op_model(type, ins, std::move(attrs), activation));
  // EXPECT with an early return is used because the ASSERT macros return no value and can't appear
  // in a function that returns a Result.
  EXPECT_EQ(l.memory_rc, 0);
  if (l.memory_rc) return r;
  auto g = make_graph(*l.from_memory);
  EXPECT_NE(g, nullptr) << type;
  if (!g) return r;
  r.ok = feed(g.get(), ins);
  const int yid = static_cast<int>(ins.size());
  if (r.ok) {
    r.y = tensor_values(*g, yid);
    const auto& s = g->_tensors[yid]->shape();
    r.dims.assign(s._dims, s._dims + s._ndim);
  }
  return r;
}

// Values are computed from the index rather than by repeated addition, so rounding errors don't
// build up. iota(120, -3, 0.25) runs from -3 to 26.75, all exact in a float.
std::vector<float> iota(int n, float start = 1.0f, float step = 1.0f) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = start + step * static_cast<float>(i);
  return v;
}

// Comparing bits tells -0.0 from +0.0, which are equal under ==, and lets a NaN be compared, which
// is never equal to itself.
uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(ElementwiseOpsTest, MulBroadcastsFourDimensionalInputs) {
  const auto a = iota(120, -3.0f, 0.25f);
  const auto b = iota(15, 0.5f, 0.5f);
  // (2,3,4,5) by (1,3,1,5) switches to the broadcast.
  auto r = run_op("mul", {{{2, 3, 4, 5}, a}, {{1, 3, 1, 5}, b}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 3, 4, 5}));
  for (int n = 0; n < 2; ++n)
    for (int c = 0; c < 3; ++c)
      for (int h = 0; h < 4; ++h)
        for (int w = 0; w < 5; ++w) {
          // x1 has size 1 along n and h, so its index depends on c and w alone. The last element,
          // n = 1, c = 2, h = 3, w = 4, is a[119] times b[14].
          const int i = ((n * 3 + c) * 4 + h) * 5 + w;
          EXPECT_EQ(r.y[i], a[i] * b[c * 5 + w]) << i;
        }
  // The first four sizes of x1 decide, whatever its rank.
  r = run_op("mul", {{{2, 3, 4, 5}, a}, {{1, 3, 1, 5, 1}, b}});
  ASSERT_TRUE(r.ok);
  // Twenty elements make one channel, so i / 20 counts channels across both batches and % 3 drops
  // the batch. For i = 119 that gives channel 2 and b[14] again.
  for (int i = 0; i < 120; ++i) EXPECT_EQ(r.y[i], a[i] * b[(i / 20) % 3 * 5 + i % 5]) << i;
  // Equal shapes broadcast trivially: the element-wise product.
  const auto c = iota(120, 2.0f, -0.5f);
  r = run_op("mul", {{{2, 3, 4, 5}, a}, {{2, 3, 4, 5}, c}});
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 120; ++i) EXPECT_EQ(r.y[i], a[i] * c[i]);
  // A third input is multiplied in as well.
  const auto d = iota(4, 1.0f, 1.0f);
  r = run_op("mul", {{{2, 3, 4, 5}, a}, {{1, 3, 1, 5}, b}, {{1, 1, 4, 1}, d}});
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 120; ++i) {
    const int w = i % 5, h = (i / 5) % 4, ch = (i / 20) % 3;
    // The factors are applied from left to right, and the parentheses keep that order because the
    // comparison is exact. For i = 33, w = 3, h = 2 and ch = 1, so b[8] and d[2] are used.
    EXPECT_EQ(r.y[i], (a[i] * b[ch * 5 + w]) * d[h]) << i;
  }
}

TEST(ElementwiseOpsTest, MulBroadcastIsRecheckedOnLaterCalls) {
  Loaded l = load_both(op_model("mul", {{{1, 2, 1, 3}, {}}, {{1, 2, 1, 3}, {}}}, {}));
  ASSERT_EQ(l.memory_rc, 0);
  auto g = make_graph(*l.from_memory);
  ASSERT_NE(g, nullptr);
  // The first run has to succeed with matching shapes, because it puts the operator into its
  // broadcast state, which lasts into the later runs on the same graph.
  ASSERT_TRUE(feed(g.get(), {{{1, 2, 1, 3}, iota(6)}, {{1, 2, 1, 3}, iota(6)}}));
  // Still "bcast", but x1's last size 2 neither is 1 nor matches 3.
  ReportCapture log;
  EXPECT_FALSE(feed(g.get(), {{{1, 2, 1, 3}, iota(6)}, {{1, 2, 1, 2}, iota(4)}}));
  EXPECT_TRUE(log.contains("broadcasts_4d(x0, _inputs[i]) was not true.")) << log.all();
  // A fifth size of 0 leaves x1 no elements for its first four to index.
  ASSERT_TRUE(feed(g.get(), {{{1, 2, 1, 3}, iota(6)}, {{1, 2, 1, 3}, iota(6)}}));
  // The shape is overwritten directly and run() is called without feeding, so the operator meets
  // the zero size itself. The first four sizes still match x0, which leaves the element count as
  // the thing to catch.
  g->_tensors[1]->_shape = zur_eredi::mobile::Shape{1, 2, 1, 3, 0};
  EXPECT_FALSE(g->run());
  EXPECT_TRUE(log.contains("holds_first_four(_inputs[i]) was not true.")) << log.all();
}

TEST(ElementwiseOpsTest, MulModes) {
  // "normal" over several 2-D inputs.
  auto r = run_op("mul", {{{2, 2}, {1, 2, 3, 4}}, {{2, 2}, {2, 2, 2, 2}}, {{2, 2}, {1, 0, -1, 3}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{2, 0, -6, 24}));
  // "1c11" scales each channel.
  const auto x = iota(8 * 16);
  const auto f = iota(8, 0.5f, 1.0f);
  r = run_op("mul", {{{1, 8, 4, 4}, x}, {{1, 8, 1, 1}, f}}, {AttrSpec::Str("mul_type", "1c11")});
  ASSERT_TRUE(r.ok);
  // A channel has 4 * 4 = 16 elements, so i / 16 is its index.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(r.y[i], x[i] * f[i / 16]);
  // "col": row r by x1[r]; "row": column j by x1[j].
  const auto x57 = iota(35);
  r = run_op("mul", {{{5, 7}, x57}, {{5, 1}, {1, 2, 3, 4, 5}}}, {AttrSpec::Str("mul_type", "col")});
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 35; ++i) EXPECT_EQ(r.y[i], x57[i] * static_cast<float>(i / 7 + 1));
  r = run_op("mul", {{{5, 7}, x57}, {{7}, iota(7)}}, {AttrSpec::Str("mul_type", "row")});
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 35; ++i) EXPECT_EQ(r.y[i], x57[i] * static_cast<float>(i % 7 + 1));
  // The factors are the first of x1's: x0 (5, 7, 1) has 35 rows of one
  // column; x1 (5, 1, 2) holds 10 factors for its 5 rows.
  r = run_op("mul", {{{5, 7, 1}, x57}, {{7}, iota(7)}}, {AttrSpec::Str("mul_type", "row")});
  ASSERT_TRUE(r.ok);
  // The size check passes because 7 equals x0's second size, but the view has a single column.
  // Just the first factor, 1, is used, and the output equals the input.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(r.y[i], x57[i]);
  r = run_op("mul", {{{5, 7}, x57}, {{5, 1, 2}, iota(10)}}, {AttrSpec::Str("mul_type", "col")});
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 35; ++i) EXPECT_EQ(r.y[i], x57[i] * static_cast<float>(i / 7 + 1));
  // The configured activation is applied (1 = sigmoid).
  r = run_op("mul", {{{1, 2}, {0, 0}}, {{1, 2}, {1, 1}}}, {}, 1);
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.y[0], 0.5f, 1e-6);
}

TEST(ElementwiseOpsTest, OtherMembers) {
  auto r = run_op("add_bias", {{{2, 3}, iota(6)}, {{3}, {10, 20, 30}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{11, 22, 33, 14, 25, 36}));
  r = run_op("add", {{{3}, {-0.0f, 1, 2}}, {{3}, {-0.0f, 2, 3}}, {{3}, {-0.0f, 4, 5}}});
  ASSERT_TRUE(r.ok);
  // Adding -0.0 to -0.0 gives -0.0, so the sign of this zero depends on the starting value.
  EXPECT_EQ(bits(r.y[0]), 0u);  // +0.0: the sum starts from +0.0
  EXPECT_EQ(r.y[1], 7.0f);
  r = run_op("div", {{{2, 2}, {1, 2, 3, 4}}, {{2, 2}, {2, 0, 4, 8}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y[0], 0.5f);
  // Dividing 2 by 0 isn't refused and gives infinity.
  EXPECT_TRUE(std::isinf(r.y[1]));
  r = run_op("div", {{{2, 2}, {1, 2, 3, 4}}, {{2}, {2, 4}}}, {AttrSpec::Str("div_type", "col")});
  ASSERT_TRUE(r.ok);
  // In "col" mode a row shares one divisor: 1 and 2 are divided by 2, 3 and 4 by 4.
  EXPECT_EQ(r.y, (std::vector<float>{0.5f, 1, 0.75f, 1}));
  // The divisors are read from the start of x1: one a row, or one an element
  // of x1's rows for "direct", values past them left alone.
  r = run_op("div", {{{2, 2}, {1, 2, 3, 4}}, {{2, 2}, {2, 4, 8, 8}}}, {AttrSpec::Str("div_type", "col")});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{0.5f, 1, 0.75f, 1}));
  r = run_op("div", {{{2, 2}, {1, 2, 3, 4}}, {{2, 3}, {2, 4, 9, 8, 4, 9}}});
  ASSERT_TRUE(r.ok);
  // Divisors are found by row and column, not by flat position. The 3 opens the second row and is
  // divided by 8, giving 0.375; the third value of x1, 9, isn't used.
  EXPECT_EQ(r.y, (std::vector<float>{0.5f, 0.5f, 0.375f, 1}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r = run_op("negative", {{{3}, {0.0f, 2.0f, nan}}});
  ASSERT_TRUE(r.ok);
  // Negation flips the sign bit, for NaN too. Computing 0 - x instead would give +0.0 here.
  EXPECT_EQ(bits(r.y[0]), 0x80000000u);
  EXPECT_EQ(r.y[1], -2.0f);
  EXPECT_EQ(bits(r.y[2]), bits(nan) ^ 0x80000000u);
  r = run_op("log", {{{2}, {1.0f, std::exp(2.0f)}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y[0], 0.0f);
  EXPECT_NEAR(r.y[1], 2.0f, 1e-6);
  r = run_op("clip", {{{4}, {-3, 0.5f, 2, 9}}},
             {AttrSpec::Float("min_val", 0), AttrSpec::Float("max_val", 1)});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{0, 0.5f, 1, 1}));
  // Without attributes both limits are 0, so everything becomes 0.
  r = run_op("clip", {{{3}, {-3, 0.5f, 9}}});
  EXPECT_EQ(r.y, (std::vector<float>{0, 0, 0}));
  r = run_op("clip", {{{3}, {-3, 0.5f, 9}}},
             {AttrSpec::Float("min_val", 1), AttrSpec::Float("max_val", 0)});
  // When the limits cross, the lower one wins because it is applied last: 9 is first cut to 0,
  // then raised to 1.
  EXPECT_EQ(r.y, (std::vector<float>{1, 1, 1}));
  r = run_op("sum", {{{2, 3}, iota(6)}});
  ASSERT_TRUE(r.ok);
  // The default dim 0 adds down the columns, 1 + 4 = 5, and keeps the summed dimension with size
  // 1.
  EXPECT_EQ(r.dims, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(r.y, (std::vector<float>{5, 7, 9}));
  r = run_op("sum", {{{2, 3}, iota(6)}}, {AttrSpec::Int("dim", 1)});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(r.y, (std::vector<float>{6, 15}));
}

TEST(ElementwiseOpsTest, ConstantsNearZeroAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> x = {1.5f, -2.0f, 0.0f};
  // The constant 5e-7 is skipped and 2e-6 below is added, so the cutoff lies between them. The 0.0
  // in x would expose even a tiny addition. A NaN constant is skipped as well and doesn't spread
  // into the output.
  auto r = run_op("add_const", {{{3}, x}}, {AttrSpec::Float("scalar", 5e-7f)});
  EXPECT_EQ(r.y, x);
  r = run_op("add_const", {{{3}, x}}, {AttrSpec::Float("scalar", nan)});
  EXPECT_EQ(r.y, x);
  r = run_op("add_const", {{{3}, x}}, {AttrSpec::Float("scalar", 2e-6f)});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.y[i], x[i] + 2e-6f);
  r = run_op("scale", {{{3}, x}}, {AttrSpec::Float("scalar", 2), AttrSpec::Float("scalar_add", 1)});
  // The constant is added before scaling: (1.5 + 1) * 2 = 5, where scaling first would give 4.
  EXPECT_EQ(r.y, (std::vector<float>{5, -2, 2}));
  r = run_op("scale", {{{3}, x}},
             {AttrSpec::Float("scalar", 3), AttrSpec::Float("scalar_add", nan)});
  EXPECT_EQ(r.y, (std::vector<float>{4.5f, -6, 0}));
  // Without attributes the factor is 0: zeros, NaN for NaN or infinite inputs.
  r = run_op("scale", {{{3}, {2.0f, nan, inf}}});
  EXPECT_EQ(r.y[0], 0.0f);
  EXPECT_TRUE(std::isnan(r.y[1]));
  EXPECT_TRUE(std::isnan(r.y[2]));
}

TEST(ElementwiseOpsTest, PowBroadcasts) {
  auto r = run_op("pow", {{{3, 1}, {2, 3, 0.5f}}, {{4}, {0, 1, 2, -1}}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{3, 4}));
  const float x0[] = {2, 3, 0.5f}, x1[] = {0, 1, 2, -1};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(r.y[i * 4 + j], std::pow(x0[i], x1[j])) << i << j;
  // Shapes are aligned from the right, so (4, 1) meets the last two sizes of (2, 1, 3) and the
  // result is (2, 4, 3). The exponents are 0 to 3.
  r = run_op("pow", {{{2, 1, 3}, iota(6)}, {{4, 1}, iota(4, 0.0f)}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 4, 3}));
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 4; ++b)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(r.y[(a * 4 + b) * 3 + c],
                  std::pow(static_cast<float>(a * 3 + c + 1), static_cast<float>(b)));
}

// Every failed check, with the exact condition text it reports.
TEST(ElementwiseOpsTest, RefusedShapesAndConfigurations) {
  // Some shapes pass the size comparison and fail on the flattened view. In "col" mode (5, 2, 7)
  // by (5, 1) agrees on 5, but the view has 10 rows for 5 factors. In "row" mode (2, 3, 7) by (3)
  // agrees on 3, but the view has 7 columns.
  struct Case {
    const char* type;
    std::vector<In> ins;
    std::vector<AttrSpec> attrs;
    const char* report;
  } cases[] = {
      {"mul",
       {{{2, 8, 4, 4}, iota(256)}, {{1, 8, 1, 1}, iota(8)}},
       {AttrSpec::Str("mul_type", "1c11")},
       "x0->size(0) == 1 was not true."},
      {"mul",
       {{{1, 8, 4, 4}, iota(128)}, {{1, 8, 1, 2}, iota(16)}},
       {AttrSpec::Str("mul_type", "1c11")},
       "x1->size(3) == 1 was not true."},
      {"mul",
       {{{5, 7}, iota(35)}, {{5, 2}, iota(10)}},
       {AttrSpec::Str("mul_type", "col")},
       "1 == x1->size(1) was not true."},
      {"mul",
       {{{5, 7}, iota(35)}, {{4, 1}, iota(4)}},
       {AttrSpec::Str("mul_type", "col")},
       "x0->size(0) == x1->size(0) was not true."},
      {"mul",
       {{{5, 2, 7}, iota(70)}, {{5, 1}, iota(5)}},
       {AttrSpec::Str("mul_type", "col")},
       "x1->size() >= x0->view_rows() was not true."},
      {"mul",
       {{{5, 7}, iota(35)}, {{6}, iota(6)}},
       {AttrSpec::Str("mul_type", "row")},
       "x0->size(1) == x1->size() was not true."},
      {"mul",
       {{{2, 3, 7}, iota(42)}, {{3}, iota(3)}},
       {AttrSpec::Str("mul_type", "row")},
       "x1->size() >= x0->view_cols() was not true."},
      {"mul", {{{2, 3}, iota(6)}, {{3, 2}, iota(6)}}, {}, "x0->shape() == _inputs[i]->shape()"},
      {"add", {{{2, 3}, iota(6)}, {{6}, iota(6)}}, {}, "x0->shape() == _inputs[i]->shape()"},
      {"add_bias", {{{2, 3}, iota(6)}, {{2}, iota(2)}}, {}, "dim[1] == b->size() was not true."},
      {"div", {{{2, 3}, iota(6)}, {{3, 3}, iota(9)}}, {}, "x0->size(0) == x1->size(0)"},
      {"div",
       {{{2, 3}, iota(6)}, {{2, 1}, iota(2)}},
       {},
       "x1->view_rows() >= x0->view_rows() && x1->view_cols() >= x0->view_cols()"},
      {"div",
       {{{2, 3, 2}, iota(12)}, {{2, 1}, iota(2)}},
       {AttrSpec::Str("div_type", "col")},
       "x1->size() >= x0->view_rows() was not true."},
      {"pow",
       {{{3, 2}, iota(6)}, {{4}, iota(4)}},
       {},
       "min intput shapes for broadcast must equal 1"},
      {"sum", {{{2, 3, 4}, iota(24)}}, {}, "x->ndim() == 2 was not true."},
  };
  for (const auto& c : cases) {
    Loaded l = load_both(op_model(c.type, c.ins, c.attrs));
    ASSERT_EQ(l.memory_rc, 0);
    auto g = make_graph(*l.from_memory);
    // The graph must be created, which shows that the configuration itself is accepted and the
    // shapes cause the refusal.
    ASSERT_NE(g, nullptr) << c.report;
    ReportCapture log;
    EXPECT_FALSE(feed(g.get(), c.ins)) << c.report;
    EXPECT_TRUE(log.contains(c.report)) << c.report << ": " << log.all();
  }
}

TEST(ElementwiseOpsTest, RefusedAtLoad) {
  // "bcast" is a state mul enters by itself from the shapes and can't be configured. The "row"
  // mode takes exactly two inputs, though plain mul accepts more.
  struct Case {
    const char* type;
    int inputs;
    std::vector<AttrSpec> attrs;
    const char* report;
  } cases[] = {
      {"mul",
       2,
       {AttrSpec::Str("mul_type", "bcast")},
       "_mul_type == \"normal\" || _mul_type == \"1c11\" || _mul_type == \"col\" || "
       "_mul_type == \"row\""},
      {"mul", 1, {}, "_inputs.size() >= 2u"},
      {"mul", 3, {AttrSpec::Str("mul_type", "row")}, "_inputs.size() == 2u"},
      {"add", 1, {}, "_inputs.size() >= 2u"},
      {"add_bias", 1, {}, "_inputs.size() == 2u"},
      {"div",
       2,
       {AttrSpec::Str("div_type", "row")},
       "_div_type == \"col\" || _div_type == \"direct\""},
      {"pow", 3, {}, "_inputs.size() == 2u"},
      {"clip", 2, {}, "_inputs.size() == 1u"},
      {"sum", 1, {AttrSpec::Int("dim", 2)}, "_dim == 0 || _dim == 1"},
  };
  for (const auto& c : cases) {
    // The inputs need no values because nothing is fed; their number is what counts.
    std::vector<In> ins(c.inputs, In{{2}, {}});
    Loaded l = load_both(op_model(c.type, ins, c.attrs));
    ASSERT_EQ(l.memory_rc, 0);
    ReportCapture log;
    EXPECT_EQ(make_graph(*l.from_memory), nullptr) << c.report;
    EXPECT_TRUE(log.contains(std::string(c.report) + " was not true.")) << log.all();
  }
}

// An activation plan may give the sum's output the memory of any of its inputs.
TEST(ElementwiseOpsTest, AddIsRightWhenItsOutputIsAnInput) {
  // The output is laid over input 0 or input 1, either as the same tensor or as another tensor on
  // the same buffer. With input 1, an operator that first copied x0 into the output would lose x1
  // and give 1 + 1 + 100 = 102 instead of 111. Zeroing the output first would lose an input in the
  // same way.
  for (int over : {0, 1}) {
    for (bool same_tensor : {true, false}) {
      SCOPED_TRACE(std::to_string(over) + (same_tensor ? " tensor" : " buffer"));
      OpModel m{"add", {OpInput::Fed("x0"), OpInput::Fed("x1"), OpInput::Fed("x2")}};
      m.over = over;
      m.same_tensor = same_tensor;
      OpGraph g(m);
      ASSERT_NE(g.graph, nullptr);
      ASSERT_TRUE(g.run(
          {{{1, 2, 3, 4}, {2, 2}}, {{10, 20, 30, 40}, {2, 2}}, {{100, 200, 300, 400}, {2, 2}}}));
      // The sum is read through the overlaid input, whose memory now holds the output.
      EXPECT_EQ(tensor_values(*g.graph, over), (std::vector<float>{111, 222, 333, 444}));
    }
  }
}

}  // namespace
