// The v2 whole-utterance synthesis decoder against the reference: two calls,
// the second from the states the first left, each to its stop value; the
// frames that do not depend on the stop (one step, the 2000-step limit, a
// fourth stop output that is never read); the refused models and memories.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// Unlike the v1 helper, this keeps the fixture's own stop bias, so the reference decides how many
// steps a call takes. Single numbers such as the zoneouts are stored as one-element arrays, hence
// the [0].
OpModel decoder_model(const NamedCase& c) {
  OpModel m{"tacotron_decoder_v2", {OpInput::Fed("memory")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i), c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // The refusal test edits these by index, so their order is fixed: 0 prenet_layer_num, 1
  // lstm_layer_num, 2 attention_conv1d_num, 3 attention_kernel, 4 and 5 the zoneouts, 6
  // unfold_factor, 7 inv_temperature. The dropout rate becomes entry 8, and only when it is not 1,
  // so a test that touches entry 8 needs a case with another rate.
  m.attrs = {AttrSpec::Int("prenet_layer_num", 2),
             AttrSpec::Int("lstm_layer_num", c.i("layers")),
             AttrSpec::Int("attention_conv1d_num", static_cast<int32_t>(c.ints("kernels").size())),
             AttrSpec::Ints("attention_kernel", c.ints("kernels")),
             AttrSpec::Float("zoneout_cell", c.f("zc")[0]),
             AttrSpec::Float("zoneout_outputs", c.f("zo")[0]),
             AttrSpec::Int("unfold_factor", c.i("U")),
             AttrSpec::Float("inv_temperature", c.f("inv_t")[0])};
  // A rate of 1 is the attribute's default: left out, it must mean no dropout.
  if (c.f("rate")[0] != 1.0f) m.attrs.push_back(AttrSpec::Float("dropout_rate", c.f("rate")[0]));
  return m;
}

// T encoder rows of E columns, the same on every call, so that two calls on one graph differ only
// through the states.
Fed memory(const NamedCase& c) { return {c.f("memory"), {c.i("T"), c.i("E")}}; }

// Here the names only pick fixtures; the attributes come from the fixture's data, so a new case
// needs no branch in decoder_model.
const char* const kCases[] = {"two_convs", "rate1_stop4"};

TEST(TacotronDecoderV2OpTest, CallsDecodeToTheStopValueFromTheStatesLeft) {
  for (const char* name : kCases) {
    const NamedCase c = layer_case("tacotron_v2", name);
    // A step produces W values, which are laid out as U frames of N columns, so N is W / U.
    const int32_t U = c.i("U"), N = c.i("W") / U;
    OpGraph g(decoder_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    ASSERT_TRUE(g.run({memory(c)})) << name;
    // No limit is set: the row count itself shows that the stop fired at the reference's step.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("steps1") * U, N})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " first call");
    ASSERT_TRUE(g.run({memory(c)})) << name;
    // The second call starts from other states, so its stop may fire at another step; the fixture
    // therefore keeps a count of its own for it.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("steps2") * U, N})) << name;
    expect_layer_near(g.y(), c.f("y2"), std::string(name) + " second call");
    // Once cleared, the graph must repeat the first call, otherwise some state has outlived the
    // clear.
    g.graph->clear_state();
    ASSERT_TRUE(g.run({memory(c)})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " after clearing");
  }
}

TEST(TacotronDecoderV2OpTest, TheFirstThreeStopOutputsAloneEndDecoding) {
  for (const char* name : kCases) {
    const NamedCase c = layer_case("tacotron_v2", name);
    const int32_t U = c.i("U"), N = c.i("W") / U, S = c.i("S");
    // The memory is input 0, so the number of weights is also the index of the last one, the stop
    // bias.
    const int b_stop = c.i("inputs");
    // A fourth output always fires; it must not end decoding.
    for (const auto& [bias, steps] : {std::pair{50.0f, 1}, {-50.0f, 2000}}) {
      std::vector<float> b(S, bias);
      // Runs only when S is above 3. With three outputs the loop does nothing, so it is the case
      // with a fourth output that shows it is ignored: at -50 for the first three, decoding goes
      // on to the limit although the fourth fires at every step.
      for (int32_t k = 3; k < S; ++k) b[k] = 50.0f;
      OpModel m = decoder_model(c);
      m.inputs[b_stop] = OpInput::Const("b_stop", {S}, b);
      OpGraph g(m);
      ASSERT_NE(g.graph, nullptr);
      ASSERT_TRUE(g.run({memory(c)}));
      // The limit counts steps here, so a run that never stops gives 2000 * U rows. The v1 decoder
      // counts frames instead and gives at most 2000 rows by default.
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{steps * U, N})) << name << " " << bias;
      // The long reference is compared over at most 12 steps: a run of one step checks U rows, and
      // a run of 2000 checks the first 12 * U.
      const int32_t shared = std::min(steps, 12) * U;
      expect_layer_near(rows_of(g.y(), N, 0, shared), rows_of(c.f("y_long"), N, 0, shared),
                        std::string(name) + " stop bias");
    }
  }
}

