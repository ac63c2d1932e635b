// The two-stack whole-utterance synthesis decoder against the reference:
// frames and alignment rows of two calls, the second from the LSTM states
// the first left; the stop test and the frame limit; the refused models.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// Builds a string-list attribute by hand: the braces set the name and the type tag, and the
// strings then go into ss. The vector is moved in, so the braced lists at the call sites are not
// copied again here.
AttrSpec names(std::string n, std::vector<std::string> v) {
  AttrSpec a{std::move(n), 6};
  a.ss = std::move(v);
  return a;
}

// The attributes the generator gave each case.
std::vector<AttrSpec> case_attrs(const std::string& name) {
  // The order of this list is part of its contract. The refusal test overwrites entries 1 and 2,
  // prenet_act_type and elu_alpha, by index and finds the others by name, so an attribute inserted
  // ahead of them would make that test edit the wrong ones. The two activation names pair with the
  // two alphas, one per prenet layer.
  if (name == "random_bias")
    return {AttrSpec::Int("prenet_layer_num", 2), names("prenet_act_type", {"tanh", "elu"}),
            AttrSpec::Floats("elu_alpha", {1.0f, 0.5f}), AttrSpec::Int("f_lstm_layer_num", 2),
            AttrSpec::Int("s_lstm_layer_num", 1), AttrSpec::Float("dropout_rate", 0.5f),
            AttrSpec::Int("attention_kernel", 3), AttrSpec::Float("inv_temperature", 2.0f),
            AttrSpec::Str("rec_act", "tanh"), AttrSpec::Int("norm_e_weights", 1), AttrSpec::Int("use_random", 1),
            AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Float("zoneout_outputs", 0.2f),
            AttrSpec::Int("unfold_factor", 2)};
  // Leaves out elu_alpha, inv_temperature and norm_e_weights as well, so this case also runs on
  // the values the decoder takes when those attributes are missing.
  if (name == "scaled_relu")  // relu prenet by default, no zoneout
    return {AttrSpec::Int("prenet_layer_num", 2),   AttrSpec::Int("f_lstm_layer_num", 1),
            AttrSpec::Int("s_lstm_layer_num", 2),   AttrSpec::Float("dropout_rate", 0.5f),
            AttrSpec::Int("attention_kernel", 4),   AttrSpec::Str("rec_act", "relu"),
            AttrSpec::Int("use_random", 0),         AttrSpec::Int("unfold_factor", 3)};
  // no_dropout: the default rate of 1; an unknown recurrent activation is linear
  return {AttrSpec::Int("prenet_layer_num", 1),   names("prenet_act_type", {"sigmoid"}),
          AttrSpec::Floats("elu_alpha", {1.0f}),  AttrSpec::Int("f_lstm_layer_num", 1),
          AttrSpec::Int("s_lstm_layer_num", 1),   AttrSpec::Int("attention_kernel", 1),
          AttrSpec::Float("inv_temperature", 0.5f), AttrSpec::Str("rec_act", "linear"),
          AttrSpec::Int("use_random", 1),         AttrSpec::Float("zoneout_cell", 0.3f),
          AttrSpec::Float("zoneout_outputs", 0.1f), AttrSpec::Int("unfold_factor", 1)};
}

// The case's model with a stop bias that never fires unless `stop` says.
OpModel decoder_model(const NamedCase& c, const std::string& name, std::vector<float> stop = {}) {
  // Input 0 is the fed memory, so the fixture's weight number i lands at inputs[i]. The refusal
  // test relies on this numbering when it replaces or erases weights by index.
  OpModel m{"tacotron_decoder_v1", {OpInput::Fed("memory")}};
  const int n = c.i("inputs");
  for (int i = 1; i <= n; ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i), c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // An empty `stop` stands for Z values of -50. A caller that passes its own must give exactly Z
  // of them, because the constant below is declared with the shape {Z}.
  if (stop.empty()) stop.assign(c.i("Z"), -50.0f);
  // With the memory at 0 and n weights after it, index n is the last input, the stop bias; for
  // random_bias n is 36. The fixture's own bias is loaded by the loop and then replaced here, so
  // the length of a run is set by the frame limit unless the caller asks for a stop.
  m.inputs[n] = OpInput::Const("b_stop", {c.i("Z")}, stop);
  m.attrs = case_attrs(name);
  return m;
}

