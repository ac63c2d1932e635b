// The whole-utterance synthesis decoder against the reference: two calls,
// the second from the states the first left, each to its stop value; the
// frames that do not depend on the stop (one step, 3000 steps); the refused
// models and memories. The step decoder through the synthesis entry points,
// each step from the state the caller hands back.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "model_writer.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// The fed memory takes input 0, so weight number i of the case lies at m.inputs[i]. Tests below
// rely on that when they replace a weight by index.
OpModel decoder_model(const NamedCase& c) {
  OpModel m{"tacotron_decoder", {OpInput::Fed("memory")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // The order is part of the contract with the refusal test, which overwrites attributes by
  // position, from 0 for prenet_layer_num to 8 for unfold_factor.
  m.attrs = {AttrSpec::Int("prenet_layer_num", 2),    AttrSpec::Int("lstm_layer_num", 2),
             AttrSpec::Float("dropout_rate", 0.5f),   AttrSpec::Int("attention_kernel", c.i("K")),
             AttrSpec::Float("zoneout_cell", 0.1f),   AttrSpec::Float("zoneout_outputs", 0.2f),
             AttrSpec::Float("max_abs_value", 0.8f),  AttrSpec::Float("lower_bound_decay", 0.1f),
             AttrSpec::Int("unfold_factor", c.i("U"))};
  return m;
}

Fed memory(const NamedCase& c) { return {c.f("memory"), {c.i("T"), c.i("E")}}; }

const char* const kCases[] = {"kernel3", "kernel4_stop2"};

// Runs the same memory three times on one graph. The second run must continue from the first one's
// states, and the third matches the first only if clear_state drops what both runs left.
TEST(TacotronDecoderOpTest, CallsDecodeToTheStopValueFromTheStatesLeft) {
  for (const char* name : kCases) {
    const NamedCase c = layer_case("tacotron_decoder", name);
    const int32_t U = c.i("U"), N = c.i("N");
    OpGraph g(decoder_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    ASSERT_TRUE(g.run({memory(c)})) << name;
    // A decoder step yields U rows of N values, so 5 steps with U = 2 would give 10 rows.
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("steps1") * U, N})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " first call");
    ASSERT_TRUE(g.run({memory(c)})) << name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("steps2") * U, N})) << name;
    expect_layer_near(g.y(), c.f("y2"), std::string(name) + " second call");
    g.graph->clear_state();
    ASSERT_TRUE(g.run({memory(c)})) << name;
    expect_layer_near(g.y(), c.f("y1"), std::string(name) + " after clearing");
  }
}

// Replaces only the stop bias, so the frames up to the shorter of the two runs must still agree
// with the reference.
TEST(TacotronDecoderOpTest, TheStopBiasChangesOnlyTheStepCount) {
  const NamedCase c = layer_case("tacotron_decoder", "kernel3");
  const int32_t U = c.i("U"), N = c.i("N"), S = c.i("S");
  // The stop bias is the last weight, and with the memory at index 0 its index equals the number
  // of weights.
  const int b_stop = c.i("inputs");
  // A bias of 50 ends decoding after the first step. With -50 the stop is not reached and decoding
  // ends at 3000 steps.
  for (const auto& [bias, steps] : {std::pair{50.0f, 1}, {-50.0f, 3000}}) {
    OpModel m = decoder_model(c);
    m.inputs[b_stop] = OpInput::Const("b_stop", {S}, std::vector<float>(S, bias));
    OpGraph g(m);
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({memory(c)}));
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{steps * U, N})) << bias;
    // The reference has steps1 steps, so one step is compared for the first bias and at most
    // steps1 for the second.
    const int32_t shared = std::min(steps, c.i("steps1")) * U;
    expect_layer_near(rows_of(g.y(), N, 0, shared), rows_of(c.f("y1"), N, 0, shared), "stop bias");
  }
}

