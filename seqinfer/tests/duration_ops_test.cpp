// Phone durations to frame-level tensors: the frame counts of each
// operator's rounding, the three score versions (v1 and v2 against the
// reference), start and end distances, upsampled embedding rows; the host's
// callback rewriting the durations inside a synthesis model's encoder part;
// refused counts, shapes and totals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "model_writer.h"
#include "op_model.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "stand_in_decoders.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

// The scores come out as one row a frame and one column a phone. Activation 0 leaves them as
// computed, so a negative score stays negative.
OpModel score_model(const std::string& version, float scale, uint8_t activation = 0) {
  OpModel m{"duration_to_score", {OpInput::Fed("d")}};
  m.attrs = {AttrSpec::Str("version", version), AttrSpec::Float("scale", scale)};
  m.activation = activation;
  return m;
}

// This operator must have two outputs: output 0 holds distances from phone starts, output 1
// distances to phone ends. The count is checked, so it has to be set here.
OpModel se_model() {
  OpModel m{"duration_to_se", {OpInput::Fed("d")}};
  m.outputs = 2;
  return m;
}

OpModel upsample_model() { return OpModel{"upsample_by_phone_duration", {OpInput::Fed("d"), OpInput::Fed("emb")}}; }

// Embedding row k holds k + 1 and 10·(k + 1).
std::vector<float> embedding_rows(size_t n) {
  // The rows differ, so an output row names the phone it was copied from: {3, 30} can come from
  // phone 2 alone.
  std::vector<float> e;
  for (size_t k = 0; k < n; ++k) e.insert(e.end(), {float(k + 1), 10.0f * float(k + 1)});
  return e;
}

int32_t rows_of(const OpGraph& g, int output = 0) { return g.dims(output).at(0); }

TEST(DurationOpsTest, FrameCountsFollowEachOperatorsRounding) {
  // It is the total that is rounded, not each phone: 1.5 and 2.5 give 4 frames, where rounding
  // them one by one would give 5. A total of 4.5 tells the operators apart, with 5 frames when
  // rounded and 4 when truncated or floored. Truncating and flooring agree here because none of
  // the totals is negative.
  struct Case {
    std::vector<float> d;
    int32_t rounded, truncated, floored;  // v1, v2 and upsampling; v3; start/end
  } cases[] = {
      {{2, 3}, 5, 5, 5},      {{1.5f, 2.5f}, 4, 4, 4}, {{2, 2.5f}, 5, 4, 4},
      {{2, 2.49f}, 4, 4, 4},  {{0.3f}, 0, 0, 0},       {{0.7f}, 1, 0, 0},
      {{4, -1.5f}, 3, 2, 2},  // a negative duration inside a positive total
  };
  for (const Case& k : cases) {
    const int32_t N = static_cast<int32_t>(k.d.size());
    const std::string what = "total of " + std::to_string(k.d.size()) + " starting " + std::to_string(k.d[0]);
    const struct {
      OpModel m;
      int32_t want;
    } ops[] = {{score_model("v1", 1.0f), k.rounded},
               {score_model("v2", 1.0f), k.rounded},
               {score_model("v3", 1.0f), k.truncated},
               {se_model(), k.floored}};
    for (const auto& op : ops) {
      OpGraph g(op.m);
      ASSERT_NE(g.graph, nullptr);
      // A total of 0.3 yields no frames, yet the run must still succeed and report the shape {0,
      // 1}.
      ASSERT_TRUE(g.run({{k.d, {N}}})) << what;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{op.want, N})) << what << " " << op.m.type;
    }
    // Upsampling wants the durations as a column [N, 1] and one embedding row a phone. Its output
    // keeps the embedding width of 2 instead of taking N columns.
    OpGraph up(upsample_model());
    ASSERT_TRUE(up.run({{k.d, {N, 1}}, {embedding_rows(k.d.size()), {N, 2}}})) << what;
    EXPECT_EQ(up.dims(), (std::vector<int32_t>{k.rounded, 2})) << what;
  }
}