// Whole utterances through the function interface against the reference:
// the first from cleared states, the second from the states it left, then
// the first again after a clear. The frame limit, the unfold factor and the
// alignment belong to the other decoders: a limit of one step changes
// nothing, the graph's factor stays as it was and no alignment is written.
TEST(TacotronDecoderV2OpTest, UtterancesThroughTheFunctionInterface) {
  using namespace zur_eredi;
  const NamedCase c = layer_case("tacotron_v2", "two_convs");
  const int32_t U = c.i("U"), N = c.i("W") / U, T = c.i("T"), E = c.i("E");
  seqinfer_test::KestoInstance k(decoder_model(c).build());
  ASSERT_NE(k.handle, nullptr);
  // Read once before the limit is set and once after the last utterance; the test compares the two
  // and expects no particular factor.
  int32_t before = -1, after = -1;
  ASSERT_EQ(kesto_velmont_get_unfold_factor(k.handle, &before), KESTO_SUCCESS);
  ASSERT_EQ(kesto_velmont_set_max_frame(k.handle, 1), KESTO_SUCCESS);
  const std::vector<float> x = c.f("memory");
  const char* in_names[] = {"memory"};
  const void* in_datas[] = {x.data()};
  const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, in_dims[] = {T, E};
  // The assertions return from this lambda and not from the test, so after a failed utterance the
  // calls below still run.
  const auto utterance = [&](const char* what, int32_t steps, const std::vector<float>& want) {
    ASSERT_EQ(kesto_inference(k.handle, 1, in_names, in_datas, types, ranks, in_dims), KESTO_SUCCESS) << what;
    int32_t rank = 0, shape[2] = {};
    ASSERT_EQ(kesto_get_output_dims(k.handle, 1, &rank), KESTO_SUCCESS);
    // The next call fills `shape` without being told its size, so the rank must be known to be 2
    // before two entries are enough.
    ASSERT_EQ(rank, 2);
    ASSERT_EQ(kesto_get_output_dim_values(k.handle, 1, shape), KESTO_SUCCESS);
    ASSERT_EQ(shape[0], steps * U) << what;
    ASSERT_EQ(shape[1], N) << what;
    // The stop test sets the length, so a caller learns it only after the inference; the buffer is
    // allocated once the dimensions have been read.
    std::vector<float> y(static_cast<size_t>(steps) * U * N);
    const char* out_names[] = {"y0"};
    void* out_datas[] = {y.data()};
    ASSERT_EQ(kesto_get_output_data(k.handle, 1, out_names, out_datas, types, ranks, shape), KESTO_SUCCESS);
    expect_layer_near(y, want, what);
  };
  // These calls depend on their order: the second continues from the states of the first, and the
  // clear must come before the third.
  utterance("first", c.i("steps1"), c.f("y1"));
  utterance("from the states left", c.i("steps2"), c.f("y2"));
  ASSERT_EQ(kesto_clear_state(k.handle), KESTO_SUCCESS);
  utterance("after a clear", c.i("steps1"), c.f("y1"));
  ASSERT_EQ(kesto_velmont_get_unfold_factor(k.handle, &after), KESTO_SUCCESS);
  EXPECT_EQ(after, before);
  std::vector<float> a(static_cast<size_t>(c.i("steps1")) * T);
  // The shape asked for is one that would fit the first utterance, so the refusal comes from there
  // being no alignment and not from a wrong size.
  EXPECT_NE(kesto_velmont_get_alignment_out(k.handle, c.i("steps1"), T, a.data()), KESTO_SUCCESS);
}