// One row per encoder step: T rows of D columns. The same memory is fed on every call, so a
// difference between two calls comes from the recurrent state and not from the input.
Fed memory(const NamedCase& c) { return {c.f("memory"), {c.i("T"), c.i("D")}}; }

// Copies the rows out of the graph's own tensor, so the result does not change when the graph runs
// again.
std::vector<float> alignment_of(const OpGraph& g) {
  const auto& t = *g.graph->_alignment_out;
  const float* p = t.data<const float>();
  return std::vector<float>(p, p + t.size());
}

// The shape keeps its dimensions in a raw array; only the first _ndim entries count.
std::vector<int32_t> alignment_dims(const OpGraph& g) {
  const auto& s = g.graph->_alignment_out->shape();
  return std::vector<int32_t>(s._dims, s._dims + s._ndim);
}

// Each name picks both the fixture and the attributes. case_attrs has no error for a name it does
// not know: it falls through to the no_dropout attributes, so a case added here needs its own
// branch there.
const char* const kCases[] = {"random_bias", "scaled_relu", "no_dropout"};

// Three runs on one graph, and their order matters: the first starts from fresh states, the second
// continues from what the first left, and the third must give the first result again once the
// states are cleared.
TEST(TacotronDecoderV1OpTest, CallsFollowTheReferenceFromTheStatesLeft) {
  for (const char* name : kCases) {
    const NamedCase c = layer_case("tacotron_v1", name);
    const int32_t U = c.i("U"), N = c.i("N"), T = c.i("T"), steps = c.i("steps");
    OpGraph g(decoder_model(c, name));
    ASSERT_NE(g.graph, nullptr) << name;
    // Shows that the attribute reached the graph, before the limit below is worked out from the
    // same U.
    EXPECT_EQ(g.graph->_unfold_factor, U) << name;
    // The limit is in frames: the odd frames short of a step are dropped.
    g.graph->_max_frame = steps * U + (U - 1);
    ASSERT_TRUE(g.run({memory(c)})) << name;
    // With U = 3 the limit set above is two frames more than steps * 3; dividing by 3 drops them,
    // so the output is steps * U rows and not the limit itself. With U = 1 there is nothing to
    // drop.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{steps * U, N})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " first call");
    // The alignment has one row per decoder step, not per frame, so it is U times shorter than the
    // output.
    EXPECT_EQ(alignment_dims(g), (std::vector<int32_t>{steps, T})) << name;
    expect_layer_near(alignment_of(g), c.f("a1"), std::string(name) + " first alignment");
    // No clear before this run: y2 and a2 were made from the states left by the first call, and a
    // clear here would give y1 again.
    ASSERT_TRUE(g.run({memory(c)})) << name;
    expect_layer_near(g.y(), c.f("y2"), std::string(name) + " second call");
    expect_layer_near(alignment_of(g), c.f("a2"), std::string(name) + " second alignment");
    // After the clear the frames must match y1 within the tolerance, which fails if some state
    // that feeds the frames survives it.
    g.graph->clear_state();
    ASSERT_TRUE(g.run({memory(c)})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " after clearing");
  }
}

