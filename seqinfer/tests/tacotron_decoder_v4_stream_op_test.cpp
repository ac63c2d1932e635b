// The Gaussian-attention stream decoder against the reference, step by step
// from the state the last step gave: the call rates on the mask tables, the
// mean's softplus step and the normal-density weights, the largest of the
// first three stop values; then the refused models and memories.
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
#include "vectors.h"

namespace seqinfer_test {
namespace {

TacotronStreamParts parts_of(const NamedCase& c) {
  TacotronStreamParts p;
  p.type = "tacotron_decoder_v4_stream";
  p.enc = c.i("D");
  p.width = c.i("F");
  for (int i = 1; i <= c.i("inputs"); ++i) {
    p.weights.push_back(c.f("in" + std::to_string(i)));
    p.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  p.attrs = {AttrSpec::Int("prenet_layer_num", c.i("P")), AttrSpec::Int("lstm_layer_num", c.i("Q")),
             AttrSpec::Float("zoneout_cell", static_cast<float>(c.d("zc"))),
             AttrSpec::Float("zoneout_outputs", static_cast<float>(c.d("zo")))};
  p.activation = static_cast<uint8_t>(c.i("act"));
  return p;
}

// Encodes the case's memory and gives the caller's state size in `dim`.
void encode_memory(const NamedCase& c, void* handle, const std::string& name, int32_t* dim) {
  using namespace zur_eredi;
  const std::vector<float> memory = c.f("memory");
  const char* keys[] = {"x"};
  const float* data[] = {memory.data()};
  const int32_t heights[] = {c.i("T")}, widths[] = {c.i("D")};
  ASSERT_EQ(kesto_tacotron_encode(handle, 1, keys, data, heights, widths), KESTO_SUCCESS) << name;
  ASSERT_EQ(kesto_tacotron_decode_get_state_dim(handle, dim), KESTO_SUCCESS);
  ASSERT_GE(*dim, c.i("width")) << name;  // the caller's size also counts T
}

// Encodes the case's memory and runs its steps from the state each gave:
// frames, weights, states and stop values against the reference, or the
// stop value `stop_value` when given.
void expect_steps(const NamedCase& c, const TacotronStreamParts& parts, const std::string& name,
                  const float* stop_value = nullptr) {
  using namespace zur_eredi;
  const int32_t T = c.i("T"), F = c.i("F"), width = c.i("width");
  ReportCapture log;
  KestoInstance k(tacotron_stream_model(parts));
  ASSERT_NE(k.handle, nullptr) << name << log.all();
  int32_t dim = 0;
  encode_memory(c, k.handle, name, &dim);
  if (testing::Test::HasFatalFailure()) return;
  std::vector<float> state(dim, 0.0f), next(dim), align(T), out(F);
  const std::vector<int32_t> pos = c.ints("pos");
  const std::vector<float> rates = c.f("rates"), stops = c.f("stops");
  for (size_t s = 0; s < pos.size(); ++s) {
    const std::string what = name + " step " + std::to_string(s);
    float stop = -1.0f;
    ASSERT_EQ(kesto_tacotron_decode(k.handle, pos[s], state.data(), rates[s], next.data(),
                                    align.data(), &stop, out.data()),
              KESTO_SUCCESS)
        << what << log.all();
    const int32_t at = static_cast<int32_t>(s);
    expect_layer_near(out, rows_of(c.f("outs"), F, at, 1), what + " frames");
    expect_layer_near(align, rows_of(c.f("aligns"), T, at, 1), what + " alignment");
    if (stop_value)
      EXPECT_EQ(stop, *stop_value) << what;
    else
      EXPECT_NEAR(stop, stops[s], 2e-4) << what;
    expect_layer_near(std::vector<float>(next.begin(), next.begin() + width),
                      rows_of(c.f("states"), width, at, 1), what + " state");
    state = next;
  }
}

TEST(TacotronDecoderV4StreamOpTest, StepsFollowTheCallersStateAndRates) {
  // narrow_layers: layers read the first values of the row below them and
  // give gate values past their 4 C that no gate reads.
  for (const char* name : {"two_layers", "one_layer", "narrow_layers"}) {
    const NamedCase c = layer_case("tacotron_v4_stream", name);
    expect_steps(c, parts_of(c), name);
  }
}

// A stop projection of no values gives the lowest float as every step's
// stop value; the frames and states are the reference's.
TEST(TacotronDecoderV4StreamOpTest, AStopProjectionOfNoValuesGivesTheLowestStop) {
  const NamedCase c = layer_case("tacotron_v4_stream", "one_layer");  // w_stop [7, 3], input 12
  TacotronStreamParts parts = parts_of(c);
  parts.weights[10].clear();
  parts.dims[10] = {parts.dims[10][0], 0};
  parts.weights[11].clear();
  parts.dims[11] = {0};
  const float lowest = std::numeric_limits<float>::lowest();
  expect_steps(c, parts, "no stop values", &lowest);
}

// The fuzzers' residual, Gaussian and softmax-Gaussian step models encode
// and step, each
// step's frames finite.
TEST(TacotronDecoderV4StreamOpTest, TheFuzzStepModelsStep) {
  using namespace zur_eredi;
  for (const int kind : {3, 4, 5}) {
    KestoInstance k(tacotron_stream_model(tacotron_stream_parts(kind)));
    ASSERT_NE(k.handle, nullptr) << kind;
    const std::vector<float> x = {0.1f, -0.2f, 0.3f, 0.4f,  0.0f, -0.5f,
                                  0.2f, 0.2f,  0.1f, -0.3f, 0.6f, 0.0f};
    const char* keys[] = {"x"};
    const float* data[] = {x.data()};
    const int32_t heights[] = {4}, widths[] = {3};
    ASSERT_EQ(kesto_tacotron_encode(k.handle, 1, keys, data, heights, widths), KESTO_SUCCESS)
        << kind;
    int32_t dim = 0;
    ASSERT_EQ(kesto_tacotron_decode_get_state_dim(k.handle, &dim), KESTO_SUCCESS);
    std::vector<float> state(dim, 0.0f), next(dim), align(4), out(6), stop(3);
    for (int s = 0; s < 3; ++s) {
      ASSERT_EQ(kesto_tacotron_decode(k.handle, s == 0 ? 0 : 1, state.data(), 0.5f, next.data(),
                                      align.data(), stop.data(), out.data()),
                KESTO_SUCCESS)
          << kind;
      for (float v : out) EXPECT_TRUE(std::isfinite(v)) << kind;
      state = next;
    }
  }
}

TEST(TacotronDecoderV4StreamOpTest, RefusedModelsAndMemories) {
  using namespace zur_eredi;
  const NamedCase c =
      layer_case("tacotron_v4_stream", "one_layer");  // P 1, Q 1 (C 4), D 3, F 3, S 3
  // Inputs of the decoder: 0 memory, 1 keys, 2-3 prenet, 4-5 LSTM, 6 w_q,
  // 7 bias_q, 8 scale_q, 9 shift_q, 10 w_frame, 11 bias_frame, 12 w_stop,
  // 13 bias_stop; the parts hold them from 2 on.
  const auto with = [&](const std::function<void(TacotronStreamParts&)>& change) {
    TacotronStreamParts p = parts_of(c);
    change(p);
    return p;
  };
  const auto weight = [&](size_t input, std::vector<int32_t> dims) {
    return with([=](TacotronStreamParts& p) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      p.weights[input - 2] = std::vector<float>(n, 0.1f);
      p.dims[input - 2] = dims;
    });
  };
  struct Case {
    const char* name;
    TacotronStreamParts p;
    const char* report;
  } cases[] = {
      {"no prenet",
       with([](TacotronStreamParts& p) { p.attrs[0] = AttrSpec::Int("prenet_layer_num", 0); }),
       "_prenet_layer_num > 0 was not true."},
      {"no LSTM",
       with([](TacotronStreamParts& p) { p.attrs[1] = AttrSpec::Int("lstm_layer_num", 0); }),
       "_lstm_layer_num > 0 was not true."},
      {"zoneout 1",
       with([](TacotronStreamParts& p) { p.attrs[2] = AttrSpec::Float("zoneout_cell", 1.0f); }),
       "_zoneout_cell >= 0.f && _zoneout_cell < 1.f was not true."},
      {"an input short", with([](TacotronStreamParts& p) {
         p.weights.pop_back();
         p.dims.pop_back();
       }),
       "_inputs.size() == 2 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + 8 was not true."},
      {"no output", with([](TacotronStreamParts& p) { p.outputs = 0; }),
       "!_outputs.empty() was not true."},
      {"prenet bias", weight(3, {4}),
       "w_prenet_vec[i]->raw_width() == bias_prenet_vec[i].size() was not true."},
      {"LSTM bias", weight(5, {12}),
       "wx_wr_icfo_vec[i]->raw_width() == bias_icfo_vec[i].size() was not true."},
      {"query of four", with([](TacotronStreamParts& p) {
         p.weights[4] = std::vector<float>(16, 0.1f);
         p.dims[4] = {4, 4};
         p.weights[5] = std::vector<float>(4, 0.1f);
         p.dims[5] = {4};
       }),
       "bias_q.size() == 3 was not true."},
      {"frame bias", weight(11, {2}), "w_frame->raw_width() == bias_frame.size() was not true."},
      {"stop bias", weight(13, {2}), "w_stop->raw_width() == bias_stop.size() was not true."},
      // The model's own checks come before the output and the weights' ranks.
      {"stop bias before the output", with([](TacotronStreamParts& p) {
         p.outputs = 0;
         p.weights[11] = std::vector<float>(2, 0.1f);
         p.dims[11] = {2};
       }),
       "w_stop->raw_width() == bias_stop.size() was not true."},
      {"frame bias before an LSTM weight's rank", with([](TacotronStreamParts& p) {
         p.dims[2].push_back(1);
         p.weights[9] = std::vector<float>(2, 0.1f);
         p.dims[9] = {2};
       }),
       "w_frame->raw_width() == bias_frame.size() was not true."},
      // The LSTM reads 8 values of a row of 6 below it.
      {"LSTM rows", weight(4, {12, 16}), "LSTM layer i reads I_i <= the layer below's width"},
      {"query rows", weight(6, {3, 3}), "w_q is [C_last, 3]"},
      {"two scales", weight(8, {2}), "scale_q holds 3 values"},
      {"stop rows", weight(12, {6, 3}), "w_stop is [C_last + D, S]"},
      // A prenet reading 4 values of a fed-back frame of F = 3 would read
      // past the frame.
      {"fed-back frame wider than the output", with([](TacotronStreamParts& p) {
         p.dims[0][0] = 4;
         p.weights[0] = std::vector<float>(4 * static_cast<size_t>(p.dims[0][1]), 0.1f);
       }),
       "the fed-back frame fits in the output was not true."},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    KestoInstance inst;
    inst.load(tacotron_stream_model(k.p));
    EXPECT_NE(kesto_create(inst.model, &inst.handle), KESTO_SUCCESS) << k.name;
    EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
  }
  // A further decoder output is left alone: the model is taken.
  KestoInstance two(tacotron_stream_model(with([](TacotronStreamParts& p) { p.outputs = 2; })));
  EXPECT_NE(two.handle, nullptr);
  // Outside a Tacotron graph there is no cached memory.
  OpModel m{"tacotron_decoder_v4_stream", {OpInput::Fed("memory"), OpInput::Fed("keys")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  expect_fed_refused(m, {}, "_graph is a TacotronGraph");
}

// The softmax-Gaussian form: a tanh on the model is not applied to the
// frame, and some steps bring the caller's weights.
TacotronStreamParts v5_parts_of(const NamedCase& c) {
  TacotronStreamParts p = parts_of(c);
  p.type = "tacotron_decoder_v5_stream";
  p.attrs.push_back(AttrSpec::Float("sigma_eps", static_cast<float>(c.d("eps"))));
  p.activation = 3;
  return p;
}

TEST(TacotronDecoderV5StreamOpTest, StepsFollowTheCallersStateRatesAndWeights) {
  using namespace zur_eredi;
  for (const char* name : {"two_layers", "one_layer"}) {
    const NamedCase c = layer_case("tacotron_v5_stream", name);
    const int32_t T = c.i("T"), F = c.i("F"), width = c.i("width");
    KestoInstance k(tacotron_stream_model(v5_parts_of(c)));
    ASSERT_NE(k.handle, nullptr) << name;
    int32_t dim = 0;
    encode_memory(c, k.handle, name, &dim);
    if (HasFatalFailure()) return;
    std::vector<float> state(dim, 0.0f), next(dim), align(T), out(F);
    const std::vector<int32_t> pos = c.ints("pos"), forced_at = c.ints("forced_at");
    const std::vector<float> rates = c.f("rates"), forced = c.f("forced");
    for (size_t s = 0; s < pos.size(); ++s) {
      const std::string what = std::string(name) + " step " + std::to_string(s);
      float stop = 0.0f;
      ASSERT_EQ(kesto_tacotron_decode_v2(k.handle, pos[s], state.data(),
                                         forced_at[s] ? forced.data() : nullptr, rates[s],
                                         next.data(), align.data(), &stop, out.data()),
                KESTO_SUCCESS)
          << what;
      const int32_t at = static_cast<int32_t>(s);
      expect_layer_near(out, rows_of(c.f("outs"), F, at, 1), what + " frames");
      expect_layer_near(align, rows_of(c.f("aligns"), T, at, 1), what + " alignment");
      expect_layer_near(std::vector<float>(next.begin(), next.begin() + width),
                        rows_of(c.f("states"), width, at, 1), what + " state");
      state = next;
    }
  }
}

TEST(TacotronDecoderV5StreamOpTest, RefusedModels) {
  using namespace zur_eredi;
  const NamedCase c = layer_case("tacotron_v5_stream", "one_layer");  // C 4, G1 3, G2 2, D 3, F 3
  const auto with = [&](const std::function<void(TacotronStreamParts&)>& change) {
    TacotronStreamParts p = v5_parts_of(c);
    change(p);
    return p;
  };
  // Decoder inputs 6-11 (parts 4-9): w_g1, bias_g1, w_g2, bias_g2, w_out, bias_out.
  const auto weight = [&](size_t part, std::vector<int32_t> dims) {
    return with([=](TacotronStreamParts& p) {
      int64_t n = 1;
      for (int32_t d : dims) n *= d;
      p.weights[part] = std::vector<float>(n, 0.1f);
      p.dims[part] = dims;
    });
  };
  struct Case {
    const char* name;
    TacotronStreamParts p;
    const char* report;
  } cases[] = {
      {"no sigma_eps", with([](TacotronStreamParts& p) { p.attrs.pop_back(); }),
       "_sigma_eps > 0 was not true."},
      {"an input short", with([](TacotronStreamParts& p) {
         p.weights.pop_back();
         p.dims.pop_back();
       }),
       "_inputs.size() == 2 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + 6 was not true."},
      {"no output", with([](TacotronStreamParts& p) { p.outputs = 0; }),
       "!_outputs.empty() was not true."},
      {"head bias", weight(5, {4}), "w_g1->raw_width() == bias_g1.size() was not true."},
      {"second head bias", weight(7, {3}), "w_g2->raw_width() == bias_g2.size() was not true."},
      {"frame bias", weight(9, {2}), "w_out->raw_width() == bias_out.size() was not true."},
      {"one head output", with([](TacotronStreamParts& p) {
         p.weights[6] = std::vector<float>(3, 0.1f);
         p.dims[6] = {3, 1};
         p.weights[7] = std::vector<float>(1, 0.1f);
         p.dims[7] = {1};
       }),
       "w_g2 gives a mean step and a width"},
      {"head rows", weight(4, {5, 3}), "w_g1 is [C_last, G1]"},
      {"fed-back frame wider than the output", with([](TacotronStreamParts& p) {
         p.dims[0][0] = 4;
         p.weights[0] = std::vector<float>(4 * static_cast<size_t>(p.dims[0][1]), 0.1f);
       }),
       "the fed-back frame fits in the output was not true."},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    KestoInstance inst;
    inst.load(tacotron_stream_model(k.p));
    EXPECT_NE(kesto_create(inst.model, &inst.handle), KESTO_SUCCESS) << k.name;
    EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
  }
  // A further decoder output is left alone: the model is taken.
  KestoInstance two(tacotron_stream_model(with([](TacotronStreamParts& p) { p.outputs = 2; })));
  EXPECT_NE(two.handle, nullptr);
}

}  // namespace
}  // namespace seqinfer_test
