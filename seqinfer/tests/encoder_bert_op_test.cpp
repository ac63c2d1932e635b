// The BERT encoder layer against the reference: whole sequences (with x or
// with a separate first residual), one longer than the caches; streams with
// and without a time delay (chunks 8, 8, 8 give 6, 8, 10 rows); a chunk
// standing alone; the refused models and calls.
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

// Builds the layer from a reference case. Inputs go by position: x, then x1 if the case has 14
// inputs, then the twelve weights. With 13 inputs weight i is therefore m.inputs[i], which the
// tests that swap a single weight depend on; with x1 every weight sits one place later.
OpModel bert_model(const NamedCase& c) {
  OpModel m{"encoder_bert", {OpInput::Fed("x")}};
  if (c.i("inputs") == 14) m.inputs.push_back(OpInput::Fed("x1"));
  for (int i = 1; i <= 12; ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  // The order matters to the tests below, which replace attributes by index: 0 is num_heads, 4
  // use_gelu, 6 time_delay and 7 act_between_full.
  m.attrs = {AttrSpec::Int("num_heads", c.i("heads")),
             AttrSpec::Int("hidden_units", c.i("D")),
             AttrSpec::Float("epsilon", static_cast<float>(c.d("eps"))),
             AttrSpec::Float("scalar", static_cast<float>(c.d("scalar"))),
             AttrSpec::Int("use_gelu", c.i("gelu")),
             AttrSpec::Int("use_gelu_accurate", c.i("accurate")),
             AttrSpec::Int("time_delay", c.i("delay")),
             AttrSpec::Str("act_between_full", c.i("relu") ? "relu" : "sigmoid")};
  return m;
}

TEST(EncoderBertOpTest, WholeSequencesSeeEveryFrame) {
  for (const char* name : {"whole", "whole_x1"}) {
    const NamedCase c = layer_case("encoder_bert", name);
    OpGraph g(bert_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    std::vector<Fed> fed = {{c.f("x"), {c.i("T"), c.i("W")}}};
    // The separate residual is D wide, the width of the output, while x keeps its own width W.
    if (c.i("inputs") == 14) fed.push_back({c.f("x1"), {c.i("T"), c.i("D")}});
    // The second pass feeds the same sequence to the same graph, so anything the first pass left
    // behind that changed the result would show.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(g.run(fed)) << name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("T"), c.i("D")})) << name;
      expect_layer_near(g.y(), c.f("y"), name);
    }
  }
}

// The first feed-forward bias is read for the layer's width: values past it
// leave the result as it was.
TEST(EncoderBertOpTest, ALongerFirstFeedForwardBiasKeepsTheResult) {
  const NamedCase c = layer_case("encoder_bert", "whole");
  OpModel m = bert_model(c);
  std::vector<float> bias = c.f("in8");
  // The layer's width here is 12, so the bias grows to 14 values. The added 100 and -100 are large
  // enough to upset the result if they were read.
  bias.insert(bias.end(), {100, -100});
  m.inputs[8] = OpInput::Const("w8", {static_cast<int32_t>(bias.size())}, bias);
  // Declared before the graph, so that reports made while the graph is built are caught too.
  ReportCapture log;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr) << log.all();
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("W")}}})) << log.all();
  expect_layer_near(g.y(), c.f("y"), "longer bias");
}

TEST(EncoderBertOpTest, AWholeSequenceLongerThanTheCachesGrowsThem) {
  const NamedCase c = layer_case("encoder_bert", "whole");  // W = D = 8
  OpGraph g(bert_model(c));
  ASSERT_NE(g.graph, nullptr);
  // 600 frames, the reference's 5 among them: the layer is not per frame,
  // so only shapes and finiteness are known, and the caches must hold all.
  std::vector<float> x(600 * 8);
  // A sine keeps each input within [-1, 1], so a value that is not finite can only come from the
  // layer.
  for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.37f * static_cast<float>(k));
  ASSERT_TRUE(g.run({{x, {600, 8}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{600, 8}));
  for (float v : g.y()) ASSERT_TRUE(std::isfinite(v));
  // The two states hold frames along different dimensions, 0 for the first and 1 for the second;
  // both must have grown to 600.
  EXPECT_EQ(g.graph->_operators[0]->_states[0]->size(0), 600);
  EXPECT_EQ(g.graph->_operators[0]->_states[1]->size(1), 600);
  // A short sequence after it still matches.
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), 8}}}));
  expect_layer_near(g.y(), c.f("y"), "after the long one");
}

TEST(EncoderBertOpTest, ADelayAsLongAsTheCachesStillServesWholeSequences) {
  NamedCase c = layer_case("encoder_bert", "whole");
  OpModel m = bert_model(c);
  // Index 6 is the time_delay slot set in bert_model. A whole sequence holds no rows back for the
  // delay, so the result stays that of the reference.
  m.attrs[6] = AttrSpec::Int("time_delay", 512);  // the graph's frame limit
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("W")}}}));
  expect_layer_near(g.y(), c.f("y"), "delay 512");
}

