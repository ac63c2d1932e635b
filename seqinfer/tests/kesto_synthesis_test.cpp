// Synthesis models through the function interface, with the stand-in
// streaming Tacotron decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "stand_in_decoders.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::Graph;
using mobile::TacotronGraph;

// x [T, 4] -> scale 1, 2 -> e0, e1 -> tacotron_decoder_stream -> y [1, 2]
std::vector<uint8_t> synthesis_model(bool tacotron) {
  ModelWriter w;
  for (int i = 0; i < 4; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 4}, 1, 0);
  const int e0 = w.add_tensor("e0", {1, 4}, 1, 1);
  const int e1 = w.add_tensor("e1", {1, 4}, 1, 2);
  const int y = w.add_tensor("y", {1, 2}, 1, 3);
  // The scales give e0 = x and e1 = 2x, so the two encoder outputs differ in value and a mix-up
  // between them can be seen.
  w.add_operator("enc0", "scale", {x}, {e0}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("enc1", "scale", {x}, {e1}, 0, {AttrSpec::Float("scalar", 2.0f)});
  if (tacotron) {
    w.add_operator("dec", "tacotron_decoder_stream", {e0, e1}, {y});
    // Operators are numbered in the order they are added: enc0 is 0, enc1 is 1 and the decoder is
    // 2. An operator added ahead of the decoder would change this index.
    w.add_subgraph("decoder", "tacotron_decoder", {2});
    w.set_outputs({y});
  } else {
    // Without the decoder this is an ordinary model, the kind that the tacotron functions must
    // refuse.
    w.set_outputs({e1});
  }
  w.set_inputs({x});
  return w.build();
}

struct Synth : KestoInstance {
  ScopedStandIn stream_stand_in{"tacotron_decoder_stream"};
  explicit Synth(bool tacotron = true) {
    register_stand_in_decoders();
    const auto bytes = synthesis_model(tacotron);
    load(bytes);
    create();
  }
  // Feeds the given number of frames, four values of 0.5 each. The keys and sizes are locals,
  // while the frames live in a member and stay until the next encode replaces them.
  KestoStatus encode(int32_t rows) {
    x.assign(rows * 4, 0.5f);
    const char* keys[] = {"x"};
    const float* data[] = {x.data()};
    const int32_t heights[] = {rows}, widths[] = {4};
    return kesto_tacotron_encode(handle, 1, keys, data, heights, widths);
  }
  std::vector<float> x;
};

int g_calls = 0;
bool count_calls(float*, int32_t, int32_t, void* arg) {
  ++g_calls;
  return arg != nullptr;
}

// The encoder has to run first, since the decoder works on its output. After that the caller holds
// the decoder state and passes it in and out with each step.
TEST(KestoSynthesisTest, EncodeThenStepTheCallersState) {
  Synth s;
  ASSERT_EQ(s.encode(3), KESTO_SUCCESS);
  int32_t dim = 0, offset = 0, lstm = 0;
  ASSERT_EQ(kesto_tacotron_decode_get_state_dim(s.handle, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 3 + 4 + 4);
  ASSERT_EQ(kesto_tacotron_decode_get_lstm_state_offset_and_dim(s.handle, &offset, &lstm),
            KESTO_SUCCESS);
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(lstm, 2);
  // There is one weight for each of the 3 encoded rows, and y has the 2 values of the model's
  // output row.
  std::vector<float> state = {0, 0, 0, 0}, next(4), weights(3), stop(1), y(2);
  ASSERT_EQ(kesto_tacotron_decode(s.handle, 0, state.data(), 0.0f, next.data(), weights.data(),
                                  stop.data(), y.data()),
            KESTO_SUCCESS);
  EXPECT_EQ(next, (std::vector<float>{1, 1.1f, 1.2f, 1.3f}));
  EXPECT_EQ(weights, (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(stop[0], 1.0f);
  // The same step through v2 without weights in gives the same.
  std::vector<float> next2(4), weights2(3), stop2(1), y2(2);
  // The first step wrote its result to another vector, so the same starting state can be passed
  // again.
  ASSERT_EQ(kesto_tacotron_decode_v2(s.handle, 0, state.data(), nullptr, 0.0f, next2.data(),
                                     weights2.data(), stop2.data(), y2.data()),
            KESTO_SUCCESS);
  EXPECT_EQ(next2, next);
  EXPECT_EQ(y2, y);
  const std::vector<float> given = {1, 0, 0};
  // The vectors swap roles: the state written by the first step is now the input, and the old one
  // takes the result. The weights passed in come back unchanged, in place of the 0.5 each that the
  // decoder gave before.
  ASSERT_EQ(kesto_tacotron_decode_v2(s.handle, 1, next.data(), given.data(), 0.5f, state.data(),
                                     weights.data(), stop.data(), y.data()),
            KESTO_SUCCESS);
  EXPECT_EQ(weights, given);
  EXPECT_EQ(static_cast<TacotronGraph*>(s.handle)->_dropout_rate, 0.5f);
}

TEST(KestoSynthesisTest, SettingsAndCallbacks) {
  Synth s;
  Synth plain(false);
  auto& g = *static_cast<Graph*>(s.handle);
  ASSERT_EQ(kesto_velmont_set_max_frame(s.handle, 300), KESTO_SUCCESS);
  EXPECT_EQ(g._max_frame, 300);
  int32_t factor = -1;
  ASSERT_EQ(kesto_velmont_get_unfold_factor(s.handle, &factor), KESTO_SUCCESS);
  EXPECT_EQ(factor, 0);
  // A 2 x 3 alignment read as 3 x 2 is refused.
  g._alignment_out->_shape = mobile::Shape{2, 3};
  g._alignment_out->_buffer->resize(24);
  float out[6];
  ReportCapture log;
  // Both readings have 6 cells and would fit the output array, so the refusal has to come from
  // comparing the height, 3 against 2, and not the total size.
  EXPECT_EQ(kesto_velmont_get_alignment_out(s.handle, 3, 2, out), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("height is error"));
  EXPECT_EQ(kesto_velmont_get_alignment_out(s.handle, 2, 3, out), KESTO_SUCCESS);
  // Of an alignment of another rank the first two dimensions are read.
  g._alignment_out->_shape = mobile::Shape{1, 2, 3};
  for (int i = 0; i < 6; ++i) g._alignment_out->data<float>()[i] = static_cast<float>(i);
  std::fill(out, out + 6, -1.0f);
  // The request for 1 x 2 matches the first two dimensions, so two values are copied and the third
  // cell keeps its -1.
  ASSERT_EQ(kesto_velmont_get_alignment_out(s.handle, 1, 2, out), KESTO_SUCCESS);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0, 1, -1}));
  g._alignment_out->_shape = mobile::Shape{4};
  // A vector has no second dimension; it is read as 0, which makes 4 x 0 the matching request.
  EXPECT_EQ(kesto_velmont_get_alignment_out(s.handle, 4, 0, out), KESTO_SUCCESS);
  EXPECT_EQ(out[0], 0.0f);
  int marker = 0;
  // The tacotron setter checks the kind of model, while the general one accepts a plain model.
  // Both store the function in the same field of the graph.
  EXPECT_EQ(kesto_tacotron_set_callback(plain.handle, count_calls, &marker), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("not tacotron model!"));
  ASSERT_EQ(kesto_set_callback(plain.handle, count_calls, &marker), KESTO_SUCCESS);
  auto& p = *static_cast<Graph*>(plain.handle);
  EXPECT_EQ(p._duration_call_back, count_calls);
  EXPECT_EQ(p._duration_call_back_arg, &marker);
  ASSERT_EQ(kesto_tacotron_set_callback(s.handle, count_calls, nullptr), KESTO_SUCCESS);
  EXPECT_EQ(g._duration_call_back, count_calls);
}

