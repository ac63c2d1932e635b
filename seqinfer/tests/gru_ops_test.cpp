// The three GRU layers in one-operator models: float64 references with
// streams, reversal and a partial last step; gru_tf without b_h; every
// refused model and input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace {

using namespace seqinfer_test;

// Copies columns from up to but not including to out of a matrix stored row by row, keeping that
// order. With H = 6 the recurrent weights are 6 x 18: columns 0 to 11 become wh_rz and 12 to 17
// become wh_h. The range must lie within cols.
std::vector<float> columns(const std::vector<float>& m, int rows, int cols, int from, int to) {
  std::vector<float> out;
  for (int r = 0; r < rows; ++r)
    for (int c = from; c < to; ++c) out.push_back(m[r * cols + c]);
  return out;
}

// Lays one set of reference weights out as each layer expects them. After x and wx, gru_cudnn
// takes bx, wh, bh; gru takes wh_rz, wh_h and one bias; gru_tf takes wh, b and, if asked for, b_h.
// The tests below replace inputs by these positions. The flag with_b_h has no effect on the other
// two layers.
OpModel gru_model(const std::string& kind, const NamedCase& c, bool with_b_h = true) {
  const int D = c.i("D"), H = c.i("H");
  OpModel m{kind, {OpInput::Fed("x"), OpInput::Const("wx", {D, 3 * H}, c.f("wx"))}};
  if (kind == "gru_cudnn") {
    m.inputs.push_back(OpInput::Const("bx", {3 * H}, c.f("bx")));
    m.inputs.push_back(OpInput::Const("wh", {H, 3 * H}, c.f("wh")));
    m.inputs.push_back(OpInput::Const("bh", {3 * H}, c.f("bh")));
  } else if (kind == "gru") {
    const auto wh = c.f("wh");
    m.inputs.push_back(OpInput::Const("wh_rz", {H, 2 * H}, columns(wh, H, 3 * H, 0, 2 * H)));
    m.inputs.push_back(OpInput::Const("wh_h", {H, H}, columns(wh, H, 3 * H, 2 * H, 3 * H)));
    m.inputs.push_back(OpInput::Const("bias", {3 * H}, c.f("bx")));
  } else {
    m.inputs.push_back(OpInput::Const("wh", {H, 3 * H}, c.f("wh")));
    m.inputs.push_back(OpInput::Const("b", {3 * H}, c.f("bx")));
    if (with_b_h) m.inputs.push_back(OpInput::Const("b_h", {H}, c.f("bh")));
  }
  m.attrs = {AttrSpec::Int("reversed", c.i("reversed"))};
  // The batch is an attribute of the model and not of the operator, which gets it through the
  // graph.
  m.model_attrs = {AttrSpec::Int("batch", c.i("B"))};
  return m;
}

// Biases fed at run time are read for their first 3H values, as a
// constant's are.
TEST(GruOpsTest, LongerFedBiasesReadTheirFirstValues) {
  // The numbers are input positions: 2 and 4 are bx and bh of gru_cudnn, 4 is the bias of gru, and
  // 3 and 4 are b and b_h of gru_tf.
  for (const auto& [kind, bias] :
       {std::pair{"gru_cudnn", 2}, std::pair{"gru_cudnn", 4}, std::pair{"gru", 4},
        std::pair{"gru_tf", 3}, std::pair{"gru_tf", 4}}) {
    const auto c = named_cases(kind).front();
    SCOPED_TRACE(std::string(kind) + " " + std::to_string(bias));
    expect_longer_fed_bias_reads_its_first(gru_model(kind, c), size_t(bias),
                                           {{c.f("x"), {c.i("N"), c.i("D")}}});
  }
}