// The bound holds in run too, for frames that reach it past a sized call.
TEST(EncoderBertOpTest, RunRefusesFramesPastTheCaches) {
  const NamedCase c = layer_case("encoder_bert", "whole");
  OpGraph g(bert_model(c));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("x"), {c.i("T"), c.i("W")}}}));
  auto& op = *g.graph->_operators[0];
  // With 510 frames counted as already seen, the 5 rows of the sequence would end at 515, past the
  // limit of 512. The operator is then run directly, on the shapes the call above left.
  ASSERT_TRUE(op.set_cur_frames(510));
  ReportCapture log;
  EXPECT_FALSE(op.run());
  EXPECT_TRUE(log.contains("end_frame <= _max_frame was not true.")) << log.all();
}

TEST(EncoderBertOpTest, StreamedFramesSeeTheirDelayAhead) {
  struct Case {
    const char* name;
    // Rows fed and rows expected back, chunk by chunk. With a delay of 2 the first chunk holds
    // back its last 2 rows (8 - 2 = 6), the middle one gives 2 old rows and 6 new ones, and the
    // last also releases what is held (8 + 2 = 10). Both columns add up to 24.
    std::vector<int32_t> chunks, rows;
  } cases[] = {{"stream_delay2", {8, 8, 8}, {6, 8, 10}}, {"stream_no_delay", {3, 4}, {3, 4}}};
  for (const Case& k : cases) {
    const NamedCase c = layer_case("encoder_bert", k.name);
    OpGraph g(bert_model(c));
    ASSERT_NE(g.graph, nullptr) << k.name;
    const int32_t W = c.i("W"), D = c.i("D");
    const std::vector<float> x = c.f("x"), y = c.f("y");
    // Twice: a stream starts over at frame 0.
    for (int pass = 0; pass < 2; ++pass) {
      // Input and output need counters of their own because the output lags by the delay: after
      // the first chunk in is 8 and out is 6, after the second 16 and 14, and at the end both are
      // 24.
      int32_t in = 0, out = 0;
      for (size_t i = 0; i < k.chunks.size(); ++i) {
        // The first chunk is START and the last END; with two chunks there is no MIDDLE.
        const KestoStreamPos pos = i == 0                     ? KestoStreamPos::START
                                   : i + 1 == k.chunks.size() ? KestoStreamPos::END
                                                              : KestoStreamPos::MIDDLE;
        // The operator's frame count is set by hand to the frames fed before this chunk (0, 8,
        // 16), and this must come before the run that uses it. On the second pass it goes back to
        // 0.
        ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(in));
        const std::string what = std::string(k.name) + " chunk " + std::to_string(i);
        ASSERT_TRUE(g.run({{rows_of(x, W, in, k.chunks[i]), {k.chunks[i], W}}}, pos)) << what;
        EXPECT_EQ(g.dims(), (std::vector<int32_t>{k.rows[i], D})) << what;
        expect_layer_near(g.y(), rows_of(y, D, out, k.rows[i]), what);
        in += k.chunks[i];
        out += k.rows[i];
      }
    }
  }
}

TEST(EncoderBertOpTest, AChunkAloneLooksAheadWithinItself) {
  const NamedCase c = layer_case("encoder_bert", "stream_delay2");
  OpGraph g(bert_model(c));
  ASSERT_NE(g.graph, nullptr);
  // START_END opens and closes the stream in one chunk, so all 8 rows come out, where START alone
  // would give 6.
  ASSERT_TRUE(g.run({{rows_of(c.f("x"), 8, 0, 8), {8, 8}}}, KestoStreamPos::START_END));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{8, 8}));
  // The case has separate values for this: in the stream, rows 6 and 7 look ahead into the next
  // chunk, which does not exist here.
  expect_layer_near(g.y(), c.f("alone"), "alone");
}

