// The two LSTM layers in one-operator models: float64 references for both
// gate orders with zoneout, reversal and interleaved streams; calls split at a
// multiple of the stream count; 8-bit recurrent weights; every refused model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

OpModel combine_model(const NamedCase& c) {
  const int D = c.i("D"), H = c.i("H");
  return {"lstm_tf_combine",
          {OpInput::Fed("x"), OpInput::Const("w", {D + H, 4 * H}, c.f("w")),
           OpInput::Const("b", {4 * H}, c.f("b"))},
          {AttrSpec::Int("reversed", c.i("reversed")),
           AttrSpec::Float("zoneout_cell", static_cast<float>(c.d("zoneout_cell"))),
           AttrSpec::Float("zoneout_outputs", static_cast<float>(c.d("zoneout_outputs")))},
          0,
          1,
          {AttrSpec::Int("batch", c.i("B"))}};
}

// A bias fed at run time is read for its first 4H values, as a constant's
// is.
TEST(LstmOpsTest, ACombinedLayersLongerFedBiasReadsItsFirstValues) {
  const auto c = named_cases("lstm_tf_combine").at(0);
  expect_longer_fed_bias_reads_its_first(combine_model(c), 2, {{c.f("x"), {c.i("N"), c.i("D")}}});
}

OpModel tf_model(const NamedCase& c) {
  const int H = c.i("H");
  return {"lstm_tf",
          {OpInput::Fed("x"), OpInput::Const("w", {H, 4 * H}, c.f("w"))},
          {AttrSpec::Int("reversed", c.i("reversed")),
           AttrSpec::Float("zoneout_cell", static_cast<float>(c.d("zoneout_cell"))),
           AttrSpec::Float("zoneout_outputs", static_cast<float>(c.d("zoneout_outputs")))},
          0,
          1,
          {AttrSpec::Int("batch", c.i("B"))}};
}

// Units in groups of four take the fast functions, the last H mod 4 of a row
// the C library; errors grow over the steps of the recurrence.
void expect_rows_near(const std::vector<float>& got, const std::vector<double>& want, int H,
                      const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const int vector_units = H & ~3;
  for (size_t k = 0; k < got.size(); ++k) {
    const bool fast = static_cast<int>(k % H) < vector_units;
    EXPECT_TRUE(near(got[k], want[k], fast ? 64 : 16, fast ? 2e-5 : 4e-6)) << what << " " << k;
  }
}

TEST(LstmOpsTest, CombineMatchesReference) {
  const auto all = named_cases("lstm_tf_combine");
  ASSERT_EQ(all.size(), 4u);
  // Frames are the rows of the first two dimensions, also of a third of extent 1.
  for (const auto& c : all) for (const int rank : {2, 3}) {
    OpGraph g(combine_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    std::vector<int32_t> dims = {c.i("N"), c.i("D")};
    if (rank == 3) dims.push_back(1);
    ASSERT_TRUE(g.run({{c.f("x"), dims}})) << c.name << " " << rank;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("N"), c.i("H")})) << c.name;
    expect_rows_near(g.y(), c.a.at("y"), c.i("H"), c.name + " y");
    expect_rows_near(g.state(0), c.a.at("h"), c.i("H"), c.name + " h");
    expect_rows_near(g.state(1), c.a.at("c"), c.i("H"), c.name + " c");
  }
}