TEST(GruOpsTest, MatchReference) {
  for (const char* kind : {"gru_cudnn", "gru", "gru_tf"}) {
    const auto all = named_cases(kind);
    ASSERT_EQ(all.size(), 2u) << kind;
    // Frames are the rows of the first two dimensions, also of a third of extent 1.
    for (const auto& c : all) for (const int rank : {2, 3}) {
      // A new graph for each rank starts the recurrence afresh; a second run on the same graph
      // would continue from the state the first one left.
      OpGraph g(gru_model(kind, c, c.i("with_b_h") == 1));
      ASSERT_NE(g.graph, nullptr) << kind << " " << c.name;
      std::vector<int32_t> dims = {c.i("N"), c.i("D")};
      if (rank == 3) dims.push_back(1);
      ASSERT_TRUE(g.run({{c.f("x"), dims}})) << kind << " " << c.name << " " << rank;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("N"), c.i("H")}));
      // The state is read after the run and compared as well, since the next call of a stream
      // starts from it.
      const auto y = g.y(), h = g.state(0);
      ASSERT_EQ(y.size(), c.a.at("y").size());
      for (size_t k = 0; k < y.size(); ++k)
        EXPECT_TRUE(near(y[k], c.a.at("y")[k], 64, 2e-5)) << kind << " " << c.name << " " << k;
      for (size_t k = 0; k < h.size(); ++k)
        EXPECT_TRUE(near(h[k], c.a.at("h")[k], 64, 2e-5)) << kind << " " << c.name << " " << k;
    }
  }
}

TEST(GruOpsTest, GruTfWithoutBhIsAZeroBh) {
  const auto c = named_cases("gru_tf").at(1);
  OpGraph four(gru_model("gru_tf", c, false));
  // Both models start with the same four inputs, and the second gets H zeros as b_h. The outputs
  // must be equal to the bit, not merely close.
  OpModel zero = gru_model("gru_tf", c, false);
  zero.inputs.push_back(OpInput::Const("b_h", {c.i("H")}, std::vector<float>(c.i("H"), 0.0f)));
  OpGraph five(zero);
  ASSERT_TRUE(four.run({{c.f("x"), {c.i("N"), c.i("D")}}}));
  ASSERT_TRUE(five.run({{c.f("x"), {c.i("N"), c.i("D")}}}));
  EXPECT_EQ(four.y(), five.y());
}

// Calls split at a multiple of B continue the recurrence.
TEST(GruOpsTest, SplitCallsGiveTheRowsOfOneCall) {
  for (const char* kind : {"gru_cudnn", "gru", "gru_tf"}) {
    const auto c = named_cases(kind).at(0);
    const int N = c.i("N"), D = c.i("D"), B = c.i("B");
    const auto x = c.f("x");
    OpGraph whole(gru_model(kind, c));
    ASSERT_TRUE(whole.run({{x, {N, D}}}));
    OpGraph split(gru_model(kind, c));
    // The first call gets the first B rows, one step for each stream, and the second the other N -
    // B. The graph keeps the state between the two calls, so the joined outputs must equal those
    // of the single call exactly. A split inside a group of B rows would be refused, as the row
    // count must be a multiple of B.
    ASSERT_TRUE(split.run({{std::vector<float>(x.begin(), x.begin() + B * D), {B, D}}}));
    auto y = split.y();
    ASSERT_TRUE(split.run({{std::vector<float>(x.begin() + B * D, x.end()), {N - B, D}}}));
    const auto rest = split.y();
    y.insert(y.end(), rest.begin(), rest.end());
    EXPECT_EQ(y, whole.y()) << kind;
  }
}

// The model is taken by value, so the base model stays as it was for the next case. The position i
// must already exist.
OpModel replaced(OpModel m, int i, OpInput in) {
  m.inputs[i] = std::move(in);
  return m;
}

// A further dimension of extent 0 (an upstream operator may give one)
// leaves no frames behind the first two dimensions.
TEST(GruOpsTest, FramesOutsideTheInputAreRefused) {
  for (const char* kind : {"gru_cudnn", "gru", "gru_tf"}) {
    const auto c = named_cases(kind).at(0);
    OpGraph g(gru_model(kind, c, c.i("with_b_h") == 1));
    ASSERT_NE(g.graph, nullptr) << kind;
    zur_eredi::mobile::Operator& op = *g.graph->_operators[0];
    // The shape is set on the operator's input itself and resize is called directly, because
    // feeding an extent of 0 through the graph would already be refused there. N and D still fit
    // the weights, so the check of the frame rows is what has to stop it.
    op._inputs[0]->_shape = zur_eredi::mobile::Shape{c.i("N"), c.i("D"), 0};
    ReportCapture log;
    EXPECT_FALSE(op.resize()) << kind;
    EXPECT_TRUE(log.contains("holds_frame_rows(x) was not true.")) << kind << log.all();
  }
}