TEST(TacotronDecoderV1OpTest, TheFirstStopValueAndTheFrameLimitEndDecoding) {
  const NamedCase c = layer_case("tacotron_v1", "random_bias");  // Z = 2, U = 2
  const int32_t U = c.i("U"), N = c.i("N"), T = c.i("T"), steps = c.i("steps");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each row sets the stop bias and the limit, and says how many steps must come out. The step on
  // which the stop fires is still written, so a stop at once gives one step, two frames at U = 2.
  // A NaN in the first value ends decoding just as a firing one does. A limit of U - 1 = 1 frame
  // holds no whole step: the run succeeds with no frames.
  struct Case {
    const char* what;
    std::vector<float> stop;
    int32_t max_frame;
    // Expected decoder steps, to be multiplied by U for rows. Inside the table below, `steps`
    // still means the fixture's count from the enclosing scope.
    int32_t steps;
  } cases[] = {
      {"first value fires", {50.0f, -50.0f}, 2000, 1},
      {"only the second fires", {-50.0f, 50.0f}, steps * U, steps},
      {"not a number", {nan, -50.0f}, 2000, 1},
      {"limit below one step", {-50.0f, -50.0f}, U - 1, 0},
  };
  for (const Case& k : cases) {
    // A new graph for each case, because y1 holds only from fresh states; a shared graph would
    // carry the states of the case before.
    OpGraph g(decoder_model(c, "random_bias", k.stop));
    ASSERT_NE(g.graph, nullptr) << k.what;
    g.graph->_max_frame = k.max_frame;
    ASSERT_TRUE(g.run({memory(c)})) << k.what;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{k.steps * U, N})) << k.what;
    EXPECT_EQ(alignment_dims(g), (std::vector<int32_t>{k.steps, T})) << k.what;
    // The stop bias decides when decoding ends and does not change the frames, so the leading rows
    // of y1 serve as the reference for every case: two rows for one step, none for the zero-step
    // case.
    expect_layer_near(g.y(), rows_of(c.f("y1"), N, 0, k.steps * U), k.what);
  }
  // The default limit of 2000 frames at U = 3: 666 steps, their first rows
  // those of the reference.
  const NamedCase s = layer_case("tacotron_v1", "scaled_relu");
  // Neither a stop bias nor a limit is given: the bias of -50 never fires and _max_frame keeps its
  // default, which is then what ends the run.
  OpGraph g(decoder_model(s, "scaled_relu"));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({memory(s)}));
  // 2000 / 3 is 666 whole steps, and 666 * 3 = 1998; the two frames left over do not make a step.
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1998, s.i("N")}));
  // The reference covers only the fixture's steps, so the comparison stops there and the later
  // frames are checked by their count alone.
  const int32_t shared = s.i("steps") * s.i("U");
  expect_layer_near(rows_of(g.y(), s.i("N"), 0, shared), s.f("y1"), "default limit");
}

// A whole utterance through the function interface: the frame limit set,
// the unfold factor and the alignment read back.
TEST(TacotronDecoderV1OpTest, AnUtteranceThroughTheFunctionInterface) {
  using namespace zur_eredi;
  const NamedCase c = layer_case("tacotron_v1", "scaled_relu");
  const int32_t U = c.i("U"), N = c.i("N"), T = c.i("T"), D = c.i("D"), steps = c.i("steps");
  seqinfer_test::KestoInstance k(decoder_model(c, "scaled_relu").build());
  ASSERT_NE(k.handle, nullptr);
  // Set before the inference, since the limit is what ends this run: the model's stop bias never
  // fires. The output and alignment buffers below are sized from the same steps.
  ASSERT_EQ(kesto_velmont_set_max_frame(k.handle, steps * U), KESTO_SUCCESS);
  int32_t factor = 0;
  ASSERT_EQ(kesto_velmont_get_unfold_factor(k.handle, &factor), KESTO_SUCCESS);
  EXPECT_EQ(factor, U);
  const std::vector<float> x = c.f("memory");
  const char* in_names[] = {"memory"};
  const void* in_datas[] = {x.data()};
  // The type and rank arrays serve the output call too, as the frames are also float32 of rank 2;
  // only the dimensions differ.
  const int32_t in_types[] = {kKestoFloat32}, in_ranks[] = {2}, in_dims[] = {T, D};
  ASSERT_EQ(kesto_inference(k.handle, 1, in_names, in_datas, in_types, in_ranks, in_dims), KESTO_SUCCESS);
  std::vector<float> y(static_cast<size_t>(steps * U * N));
  const char* out_names[] = {"y0"};
  void* out_datas[] = {y.data()};
  const int32_t out_dims[] = {steps * U, N};
  ASSERT_EQ(kesto_get_output_data(k.handle, 1, out_names, out_datas, in_types, in_ranks, out_dims), KESTO_SUCCESS);
  expect_layer_near(y, c.f("y1"), "frames");
  std::vector<float> a(static_cast<size_t>(steps * T));
  ASSERT_EQ(kesto_velmont_get_alignment_out(k.handle, steps, T, a.data()), KESTO_SUCCESS);
  expect_layer_near(a, c.f("a1"), "alignment");
  // One row more than the utterance produced must be refused, not clipped or padded. The buffer
  // has room for just steps * T values.
  EXPECT_NE(kesto_velmont_get_alignment_out(k.handle, steps + 1, T, a.data()), KESTO_SUCCESS);
}