TEST(KestoSynthesisTest, RefusedCalls) {
  Synth s;
  Synth plain(false);
  std::vector<float> x(8, 0.5f), state(4), next(4), weights(4), stop(2), y(2);
  const char* keys[] = {"x", "x"};
  const float* data[] = {x.data(), x.data()};
  // The first entry is valid and the second has height 0, so the call with two inputs is refused
  // only if the check goes past the first.
  const int32_t heights[] = {2, 0}, widths[] = {4, 4};
  int32_t dim;
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"encode a plain model",
       [&] { return kesto_tacotron_encode(plain.handle, 1, keys, data, heights, widths); },
       "not tacotron model!"},
      {"no inputs", [&] { return kesto_tacotron_encode(s.handle, 0, keys, data, heights, widths); },
       "input_num or input_data or input_height or input_width error"},
      {"second height 0",
       [&] { return kesto_tacotron_encode(s.handle, 2, keys, data, heights, widths); },
       "input(keys, data, height, width) error"},
      {"rate 1",
       [&] {
         return kesto_tacotron_decode(s.handle, 0, state.data(), 1.0f, next.data(), weights.data(),
                                      stop.data(), y.data());
       },
       "invaild parameters"},
      {"rate NaN",
       [&] {
         // NaN is false in every ordered comparison, so a test written as rate < 0 || rate >= 1
         // would let it through.
         return kesto_tacotron_decode(s.handle, 0, state.data(), std::nanf(""), next.data(),
                                      weights.data(), stop.data(), y.data());
       },
       "invaild parameters"},
      {"no state dim out", [&] { return kesto_tacotron_decode_get_state_dim(s.handle, nullptr); },
       "state_dim is nullptr"},
      {"state dim of a plain model",
       [&] { return kesto_tacotron_decode_get_state_dim(plain.handle, &dim); },
       "not tacotron model!"},
      {"max frame 0", [&] { return kesto_velmont_set_max_frame(s.handle, 0); },
       "max_frame must greater than 0"},
      {"max frame without handle", [&] { return kesto_velmont_set_max_frame(nullptr, 5); },
       "handle is invalid"},
      {"no callback", [&] { return kesto_set_callback(s.handle, nullptr, nullptr); },
       "func is nullptr"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // Nothing ran: no encoder output is cached, the maximum frame stays.
  EXPECT_EQ(static_cast<TacotronGraph*>(s.handle)->_input0_view.rows(), 0);
  // No setting was accepted on this instance, so 2000 is the value it was created with; the
  // refused 0 must not replace it.
  EXPECT_EQ(static_cast<Graph*>(s.handle)->_max_frame, 2000);
}

}  // namespace
}  // namespace seqinfer_test