// The fuzzer's model decodes memories through the function interface; the
// frame limit, which the decoder does not read, changes nothing.
TEST(TacotronDecoderV2OpTest, TheFuzzModelDecodes) {
  using namespace zur_eredi;
  seqinfer_test::KestoInstance k(seqinfer_test::tacotron_v2_model());
  ASSERT_NE(k.handle, nullptr);
  const std::vector<float> x = {0.1f, -0.2f, 0.3f, 0.4f, 0.0f, -0.5f, 0.2f, 0.2f, 0.1f, -0.3f, 0.6f, 0.0f};
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {4, 3};
  std::vector<std::vector<float>> outs;
  // With limits of 7 and then 1, a decoder that read the limit would give outputs of different
  // length or be cut short on the second pass.
  for (const int32_t limit : {7, 1}) {
    ASSERT_EQ(kesto_velmont_set_max_frame(k.handle, limit), KESTO_SUCCESS);
    // Without the clear the second pass would start from the states of the first, and the outputs
    // could differ for a reason that has nothing to do with the limit.
    ASSERT_EQ(kesto_clear_state(k.handle), KESTO_SUCCESS);
    ASSERT_EQ(kesto_inference(k.handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS) << limit;
    int32_t rank = 0, shape[2] = {};
    ASSERT_EQ(kesto_get_output_dims(k.handle, 1, &rank), KESTO_SUCCESS);
    ASSERT_EQ(rank, 2);
    ASSERT_EQ(kesto_get_output_dim_values(k.handle, 1, shape), KESTO_SUCCESS);
    ASSERT_EQ(shape[1], 2);
    // The row count is up to the stop test, so no fixed number is expected, only that the rows
    // come in pairs.
    ASSERT_EQ(shape[0] % 2, 0);
    std::vector<float> y(static_cast<size_t>(shape[0]) * shape[1]);
    void* out[] = {y.data()};
    const char* out_names[] = {"y"};
    // There is one output, so the address of `rank` serves as the array of ranks.
    ASSERT_EQ(kesto_get_output_data(k.handle, 1, out_names, out, types, &rank, shape), KESTO_SUCCESS);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    outs.push_back(y);
  }
  // Compared exactly, without a tolerance: both passes do the same work from the same cleared
  // states. A difference in length fails too.
  EXPECT_EQ(outs[0], outs[1]);
}

TEST(TacotronDecoderV2OpTest, FramesGoToOutputZeroWhateverFollows) {
  const NamedCase c = layer_case("tacotron_v2", "two_convs");
  const int32_t U = c.i("U"), N = c.i("W") / U;
  OpModel m = decoder_model(c);
  // Declares a second output that the decoder has no frames for. Output 0 must come out as with
  // one output, and output 1 must not take the frames' shape.
  m.outputs = 2;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({memory(c)}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("steps1") * U, N}));
  expect_layer_near(g.y(), c.f("y1"), "two outputs");
  EXPECT_EQ(g.dims(1), (std::vector<int32_t>{1}));
}