TEST(LstmOpsTest, ProjectedInputMatchesReference) {
  const auto all = named_cases("lstm_tf");
  ASSERT_EQ(all.size(), 4u);
  for (const auto& c : all) for (const int rank : {2, 3}) {
    OpGraph g(tf_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    std::vector<int32_t> dims = {c.i("N"), 4 * c.i("H")};
    if (rank == 3) dims.push_back(1);
    ASSERT_TRUE(g.run({{c.f("x"), dims}})) << c.name << " " << rank;
    expect_rows_near(g.y(), c.a.at("y"), c.i("H"), c.name + " y");
    expect_rows_near(g.state(0), c.a.at("h"), c.i("H"), c.name + " h");
    expect_rows_near(g.state(1), c.a.at("c"), c.i("H"), c.name + " c");
  }
}

std::vector<float> rows_of(const std::vector<float>& v, int from, int to, int cols) {
  return std::vector<float>(v.begin() + int64_t{from} * cols, v.begin() + int64_t{to} * cols);
}

// Two calls split at a multiple of B give the rows of one call, and a state
// clear starts the stream anew.
TEST(LstmOpsTest, SplitCallsGiveTheRowsOfOneCall) {
  for (const char* kind : {"lstm_tf_combine", "lstm_tf"}) {
    for (const auto& c : named_cases(kind)) {
      if (c.i("reversed")) continue;
      const bool combine = std::string(kind) == "lstm_tf_combine";
      const int N = c.i("N"), B = c.i("B"), H = c.i("H");
      const int D = combine ? c.i("D") : 4 * H;
      const auto model = combine ? combine_model(c) : tf_model(c);
      const auto x = c.f("x");
      OpGraph whole(model);
      ASSERT_TRUE(whole.run({{x, {N, D}}})) << c.name;
      const auto all_rows = whole.y();
      OpGraph split(model);
      const int cut = B;  // N > B in every case
      ASSERT_LT(cut, N);
      ASSERT_TRUE(split.run({{rows_of(x, 0, cut, D), {cut, D}}}));
      EXPECT_EQ(split.y(), rows_of(all_rows, 0, cut, H)) << kind << " " << c.name;
      ASSERT_TRUE(split.run({{rows_of(x, cut, N, D), {N - cut, D}}}));
      EXPECT_EQ(split.y(), rows_of(all_rows, cut, N, H)) << kind << " " << c.name;
      EXPECT_EQ(split.state(0), whole.state(0));
      EXPECT_EQ(split.state(1), whole.state(1));
      split.graph->clear_state();
      ASSERT_TRUE(split.run({{rows_of(x, 0, cut, D), {cut, D}}}));
      EXPECT_EQ(split.y(), rows_of(all_rows, 0, cut, H)) << kind << " " << c.name;
    }
  }
}

TEST(LstmOpsTest, EmptyInputsFullZoneoutAndActivation) {
  const auto c = named_cases("lstm_tf_combine").at(0);  // D 3, H 6, B 2
  const int D = c.i("D"), H = c.i("H");
  // No rows: no step, an empty output and the states as they were.
  OpGraph g(combine_model(c));
  ASSERT_TRUE(g.run({{c.f("x"), {4, D}}}));
  const auto h = g.state(0), cell = g.state(1);
  // The inference calls refuse a zero dimension, so the rows come as a tensor.
  zur_eredi::mobile::Tensor empty(std::make_shared<zur_eredi::mobile::Buffer>(16),
                                  zur_eredi::mobile::Shape{0, D},
                                  zur_eredi::mobile::KestoDataType::FLOAT32);
  ASSERT_TRUE(g.graph->run(zur_eredi::mobile::KestoStreamPos::NONE, {&empty}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{0, H}));
  EXPECT_EQ(g.state(0), h);
  EXPECT_EQ(g.state(1), cell);

  // Both factors 1: the states never leave zero, so equal frames give equal
  // rows in every step.
  for (const char* kind : {"lstm_tf_combine", "lstm_tf"}) {
    const bool combine = std::string(kind) == "lstm_tf_combine";
    const auto base = named_cases(kind).at(0);
    OpModel m = combine ? combine_model(base) : tf_model(base);
    m.attrs = {AttrSpec::Float("zoneout_cell", 1.0f), AttrSpec::Float("zoneout_outputs", 1.0f)};
    const int width = combine ? D : 4 * H;
    std::vector<float> x;
    for (int r = 0; r < 6; ++r)
      for (int k = 0; k < width; ++k) x.push_back(0.1f * static_cast<float>(k % 7) - 0.2f);
    OpGraph z(m);
    ASSERT_TRUE(z.run({{x, {6, width}}})) << kind;
    const auto y = z.y();
    for (int r = 1; r < 6; ++r) EXPECT_EQ(rows_of(y, r, r + 1, H), rows_of(y, 0, 1, H)) << kind;
    EXPECT_NE(rows_of(y, 0, 1, H), std::vector<float>(H, 0.0f));
    for (float v : z.state(0)) EXPECT_EQ(v, 0.0f) << kind;
    for (float v : z.state(1)) EXPECT_EQ(v, 0.0f) << kind;
    // The configured activation runs over the output (the file's code 2 is relu).
    m.activation = 2;
    OpGraph relu(m);
    ASSERT_TRUE(relu.run({{x, {6, width}}}));
    const auto yr = relu.y();
    for (size_t k = 0; k < y.size(); ++k) EXPECT_EQ(yr[k], std::max(0.0f, y[k])) << kind;
  }
}

// Scales per output column behind the values; the data stays (in, out).
std::vector<uint8_t> int8_weight(const std::vector<float>& w, int in, int out,
                                 std::vector<float>* scale) {
  scale->assign(out, 0.0f);
  for (int k = 0; k < in; ++k)
    for (int j = 0; j < out; ++j)
      (*scale)[j] = std::max((*scale)[j], std::fabs(w[k * out + j]) / 127.0f);
  std::vector<uint8_t> bytes;
  for (int i = 0; i < in * out; ++i)
    bytes.push_back(
        static_cast<uint8_t>(static_cast<int8_t>(std::lround(w[i] / (*scale)[i % out]))));
  while (bytes.size() % 4) bytes.push_back(0);
  const auto s = float_bytes(*scale);
  bytes.insert(bytes.end(), s.begin(), s.end());
  return bytes;
}

// An 8-bit recurrent weight gives the float weight's rows within the error
// that quantising the weight and h adds to each gate, grown over the steps.
TEST(LstmOpsTest, Int8RecurrentWeightMatchesFloatWithinQuantisationError) {
  const auto c = named_cases("lstm_tf").at(3);  // H 9, B 3, N 8
  const int H = c.i("H"), N = c.i("N"), B = c.i("B");
  const auto w = c.f("w");
  std::vector<float> scale;
  OpModel m = tf_model(c);
  m.inputs[1] = {"w", {H, 4 * H}, int8_weight(w, H, 4 * H, &scale), 3};
  OpGraph q(m);
  ASSERT_NE(q.graph, nullptr);
  ASSERT_TRUE(q.run({{c.f("x"), {N, 4 * H}}}));
  EXPECT_EQ(q.input(1).data_type(), zur_eredi::mobile::KestoDataType::INT8);
  OpGraph f(tf_model(c));
  ASSERT_TRUE(f.run({{c.f("x"), {N, 4 * H}}}));
  // |h| < 1: a gate is off by at most H·(s/2 + (|w| + s/2)/254) per step;
  // the cell functions have slopes of at most 1 and c sums the steps.
  double gate = 0;
  for (int j = 0; j < 4 * H; ++j) {
    double e = 0;
    for (int k = 0; k < H; ++k) e += scale[j] / 2 + (std::fabs(w[k * 4 * H + j]) + scale[j]) / 254;
    gate = std::max(gate, e);
  }
  const double bound = 2 * gate * ((N + B - 1) / B);
  const auto yq = q.y(), yf = f.y();
  double worst = 0;
  for (size_t k = 0; k < yq.size(); ++k) {
    EXPECT_NEAR(yq[k], yf[k], bound) << k;
    worst = std::max(worst, std::fabs(double(yq[k]) - yf[k]));
  }
  EXPECT_GT(worst, 0.0);  // the product did run on the 8-bit values
}

OpModel with_attrs(OpModel m, std::vector<AttrSpec> attrs) {
  m.attrs = std::move(attrs);
  return m;
}

// Every refused model and input, with the exact condition text it reports.
TEST(LstmOpsTest, RefusedModelsAndInputs) {
  const auto cc = named_cases("lstm_tf_combine").at(0);  // D 3, H 6
  const auto tc = named_cases("lstm_tf").at(0);          // H 6
  const OpModel combine = combine_model(cc), tf = tf_model(tc);
  OpModel combine_two = combine;
  combine_two.inputs.pop_back();
  OpModel combine_bias = combine;
  combine_bias.inputs[2] = OpInput::Const("b", {20}, std::vector<float>(20, 0.0f));
  OpModel combine_odd = combine;  // 22 columns: a bias of 22 fits, 22 % 4 does not
  combine_odd.inputs[1] = OpInput::Const("w", {9, 22}, std::vector<float>(9 * 22, 0.1f));
  combine_odd.inputs[2] = OpInput::Const("b", {22}, std::vector<float>(22, 0.0f));
  OpModel tf_three = tf;
  tf_three.inputs.push_back(OpInput::Const("b", {24}, std::vector<float>(24, 0.0f)));
  OpModel tf_odd = tf;
  tf_odd.inputs[1] = OpInput::Const("w", {6, 22}, std::vector<float>(6 * 22, 0.1f));
  OpModel tf_wide = tf;  // maps 5 values onto 4·6 gates
  tf_wide.inputs[1] = OpInput::Const("w", {5, 24}, std::vector<float>(5 * 24, 0.1f));
  OpModel two_outputs = tf;
  two_outputs.outputs = 2;

  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;  // empty: refused at load
    const char* report;
  } cases[] = {
      {combine_two, {}, "input_num == 3u"},
      {with_attrs(combine, {AttrSpec::Int("reversed", 2)}), {}, "_reverse == 0 || _reverse == 1"},
      {with_attrs(combine, {AttrSpec::Str("rec_act", "relu")}),
       {},
       "_rec_act == KestoActivationType::TANH"},
      {combine_bias, {}, "wx_wr_icfo->raw_width() == bias_icfo.size()"},
      {combine_odd, {}, "wx_wr_icfo->raw_width() % 4 == 0"},
      {combine, {2, 4}, "wx_wr_icfo->_is_transpose && wx_wr_icfo->size(1) == int64_t{D} + H"},
      {combine, {6}, "holds_frame_rows(x)"},
      {tf, {18}, "holds_frame_rows(x)"},
      {tf_three, {}, "input_num == 2u"},
      {two_outputs, {}, "_outputs.size() == 1u"},
      {with_attrs(tf, {AttrSpec::Int("reversed", -1)}), {}, "_reverse == 0 || _reverse == 1"},
      {with_attrs(tf, {AttrSpec::Str("rec_act", "sigmoid")}),
       {},
       "_rec_act == KestoActivationType::TANH"},
      {tf_odd, {}, "w_width % 4 == 0"},
      {tf_wide, {}, "wr_cifo->raw_height() * 4 == w_width"},
      {tf, {3, 18}, "x->size(1) == wr_cifo->size(0)"},
  };
  for (const auto& c : cases) expect_refused(c.m, c.x_dims, c.report);
  // A graph whose "batch" is below 1 is refused before any operator.
  ReportCapture log;
  OpModel none = combine;
  none.model_attrs = {AttrSpec::Int("batch", 0)};
  EXPECT_EQ(OpGraph(none).graph, nullptr);
  EXPECT_TRUE(log.contains("get rnn_batch error")) << log.all();
}