TEST(TacotronDecoderOpTest, FramesGoToOutputZeroWhateverFollows) {
  const NamedCase c = layer_case("tacotron_decoder", "kernel3");
  const int32_t U = c.i("U"), N = c.i("N");
  OpModel m = decoder_model(c);
  m.outputs = 2;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({memory(c)}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("steps1") * U, N}));
  expect_layer_near(g.y(), c.f("y1"), "two outputs");
  // The extra output is left with a single element; the frames must not move to it.
  EXPECT_EQ(g.dims(1), (std::vector<int32_t>{1}));
}

TEST(TacotronDecoderOpTest, RefusedModelsAndMemories) {
  const NamedCase c =
      layer_case("tacotron_decoder", "kernel3");  // E 3, A 4, prenet 4, 3, LSTM 5, 4
  // Starts from the model that decodes and changes one thing, so a refusal can be traced to that
  // change.
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = decoder_model(c);
    edit(m);
    return m;
  };
  const auto attr = [&](size_t k, AttrSpec a) { return with([=](OpModel& m) { m.attrs[k] = a; }); };
  // Fills the replaced weight with 0.1 throughout; the dimensions are what these cases test, and
  // the buffer length is their product so that the weight itself is consistent.
  const auto weight = [&](size_t k, std::vector<int32_t> dims) {
    return with([=](OpModel& m) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      m.inputs[k] = OpInput::Const("w", dims, std::vector<float>(n, 0.1f));
    });
  };
  // The dimensions in the cases miss by little. The frame weight gets 6 rows where the last LSTM
  // width 4 plus E 3 asks for 7, the attention vector gets 5 values where A is 4, and an unfold
  // factor of 4 does not divide 6 columns.
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no prenet", attr(0, AttrSpec::Int("prenet_layer_num", 0)), "_prenet_layer_num > 0"},
      {"no LSTM", attr(1, AttrSpec::Int("lstm_layer_num", 0)), "_lstm_layer_num > 0"},
      {"no dropout", attr(2, AttrSpec::Float("dropout_rate", 0.0f)), "fabs(_dropout_rate) > 1e-6"},
      {"no kernel", attr(3, AttrSpec::Int("attention_kernel", 0)), "_kernel > 0"},
      {"no output", with([](OpModel& m) { m.outputs = 0; }), "!_outputs.empty() was not true."},
      {"an input short", with([](OpModel& m) { m.inputs.pop_back(); }),
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + 11"},
      {"zoneout 1", attr(4, AttrSpec::Float("zoneout_cell", 1.0f)),
       "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"},
      {"negative zoneout", attr(5, AttrSpec::Float("zoneout_outputs", -0.1f)),
       "_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f"},
      {"no clamp", attr(6, AttrSpec::Float("max_abs_value", 0.0f)), "_max_abs_value > 0.f"},
      {"negative decay", attr(7, AttrSpec::Float("lower_bound_decay", -1.0f)),
       "_lower_bound_decay >= 0.f"},
      {"unfold 0", attr(8, AttrSpec::Int("unfold_factor", 0)), "_unfold_factor >= 1"},
      {"unfold 4 of 6 columns", attr(8, AttrSpec::Int("unfold_factor", 4)),
       "w_frame width is a multiple of _unfold_factor"},
      {"prenet bias", weight(5, {4}), "w_prenet_vec[i]->size(1) == b_prenet_vec[i]->size()"},
      {"prenet rows", weight(4, {5, 3}), "w_prenet_vec[i] is [in_i, out_i]"},
      {"LSTM input rows", weight(9, {6, 16}), "wx_cifo_vec[i] is [x_i, 4 H_i]"},
      {"recurrent rows", weight(8, {4, 20}), "wr_cifo_vec[i] is [H_i, 4 H_i]"},
      {"attention vector", weight(16, {5}), "v_a holds A"},
      {"frame rows", weight(18, {6, 6}), "w_frame is [H + E, W]"},
      {"location filters", weight(13, {2, 2}), "w_k_conv1d is [attention_kernel, F]"},
  };
  // No memory is fed here, since the refusal has to come from the model itself.
  for (const Case& k : cases) {
    expect_fed_refused(k.m, {}, k.report);
    // Also the checks the synthesis decoders share report from this file.
    expect_refused_in(k.m, "tacotron_decoder_op");
  }
  // The 20 values do fill 5 x 4, so the only mismatch is the width 4 against the model's E of 3.
  expect_fed_refused(decoder_model(c), {{std::vector<float>(20, 0.1f), {5, 4}}},
                     "encoder memory is [T >= 1, E]");
  // A rate of 1 drops every prenet value and scales it by 1 / 0; such a
  // model is not refused and decodes.
  OpGraph all(attr(2, AttrSpec::Float("dropout_rate", 1.0f)));
  ASSERT_NE(all.graph, nullptr);
  ASSERT_TRUE(all.run({memory(c)}));
}