TEST(DurationOpsTest, ScoresFollowTheReference) {
  // The name of a reference case doubles as the version attribute, so a new case must be named
  // after the version it covers.
  for (const NamedCase& c : layer_cases("duration_score")) {
    const std::vector<float> d = c.f("d");
    const int32_t N = static_cast<int32_t>(d.size());
    OpGraph g(score_model(c.name, c.f("scale")[0]));
    ASSERT_TRUE(g.run({{d, {1, N}}})) << c.name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("R"), N})) << c.name;
    const std::vector<float> want = c.f("y"), got = g.y();
    ASSERT_EQ(got.size(), want.size()) << c.name;
    // The tolerance is absolute near zero and relative for large scores: a reference of 100 allows
    // an error of about 0.001.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 1e-5f * (1.0f + std::fabs(want[i]))) << c.name << " " << i;
  }
  // Overlaps: durations 2, 3 and 1.5, 2.5.
  struct Overlap {
    // A v3 score is the share of a frame that lies within a phone. With durations 1.5 and 2.5,
    // frame 1 spans 1 to 2 and the phones meet at 1.5, so it scores 0.5 for both.
    std::vector<float> d, want;
  } overlaps[] = {
      {{2, 3}, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
      {{1.5f, 2.5f}, {1, 0, 0.5f, 0.5f, 0, 1, 0, 1}},
  };
  for (const Overlap& o : overlaps) {
    // The scale of 0 doesn't wipe out the overlaps, which shows that v3 scores aren't multiplied
    // by it.
    OpGraph g(score_model("v3", 0.0f));
    ASSERT_TRUE(g.run({{o.d, {2}}}));
    EXPECT_EQ(g.y(), o.want);
  }
  // Any other version text is v1; the activation applies to the scores.
  OpGraph v1(score_model("v1", 0.5f)), v4(score_model("v4", 0.5f)), relu(score_model("v1", 0.5f, 2));
  const std::vector<float> d = {2, 3};
  ASSERT_TRUE(v1.run({{d, {2}}}) && v4.run({{d, {2}}}) && relu.run({{d, {2}}}));
  EXPECT_EQ(v4.y(), v1.y());
  EXPECT_EQ(v1.y()[0], -0.5f);  // frame 0, phone 0: z = 1 - 2 + 0
  // The ten values are five frames by two phones. Activation 2 turns the -0.5 of frame 0 into 0,
  // and no v1 score here is positive, so nothing else survives.
  EXPECT_EQ(relu.y(), std::vector<float>(10, 0.0f));
}

TEST(DurationOpsTest, StartAndEndDistances) {
  OpGraph g(se_model());
  ASSERT_TRUE(g.run({{{2, 3}, {2}}}));
  const std::vector<float> from_start = g.y(0), to_end = g.y(1);
  ASSERT_EQ(g.dims(1), (std::vector<int32_t>{5, 2}));
  // Both distances count from the end of the frame, f + 1. Phone 1 covers 2 to 5, so in frame 0 it
  // gets 1 - 2 = -1 from its start and 5 - 1 = 4 to its end. The two always add up to the phone's
  // duration, here 3.
  EXPECT_EQ(from_start, (std::vector<float>{1, -1, 2, 0, 3, 1, 4, 2, 5, 3}));
  EXPECT_EQ(to_end, (std::vector<float>{1, 4, 0, 3, -1, 2, -2, 1, -3, 0}));
}

TEST(DurationOpsTest, UpsamplingRepeatsEachPhonesRow) {
  // In these cases a frame takes the phone that covers the frame's start. With 0, 0.4 and 1.2 the
  // total of 1.6 rounds to two frames: frame 0 starts inside phone 1, which ends at 0.4, and frame
  // 1 starts inside phone 2.
  struct Case {
    std::vector<float> d;
    std::vector<float> rows;  // the phone each frame takes
  } cases[] = {
      {{2, 3}, {0, 0, 1, 1, 1}},
      {{1.5f, 2.5f}, {0, 0, 1, 1}},
      {{2, 0, 1}, {0, 0, 2}},  // a phone of no duration gets no frame
      {{0, 0.4f, 1.2f}, {1, 2}},
  };
  for (const Case& k : cases) {
    const auto N = static_cast<int32_t>(k.d.size());
    OpGraph g(upsample_model());
    ASSERT_TRUE(g.run({{k.d, {N, 1}}, {embedding_rows(k.d.size()), {N, 2}}}));
    std::vector<float> want;
    for (float r : k.rows) want.insert(want.end(), {r + 1, 10 * (r + 1)});
    EXPECT_EQ(g.y(), want);
  }
}