TEST(GruOpsTest, RefusedModelsAndInputs) {
  const auto cu = named_cases("gru_cudnn").at(0);  // D 3, H 5, B 2
  const auto gr = named_cases("gru").at(0);        // D 3, H 6, B 2
  const auto tf = named_cases("gru_tf").at(0);     // D 3, H 5, B 2
  const OpModel cudnn = gru_model("gru_cudnn", cu), gru = gru_model("gru", gr),
                gru_tf = gru_model("gru_tf", tf);
  // The refusals depend on sizes, not values, so the replaced weights are all cut from one vector.
  // It holds 200 values, and the largest cut takes 70.
  const std::vector<float> z(200, 0.1f);
  auto vals = [&](int n) { return std::vector<float>(z.begin(), z.begin() + n); };
  OpModel cudnn_four = cudnn;
  cudnn_four.inputs.pop_back();
  OpModel gru_four = gru;
  gru_four.inputs.pop_back();
  OpModel rev = cudnn;
  rev.attrs = {AttrSpec::Int("reversed", 2)};
  // Empty x_dims mark models whose own sizes or attributes are at fault; the others are valid
  // models given a wrong input shape. In most cases one size is off and the rest agree, so that
  // the named check is the one reached. For example, wh of {5, 14} keeps H = 5 rows, but 14 is not
  // a multiple of 3, and 5 rows of x cannot be shared out to a batch of 2.
  struct Case {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } cases[] = {
      {cudnn_four, {}, "input_num == 5u"},
      {rev, {}, "_reverse == 0 || _reverse == 1"},
      {replaced(cudnn, 3, OpInput::Const("wh", {5, 14}, vals(70))), {}, "w_width % 3 == 0"},
      {replaced(cudnn, 4, OpInput::Const("bh", {12}, vals(12))),
       {},
       "bh_rzh->size() == wx_rzh->raw_width()"},
      {replaced(cudnn, 3, OpInput::Const("wh", {4, 15}, vals(60))),
       {},
       "wh_rzh->raw_height() == wx_rzh->raw_width() / 3"},
      {replaced(cudnn, 2, OpInput::Const("bx", {12}, vals(12))),
       {},
       "bx_rzh->size() == wx_rzh->raw_width()"},
      {cudnn, {5, 3}, "x->size(0) % _rnn_batch == 0"},
      {cudnn, {4, 2}, "wx->size(1) == x->size(1)"},
      {cudnn, {6}, "holds_frame_rows(x)"},
      {gru, {6}, "holds_frame_rows(x)"},
      {gru_tf, {6}, "holds_frame_rows(x)"},
      {gru_four, {}, "_inputs.size() == 5"},
      {replaced(gru, 1, OpInput::Const("wx", {3, 17}, vals(51))),
       {},
       "wx_rzh->raw_width() % 3 == 0"},
      {replaced(gru, 4, OpInput::Const("bias", {17}, vals(17))),
       {},
       "bias_rzh.size() == 3 * _cell_dim"},
      {replaced(gru, 2, OpInput::Const("wh_rz", {6, 10}, vals(60))),
       {},
       "wh_rz->raw_width() == 2 * _cell_dim"},
      {replaced(gru, 3, OpInput::Const("wh_h", {6, 5}, vals(30))),
       {},
       "wh_h->raw_width() == _cell_dim"},
      {replaced(gru, 3, OpInput::Const("wh_h", {5, 6}, vals(30))),
       {},
       "wh_rz->raw_height() == _cell_dim && wh_h->raw_height() == _cell_dim"},
      {gru, {4, 5}, "_inputs[1]->_is_transpose && _inputs[1]->size(1) == x->size(1)"},
      {replaced(gru_tf, 4, OpInput::Const("b_h", {4}, vals(4))),
       {},
       "b_h->size() == wx_rzh->size(1) / 3"},
      {replaced(gru_tf, 3, OpInput::Const("b", {14}, vals(14))),
       {},
       "b_rzh->size() == wx_rzh->size(1)"},
      {replaced(gru_tf, 2, OpInput::Const("wh", {4, 15}, vals(60))),
       {},
       "wh_rzh->size(0) == wx_rzh->size(1) / 3"},
      {gru_tf, {3, 3}, "x->size(0) % rnn_batch == 0"},
      {gru_tf, {2, 4}, "wx->size(1) == x->size(1)"},
  };
  for (const auto& k : cases) expect_refused(k.m, k.x_dims, k.report);
}

}  // namespace