// The case's step decoder model (decoder_models.h), less the last
// `inputs_dropped` weights.
std::vector<uint8_t> stream_model(const NamedCase& c, int inputs_dropped = 0, int outputs = 1,
                                  const std::vector<AttrSpec>& instead = {},
                                  const std::function<void(TacotronStreamParts&)>& edit = {}) {
  TacotronStreamParts p;
  p.outputs = outputs;
  p.enc = c.i("E");
  p.width = c.i("W");
  // Weights are left out from the end, so those that remain keep their positions and only the
  // input count is wrong.
  for (int i = 1; i <= c.i("inputs") - inputs_dropped; ++i) {
    p.weights.push_back(c.f("in" + std::to_string(i)));
    p.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  p.attrs = {AttrSpec::Int("prenet_layer_num", 2), AttrSpec::Int("lstm_layer_num", c.i("layers")),
             AttrSpec::Float("zoneout_cell", 0.1f), AttrSpec::Float("zoneout_outputs", 0.2f)};
  // The two decoder kinds differ in how they take the kernel: the tf kind reads a single integer,
  // the other a list with one entry per convolution.
  if (c.i("tf")) {
    // The frames are clamped to [-0.9, 0.8] and split in two.
    p.type = "tacotron_decoder_tf_stream";
    p.attrs.insert(p.attrs.end(),
                   {AttrSpec::Float("dropout_rate", 0.5f),
                    AttrSpec::Int("attention_kernel", c.ints("kernels")[0]),
                    AttrSpec::Float("max_abs_value", 0.8f),
                    AttrSpec::Float("lower_bound_decay", 0.1f), AttrSpec::Int("unfold_factor", 2)});
  } else {
    p.attrs.insert(p.attrs.end(), {AttrSpec::Int("attention_conv1d_num", 2),
                                   AttrSpec::Ints("attention_kernel", c.ints("kernels")),
                                   AttrSpec::Float("inv_temperature", c.f("inv_t")[0])});
  }
  // Replaces by name and keeps the order. A name that the chosen kind does not have changes
  // nothing.
  for (const AttrSpec& a : instead)
    for (AttrSpec& b : p.attrs)
      if (b.name == a.name) b = a;
  p.activation = static_cast<uint8_t>(c.i("act"));
  // Runs last, so the edit sees the final weights, dimensions and attributes.
  if (edit) edit(p);
  return tacotron_stream_model(p);
}

// Encodes the case's memory through the function interface.
void encode_memory(const NamedCase& c, void* handle) {
  // The call takes raw pointers, so this vector has to live until it returns.
  const std::vector<float> memory = c.f("memory");
  const char* keys[] = {"x"};
  const float* data[] = {memory.data()};
  const int32_t heights[] = {c.i("T")}, widths[] = {c.i("E")};
  // A failed ASSERT leaves only this helper; the calling test goes on to its next statement.
  ASSERT_EQ(zur_eredi::kesto_tacotron_encode(handle, 1, keys, data, heights, widths),
            zur_eredi::KESTO_SUCCESS);
}

// The case's steps, each from the state the last gave: frames, weights and
// states against the reference; `stop_of` gives the stop value each step
// must give (the reference's when unset).
void expect_steps(const NamedCase& c, void* handle, const std::string& name,
                  const std::function<float(int32_t step)>& stop_of = {}) {
  using namespace zur_eredi;
  const int32_t T = c.i("T"), W = c.i("W");
  int32_t dim = 0;
  // The state length comes from the decoder and is then checked against the reference, which
  // stores dim values per step. Without that check the row comparisons below could read the wrong
  // rows.
  ASSERT_EQ(kesto_tacotron_decode_get_state_dim(handle, &dim), KESTO_SUCCESS);
  const std::vector<float> states = c.f("states");
  const int32_t steps = static_cast<int32_t>(c.ints("pos").size());
  ASSERT_EQ(static_cast<size_t>(dim) * steps, states.size()) << name;
  // One float past the weights: a step must write T of them and no more.
  std::vector<float> state(dim, 0.0f), next(dim), align(T + 1, -1.0f), out(W);
  const std::vector<float> forced = c.f("forced"), rates = c.f("rates"), stops = c.f("stops");
  for (int32_t s = 0; s < steps; ++s) {
    const std::string what = name + " step " + std::to_string(s);
    float stop = 0;
    // A new capture per step keeps the reports printed on failure to those of the failing step.
    ReportCapture log;
    // A null alignment lets the decoder compute its own weights; a step marked in forced_at gets
    // the case's fixed ones instead. State and next are separate buffers, so the input state stays
    // intact during the call.
    ASSERT_EQ(kesto_tacotron_decode_v2(handle, c.ints("pos")[s], state.data(),
                                       c.ints("forced_at")[s] ? forced.data() : nullptr, rates[s],
                                       next.data(), align.data(), &stop, out.data()),
              KESTO_SUCCESS)
        << what << log.all();
    expect_layer_near(out, rows_of(c.f("outs"), W, s, 1), what + " frames");
    // Leaves out the extra last float, which is checked on its own below.
    expect_layer_near(std::vector<float>(align.begin(), align.begin() + T),
                      rows_of(c.f("aligns"), T, s, 1), what + " alignment");
    EXPECT_EQ(align[T], -1.0f) << what;
    expect_layer_near(next, rows_of(states, dim, s, 1), what + " state");
    // A stop value supplied by the test is compared exactly, while the reference's gets a
    // tolerance of 2e-4.
    if (stop_of)
      EXPECT_EQ(stop, stop_of(s)) << what;
    else
      EXPECT_NEAR(stop, stops[s], 2e-4) << what;
    // Feeds back the decoder's own state rather than the reference's, so an error in one step
    // would carry into the later ones.
    state = next;
  }
}

// Covers both kinds of step decoder. The memory has to be encoded before the first step, because
// the steps attend to what encoding cached.
TEST(TacotronDecoderStreamOpTest, StepsFollowTheCallersState) {
  for (const char* name : {"separate", "joint_tanh", "tf_cells"}) {
    const NamedCase c = layer_case("tacotron_stream", name);
    KestoInstance k(stream_model(c));
    ASSERT_NE(k.handle, nullptr) << name;
    encode_memory(c, k.handle);
    expect_steps(c, k.handle, name);
  }
}

// A stop projection of no values gives the lowest float as every step's
// stop value; the frames, weights and states are the reference's.
TEST(TacotronDecoderStreamOpTest, AStopProjectionOfNoValuesGivesTheLowestStop) {
  const NamedCase c = layer_case("tacotron_stream", "separate");
  KestoInstance k(stream_model(c, 0, 1, {}, [](TacotronStreamParts& p) {
    // w_stop and b_stop, the last two weights.
    const size_t w = p.weights.size() - 2;
    p.weights[w].clear();
    // Keeps the row count and sets the width to 0, so the projection still fits its input and
    // merely yields nothing. The values are cleared as well to match the empty shape.
    p.dims[w] = {p.dims[w][0], 0};
    p.weights[w + 1].clear();
    p.dims[w + 1] = {0};
  }));
  ASSERT_NE(k.handle, nullptr);
  encode_memory(c, k.handle);
  expect_steps(c, k.handle, "no stop values",
               [](int32_t) { return std::numeric_limits<float>::lowest(); });
}

// An encoder output of no frames (a layer before the decoder may give one):
// every step attends to none, its context zero, and writes no weight.
TEST(TacotronDecoderStreamOpTest, AMemoryOfNoFramesGivesAZeroContext) {
  const NamedCase c = layer_case("tacotron_stream", "no_frames");
  KestoInstance k(stream_model(c));
  ASSERT_NE(k.handle, nullptr);
  // One frame of filler gets the encoder call through; its rows are then cut from the decoder's
  // inputs below.
  const std::vector<float> one(c.i("E"), 0.5f);
  const char* keys[] = {"x"};
  const float* data[] = {one.data()};
  const int32_t heights[] = {1}, widths[] = {c.i("E")};
  ASSERT_EQ(zur_eredi::kesto_tacotron_encode(k.handle, 1, keys, data, heights, widths),
            zur_eredi::KESTO_SUCCESS);
  auto* g = static_cast<zur_eredi::mobile::TacotronGraph*>(k.handle);
  // Both encoder inputs of the decoder lose their rows but keep their width, so they still agree
  // with the model and with each other.
  for (int i : {0, 1}) {
    zur_eredi::mobile::Tensor* t = g->_decoder->_inputs[i];
    t->_shape = zur_eredi::mobile::Shape{0, t->size(1)};
  }
  // Caching has to be repeated after the shapes change, or the steps would still see the frame
  // encoded above. When the case's T is 0, the alignment buffer in expect_steps is just the one
  // guard float, which must stay at -1.
  ASSERT_TRUE(g->cache_encoder_output());
  expect_steps(c, k.handle, "no frames");
}

TEST(TacotronDecoderStreamOpTest, RefusedModels) {
  const NamedCase c = layer_case("tacotron_stream", "separate");
  ReportCapture log;
  KestoInstance k;
  // Loading is kept apart from creation so that the result of kesto_create can be checked
  // directly.
  k.load(stream_model(c, 1));
  EXPECT_NE(zur_eredi::kesto_create(k.model, &k.handle), zur_eredi::KESTO_SUCCESS);
  EXPECT_TRUE(
      log.contains("_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + "
                   "_attention_conv1d_num * 2 + 9 ||"))
      << log.all();
  // Each type key's class reports from its own source.
  EXPECT_TRUE(log.contains(" tacotron_decoder_stream_op:")) << log.all();
  {
    // Has its own capture, so the reports of the other decoder kind cannot satisfy these checks.
    ReportCapture tf_log;
    KestoInstance tf;
    tf.load(stream_model(layer_case("tacotron_stream", "tf_cells"), 1));
    EXPECT_NE(zur_eredi::kesto_create(tf.model, &tf.handle), zur_eredi::KESTO_SUCCESS);
    EXPECT_TRUE(tf_log.contains(
        "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + 11 was not true."))
        << tf_log.all();
    EXPECT_TRUE(tf_log.contains(" tacotron_decoder_tf_stream_op:")) << tf_log.all();
  }
  // The kernel list against the convolution count, and the input count
  // before what the kernels hold.
  const struct {
    // The second case breaks two rules at once, a kernel of 0 and a missing weight, and expects
    // the report about the input count. It therefore pins the order of the checks. The expected
    // text allows three or two weights per LSTM layer.
    const char* name;
    int inputs_dropped;
    std::vector<int32_t> kernels;
    const char* report;
  } kernel_cases[] = {
      {"one kernel short", 0, {3}, "_kernels.size() == _attention_conv1d_num was not true."},
      {"kernel 0 and an input short",
       1,
       {0, 3},
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + "
       "_attention_conv1d_num * 2 + 9 || "
       "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + + "
       "_attention_conv1d_num * 2 + 9 "
       "was not true."},
  };
  for (const auto& kc : kernel_cases) {
    ReportCapture kernel_log;
    KestoInstance bad;
    // The kernel list replaces the case's own by attribute name, while attention_conv1d_num stays
    // 2. A list of one entry therefore disagrees with the count.
    bad.load(
        stream_model(c, kc.inputs_dropped, 1, {AttrSpec::Ints("attention_kernel", kc.kernels)}));
    EXPECT_NE(zur_eredi::kesto_create(bad.model, &bad.handle), zur_eredi::KESTO_SUCCESS) << kc.name;
    EXPECT_TRUE(kernel_log.reported(kc.report)) << kc.name << ": " << kernel_log.all();
  }
  // A flat prenet or LSTM weight is reported by the width it lacks.
  const struct {
    // The index counts weights only, without the encoder inputs. Two prenet layers with a weight
    // and a bias take 0 to 3, so 4 is the input weight of the first LSTM layer.
    const char* name;
    size_t weight;
    const char* report;
  } flat_cases[] = {
      {"flat prenet", 0, "w_prenet_vec[i]->raw_width() == bias_prenet_vec[i].size() was not true."},
      {"flat LSTM input weight", 4,
       "wx_cifo_vec[i]->raw_width() == bias_cifo_vec[i].size() was not true."},
  };
  for (const auto& fc : flat_cases) {
    ReportCapture flat_log;
    KestoInstance flat;
    flat.load(stream_model(c, 0, 1, {}, [&](TacotronStreamParts& p) {
      // Flattening keeps the number of values, so a [4, 5] weight becomes [20] and only the
      // missing second dimension can be the cause of the refusal.
      int64_t n = 1;
      for (int32_t d : p.dims[fc.weight]) n *= d;
      p.dims[fc.weight] = {static_cast<int32_t>(n)};
    }));
    EXPECT_NE(zur_eredi::kesto_create(flat.model, &flat.handle), zur_eredi::KESTO_SUCCESS)
        << fc.name;
    EXPECT_TRUE(flat_log.reported(fc.report)) << fc.name << ": " << flat_log.all();
  }
  // A decoder without its frame output is refused for that, not for its inputs.
  for (const char* kind : {"separate", "tf_cells"}) {
    // The weights are complete and the output count is 0, so the missing output is the single
    // deviation from the working model.
    ReportCapture none_log;
    KestoInstance none;
    none.load(stream_model(layer_case("tacotron_stream", kind), 0, 0));
    EXPECT_NE(zur_eredi::kesto_create(none.model, &none.handle), zur_eredi::KESTO_SUCCESS) << kind;
    EXPECT_TRUE(none_log.contains("!_outputs.empty() was not true.")) << kind << none_log.all();
    EXPECT_FALSE(none_log.contains("_inputs.size()")) << kind << none_log.all();
  }
  // The fuzzers' models.
  for (int kind = 0; kind < 3; ++kind) {
    KestoInstance fuzz(tacotron_stream_model(tacotron_stream_parts(kind)));
    EXPECT_NE(fuzz.handle, nullptr) << kind;
  }
  // Outside the synthesis graph there are no caches to attend to.
  OpModel m{"tacotron_decoder_stream", {OpInput::Fed("memory"), OpInput::Fed("processed")}};
  // Weights follow the two fed inputs, so here weight i lies at input i + 1, unlike in
  // decoder_model.
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // The inputs are complete, which leaves the type of the graph as the reason for the refusal.
  expect_fed_refused(m, {}, "_graph is a TacotronGraph");
}

}  // namespace
}  // namespace seqinfer_test
