/*
 * Runs one-operator models of the fully connected family ("full", "matmul", "switch_full",
 * "highway", "prelu") and holds their outputs against products worked out in double by the test
 * itself. DenseModel serialises a model to bytes, run_dense loads it, feeds x and runs it, and
 * reference and expect_near_all judge the values. The layout that DenseModel gives its tensors is
 * shared knowledge: run_dense takes the last tensor as y. The INT8 test writes its own model,
 * because DenseModel stores float weights. The refusal test captures the report text and expects a
 * failed check either while the graph is made or once x is fed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;

struct Weight {
  std::vector<int32_t> dims;
  std::vector<float> values;
};

// x (fed at run time) and constant weights -> one operator -> y.
struct DenseModel {
  std::string type;
  std::vector<int32_t> x_dims;
  // Given in the operator's input order, after the fed inputs. "full" and "matmul" take W and then
  // an optional bias, "switch_full" takes W and bias per class in turn, and "highway" takes four
  // (W_h, b_h, W_t, b_t) or, without biases, two.
  std::vector<Weight> weights;
  std::vector<AttrSpec> attrs;
  uint8_t activation = 0;
  // Extra run-time inputs after x (the class id of "switch_full").
  int fed_after_x = 0;

  // Tensors are numbered x, the extra fed input, the weights, then y, while buffers are numbered
  // weights first. With four weights and one id, buffers 0 to 3 hold the weights and 4, 5 and 6
  // belong to x, id and y, so a weight's tensor index differs from its buffer index.
  std::vector<uint8_t> build() const {
    ModelWriter w;
    // Buffers with data come first; a tensor without data names its
    // activation buffer after them.
    const int32_t kept = static_cast<int32_t>(weights.size());
    for (const auto& wt : weights) w.add_inline_buffer(float_bytes(wt.values));
    // One empty buffer for x, one for y, and one for an extra fed input; the indices kept, kept +
    // 1 + i and kept + 1 + fed_after_x count on exactly this number.
    for (int i = 0; i < 2 + fed_after_x; ++i) w.add_empty_buffer();
    std::vector<int32_t> ins, fed;
    ins.push_back(w.add_tensor("x", x_dims, 1, kept));
    fed.push_back(ins.back());
    for (int i = 0; i < fed_after_x; ++i) {
      ins.push_back(w.add_tensor("id", {1}, 1, kept + 1 + i));
      fed.push_back(ins.back());
    }
    for (size_t i = 0; i < weights.size(); ++i)
      ins.push_back(
          w.add_tensor("w" + std::to_string(i), weights[i].dims, 1, static_cast<int32_t>(i)));
    // y has to be added last, since run_dense reads the last tensor. Its size of 1 is just a
    // declaration: the tests compare the shape found after the run.
    const int y = w.add_tensor("y", {1}, 1, kept + 1 + fed_after_x);
    w.add_operator("op", type, ins, {y}, activation, attrs);
    w.set_inputs(fed);
    w.set_outputs({y});
    return w.build();
  }
};

// ok stays false, and dims and y stay empty, when loading, feeding or running fails, so callers
// assert ok before they index y.
struct Result {
  bool ok = false;
  std::vector<int32_t> dims;
  std::vector<float> y;
};

// Returns a value, so it cannot use gtest's ASSERT macros, which need a void function. It records
// the failure with EXPECT and returns a Result that is not ok. The id reaches the graph only if
// the model has fed_after_x at 1, and the arrays below have room for no more than that one extra
// input.
Result run_dense(const DenseModel& m, const std::vector<float>& x,
                 const std::vector<int32_t>& x_dims, float id = 0) {
  Result r;
  Loaded l = load_both(m.build());
  EXPECT_EQ(l.memory_rc, 0);
  if (l.memory_rc) return r;
  auto g = make_graph(*l.from_memory);
  EXPECT_NE(g, nullptr);
  if (!g) return r;
  const char* names[] = {"x", "id"};
  const void* datas[] = {x.data(), &id};
  const int32_t types[] = {1, 1};
  const int32_t ranks[] = {static_cast<int32_t>(x_dims.size()), 1};
  // The shapes of the fed inputs lie back to back in one array, and ranks tells where one ends. An
  // x of (2, 2) with an id gives dims {2, 2, 1} and ranks {2, 1}; without an id the input count of
  // 1 leaves the last entry out of play.
  std::vector<int32_t> dims = x_dims;
  dims.push_back(1);
  r.ok = g->set_input_data(1 + m.fed_after_x, names, datas, types, ranks, dims.data()) && g->run();
  if (r.ok) {
    const int yid = static_cast<int>(g->_tensors.size()) - 1;
    r.y = tensor_values(*g, yid);
    const auto& s = g->_tensors[yid]->shape();
    r.dims.assign(s._dims, s._dims + s._ndim);
  }
  return r;
}

// Each value is computed from its index, not by adding step repeatedly, so rounding errors do not
// pile up along the vector.
std::vector<float> ramp(int n, float start, float step) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = start + step * static_cast<float>(i);
  return v;
}

// y = x·W + b in double, W (in, out) row-major.
std::vector<double> reference(const std::vector<float>& x, const std::vector<float>& w,
                              const std::vector<float>& b, int rows, int in, int out) {
  std::vector<double> y(rows * out);
  for (int r = 0; r < rows; ++r)
    for (int o = 0; o < out; ++o) {
      // An empty b stands for an operator without a bias.
      double s = b.empty() ? 0.0 : b[o];
      // The cast makes the product itself double; float times float would be rounded before it
      // reached the sum.
      for (int k = 0; k < in; ++k) s += double(x[r * in + k]) * w[k * out + o];
      y[r * out + o] = s;
    }
  return y;
}

// The tolerance has an absolute and a relative part: a reference of 0 allows 1e-5, one of 100
// allows about 1.01e-3. The size check comes first because the loop indexes ref by y's length.
void expect_near_all(const std::vector<float>& y, const std::vector<double>& ref) {
  ASSERT_EQ(y.size(), ref.size());
  for (size_t i = 0; i < y.size(); ++i)
    EXPECT_NEAR(y[i], ref[i], 1e-5 + 1e-5 * std::fabs(ref[i])) << i;
}

TEST(DenseOpsTest, FullMatchesTheProductWithBias) {
  const int rows = 3, in = 5, out = 4;
  const auto x = ramp(rows * in, -1.0f, 0.17f);
  const auto w = ramp(in * out, 0.5f, -0.09f);
  const auto b = ramp(out, 0.25f, 0.5f);
  DenseModel m{"full", {rows, in}, {{{in, out}, w}, {{out}, b}}};
  auto r = run_dense(m, x, {rows, in});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{rows, out}));
  expect_near_all(r.y, reference(x, w, b, rows, in, out));
  // The configured activation follows the bias (the file's code 2 is relu).
  m.activation = 2;
  // The reference has values for relu to cut: output (2, 0) is -1.756 from the product plus 0.25
  // from the bias, about -1.51, and must now come out as 0.
  r = run_dense(m, x, {rows, in});
  ASSERT_TRUE(r.ok);
  auto ref = reference(x, w, b, rows, in, out);
  for (auto& v : ref) v = v > 0 ? v : 0;
  expect_near_all(r.y, ref);
}

// Biases fed at run time are read for their first values, one an output
// column, as a constant's are.
TEST(DenseOpsTest, LongerFedBiasesReadTheirFirstValues) {
  const auto x = ramp(6, -1.0f, 0.4f);  // (3, 2)
  const auto w = ramp(4, 0.5f, -0.3f);
  const std::vector<float> b = {0.1f, -0.2f};
  for (const char* type : {"full", "matmul"}) {
    SCOPED_TRACE(type);
    const OpModel m{type,
                    {OpInput::Fed("x"), OpInput::Const("w", {2, 2}, w), OpInput::Const("b", {2}, b)}};
    expect_longer_fed_bias_reads_its_first(m, 2, {{x, {3, 2}}});
  }
  const OpModel highway{"highway",
                        {OpInput::Fed("x"), OpInput::Const("w_h", {2, 2}, w),
                         OpInput::Const("b_h", {2}, b), OpInput::Const("w_t", {2, 2}, ramp(4, 0.2f, 0.1f)),
                         OpInput::Const("b_t", {2}, {0.3f, -0.1f})}};
  for (size_t bias : {2u, 4u}) {
    SCOPED_TRACE(bias);
    expect_longer_fed_bias_reads_its_first(highway, bias, {{x, {3, 2}}});
  }
}

TEST(DenseOpsTest, FullFoldsTrailingDimensions) {
  // x (2, 3, 2, 4): fold_dim 1, 2, 3 give 2, 6 and 12 rows.
  const auto x = ramp(48, -2.0f, 0.1f);
  // fold splits the shape in two: the sizes before it multiply to the rows, the rest to the width
  // W must have. For fold 2 that is 2 * 3 = 6 rows of 2 * 4 = 8 values, and the product is 48 in
  // each case.
  const struct { int fold, rows, in; } cases[] = {{1, 2, 24}, {2, 6, 8}, {3, 12, 4}};
  for (const auto& c : cases) {
    const auto w = ramp(c.in * 3, 0.3f, -0.02f);
    DenseModel m{"full", {2, 3, 2, 4}, {{{c.in, 3}, w}}, {AttrSpec::Int("fold_dim", c.fold)}};
    auto r = run_dense(m, x, {2, 3, 2, 4});
    ASSERT_TRUE(r.ok) << c.fold;
    EXPECT_EQ(r.dims, (std::vector<int32_t>{c.rows, 3}));
    expect_near_all(r.y, reference(x, w, {}, c.rows, c.in, 3));
  }
  // keep_shape with the last dimension folded keeps (2, 3, 2, out).
  const auto w = ramp(12, 0.3f, -0.02f);
  // The arithmetic is that of fold 3 above, 12 rows of 4 values; keep_shape changes the reported
  // shape alone, from (12, 3) to (2, 3, 2, 3).
  DenseModel keep{"full",
                  {2, 3, 2, 4},
                  {{{4, 3}, w}},
                  {AttrSpec::Int("fold_dim", 3), AttrSpec::Int("keep_shape", 1)}};
  auto r = run_dense(keep, x, {2, 3, 2, 4});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 3, 2, 3}));
  expect_near_all(r.y, reference(x, w, {}, 12, 4, 3));
}

TEST(DenseOpsTest, MatmulAddsItsBias) {
  const auto x = ramp(6, 1.0f, 1.0f);
  const auto w = ramp(6, -1.0f, 0.5f);
  const std::vector<float> b = {10, 20};
  // Row 0 of x is (1, 2) and W is (1, 2; 3, 4), so the product is (7, 10) and the bias makes it
  // (17, 30).
  auto r = run_dense({"matmul", {3, 2}, {{{2, 2}, ramp(4, 1.0f, 1.0f)}, {{2}, b}}}, x, {3, 2});
  ASSERT_TRUE(r.ok);
  expect_near_all(r.y, reference(x, ramp(4, 1.0f, 1.0f), b, 3, 2, 2));
  // W is not square here, so mixing up its rows and columns could not go unnoticed.
  r = run_dense({"matmul", {2, 3}, {{{3, 2}, w}}}, x, {2, 3});
  ASSERT_TRUE(r.ok);
  expect_near_all(r.y, reference(x, w, {}, 2, 3, 2));
}

TEST(DenseOpsTest, SwitchFullChoosesTheClassByTruncation) {
  const auto x = ramp(4, 1.0f, 1.0f);  // (2, 2)
  const std::vector<float> w0 = {1, 0, 0, 1}, w1 = {2, 0, 0, 2};
  const std::vector<float> b0 = {0, 0}, b1 = {100, 200};
  DenseModel m{"switch_full",
               {2, 2},
               {{{2, 2}, w0}, {{2}, b0}, {{2, 2}, w1}, {{2}, b1}},
               {AttrSpec::Int("class_num", 2)},
               0,
               1};
  // 1.7 truncates to class 1, whose weight doubles x and whose bias adds 100 and 200: (1, 2, 3, 4)
  // becomes (102, 204, 106, 208).
  auto r = run_dense(m, x, {2, 2}, 1.7f);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{102, 204, 106, 208}));
  // Truncation goes towards zero, so -0.5 is still class 0, the identity; rounding down would have
  // given -1.
  r = run_dense(m, x, {2, 2}, -0.5f);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, x);
  // The range is open at both ends: 2 is the class count itself and -1 the lower limit. NaN fails
  // both comparisons, and 3e9 would not fit an int32, which is why the test on the float has to
  // come before it is converted.
  for (float id : {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 3e9f}) {
    ReportCapture log;
    EXPECT_FALSE(run_dense(m, x, {2, 2}, id).ok) << id;
    EXPECT_TRUE(log.contains("id_value > -1.0f && id_value < static_cast<float>(_class_num)"))
        << log.all();
  }
  // A 4-D input whose last size is the width uses N·A·B rows.
  DenseModel four{
      "switch_full", {1, 2, 1, 2}, {{{2, 2}, w1}}, {AttrSpec::Int("class_num", 1)}, 0, 1};
  r = run_dense(four, x, {1, 2, 1, 2}, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(r.y, (std::vector<float>{2, 4, 6, 8}));
}

TEST(DenseOpsTest, HighwayMixesTransformAndCarry) {
  const auto x = ramp(6, -1.0f, 0.4f);  // (3, 2)
  const std::vector<float> wh = {0.5f, -0.25f, 1.0f, 0.75f};
  const std::vector<float> bh = {0.1f, -0.2f};
  // A large gate bias saturates T at 1: y = relu(x·W_h + b_h).
  DenseModel open{
      "highway", {3, 2}, {{{2, 2}, wh}, {{2}, bh}, {{2, 2}, {0, 0, 0, 0}}, {{2}, {40, 40}}}};
  // The gate weights are zero, so the bias of 40 alone sets T. A sigmoid of 40 misses 1 by about
  // 4e-18, far below what a float can resolve, and the carry term vanishes.
  auto r = run_dense(open, x, {3, 2});
  ASSERT_TRUE(r.ok);
  auto ref = reference(x, wh, bh, 3, 2, 2);
  for (auto& v : ref) v = v > 0 ? v : 0;
  expect_near_all(r.y, ref);
  // T at 0 passes x through.
  DenseModel closed = open;
  closed.weights[3].values = {-40, -40};
  r = run_dense(closed, x, {3, 2});
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.y[i], x[i], 1e-6) << i;
  // Three inputs, a tanh gate: the mix itself.
  const std::vector<float> wt = {0.3f, 0.1f, -0.2f, 0.4f};
  DenseModel plain{
      "highway", {3, 2}, {{{2, 2}, wh}, {{2, 2}, wt}}, {AttrSpec::Str("t_act", "tanh")}};
  r = run_dense(plain, x, {3, 2});
  ASSERT_TRUE(r.ok);
  // A tanh gate can go below zero: for row 0, (-1, -0.6), the first gate input is -0.3 + 0.12 =
  // -0.18, so T is about -0.178 and x is carried with a factor of about 1.178.
  const auto h = reference(x, wh, {}, 3, 2, 2), t = reference(x, wt, {}, 3, 2, 2);
  for (int i = 0; i < 6; ++i) {
    const double hv = h[i] > 0 ? h[i] : 0, tv = std::tanh(t[i]);
    EXPECT_NEAR(r.y[i], (1 - tv) * x[i] + hv * tv, 1e-5) << i;
  }
}

TEST(DenseOpsTest, PreluSlopes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One slope serves the whole tensor whatever its rank; this rank 3 shape is refused once there
  // are two slopes, as the table of refusals shows. A NaN has to come through as NaN.
  auto r = run_dense({"prelu", {2, 1, 2}, {{{1}, {0.5f}}}}, {-2, 0, 3, nan}, {2, 1, 2});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y[0], -1.0f);
  EXPECT_EQ(r.y[1], 0.0f);
  EXPECT_EQ(r.y[2], 3.0f);
  EXPECT_TRUE(std::isnan(r.y[3]));
  // Slopes fed at run time are read from that call's buffer.
  r = run_dense({"prelu", {3}, {}, {}, 0, 1}, {-4, 1, -2}, {3}, 0.25f);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{-1, 1, -0.5f}));
  // In a 2-D input the slopes go by column: -2 becomes -1 in column 0 and -4 in column 1.
  r = run_dense({"prelu", {2, 2}, {{{2}, {0.5f, 2.0f}}}}, {-2, -2, 4, -1}, {2, 2});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{-1, -4, 4, -2}));
  // In a 4-D input they go by dimension 1 instead: both values of channel 0 take 0.5, and -1 in
  // channel 1 takes 2.0 and gives -2.
  r = run_dense({"prelu", {1, 2, 1, 2}, {{{2}, {0.5f, 2.0f}}}}, {-2, -2, -1, 3}, {1, 2, 1, 2});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.y, (std::vector<float>{-1, -1, -2, 3}));
}

// An INT8 weight (one scale per output column, stored behind the values)
// gives the float product within the error of quantising W and x.
TEST(DenseOpsTest, FullWithInt8WeightsMatchesFloatWithinQuantisationError) {
  const int rows = 4, in = 37, out = 6;  // 222 values: scales need realigning
  const auto x = ramp(rows * in, -1.3f, 0.019f);
  std::vector<float> w(in * out);
  for (int i = 0; i < in * out; ++i) w[i] = std::sin(0.37f * static_cast<float>(i)) * 0.8f;
  std::vector<float> scale(out, 0.0f);
  // The largest magnitude of a column maps to 127, so the quantised values stay within -127 to
  // 127.
  for (int k = 0; k < in; ++k)
    for (int j = 0; j < out; ++j) scale[j] = std::max(scale[j], std::fabs(w[k * out + j]) / 127.0f);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < in * out; ++i)
    bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(w[i] / scale[i % out]))));
  const auto scale_bytes = float_bytes(scale);
  // The scales follow the 222 value bytes without padding. 222 leaves 2 when divided by 4, so they
  // do not start on a float boundary within the buffer.
  bytes.insert(bytes.end(), scale_bytes.begin(), scale_bytes.end());

  const auto model = [&](const char* type) {
    ModelWriter mw;
    mw.add_inline_buffer(bytes);
    mw.add_empty_buffer();
    mw.add_empty_buffer();
    const int xt = mw.add_tensor("x", {rows, in}, 1, 1);
    const int wt = mw.add_tensor("w", {in, out}, 3, 0);
    const int yt = mw.add_tensor("y", {1}, 1, 2);
    mw.add_operator("op", type, {xt, wt}, {yt});
    mw.set_inputs({xt});
    mw.set_outputs({yt});
    return mw.build();
  };
  // Tensor indices follow the order of the add_tensor calls in the lambda above: x 0, w 1, y 2.
  const int wt = 1, yt = 2;
  // full re-lays the 8-bit weight; matmul multiplies it as stored.
  for (const char* type : {"full", "matmul"}) {
    Loaded l = load_both(model(type));
    ASSERT_EQ(l.memory_rc, 0);
    auto g = make_graph(*l.from_memory);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(run_with(g.get(), "x", x, {rows, in}));
    // The product ran on the 8-bit weight itself.
    EXPECT_EQ(g->_tensors[wt]->data_type(), zur_eredi::mobile::KestoDataType::INT8);
    EXPECT_EQ(g->_tensors[wt]->_is_transpose, std::string(type) == "full");
    const auto y = tensor_values(*g, yt);
    const auto ref = reference(x, w, {}, rows, in, out);
    ASSERT_EQ(y.size(), ref.size());
    for (int r = 0; r < rows; ++r) {
      double xmax = 0;
      for (int k = 0; k < in; ++k) xmax = std::max(xmax, std::fabs(double(x[r * in + k])));
      for (int j = 0; j < out; ++j) {
        // The worst case is summed over k. Rounding W costs at most half a scale per entry,
        // weighted by |x|. Rounding a row of x in steps of xmax / 127 costs at most xmax / 254,
        // weighted by the largest quantised weight, |w| + scale / 2. The starting 1e-5 covers the
        // float arithmetic.
        double bound = 1e-5;
        for (int k = 0; k < in; ++k)
          bound += std::fabs(x[r * in + k]) * scale[j] / 2 +
                   xmax / 254.0 * (std::fabs(w[k * out + j]) + scale[j] / 2);
        EXPECT_NEAR(y[r * out + j], ref[r * out + j], bound) << type << " " << r << "," << j;
      }
    }
  }
}

// Every failed check, with the exact condition text it reports.
TEST(DenseOpsTest, RefusedShapesAndConfigurations) {
  const std::vector<float> w4 = {1, 2, 3, 4};
  // at_load separates checks that constant inputs and attributes settle while the graph is made,
  // such as a bias of 3 against two columns, from those that need the shape of x and so come up
  // after feeding.
  struct Case {
    DenseModel m;
    std::vector<int32_t> x_dims;
    bool at_load;
    const char* report;
  } cases[] = {
      {{"full", {2, 2}, {{{2, 2}, w4}, {{3}, {1, 2, 3}}}}, {2, 2}, true, "b->size() == w->size(1)"},
      {{"full", {2, 3}, {{{2, 2}, w4}}}, {2, 3}, false, "_prod_dim == w->size(1)"},
      {{"full", {2, 2, 2}, {{{2, 2}, w4}}}, {2, 2, 2}, false, "x->ndim() == 2 || x->ndim() == 4"},
      {{"full", {1, 2, 1, 2}, {{{4, 2}, ramp(8, 0, 1)}}, {AttrSpec::Int("keep_shape", 1)}},
       {1, 2, 1, 2},
       false,
       "_prod_dim == x->view_cols()"},
      {{"full", {1, 2, 1, 2}, {{{4, 2}, ramp(8, 0, 1)}}, {AttrSpec::Int("fold_dim", -1)}},
       {1, 2, 1, 2},
       false,
       "_fold_dim >= 0"},
      {{"matmul", {2, 3}, {{{2, 2}, w4}}}, {2, 3}, false, "x->size(1) == w->size(0)"},
      {{"matmul", {2, 2}, {{{2, 2}, w4}, {{3}, {1, 2, 3}}}},
       {2, 2},
       true,
       "b->size() == w->size(1)"},
      {{"switch_full", {2, 2}, {{{2, 2}, w4}}, {AttrSpec::Int("class_num", 0)}, 0, 1},
       {2, 2},
       true,
       "_class_num > 0"},
      {{"switch_full", {2, 2}, {{{2, 2}, w4}, {{2, 2}, w4}}, {AttrSpec::Int("class_num", 3)}, 0, 1},
       {2, 2},
       true,
       "input_num == 2u + _class_num || input_num == 2u + _class_num * 2"},
      {{"switch_full",
        {2, 2},
        {{{2, 2}, w4}, {{3}, {1, 2, 3}}},
        {AttrSpec::Int("class_num", 1)},
        0,
        1},
       {2, 2},
       true,
       "_bias[i].size() == _w[i]->raw_width()"},
      {{"switch_full", {2, 3}, {{{2, 2}, w4}}, {AttrSpec::Int("class_num", 1)}, 0, 1},
       {2, 3},
       false,
       "x->size(1) == in_dim"},
      {{"highway", {2, 2}, {{{2, 2}, w4}, {{2}, {1, 2}}, {{3, 3}, ramp(9, 0, 1)}, {{2}, {1, 2}}}},
       {2, 2},
       true,
       "w_t->size(0) == w_h->size(0)"},
      {{"highway", {2, 3}, {{{2, 2}, w4}, {{2, 2}, w4}}},
       {2, 3},
       false,
       "w_h->size(1) == x->size(1)"},
      {{"prelu", {2, 3}, {{{2}, {1, 2}}}}, {2, 3}, false, "input.size(1) == _w.size()"},
      {{"prelu", {2, 1, 2}, {{{2}, {1, 2}}}}, {2, 1, 2}, false, "x->ndim() == 2 || x->ndim() == 4"},
  };
  for (const auto& c : cases) {
    Loaded l = load_both(c.m.build());
    ASSERT_EQ(l.memory_rc, 0) << c.report;
    // Starts after load_both and before make_graph, so the captured text covers making the graph
    // as well as feeding and running it.
    ReportCapture log;
    auto g = make_graph(*l.from_memory);
    if (c.at_load) {
      EXPECT_EQ(g, nullptr) << c.report;
    } else {
      ASSERT_NE(g, nullptr) << c.report << log.all();
      int64_t n = 1;
      for (int32_t d : c.x_dims) n *= d;
      std::vector<float> x(n, 1.0f);
      // Class 0 is valid in any "switch_full" row that gets this far, so the id check cannot hide
      // the shape check under test.
      const float id = 0;
      const char* names[] = {"x", "id"};
      const void* datas[] = {x.data(), &id};
      const int32_t types[] = {1, 1};
      const int32_t ranks[] = {static_cast<int32_t>(c.x_dims.size()), 1};
      std::vector<int32_t> dims = c.x_dims;
      dims.push_back(1);
      EXPECT_FALSE(
          g->set_input_data(1 + c.m.fed_after_x, names, datas, types, ranks, dims.data()) &&
          g->run())
          << c.report;
    }
    EXPECT_TRUE(log.contains(std::string(c.report) + " was not true."))
        << c.report << ": " << log.all();
  }
  // Frames an earlier layer declares, never set: folded from dimension 1,
  // 65537 x 65536 values a row, which int32 would wrap to the 65536 of w.
  const OpModel folded{"full",
                       {OpInput::Unset("x", {1, 65537, 65536, 1}),
                        OpInput::Const("w", {65536, 1}, std::vector<float>(65536, 1.0f))},
                       {AttrSpec::Int("fold_dim", 1)}};
  // The shape is declared and never backed by data; 65537 * 65536 floats would take about 17 GB.
  // The check therefore has to work from the sizes alone, in a type wider than int32.
  expect_unfed_run_refused(folded, "prod <= INT32_MAX was not true.");
}

}  // namespace