// A reversed run with one stream: row i is the cell run from the last row
// down to row i, so its last row depends on that row alone.
TEST(LstmOpsTest, ReversedLastRowSeesOnlyItself) {
  const auto c = named_cases("lstm_tf_combine").at(1);  // reversed, B 1
  const int N = c.i("N"), D = c.i("D"), H = c.i("H");
  OpGraph whole(combine_model(c));
  ASSERT_TRUE(whole.run({{c.f("x"), {N, D}}}));
  OpGraph last(combine_model(c));
  ASSERT_TRUE(last.run({{rows_of(c.f("x"), N - 1, N, D), {1, D}}}));
  EXPECT_EQ(last.y(), rows_of(whole.y(), N - 1, N, H));
}

}  // namespace

namespace {

using namespace seqinfer_test;

// States stretched past the graph's "batch" (a beam of hypotheses) get step
// buffers of their own size, not of the graph's.
TEST(LstmOpsTest, StretchedStatesSizeTheStepBuffers) {
  const auto c = named_cases("lstm_tf_combine").at(0);  // D 3, H 6, B 2
  const int D = c.i("D"), H = c.i("H"), beam = 5;
  OpGraph g(combine_model(c));
  ASSERT_NE(g.graph, nullptr);
  for (auto* s : g.graph->_operators[0]->_states) {
    s->_shape = zur_eredi::mobile::Shape{beam, H};
    ASSERT_TRUE(s->_buffer->resize(sizeof(float) * beam * H));
    std::memset(s->ptr(), 0, sizeof(float) * beam * H);
  }
  const int N = 2 * beam;
  std::vector<float> x(N * D);
  for (int i = 0; i < N * D; ++i) x[i] = 0.05f * static_cast<float>(i % 11) - 0.2f;
  ASSERT_TRUE(g.run({{x, {N, D}}}));
  EXPECT_GE(g.graph->_workspace->size(), sizeof(float) * beam * (D + H + 4 * H));
  // Each of the five streams saw the same two frames as a graph of batch 5.
  OpModel five = combine_model(c);
  five.model_attrs = {AttrSpec::Int("batch", beam)};
  OpGraph ref(five);
  ASSERT_TRUE(ref.run({{x, {N, D}}}));
  EXPECT_EQ(g.y(), ref.y());
}

}  // namespace
