// The delay of streamed frames by a right context: every frame comes out
// once and in order, real frames and complex ones per channel, and the
// refused models and calls, which change nothing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "op_model.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

OpModel delay_model(int C, int D, int channels, const char* type = "float32") {
  OpModel m{"time_manipulate", {OpInput::Fed("x")}};
  m.attrs = {AttrSpec::Int("right_context", C), AttrSpec::Int("out_dim", D),
             AttrSpec::Int("channel", channels), AttrSpec::Str("data_type", type)};
  if (std::string(type) == "complex64") {
    m.inputs[0].data_type = 11;
    m.output_type = 11;
  }
  return m;
}

// Frame t of the stream: values 100 t + k.
std::vector<float> frames(int from, int n, int width) {
  std::vector<float> v;
  for (int t = from; t < from + n; ++t)
    for (int k = 0; k < width; ++k) v.push_back(static_cast<float>(100 * t + k));
  return v;
}

const std::vector<std::pair<int, KestoStreamPos>> kChunks = {
    {5, KestoStreamPos::START}, {5, KestoStreamPos::MIDDLE}, {5, KestoStreamPos::END}};

TEST(TimeManipulateOpTest, StreamedFramesComeOutOnceAndInOrder) {
  for (int C : {2, 0}) {
    OpGraph g(delay_model(C, 3, 1));
    ASSERT_NE(g.graph, nullptr);
    // Twice: a START after an END begins a new stream.
    for (int round = 0; round < 2; ++round) {
      std::vector<float> all;
      std::vector<int32_t> rows;
      int at = 0;
      for (const auto& [n, pos] : kChunks) {
        ASSERT_TRUE(g.run({{frames(at, n, 3), {n, 3}}}, pos)) << C;
        rows.push_back(g.dims()[0]);
        const std::vector<float> y = g.y();
        all.insert(all.end(), y.begin(), y.end());
        at += n;
      }
      EXPECT_EQ(rows, C == 2 ? (std::vector<int32_t>{3, 5, 7}) : (std::vector<int32_t>{5, 5, 5}));
      EXPECT_EQ(all, frames(0, 15, 3)) << C;
    }
  }
}

TEST(TimeManipulateOpTest, FramesGoToOutputZeroWhateverFollows) {
  OpModel m = delay_model(2, 3, 1);
  m.outputs = 2;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(0, 5, 3), {5, 3}}}, KestoStreamPos::START));
  EXPECT_EQ(g.y(), frames(0, 3, 3));
  ASSERT_TRUE(g.run({{frames(5, 5, 3), {5, 3}}}, KestoStreamPos::END));
  EXPECT_EQ(g.y(), frames(3, 7, 3));
  EXPECT_EQ(g.dims(1), (std::vector<int32_t>{1}));
}

TEST(TimeManipulateOpTest, ComplexChannelsEachHaveTheirDelayLine) {
  // [1, 3, T, 2] complex frames, two channels delayed: channel c's frame t
  // holds the pairs (1000 c + 100 t + k, -(...)); the third channel is not read.
  const int C = 2, D = 2, K = 3;
  const auto chunk = [&](int from, int n) {
    std::vector<float> v;
    for (int c = 0; c < K; ++c)
      for (float f : frames(from, n, D)) {
        v.push_back(1000.0f * c + f);
        v.push_back(-(1000.0f * c + f));
      }
    return v;
  };
  OpGraph g(delay_model(C, D, 2, "complex64"));
  ASSERT_NE(g.graph, nullptr);
  std::vector<std::vector<float>> per_channel(2);
  int at = 0;
  for (const auto& [n, pos] : kChunks) {
    ASSERT_TRUE(g.run({{chunk(at, n), {1, K, n, D}}}, pos));
    const std::vector<int32_t> dims = g.dims();
    ASSERT_EQ(dims.size(), 4u);
    EXPECT_EQ(dims[1], 2);
    const std::vector<float> y = g.floats();
    const size_t per = y.size() / 2;
    for (int c = 0; c < 2; ++c)
      per_channel[c].insert(per_channel[c].end(), y.begin() + c * per, y.begin() + (c + 1) * per);
    at += n;
  }
  const std::vector<float> whole = chunk(0, 15);
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(per_channel[c], std::vector<float>(whole.begin() + c * 15 * D * 2,
                                                 whole.begin() + (c + 1) * 15 * D * 2))
        << c;
}

// A model of frames without values loads; a 4-D batch of two delays the
// channels of its first entry, the T·D values of each channel in turn.
TEST(TimeManipulateOpTest, EmptyFramesLoadAndABatchDelaysItsFirstEntry) {
  OpGraph empty(delay_model(2, 0, 1));
  EXPECT_NE(empty.graph, nullptr);
  OpGraph g(delay_model(2, 3, 1));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(0, 10, 3), {2, 1, 5, 3}}}, KestoStreamPos::START));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 1, 3, 3}));
  EXPECT_EQ(g.y(), frames(0, 3, 3));
  EXPECT_EQ(g.state(0), frames(3, 2, 3));
}

