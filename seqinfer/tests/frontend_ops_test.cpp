// The front-end layers: mean and variance normalisation with frame
// splicing and hops, the streamed history of the context splice, and the
// padded, windowed history of the convolution context.
#include "seqinfer/mobile/operators/frontend_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "op_model.h"

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;
using zur_eredi::mobile::make_matrix;
using zur_eredi::mobile::make_vector;

std::vector<float> frames(int T, int D) {
  std::vector<float> v(static_cast<size_t>(T) * D);
  for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(k);
  return v;
}

// T 10, D 2, windows of 3 every 2 frames: frames 0-2, 2-4, 4-6, 6-8; frame
// 9 is not used.
TEST(CmvnOpTest, KernelsSpliceWindowsEverySkipFrames) {
  auto x = frames(10, 2);
  std::vector<float> y(4 * 6, -1);
  auto src = make_matrix(x.data(), 10, 2);
  auto dst = make_matrix(y.data(), 4, 6);
  zur_eredi::mobile::kesto_context(src, dst, 3, 2);
  std::vector<float> want;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 6; ++k) want.push_back(static_cast<float>(4 * i + k));
  EXPECT_EQ(y, want);
  std::vector<float> mean = {1, 2}, scale = {0.5f, 2}, tmp(20), z(2 * 4, -1);
  auto tmp_m = make_matrix(tmp.data(), 10, 2);
  auto z_m = make_matrix(z.data(), 2, 4);
  zur_eredi::mobile::kesto_cmvn(src, make_vector(mean.data(), 2), make_vector(scale.data(), 2), z_m,
                                tmp_m, 2, 3);
  // Frames 0-1 and 3-4, normalised.
  EXPECT_EQ(z, (std::vector<float>{-0.5f, -2, 0.5f, 2, 2.5f, 10, 3.5f, 14}));
}

