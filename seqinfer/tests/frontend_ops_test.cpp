// The front-end layers: mean and variance normalisation with frame
// splicing and hops, and the streamed history of the context splice.
#include "seqinfer/mobile/operators/frontend_ops.h"

#include <gtest/gtest.h>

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
      {with(x, {}, 2), {}, "_outputs.size() == 1u"},
      {with(wide, {}), {{frames(2, 2), {2, 2}}}, "_inputs[0]->size(1) == _inputs[1]->size()"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, k.fed, k.report);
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
      {context_model(), {{std::vector<float>(12), {1, 3, 2, 2}}}, "in_c == _channel"},
      {context_model(), {{std::vector<float>(12), {1, 2, 2, 3}}}, "in_w == _state_dim"},
      {context_model(), {{std::vector<float>(8), {2, 2, 2}}}, "x->ndim() == 4"},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, k.fed, k.report);
}

}  // namespace
}  // namespace seqinfer_test