TEST(TacotronDecoderV2OpTest, RefusedModelsAndMemories) {
  // prenet 6 -> 4 -> 3, E 3, LSTM 5, 4, kernels 3 (2 wide) and 2 (3 wide), A 4, W 6, S 3.
  const NamedCase c = layer_case("tacotron_v2", "two_convs");
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = decoder_model(c);
    edit(m);
    return m;
  };
  // Replaces an attribute by its position in decoder_model's list. Entry 8 exists because
  // two_convs has a dropout rate other than 1.
  const auto attr = [&](size_t k, AttrSpec a) { return with([=](OpModel& m) { m.attrs[k] = a; }); };
  // Input k counts the memory as 0. In two_convs the prenet takes 1 to 4, the LSTM layers 5 to 10
  // in threes, w_q is 11, the convolutions take 12 to 15, w_k is 16, v_a is 18, and the frame and
  // stop weights with their biases end the list at 20 to 23.
  const auto weight = [&](size_t k, std::vector<int32_t> dims) {
    return with([=](OpModel& m) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      m.inputs[k] = OpInput::Const("w", dims, std::vector<float>(n, 0.1f));
    });
  };
  // The expected count is exact: 1 + 2 * 2 + 2 * 3 + 2 * 2 + 9 = 24, so dropping a single input is
  // enough here. The shapes break one relation at a time: w_frame as {6, 6} keeps W = 6 but has 6
  // rows where H + E is 4 + 3 = 7. A NaN rate is refused because a comparison with NaN is false.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no prenet", attr(0, AttrSpec::Int("prenet_layer_num", 0)), "_prenet_layer_num > 0"},
      {"no LSTM", attr(1, AttrSpec::Int("lstm_layer_num", 0)), "_lstm_layer_num > 0"},
      {"no convolution", attr(2, AttrSpec::Int("attention_conv1d_num", 0)), "_attention_conv1d_num > 0"},
      {"rate 0", attr(8, AttrSpec::Float("dropout_rate", 0.0f)), "fabs(_dropout_rate) > 0.f"},
      {"rate NaN", attr(8, AttrSpec::Float("dropout_rate", std::nanf(""))), "fabs(_dropout_rate) > 0.f"},
      {"one kernel for two", attr(3, AttrSpec::Ints("attention_kernel", {3})),
       "_kernels.size() == _attention_conv1d_num"},
      {"no output", with([](OpModel& m) { m.outputs = 0; }), "!_outputs.empty() was not true."},
      {"an input short", with([](OpModel& m) { m.inputs.pop_back(); }),
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + _attention_conv1d_num * 2 + 9"},
      {"kernel 0", attr(3, AttrSpec::Ints("attention_kernel", {3, 0})), "attention kernels > 0"},
      {"zoneout 1", attr(4, AttrSpec::Float("zoneout_cell", 1.0f)), "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"},
      {"negative zoneout", attr(5, AttrSpec::Float("zoneout_outputs", -0.1f)),
       "_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f"},
      {"unfold 0", attr(6, AttrSpec::Int("unfold_factor", 0)), "_unfold_factor >= 1"},
      {"prenet bias", weight(2, {5}), "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()"},
      {"LSTM bias", weight(6, {16}), "wx_cifo_vec[i]->raw_width() == b_cifo_vec[i]->size()"},
      {"convolution bias", weight(15, {2}), "w_k_conv1d_vec[i]->raw_width() == b_k_conv1d_vec[i]->size()"},
      {"frame bias", weight(21, {5}), "w_frame->raw_width() == b_frame->size()"},
      {"stop bias", weight(23, {2}), "w_stop->raw_width() == b_stop->size()"},
      {"unfold 4 of 6 columns", attr(6, AttrSpec::Int("unfold_factor", 4)),
       "w_frame width is a multiple of _unfold_factor"},
      {"prenet reads less than a step", weight(1, {5, 4}), "w_prenet_vec[i] is [in_i, out_i]"},
      {"LSTM input rows", weight(5, {7, 20}), "wx_cifo_vec[i] is [x_i, 4 H_i]"},
      {"recurrent rows", weight(10, {5, 16}), "wr_cifo_vec[i] is [H_i, 4 H_i]"},
      {"convolution rows", weight(14, {3, 3}), "w_k_conv1d_vec[i] is [K_i, C_i]"},
      {"location projection rows", weight(16, {4, 4}), "w_k is [F, A]"},
      {"query rows", weight(11, {5, 4}), "w_q is [H, A]"},
      {"attention vector", weight(18, {5}), "v_a holds A"},
      {"frame rows", weight(20, {6, 6}), "w_frame is [H + E, W]"},
      {"stop rows", weight(22, {6, 3}), "w_stop is [H + E, S]"},
  };
  // Nothing is fed for these, as the fault is in the model itself. The check after the loop feeds
  // a valid model a memory of 4 columns where E is 3.
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  expect_fed_refused(decoder_model(c), {{std::vector<float>(20, 0.1f), {5, 4}}}, "encoder memory is [T >= 1, E]");
}

}  // namespace
}  // namespace seqinfer_test
