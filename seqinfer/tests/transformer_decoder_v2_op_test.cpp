// The whole greedy transformer decoder against the reference: a run that
// chooses the end token after four steps, one that never does and stops at
// T + 49 rows, a start token that is the end token, a first choice that
// ends; the refused models and calls.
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

OpModel greedy_model(const NamedCase& c) {
  OpModel m{"transformer_decoder_v2", {OpInput::Fed("enc")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Int("num_blocks", c.i("N")), AttrSpec::Int("num_heads", c.i("A")),
             AttrSpec::Int("sos", c.i("sos")), AttrSpec::Int("eos", c.i("eos")),
             AttrSpec::Float("scalar", static_cast<float>(c.d("scalar")))};
  return m;
}

std::vector<Fed> frames(const NamedCase& c) { return {{c.f("enc"), {c.i("T"), c.i("E")}}}; }

// Also with heads that leave two columns of the width to no head (their
// context is zero) and with frames narrower than the model.
TEST(TransformerDecoderV2OpTest, DecodesGreedilyUntilTheEndTokenOrTheLimit) {
  for (const char* name : {"ends", "never_ends", "ends_heads3", "ends_narrow"}) {
    const NamedCase c = layer_case("transformer_greedy", name);
    OpGraph g(greedy_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    // Twice: nothing of a run survives into the next.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(g.run(frames(c))) << name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("K"), c.i("V")})) << name;
      expect_layer_near(g.y(), c.f("y"), name);
    }
  }
  EXPECT_EQ(layer_case("transformer_greedy", "never_ends").i("K"),
            layer_case("transformer_greedy", "never_ends").i("T") + 49);
}

TEST(TransformerDecoderV2OpTest, StartAndFirstChoiceCanEnd) {
  const NamedCase c = layer_case("transformer_greedy", "ends");
  const int32_t V = c.i("V");
  const std::vector<float> y = c.f("y");
  // The most probable token of the first row.
  int32_t first = 0;
  for (int32_t j = 1; j < V; ++j)
    if (y[j] > y[first]) first = j;
  OpModel m = greedy_model(c);
  m.attrs[3] = AttrSpec::Int("eos", first);
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run(frames(c)));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{1, V}));
  expect_layer_near(g.y(), std::vector<float>(y.begin(), y.begin() + V), "first choice ends");
  // No step runs when the start token is the end token.
  m.attrs[3] = AttrSpec::Int("eos", c.i("sos"));
  OpGraph none(m);
  ASSERT_NE(none.graph, nullptr);
  ASSERT_TRUE(none.run(frames(c)));
  EXPECT_EQ(none.dims(), (std::vector<int32_t>{0, V}));
}

TEST(TransformerDecoderV2OpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("transformer_greedy", "ends");  // H 8, V 6, 7 rows, 2 blocks
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = greedy_model(c);
    edit(m);
    return m;
  };
  const auto floats = [](std::vector<int32_t> d, size_t count) {
    return OpInput::Const("w", std::move(d), std::vector<float>(count, 0.1f));
  };
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no blocks", with([](OpModel& m) { m.attrs[0] = AttrSpec::Int("num_blocks", 0); }),
       "_num_blocks > 0"},
      {"no heads", with([](OpModel& m) { m.attrs[1] = AttrSpec::Int("num_heads", 0); }),
       "_num_heads > 0"},
      {"negative end", with([](OpModel& m) { m.attrs[3] = AttrSpec::Int("eos", -1); }),
       "_eos >= 0 && _sos >= 0"},
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }),
       "_inputs.size() == 4 + _num_blocks * 20 + 2"},
      // A flat table has no column width: H is 0.
      {"flat embedding", with([&](OpModel& m) { m.inputs[1] = floats({48}, 48); }),
       "_scale_embedding.size() == hidden_units"},
      {"embedding gain", with([&](OpModel& m) { m.inputs[2] = floats({7}, 7); }),
       "_scale_embedding.size() == hidden_units"},
      {"self projection rows", with([&](OpModel& m) { m.inputs[4] = floats({6, 24}, 144); }),
       "_w_self_qkv[i] is [hidden_units, 3 * hidden_units]"},
      {"second block's feed-forward", with([&](OpModel& m) { m.inputs[4 + 20 + 16] = floats({8, 6}, 48); }),
       "_w_full2[i]->raw_width() == hidden_units"},
      {"cross key/value rows", with([&](OpModel& m) { m.inputs[4 + 8] = floats({6, 16}, 96); }),
       "_w_van_kv[i]->raw_height() == hidden_units"},
      {"output rows", with([&](OpModel& m) { m.inputs[44] = floats({6, 6}, 36); }),
       "_w_full_out->raw_height() == hidden_units"},
      {"output bias", with([&](OpModel& m) { m.inputs[45] = floats({5}, 5); }),
       "_w_full_out->raw_width() == _bias_full_out.size()"},
  };
  for (const Case& k : cases)
    expect_fed_refused_exactly(k.m, {}, std::string(k.report) + " was not true.");
  // The frames' width is the model's; the start token is a row of the table.
  expect_fed_refused(greedy_model(c), {{std::vector<float>(18, 0.1f), {2, 9}}},
                     "encoder output width <= hidden_units");
  expect_fed_refused(with([](OpModel& m) { m.attrs[2] = AttrSpec::Int("sos", 7); }), frames(c),
                     "kesto_embedding(_w_embedding, embedding_out, id)");
  // Frames an earlier layer declares, never set: INT32_MAX - 49 of them and
  // the 50 extra steps pass int32 rows.
  expect_unfed_run_refused(
      with([](OpModel& m) { m.inputs[0] = OpInput::Unset("enc", {INT32_MAX - 49, 8}); }),
      "enc->view_rows() <= INT32_MAX - kExtraSteps was not true.");
}

}  // namespace
}  // namespace seqinfer_test