TEST(EncoderBertOpTest, RefusedCalls) {
  const NamedCase delayed = layer_case("encoder_bert", "stream_delay2");  // T_d 2, W = D = 8
  const NamedCase x1 = layer_case("encoder_bert", "whole_x1");
  // Constant frames are enough, since these calls are refused before any result is compared.
  const auto chunk = [](int32_t rows, int32_t width) {
    return std::vector<Fed>{{std::vector<float>(rows * width, 0.25f), {rows, width}}};
  };
  struct Case {
    const char* name;
    // A reference, not a copy: the named cases above must outlive the table.
    const NamedCase& c;
    std::vector<Fed> fed;
    KestoStreamPos pos;
    // Frames counted as seen before the call. 8 rows after 508 end at 516, past 512. A whole
    // sequence must start at frame 0, so 4 rows after 3 frames are refused although 7 is far below
    // 512.
    int32_t cur_frames;
    // Text that must occur somewhere in the captured log. For the first case, 2 rows less a delay
    // of 2 leave no output row, hence the report on output_height.
    const char* report;
  } cases[] = {
      {"a first chunk of the delay's rows", delayed, chunk(2, 8), KestoStreamPos::START, 0,
       "output_height > 0 && input_height > 0 was not true."},
      {"past the caches", delayed, chunk(8, 8), KestoStreamPos::MIDDLE, 508,
       "end_frame <= _max_frame was not true."},
      {"a whole sequence after frames", delayed, chunk(4, 8), KestoStreamPos::NONE, 3,
       "end_frame <= _max_frame was not true."},
      {"frames of another width", delayed, chunk(4, 6), KestoStreamPos::NONE, 0,
       "x->size(1) == w_qkv->raw_height()"},
      {"a separate residual streamed",
       x1,
       {{std::vector<float>(24, 0.25f), {4, 6}}, {std::vector<float>(32, 0.25f), {4, 8}}},
       KestoStreamPos::START,
       0,
       "_graph->_stream_pos == KestoStreamPos::NONE was not true."},
      {"a separate residual of other rows",
       x1,
       {{std::vector<float>(24, 0.25f), {4, 6}}, {std::vector<float>(24, 0.25f), {3, 8}}},
       KestoStreamPos::NONE,
       0,
       "x->size(0) == x1->size(0)"},
  };
  for (const Case& k : cases) {
    // A fresh capture for each case, so that a report from an earlier one cannot satisfy this
    // check.
    ReportCapture log;
    OpGraph g(bert_model(k.c));
    ASSERT_NE(g.graph, nullptr) << k.name;
    // The graph must build and take the frame count; only the run itself is to fail.
    ASSERT_TRUE(g.graph->_operators[0]->set_cur_frames(k.cur_frames));
    EXPECT_FALSE(g.run(k.fed, k.pos)) << k.name;
    EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
  }
  // INT32_MAX - 1 frames an earlier layer declares, never set, and the 2
  // rows of the delay that an END chunk adds pass int32.
  OpModel tall = bert_model(delayed);
  tall.inputs[0] = OpInput::Unset("x", {INT32_MAX - 1, 8});
  expect_unfed_run_refused(tall, "x->view_rows() + _time_delay <= INT32_MAX was not true.",
                           KestoStreamPos::END);
}

TEST(EncoderBertOpTest, RefusedModels) {
  const NamedCase c = layer_case("encoder_bert", "whole");  // D 8, F 12
  // Each case edits its own copy of a valid model, so the report can be traced to that edit.
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = bert_model(c);
    edit(m);
    return m;
  };
  // The caller passes the element count, which must be the product of the dimensions: {8, 16} goes
  // with 128.
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("w", std::move(d), std::vector<float>(count, 0.1f));
  };
  struct Case {
    const char* name;
    OpModel m;
    // The report that names the broken rule. D is 8, so the first weight must be [8, 24]: {8, 16}
    // fails on its width, {6, 24} only on its rows. Three heads fail as 8 % 3 is 2. A first
    // feed-forward bias of 11 is too short for 12, though a longer one is accepted, whereas the
    // second gain must have exactly 8 values.
    const char* report;
  } cases[] = {
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }),
       "input_num == 13 || input_num == 14"},
      {"activation", with([](OpModel& m) { m.activation = 1; }),
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {"no heads", with([](OpModel& m) { m.attrs[0] = AttrSpec::Int("num_heads", 0); }),
       "_num_heads > 0 && _hidden_units > 0"},
      {"heads not dividing", with([](OpModel& m) { m.attrs[0] = AttrSpec::Int("num_heads", 3); }),
       "_hidden_units % _num_heads == 0"},
      {"gelu 2", with([](OpModel& m) { m.attrs[4] = AttrSpec::Int("use_gelu", 2); }),
       "_use_gelu == 1 || _use_gelu == 0"},
      {"negative delay", with([](OpModel& m) { m.attrs[6] = AttrSpec::Int("time_delay", -1); }),
       "_time_delay >= 0"},
      {"tanh between",
       with([](OpModel& m) { m.attrs[7] = AttrSpec::Str("act_between_full", "tanh"); }),
       "_act_full == \"sigmoid\" || _act_full == \"relu\""},
      {"qkv width", with([&](OpModel& m) {
         m.inputs[1] = floats({8, 16}, 128);
       }),
       "w_qkv->raw_width() == 3 * _hidden_units"},
      // With 13 inputs x is the first residual, so it is D wide.
      {"13 inputs over another width", with([&](OpModel& m) {
         m.inputs[1] = floats({6, 24}, 144);
       }),
       "w_qkv is [W, 3D]"},
      {"first feed-forward bias", with([&](OpModel& m) { m.inputs[8] = floats({11}, 11); }),
       "bias_full1.size() >= w_full1->raw_width()"},
      // The width checks come before the weights' rank.
      {"qkv width in three dimensions", with([&](OpModel& m) {
         m.inputs[1] = floats({8, 16, 1}, 128);
       }),
       "w_qkv->raw_width() == 3 * _hidden_units"},
      {"second feed-forward rows", with([&](OpModel& m) {
         m.inputs[9] = floats({10, 8}, 80);
       }),
       "w_full2 is [F, D]"},
      {"second gain", with([&](OpModel& m) { m.inputs[11] = floats({7}, 7); }),
       "scale2.size() == _hidden_units"},
  };
  // Nothing is fed, since the fault lies in the model and not in its frames.
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
}

}  // namespace
}  // namespace seqinfer_test