// A 3-D input is not delayed: the call succeeds and leaves the output and
// the held frames alone.
TEST(TimeManipulateOpTest, AThreeDimensionalInputPassesWithoutWork) {
  OpGraph g(delay_model(2, 3, 1));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(7, 5, 3), {5, 3}}}, KestoStreamPos::START));
  const std::vector<float> y = g.y(), held = g.state(0);
  ASSERT_TRUE(g.run({{frames(0, 5, 3), {1, 5, 3}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(g.y(), y);
  EXPECT_EQ(g.state(0), held);
}

// Neither the delay nor the channel count has a cap: 70000 frames held
// back, and 5000 channels each with its own line.
TEST(TimeManipulateOpTest, LongDelaysAndManyChannelsRun) {
  const int C = 70000;
  OpGraph g(delay_model(C, 1, 1));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{frames(0, C + 1, 1), {C + 1, 1}}}, KestoStreamPos::START));
  EXPECT_EQ(g.y(), frames(0, 1, 1));
  ASSERT_TRUE(g.run({{frames(C + 1, 1, 1), {1, 1}}}, KestoStreamPos::END));
  EXPECT_EQ(g.y(), frames(1, C + 1, 1));
  const int channels = 5000;
  OpGraph wide(delay_model(1, 1, channels));
  ASSERT_NE(wide.graph, nullptr);
  // Channel i holds frames 2i and 2i + 1: the first comes out, the second is held.
  ASSERT_TRUE(wide.run({{frames(0, 2 * channels, 1), {1, channels, 2, 1}}}, KestoStreamPos::START));
  const std::vector<float> y = wide.y();
  ASSERT_EQ(y.size(), static_cast<size_t>(channels));
  for (int i = 0; i < channels; i += 997) EXPECT_EQ(y[i], 200.0f * i) << i;
  EXPECT_EQ(wide.state(channels - 1), frames(2 * channels - 1, 1, 1));
}

TEST(TimeManipulateOpTest, RefusedModelsAndCalls) {
  expect_fed_refused(delay_model(-1, 3, 1), {}, "_right_context >= 0 was not true.");
  expect_fed_refused(delay_model(2, 3, 0), {}, "_channel_num > 0 was not true.");
  expect_fed_refused(delay_model(2, 3, 1, "int8"), {},
                     "_data_type == \"float32\" || _data_type == \"complex64\" was not true.");
  expect_fed_refused(delay_model(2, -1, 1), {}, "_out_dim >= 0 was not true.");
  OpModel two = delay_model(2, 3, 1);
  two.inputs.push_back(OpInput::Fed("z"));
  expect_fed_refused(two, {}, "input_num == 1u was not true.");
  OpModel none = delay_model(2, 3, 1);
  none.outputs = 0;
  expect_fed_refused(none, {}, "!_outputs.empty() was not true.");
  // Complex frames declared as float ones: their 4-byte elements have no
  // room for the complex values read.
  OpModel mixed = delay_model(2, 3, 1, "complex64");
  mixed.inputs[0].data_type = 1;
  expect_fed_refused(mixed, {}, "kesto_sizeof(_inputs[0]->data_type()) >= kesto_sizeof(_dtype)");

  const auto start = [](int n, int width) { return Fed{frames(0, n, width), {n, width}}; };
  // Frames of another width and too few channels.
  expect_fed_refused(delay_model(2, 3, 1), {start(5, 4)},
                     "x->size(x->ndim() - 1) == _out_dim was not true.");
  expect_fed_refused(delay_model(2, 3, 2), {{frames(0, 5, 3), {1, 1, 5, 3}}},
                     "x->size(1) >= _channel_num was not true.");

  // Refused positions and chunks leave the held frames as they were.
  for (const auto& [fed, pos, report] :
       {std::tuple{start(5, 3), KestoStreamPos::NONE, "pos != KestoStreamPos::NONE was not true."},
        {start(5, 3), KestoStreamPos::START_END, "out_h > 0 was not true."},
        {start(2, 3), KestoStreamPos::START, "out_h > 0 was not true."}}) {
    ReportCapture log;
    OpGraph g(delay_model(2, 3, 1));
    ASSERT_NE(g.graph, nullptr);
    ASSERT_TRUE(g.run({{frames(7, 5, 3), {5, 3}}}, KestoStreamPos::START));
    const std::vector<float> held = g.state(0);
    EXPECT_EQ(held, frames(10, 2, 3));
    EXPECT_FALSE(g.run({fed}, pos)) << report;
    EXPECT_TRUE(log.contains(report)) << report << ": " << log.all();
    EXPECT_EQ(g.state(0), held) << report;
  }
  // INT32_MAX frames an earlier layer declares, never set, and the 2 held
  // back pass the work area's int32 rows.
  OpModel tall = delay_model(2, 3, 1);
  tall.inputs[0] = OpInput::Unset("x", {INT32_MAX, 3});
  expect_unfed_run_refused(tall, "int64_t{T} + _right_context <= INT32_MAX was not true.",
                           KestoStreamPos::START);
}

}  // namespace
}  // namespace seqinfer_test
