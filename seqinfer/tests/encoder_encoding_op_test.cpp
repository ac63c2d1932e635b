// The transformer encoder's input rows against the reference: positions
// that continue across the chunks of a stream and start again at START,
// every call from 0 outside streaming, an odd width and a width of one
// timescale; the graph's flags; the refused models and calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

// Input order matters here: the refusal cases below replace b, s_norm and b_norm by their indices
// 2, 3 and 4. x is declared without dimensions, so its width is first given when a test runs the
// graph.
OpModel encoding_model(const NamedCase& c, const char* mode) {
  const int32_t W = c.i("W"), O = c.i("O");
  OpModel m{"encoder_encoding",
            {OpInput::Fed("x"), OpInput::Const("w", {W, O}, c.f("w")),
             OpInput::Const("b", {O}, c.f("b")), OpInput::Const("s_norm", {O}, c.f("s")),
             OpInput::Const("b_norm", {O}, c.f("bn"))}};
  m.attrs = {AttrSpec::Str("mode", mode)};
  return m;
}

TEST(EncoderEncodingOpTest, StreamedChunksContinueThePositions) {
  const NamedCase c = layer_case("encoder_encoding", "stream");  // 20 rows, W 5, O 8
  // One graph serves both passes and its state is never cleared between them, so the second pass
  // starts with 20 rows already counted. Its first chunk matches reference rows 0 to 9 only if
  // START_END resets the position as START does.
  OpGraph g(encoding_model(c, "stream"));
  ASSERT_NE(g.graph, nullptr);
  EXPECT_TRUE(g.graph->_is_stream_model);
  EXPECT_EQ(g.graph->_transformer_uni, 1);
  const std::vector<float> x = c.f("x"), y = c.f("y");
  // Twice: START (and a stream given whole) begins at position 0 again.
  for (const KestoStreamPos first : {KestoStreamPos::START, KestoStreamPos::START_END}) {
    ASSERT_TRUE(g.run({{rows_of(x, 5, 0, 10), {10, 5}}}, first));
    expect_layer_near(g.y(), rows_of(y, 8, 0, 10), "first chunk");
    ASSERT_TRUE(g.run({{rows_of(x, 5, 10, 10), {10, 5}}}, KestoStreamPos::MIDDLE));
    // The reference covers all 20 rows in one sequence, so this chunk has to be encoded at
    // positions 10 to 19. Restarting at 0 would give different rows, also after START_END, which
    // must leave its count for the next call.
    expect_layer_near(g.y(), rows_of(y, 8, 10, 10), "second chunk");
  }
}

TEST(EncoderEncodingOpTest, OutsideStreamingEveryCallStartsAtZero) {
  for (const char* name : {"stream", "odd", "narrow"}) {
    const NamedCase c = layer_case("encoder_encoding", name);
    OpGraph g(encoding_model(c, "normal"));
    ASSERT_NE(g.graph, nullptr) << name;
    EXPECT_FALSE(g.graph->_is_stream_model);
    EXPECT_EQ(g.graph->_transformer_uni, 2);
    // Both calls expect the same output from the same graph. If normal mode kept a position, the
    // MIDDLE call would begin at N instead of 0 and miss the reference.
    for (const KestoStreamPos pos : {KestoStreamPos::NONE, KestoStreamPos::MIDDLE}) {
      ASSERT_TRUE(g.run({{c.f("x"), {c.i("N"), c.i("W")}}}, pos)) << name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("N"), c.i("O")})) << name;
      expect_layer_near(g.y(), c.f("y"), name);
    }
  }
}

TEST(EncoderEncodingOpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("encoder_encoding", "stream");  // W 5, O 8
  // Each case edits its own newly built model, so no change reaches another case.
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = encoding_model(c, "normal");
    edit(m);
    return m;
  };
  // count must equal the product of the dimensions in d, as with {7} and 7.
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("v", std::move(d), std::vector<float>(count, 0.1f));
  };
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }), "_inputs.size() == 5"},
      {"bias", with([&](OpModel& m) { m.inputs[2] = floats({7}, 7); }), "w->size(1) == b->size()"},
      {"norm shift", with([&](OpModel& m) { m.inputs[4] = floats({7}, 7); }),
       "s_norm->size() == b_norm->size()"},
      {"norm gain and offset", with([&](OpModel& m) {
         // Both norm inputs shrink to 7 so that they still agree with each other; the mismatch
         // left is with the 8 values of b.
         m.inputs[3] = floats({7}, 7);
         m.inputs[4] = floats({7}, 7);
       }),
       "s_norm->size() == b->size()"},
      {"activation", with([](OpModel& m) { m.activation = 2; }),
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {"mode", with([](OpModel& m) { m.attrs = {AttrSpec::Str("mode", "Stream")}; }),
       "invalid mode value : Stream"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // The model itself is valid here: the refusal comes from feeding 3 rows of 4 columns where w
  // takes 5.
  expect_fed_refused(encoding_model(c, "normal"), {{std::vector<float>(12, 0.1f), {3, 4}}},
                     "x->size(1) == w->size(1)");
}

}  // namespace
}  // namespace seqinfer_test