// x [T, 4] and durations d [T, 1] -> memory and v3 scores -> a stand-in decoder.
std::vector<uint8_t> synthesis_model() {
  ModelWriter w;
  // One empty buffer for each of the five tensors below, whose last argument is the buffer's
  // index.
  for (int i = 0; i < 5; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 4}, 1, 0);
  const int d = w.add_tensor("d", {1, 1}, 1, 1);
  const int memory = w.add_tensor("memory", {1, 4}, 1, 2);
  const int score = w.add_tensor("score", {1, 2}, 1, 3);
  const int y = w.add_tensor("y", {1, 2}, 1, 4);
  w.add_operator("enc0", "scale", {x}, {memory}, 0, {AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("enc1", "duration_to_score", {d}, {score}, 0, {AttrSpec::Str("version", "v3")});
  w.add_operator("dec", "tacotron_decoder_stream", {memory, score}, {y});
  // Operator 2 is the decoder's; the two before it are left to the encoder part.
  w.add_subgraph("decoder", "tacotron_decoder", {2});
  w.set_inputs({x, d});
  w.set_outputs({y});
  return w.build();
}

struct Doubler {
  int calls = 0;
  int32_t height = 0, width = 0;
  bool refuse = false;
  // The function is static so that it fits a plain function pointer, and the object comes back
  // through arg. The durations are doubled in place even when the call then refuses.
  static bool call(float* d, int32_t height, int32_t width, void* arg) {
    auto* self = static_cast<Doubler*>(arg);
    ++self->calls;
    self->height = height;
    self->width = width;
    for (int32_t i = 0; i < height * width; ++i) d[i] *= 2.0f;
    return !self->refuse;
  }
};

TEST(DurationOpsTest, TheHostsCallbackRewritesTheDurationsOfAnEncoderPart) {
  using namespace zur_eredi;
  ScopedStandIn stand_in{"tacotron_decoder_stream"};
  register_stand_in_decoders();
  KestoInstance inst(synthesis_model());
  ASSERT_NE(inst.handle, nullptr);
  Doubler doubler;
  ASSERT_EQ(kesto_tacotron_set_callback(inst.handle, &Doubler::call, &doubler), KESTO_SUCCESS);
  const std::vector<float> x(8, 0.5f), d = {1.0f, 1.5f};
  const char* keys[] = {"x", "d"};
  const float* data[] = {x.data(), d.data()};
  const int32_t heights[] = {2, 2}, widths[] = {4, 1};
  ASSERT_EQ(kesto_tacotron_encode(inst.handle, 2, keys, data, heights, widths), KESTO_SUCCESS);
  EXPECT_EQ(doubler.calls, 1);
  EXPECT_EQ(doubler.height, 2);
  EXPECT_EQ(doubler.width, 1);
  // Durations 2 and 3 give five frames: two of phone 0, three of phone 1.
  const auto* g = static_cast<mobile::TacotronGraph*>(inst.handle);
  // The second decoder input is the score tensor. Its size is asserted first because ten values
  // are read from it below.
  ASSERT_EQ(g->_input1_view.rows(), 5);
  ASSERT_EQ(g->_input1_view.cols(), 2);
  const std::vector<float> scores(g->_input1_view.data(), g->_input1_view.data() + 10);
  // Without the callback the total of 2.5 would truncate to two frames, so five rows show that it
  // ran before the scores were computed.
  EXPECT_EQ(scores, (std::vector<float>{1, 0, 1, 0, 0, 1, 0, 1, 0, 1}));
  // A callback that refuses fails the encoding.
  ReportCapture log;
  doubler.refuse = true;
  EXPECT_NE(kesto_tacotron_encode(inst.handle, 2, keys, data, heights, widths), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("graph->_duration_call_back(ptr, height, width, graph->_duration_call_back_arg) was not "
                           "true."))
      << log.all();
}

TEST(DurationOpsTest, RefusedCountsShapesAndTotals) {
  {
    // These counts are refused without feeding any data, whereas the shapes and totals further
    // down can be judged only once durations are fed.
    OpModel two = score_model("v1", 1.0f);
    two.inputs.push_back(OpInput::Fed("e"));
    expect_refused(two, {}, "_inputs.size() == 1u");
    OpModel one_out = se_model();
    one_out.outputs = 1;
    expect_refused(one_out, {}, "_outputs.size() == 2u");
    OpModel up = upsample_model();
    up.outputs = 2;
    expect_refused(up, {}, "_outputs.size() == 1u");
  }
  // A negative or NaN total gives no frame count, for every operator.
  for (const std::vector<float>& d : {std::vector<float>{1, -2}, std::vector<float>{1, NAN}}) {
    // NaN fails this check too, because any comparison with it is false.
    expect_fed_refused(score_model("v1", 1.0f), {{d, {2}}}, "sum >= 0 was not true.");
    expect_fed_refused(score_model("v3", 1.0f), {{d, {2}}}, "sum >= 0 was not true.");
    expect_fed_refused(se_model(), {{d, {2}}}, "sum >= 0 was not true.");
    expect_fed_refused(upsample_model(), {{d, {2, 1}}, {embedding_rows(2), {2, 2}}}, "sum >= 0 was not true.");
  }
  // A total of 1e10 is above 2147483648 and wouldn't fit a 32-bit frame count.
  expect_fed_refused(score_model("v1", 1.0f), {{{1e10f}, {1}}}, "sum < 2^31 was not true.");
  expect_fed_refused(upsample_model(), {{{1, 2}, {2, 1}}, {embedding_rows(3), {3, 2}}},
                     "duration.size(0) == phone_embedding.size(0) was not true.");
  // The single embedding row matches the first size of {1, 2}, so the check on the second size is
  // the one that fails.
  expect_fed_refused(upsample_model(), {{{1, 2}, {1, 2}}, {embedding_rows(1), {1, 2}}},
                     "duration.size(1) == 1 was not true.");
}

}  // namespace
}  // namespace seqinfer_test