// The fuzzers' model decodes: each step's attention row is a distribution.
TEST(TacotronDecoderV1OpTest, TheFuzzModelDecodesToItsFrameLimit) {
  using namespace zur_eredi;
  seqinfer_test::KestoInstance k(seqinfer_test::tacotron_v1_model());
  ASSERT_NE(k.handle, nullptr);
  ASSERT_EQ(kesto_velmont_set_max_frame(k.handle, 7), KESTO_SUCCESS);  // 3 steps of 2 frames
  // Twelve values read as four encoder steps of three columns, as dims says below.
  const std::vector<float> x = {0.1f, -0.2f, 0.3f, 0.4f, 0.0f, -0.5f, 0.2f, 0.2f, 0.1f, -0.3f, 0.6f, 0.0f};
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {4, 3};
  ASSERT_EQ(kesto_inference(k.handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS);
  // Three steps by four encoder positions. The limit of 7 frames at two per step gives 7 / 2 = 3
  // steps, the seventh frame being dropped.
  std::vector<float> a(12);
  ASSERT_EQ(kesto_velmont_get_alignment_out(k.handle, 3, 4, a.data()), KESTO_SUCCESS);
  // Row r starts at 4 * r. The weights over the four positions must add up to 1, with a tolerance
  // for float rounding.
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(a[4 * r] + a[4 * r + 1] + a[4 * r + 2] + a[4 * r + 3], 1.0f, 1e-5f) << r;
}

TEST(TacotronDecoderV1OpTest, RefusedModelsAndMemories) {
  // random_bias: P 2 (outs 4, 3), first stack (5 cells, 4 wide), (6, 3),
  // second (4, 3), D 3, A 4, K 3, L 2, W 6; inputs 1-4 prenet, 5-18 first
  // stack, 19 w_q, 20 w_k_conv1d, 21 b_k_conv1d, 22 w_k, 23 w_v, 24 v, 25 b_q,
  // 26-32 second stack, 33-36 w_frame, b_frame, w_stop, b_stop.
  const NamedCase c = layer_case("tacotron_v1", "random_bias");
  // Starts from the accepted random_bias model and applies one edit, so that the check named in
  // the table is the one that refuses it.
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = decoder_model(c, "random_bias");
    edit(m);
    return m;
  };
  // Replaces the attribute found by name. A key that is not in the random_bias list changes
  // nothing and leaves a valid model, so the table can only use names from that list.
  const auto attr = [&](const char* key, AttrSpec a) {
    return with([=](OpModel& m) {
      for (AttrSpec& x : m.attrs)
        if (x.name == key) x = a;
    });
  };
  // Swaps input k, counted with the memory as 0, for a constant of the given shape. The data is
  // sized from the product of the dimensions, {7, 20} giving 140 values, so the tensor agrees with
  // itself and only its fit with its neighbours is wrong.
  const auto weight = [&](size_t k, std::vector<int32_t> dims) {
    return with([=](OpModel& m) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      m.inputs[k] = OpInput::Const("w", dims, std::vector<float>(n, 0.1f));
    });
  };
  // Where a row count is the target, the width is kept right so that the width checks still pass:
  // w_q becomes {4, 4}, which keeps A = 4 but has 4 rows where p1 is 3.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no prenet", attr("prenet_layer_num", AttrSpec::Int("prenet_layer_num", 0)), "_prenet_layer_num > 0"},
      {"names without alphas", attr("elu_alpha", AttrSpec::Floats("elu_alpha", {})),
       "_prenet_act_type.size() == _elu_alpha.size()"},
      {"fewer names than layers",
       with([](OpModel& m) {
         // Names and alphas are shortened together. With the names alone cut to one, the check
         // that both lists are equally long would fail as well, and the count against the two
         // prenet layers would not be what is tested.
         m.attrs[1] = names("prenet_act_type", {"tanh"});
         m.attrs[2] = AttrSpec::Floats("elu_alpha", {1.0f});
       }),
       "_prenet_act_type holds _prenet_layer_num names"},
      {"no first stack", attr("f_lstm_layer_num", AttrSpec::Int("f_lstm_layer_num", 0)), "_f_lstm_layer_num > 0"},
      {"no second stack", attr("s_lstm_layer_num", AttrSpec::Int("s_lstm_layer_num", 0)), "_s_lstm_layer_num > 0"},
      {"dropout 0", attr("dropout_rate", AttrSpec::Float("dropout_rate", 0.0f)), "fabs(_dropout_rate) > 1e-6"},
      {"no kernel", attr("attention_kernel", AttrSpec::Int("attention_kernel", 0)), "_kernel > 0"},
      {"norm 2", attr("norm_e_weights", AttrSpec::Int("norm_e_weights", 2)),
       "_norm_e_weights == 0 || _norm_e_weights == 1"},
      {"random 2", attr("use_random", AttrSpec::Int("use_random", 2)), "_use_random == 0 || _use_random == 1"},
      {"an input short", with([](OpModel& m) { m.inputs.pop_back(); m.inputs.pop_back(); }),
       "_inputs.size() == num_of_inputs || _inputs.size() == num_of_inputs + 1"},
      {"no output", with([](OpModel& m) { m.outputs = 0; }), "!_outputs.empty() was not true."},
      {"zoneout 1", attr("zoneout_cell", AttrSpec::Float("zoneout_cell", 1.0f)),
       "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"},
      {"negative zoneout", attr("zoneout_outputs", AttrSpec::Float("zoneout_outputs", -0.1f)),
       "_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f"},
      {"unfold 0", attr("unfold_factor", AttrSpec::Int("unfold_factor", 0)), "_unfold_factor >= 1"},
      {"unfold 4 of 6 columns", attr("unfold_factor", AttrSpec::Int("unfold_factor", 4)),
       "w_frame width is a multiple of _unfold_factor"},
      {"recurrent width 18", weight(10, {4, 18}), "w_width % 4 == 0"},
      // Flat, it has no cells: the peephole check names it.
      {"flat recurrent weight", weight(10, {80}), "f_wc_i_vec[i]->size() == f_wr_cifo_vec[i]->raw_width() / 4"},
      {"prenet bias", weight(2, {5}), "w_prenet_vec[i]->size(1) == b_prenet_vec[i]->size()"},
      {"gate bias", weight(6, {16}), "f_wx_cifo_vec[i]->size(1) == f_b_cifo_vec[i]->size()"},
      {"input peephole", weight(7, {4}), "f_wc_i_vec[i]->size() == f_wr_cifo_vec[i]->raw_width() / 4"},
      {"output peephole", weight(8, {4}), "f_wc_o_vec[i]->size() == f_wc_i_vec[i]->size()"},
      {"forget peephole", weight(9, {4}), "f_wc_f_vec[i]->size() == f_wc_i_vec[i]->size()"},
      {"projection rows", weight(11, {4, 4}), "f_wy_vec[i]->raw_height() == f_wc_i_vec[i]->size()"},
      {"conv bias", weight(21, {3}), "w_k_conv1d->size(1) == b_k_conv1d->size()"},
      {"second projection rows", weight(32, {3, 3}), "s_wy_vec[i]->raw_height() == s_wc_i_vec[i]->size()"},
      {"frame bias", weight(34, {5}), "w_frame->size(1) == b_frame->size()"},
      {"stop bias", weight(36, {3}), "w_stop->size(1) == b_stop->size()"},
      {"prenet rows", weight(1, {4, 4}), "w_prenet_vec[i] is [in_i, out_i]"},
      {"first stack input rows", weight(5, {7, 20}), "f_wx_cifo_vec[i] is [in, 4c]"},
      {"second stack input rows", weight(26, {5, 16}), "s_wx_cifo_vec[i] is [in, 4c]"},
      {"query rows", weight(19, {4, 4}), "w_q is [p1, A]"},
      {"conv rows", weight(20, {2, 2}), "w_k_conv1d is [attention_kernel, L]"},
      {"attention vector", weight(24, {5}), "attention vector holds A"},
      {"frame rows", weight(33, {4, 6}), "w_frame is [p2, W]"},
  };
  // The conv bias is optional, so both 37 and 36 inputs are accepted. That is why the "an input
  // short" case drops two: dropping one leaves 36, a count that passes.
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // Without the conv bias the count is one less and still accepted.
  OpModel no_bias = with([](OpModel& m) { m.inputs.erase(m.inputs.begin() + 21); });
  // Erasing input 21 moves the later weights down by one, so the decoder must also find them at
  // their new places for the graph to be built.
  OpGraph g(no_bias);
  EXPECT_NE(g.graph, nullptr);
  // The model is valid here and the memory is at fault: five rows are fine, but it has 4 columns
  // where D is 3.
  expect_fed_refused(decoder_model(c, "random_bias"), {{std::vector<float>(20, 0.1f), {5, 4}}},
                     "encoder memory is [T >= 1, D]");
}

}  // namespace
}  // namespace seqinfer_test