// The graph appends context - 1 zero frames to the block it feeds.
TEST(CmvnOpTest, TheOperatorNormalisesAndSplicesTheFedBlock) {
  OpModel normalised{"cmvn",
                     {OpInput::Fed("x"), OpInput::Const("mean", {2}, {1, 2}),
                      OpInput::Const("scale", {2}, {0.5f, 2})},
                     {AttrSpec::Int("left_context", 1), AttrSpec::Int("right_context", 0)}};
  OpGraph n(normalised);
  ASSERT_TRUE(n.run({{frames(3, 2), {3, 2}}}));
  EXPECT_EQ(n.dims(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(n.y(), (std::vector<float>{-0.5f, -2, 0.5f, 2, 0.5f, 2, 1.5f, 6, 1.5f, 6, -0.5f, -4}));
  // One frame a window: the block as it came.
  OpModel plain{"cmvn", {OpInput::Fed("x")}};
  OpGraph p(plain);
  ASSERT_TRUE(p.run({{frames(2, 2), {2, 2}}}));
  EXPECT_EQ(p.y(), frames(2, 2));
  // Windows of 3 every 2 over 4 fed frames and 2 zero ones: 2 rows.
  OpModel hops{
      "cmvn", {OpInput::Fed("x")}, {AttrSpec::Int("context", 3), AttrSpec::Int("skip", 2)}};
  OpGraph h(hops);
  ASSERT_TRUE(h.run({{frames(4, 1), {4, 1}}}));
  EXPECT_EQ(h.y(), (std::vector<float>{0, 1, 2, 2, 3, 0}));
}

TEST(CmvnOpTest, RefusedModelsAndInputs) {
  const auto with = [](std::vector<OpInput> in, std::vector<AttrSpec> a, int outputs = 1) {
    OpModel m{"cmvn", std::move(in), std::move(a)};
    m.outputs = outputs;
    return m;
  };
  const std::vector<OpInput> x = {OpInput::Fed("x")};
  const std::vector<OpInput> wide = {OpInput::Fed("x"), OpInput::Const("m", {3}, {0, 0, 0}),
                                     OpInput::Const("s", {3}, {1, 1, 1})};
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {with(x, {AttrSpec::Int("skip", 0)}), {}, "_skip > 0"},
      // Mean and scale of different lengths are refused before any block is fed.
      {with({OpInput::Fed("x"), OpInput::Const("m", {2}, {0, 0}),
             OpInput::Const("s", {3}, {1, 1, 1})},
            {}),
       {},
       "_inputs[1]->size() == _inputs[2]->size()"},
      {with(x, {}, 2), {}, "_outputs.size() == 1u"},
      {with(wide, {}), {{frames(2, 2), {2, 2}}}, "_inputs[0]->size(1) == _inputs[1]->size()"},
      // The vectors' lengths are held against the input before its rank.
      {with(wide, {}), {{frames(4, 2), {2, 2, 2}}}, "_inputs[0]->size(1) == _inputs[1]->size()"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  // Windows of 2^16 frames over an earlier layer's [1, 2^16] output, which
  // takes no context rows as a graph input would: 2^32 columns, which int32
  // would wrap to an empty [0, 0] block. The graph's input "a", of width 1,
  // takes the 2^16 - 1 context rows.
  ModelWriter w;
  for (int b = 0; b < 3; ++b) w.add_empty_buffer();
  const int a = w.add_tensor("a", {1, 1}, 1, 0);
  const int from_layer = w.add_tensor("x", {1, 1 << 16}, 1, 1);
  const int y = w.add_tensor("y", {1}, 1, 2);
  w.add_operator("op", "cmvn", {from_layer}, {y}, 0,
                 {AttrSpec::Int("context", 1 << 16), AttrSpec::Int("skip", 1 << 16)});
  w.set_inputs({a});
  w.set_outputs({y});
  Loaded l = load_both(w.build());
  ASSERT_EQ(l.memory_rc, 0);
  ReportCapture log;
  auto g = make_graph(*l.from_memory);
  ASSERT_NE(g, nullptr) << log.all();
  EXPECT_FALSE(run_with(g.get(), "a", {0.5f}, {1, 1}));
  EXPECT_TRUE(log.contains("int64_t{_context} * D <= INT32_MAX was not true.")) << log.all();
}

OpModel context_model(std::vector<AttrSpec> extra = {}, uint8_t activation = 0) {
  std::vector<AttrSpec> a = {AttrSpec::Int("context_length", 3), AttrSpec::Int("left_context", 2),
                             AttrSpec::Int("axis", 2), AttrSpec::Int("state_dim", 2),
                             AttrSpec::Int("channel", 2)};
  for (const auto& e : extra)
    for (auto& b : a)
      if (b.name == e.name) b = e;
  OpModel m{"context", {OpInput::Fed("x")}, a};
  m.activation = activation;
  return m;
}

TEST(ContextOpTest, EachChannelKeepsItsOwnHistoryAcrossCalls) {
  OpGraph g(context_model());
  ASSERT_NE(g.graph, nullptr);
  EXPECT_TRUE(g.graph->_is_stream_model);
  // Channel c, frame t, element e = 100 c + 10 t + e (+ 1000 on the second call).
  const auto block = [](int H, float base) {
    std::vector<float> v;
    for (int c = 0; c < 2; ++c)
      for (int t = 0; t < H; ++t)
        for (int e = 0; e < 2; ++e) v.push_back(base + 100.0f * c + 10.0f * t + e);
    return v;
  };
  ASSERT_TRUE(g.run({{block(3, 0), {1, 2, 3, 2}}}, KestoStreamPos::START));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 2, 5, 2}));
  EXPECT_EQ(g.y(), (std::vector<float>{0, 0, 0, 0, 0,   1,   10,  11,  20,  21,  //
                                       0, 0, 0, 0, 100, 101, 110, 111, 120, 121}));
  // Fewer frames than the history: the newest of the old history stays.
  ASSERT_TRUE(g.run({{block(1, 1000), {1, 2, 1, 2}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(g.y(), (std::vector<float>{10, 11, 20, 21, 1000, 1001,  //
                                       110, 111, 120, 121, 1100, 1101}));
  EXPECT_EQ(g.state(0), (std::vector<float>{20, 21, 1000, 1001, 120, 121, 1100, 1101}));
}

TEST(ContextOpTest, RefusedModelsAndInputs) {
  struct Case {
    OpModel m;
    std::vector<Fed> fed;
    const char* report;
  } cases[] = {
      {context_model({AttrSpec::Int("axis", 1)}), {}, "_axis == 2"},
      {context_model({AttrSpec::Int("axis", 4)}), {}, "_axis >= 0 && _axis <= 3"},
      {context_model({AttrSpec::Int("left_context", 0)}), {}, "_left_context > 0"},
      {context_model({AttrSpec::Int("channel", 0)}), {}, "_channel >= 1"},
      {context_model({}, 1), {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      // The set-up's own checks report before the check of the element types.
      {[] {
         OpModel m = context_model({}, 1);
         m.output_type = 3;
         return m;
       }(),
       {},
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {context_model(), {{std::vector<float>(12), {1, 3, 2, 2}}}, "in_c == _channel"},
      {context_model(), {{std::vector<float>(12), {1, 2, 2, 3}}}, "in_w == _state_dim"},
      {context_model(), {{std::vector<float>(8), {2, 2, 2}}}, "x->ndim() == 4"},
      // 2^16 history rows in each of 2^15 + 1 channels pass int32.
      {context_model({AttrSpec::Int("left_context", 1 << 16),
                      AttrSpec::Int("channel", (1 << 15) + 1)}),
       {},
       "history rows fit"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, k.fed, k.report);
  // INT32_MAX - 1 frames an earlier layer declares, never set, and the 2
  // history rows before them pass int32.
  OpModel tall = context_model();
  tall.inputs[0] = OpInput::Unset("x", {1, 2, INT32_MAX - 1, 2});
  expect_unfed_run_refused(tall, "int64_t{in_h} + _left_context <= INT32_MAX was not true.");
}

}  // namespace
}  // namespace seqinfer_test

namespace seqinfer_test {
namespace {

using zur_eredi::mobile::KestoStreamPos;

OpModel context_conv_model(std::vector<AttrSpec> extra, bool complex = false) {
  std::vector<AttrSpec> a = {AttrSpec::Int("kernel", 3),         AttrSpec::Int("stride", 2),
                             AttrSpec::Int("dilation", 2),       AttrSpec::Int("padding_top", 2),
                             AttrSpec::Int("padding_bottom", 2), AttrSpec::Int("channel", 1),
                             AttrSpec::Int("feat_dim", 1)};
  for (auto& e : extra) {
    auto same =
        std::find_if(a.begin(), a.end(), [&](const AttrSpec& d) { return d.name == e.name; });
    if (same != a.end())
      *same = std::move(e);
    else
      a.push_back(std::move(e));
  }
  if (complex) a.push_back(AttrSpec::Str("data_type", "complex64"));
  OpModel m{"context_conv", {OpInput{"x", {1}, {}, static_cast<uint8_t>(complex ? 11 : 1)}}, a};
  m.output_type = complex ? 11 : 1;
  return m;
}

std::vector<float> counting(float from, int n) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}

// Kernel 3, dilation 2, stride 2: a window spans 5 frames and 4 are kept.
// After START (2 pads + 4 frames) the next window starts at frame 2 of the
// padded stream, after MIDDLE (10 frames) at frame 6: 4 frames come back
// each time.
TEST(ContextConvOpTest, StreamsPadTheEndsAndRepeatTheWindowHistory) {
  struct Case {
    const char* mode;
    int32_t bottom;
    std::vector<float> start, end;
  } cases[] = {
      {"zero", 2, {0, 0, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 0, 0}},
      // The end mirror runs from this call's frames on into the history.
      {"reflection", 3, {3, 2, 1, 2, 3, 4}, {5, 6, 7, 8, 9, 10, 9, 8, 7}},
  };
  for (const Case& k : cases) {
    OpGraph g(context_conv_model(
        {AttrSpec::Str("padding_mode", k.mode), AttrSpec::Int("padding_bottom", k.bottom)}));
    ASSERT_NE(g.graph, nullptr) << k.mode;
    ASSERT_TRUE(g.run({{counting(1, 4), {4, 1}}}, KestoStreamPos::START)) << k.mode;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{6, 1}));
    EXPECT_EQ(g.y(), k.start) << k.mode;
    EXPECT_EQ(g.state(0), (std::vector<float>{1, 2, 3, 4})) << k.mode;
    ASSERT_TRUE(g.run({{counting(5, 4), {4, 1}}}, KestoStreamPos::MIDDLE)) << k.mode;
    EXPECT_EQ(g.y(), counting(1, 8)) << k.mode;
    EXPECT_EQ(g.state(0), (std::vector<float>{5, 6, 7, 8})) << k.mode;
    ASSERT_TRUE(g.run({{counting(9, 2), {2, 1}}}, KestoStreamPos::END)) << k.mode;
    EXPECT_EQ(g.y(), k.end) << k.mode;
    EXPECT_EQ(g.state(0), (std::vector<float>{5, 6, 7, 8})) << k.mode;  // END keeps it
    // A new stream starts from the top padding again.
    ASSERT_TRUE(g.run({{counting(1, 4), {4, 1}}}, KestoStreamPos::START)) << k.mode;
    EXPECT_EQ(g.y(), k.start) << k.mode;
  }
}

// Two channels of complex frames: each block keeps its own history, and the
// values come through bit for bit.
TEST(ContextConvOpTest, ComplexChannelsKeepTheirOwnHistory) {
  OpGraph g(context_conv_model({AttrSpec::Int("kernel", 2), AttrSpec::Int("stride", 1),
                                AttrSpec::Int("dilation", 1), AttrSpec::Int("padding_top", 1),
                                AttrSpec::Int("padding_bottom", 1), AttrSpec::Int("channel", 2)},
                               true));
  ASSERT_NE(g.graph, nullptr);
  // Channel c, frame t: 100 c + t + 0.1 + i (-(t + 0.3)).
  const auto block = [](int T, int from) {
    std::vector<float> v;
    for (int c = 0; c < 2; ++c)
      for (int t = from; t < from + T; ++t) {
        v.push_back(100.0f * c + t + 0.1f);
        v.push_back(-(t + 0.3f));
      }
    return v;
  };
  const auto frame = [](int c, int t) {
    return std::vector<float>{100.0f * c + t + 0.1f, -(t + 0.3f)};
  };
  const auto cat = [](std::initializer_list<std::vector<float>> parts) {
    std::vector<float> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  const std::vector<float> zero = {0, 0};
  ASSERT_TRUE(g.run({{block(2, 0), {1, 2, 2, 1}}}, KestoStreamPos::START));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, 2, 3, 1}));
  EXPECT_EQ(g.floats(), cat({zero, frame(0, 0), frame(0, 1), zero, frame(1, 0), frame(1, 1)}));
  ASSERT_TRUE(g.run({{block(1, 2), {1, 2, 1, 1}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(g.floats(), cat({frame(0, 1), frame(0, 2), frame(1, 1), frame(1, 2)}));
  ASSERT_TRUE(g.run({{block(1, 3), {1, 2, 1, 1}}}, KestoStreamPos::END));
  EXPECT_EQ(g.floats(), cat({frame(0, 2), frame(0, 3), zero, frame(1, 2), frame(1, 3), zero}));
}

// Kernel 1 keeps no history; a whole utterance is padded at both ends.
TEST(ContextConvOpTest, KernelOneAndWholeUtterances) {
  OpGraph g(context_conv_model({AttrSpec::Int("kernel", 1), AttrSpec::Int("stride", 1),
                                AttrSpec::Int("padding_top", 1), AttrSpec::Int("padding_bottom", 1),
                                AttrSpec::Str("padding_mode", "reflection")}));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{counting(1, 3), {3, 1}}}, KestoStreamPos::START));
  EXPECT_EQ(g.y(), (std::vector<float>{2, 1, 2, 3}));
  ASSERT_TRUE(g.run({{counting(4, 2), {2, 1}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(g.y(), counting(4, 2));
  ASSERT_TRUE(g.run({{counting(1, 3), {3, 1}}}, static_cast<KestoStreamPos>(3)));
  EXPECT_EQ(g.y(), (std::vector<float>{2, 1, 2, 3, 2}));
  ASSERT_TRUE(g.run({{counting(1, 3), {3, 1}}}, KestoStreamPos::NONE));
  EXPECT_EQ(g.y(), (std::vector<float>{2, 1, 2, 3, 2}));
}

// Dilation 0 spans one frame, as kernel 1 does: no history is kept, and a
// MIDDLE call of stride 1 gives back its input.
TEST(ContextConvOpTest, DilationZeroKeepsNoHistory) {
  OpGraph g(context_conv_model({AttrSpec::Int("dilation", 0), AttrSpec::Int("stride", 1)}));
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{counting(1, 4), {4, 1}}}, KestoStreamPos::START));
  EXPECT_EQ(g.y(), (std::vector<float>{0, 0, 1, 2, 3, 4}));
  ASSERT_TRUE(g.run({{counting(5, 3), {3, 1}}}, KestoStreamPos::MIDDLE));
  EXPECT_EQ(g.y(), counting(5, 3));
  ASSERT_TRUE(g.run({{counting(8, 1), {1, 1}}}, KestoStreamPos::END));
  EXPECT_EQ(g.y(), (std::vector<float>{8, 0, 0}));
}

// Frames of no values (an earlier layer's output may have them; a graph
// input holds at least one, so the fed frames are narrowed): every call
// gives its rows with no columns.
TEST(ContextConvOpTest, FramesOfNoValuesGiveRowsOfNone) {
  OpGraph g(context_conv_model({AttrSpec::Int("feat_dim", 0)}));
  ASSERT_NE(g.graph, nullptr);
  for (const auto& [T, pos, rows] : {std::tuple{4, KestoStreamPos::START, 6},
                                     {4, KestoStreamPos::MIDDLE, 8},
                                     {2, KestoStreamPos::END, 8}}) {
    const std::vector<float> x(T, 1.0f);
    const char* names[] = {"x"};
    const void* datas[] = {x.data()};
    const int32_t types[] = {1}, ranks[] = {2}, dims[] = {T, 1};
    ASSERT_TRUE(g.graph->set_input_data(1, names, datas, types, ranks, dims));
    g.graph->_tensors[0]->_shape = zur_eredi::mobile::Shape{T, 0};
    g.graph->_stream_pos = pos;
    ASSERT_TRUE(g.graph->run()) << static_cast<int>(pos);
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{rows, 0})) << static_cast<int>(pos);
  }
}

// Paddings of any size load: a MIDDLE call never reads them, and a START
// call pads only the top.
TEST(ContextConvOpTest, LargePaddingsAndWindowsLoad) {
  ReportCapture log;
  OpGraph g(context_conv_model({AttrSpec::Int("padding_bottom", 1 << 30)}));
  ASSERT_NE(g.graph, nullptr) << log.all();
  ASSERT_TRUE(g.run({{counting(1, 4), {4, 1}}}, KestoStreamPos::START)) << log.all();
  EXPECT_EQ(g.y(), (std::vector<float>{0, 0, 1, 2, 3, 4}));
  ASSERT_TRUE(g.run({{counting(5, 4), {4, 1}}}, KestoStreamPos::MIDDLE)) << log.all();
  EXPECT_EQ(g.y(), counting(1, 8));
  // A window of 2^31 - 1 frames has history rows that still count in int;
  // its states cannot be allocated, and the set-up says so.
  ReportCapture big_log;
  OpGraph big(
      context_conv_model({AttrSpec::Int("kernel", 2), AttrSpec::Int("dilation", INT32_MAX - 1),
                          AttrSpec::Int("feat_dim", 1 << 20)}));
  EXPECT_EQ(big.graph, nullptr);
  EXPECT_TRUE(big_log.contains("ret was not true.")) << big_log.all();
  // One frame more does not count in int.
  expect_fed_refused(context_conv_model({AttrSpec::Int("kernel", 3),
                                         AttrSpec::Int("dilation", INT32_MAX / 2 + 1)}),
                     {}, "window fits");
}

TEST(ContextConvOpTest, RefusedModelsAndCalls) {
  struct Case {
    OpModel m;
    std::vector<std::pair<Fed, KestoStreamPos>> calls;  // the last one is refused
    const char* report;
  } cases[] = {
      {context_conv_model({AttrSpec::Str("padding_mode", "same")}),
       {},
       "_padding_mode == \"zero\" || _padding_mode == \"reflection\""},
      {context_conv_model({AttrSpec::Int("stride", 0)}), {}, "_stride != 0"},
      // Kernel 0 with dilation 1 would keep -1 history rows.
      {context_conv_model({AttrSpec::Int("kernel", 0), AttrSpec::Int("dilation", 1)}),
       {},
       "window fits"},
      // A negative stride loads and starts; the first later call asks for a
      // context longer than the window.
      {context_conv_model({AttrSpec::Int("stride", -2)}),
       {{{std::vector<float>(4), {4, 1}}, KestoStreamPos::START},
        {{std::vector<float>(2), {2, 1}}, KestoStreamPos::MIDDLE}},
       "context_len <= real_kernel - 1 was not true."},
      {context_conv_model({AttrSpec::Int("padding_top", -1)}),
       {},
       "_padding_top >= 0 && _padding_bottom >= 0"},
      {context_conv_model({}),
       {{{std::vector<float>(4), {2, 2}}, KestoStreamPos::START}},
       "x->size(1) == _feat_dim"},
      {context_conv_model({}),
       {{{std::vector<float>(4), {1, 2, 2}}, KestoStreamPos::START}},
       "not implemented."},
      {context_conv_model({}),
       {{{std::vector<float>(4), {1, 2, 2, 1}}, KestoStreamPos::START}},
       "x->size(1) == _channel"},
      {context_conv_model({AttrSpec::Str("padding_mode", "reflection")}),
       {{{std::vector<float>(2), {2, 1}}, KestoStreamPos::START}},
       "_padding_top <= (int)input.size(0) - 1 was not true."},
      // 2 pads + 1 frame: fewer rows than the 4 kept.
      {context_conv_model({}),
       {{{std::vector<float>(1), {1, 1}}, KestoStreamPos::START}},
       "output.size(0) >= state.size(0) was not true."},
      // A stride of 4 beyond a window of 2 frames.
      {context_conv_model({AttrSpec::Int("kernel", 2), AttrSpec::Int("dilation", 1),
                           AttrSpec::Int("stride", 4), AttrSpec::Int("padding_top", 0)}),
       {{{std::vector<float>(2), {2, 1}}, KestoStreamPos::START},
        {{std::vector<float>(2), {2, 1}}, KestoStreamPos::MIDDLE}},
       "context_len >= 0"},
      {context_conv_model(
           {AttrSpec::Str("padding_mode", "reflection"), AttrSpec::Int("padding_bottom", 6)}),
       {{{std::vector<float>(4), {4, 1}}, KestoStreamPos::START},
        {{std::vector<float>(2), {2, 1}}, KestoStreamPos::END}},
       "_padding_bottom <= ((int)input.size(0) - 1) + state.size(0) was not true."},
      // Pads of INT32_MAX rows at both ends of a whole call of 4 frames:
      // 2^32 + 2 rows, which int32 would wrap to 2.
      {context_conv_model({AttrSpec::Int("padding_top", INT32_MAX),
                           AttrSpec::Int("padding_bottom", INT32_MAX)}),
       {{{std::vector<float>(4), {4, 1}}, KestoStreamPos::NONE}},
       "output rows fit was not true."},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    OpGraph g(k.m);
    if (k.calls.empty()) {
      EXPECT_EQ(g.graph, nullptr) << k.report;
    } else {
      ASSERT_NE(g.graph, nullptr) << k.report << log.all();
      for (size_t i = 0; i + 1 < k.calls.size(); ++i)
        ASSERT_TRUE(g.run({k.calls[i].first}, k.calls[i].second)) << k.report << log.all();
      const auto before = g.state(0);
      EXPECT_FALSE(g.run({k.calls.back().first}, k.calls.back().second)) << k.report;
      EXPECT_EQ(g.state(0), before) << k.report;
    }
    EXPECT_TRUE(log.contains(k.report)) << k.report << ": " << log.all();
  }
}

}  // namespace
}  // namespace seqinfer_test
