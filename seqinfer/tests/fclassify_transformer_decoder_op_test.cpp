// The classifying decoder layer against the reference: query rows over
// every memory row with GELU, and over one memory row with a sigmoid; query
// rows that do not influence each other; the refused models and calls.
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

OpModel fclassify_model(const NamedCase& c) {
  OpModel m{"fclassify_transformer_decoder", {OpInput::Fed("memory"), OpInput::Fed("x")}};
  for (int i = 1; i <= 14; ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i), c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Int("num_heads", c.i("heads")), AttrSpec::Int("hidden_units", c.i("hidden")),
             AttrSpec::Float("scalar", static_cast<float>(c.d("scale"))),
             AttrSpec::Int("use_gelu", c.i("gelu"))};
  return m;
}

std::vector<Fed> fed(const NamedCase& c, std::vector<float> x, int32_t rows) {
  return {{c.f("memory"), {c.i("M"), c.i("e")}}, {std::move(x), {rows, c.i("C")}}};
}

// heads3_narrow_memory: three heads leave two of the 8 columns to no head
// (their context is zero), and memory rows of 4 values are read against the
// first 4 rows of w_van_kv.
TEST(FclassifyTransformerDecoderOpTest, QueryRowsAttendToEveryMemoryRow) {
  for (const char* name : {"gelu", "sigmoid_one_row", "heads3_narrow_memory"}) {
    const NamedCase c = layer_case("fclassify", name);
    OpGraph g(fclassify_model(c));
    ASSERT_NE(g.graph, nullptr) << name;
    const int32_t Q = c.i("Q"), C = c.i("C");
    ASSERT_TRUE(g.run(fed(c, c.f("x"), Q))) << name;
    EXPECT_EQ(g.dims(), (std::vector<int32_t>{Q, C})) << name;
    expect_layer_near(g.y(), c.f("y"), name);
    // Each query row alone gives its row of the whole call.
    const std::vector<float> x = c.f("x"), y = c.f("y");
    for (int32_t r = 0; r < Q; ++r) {
      ASSERT_TRUE(g.run(fed(c, std::vector<float>(x.begin() + r * C, x.begin() + (r + 1) * C), 1)));
      expect_layer_near(g.y(), std::vector<float>(y.begin() + r * C, y.begin() + (r + 1) * C),
                  std::string(name) + " row " + std::to_string(r));
    }
  }
}

TEST(FclassifyTransformerDecoderOpTest, RefusedModelsAndCalls) {
  const NamedCase c = layer_case("fclassify", "gelu");  // M 5, e 6, C 8, F 12
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = fclassify_model(c);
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
      {"inputs", with([](OpModel& m) { m.inputs.pop_back(); }), "input_num == 16"},
      {"activation", with([](OpModel& m) { m.activation = 1; }),
       "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {"no width", with([](OpModel& m) { m.attrs.erase(m.attrs.begin() + 1); }),
       "_num_heads > 0 && _hidden_units > 0"},
      {"width of other heads", with([](OpModel& m) {
         m.attrs[0] = AttrSpec::Int("num_heads", 3);
         m.attrs[1] = AttrSpec::Int("hidden_units", 256);
       }),
       "_hidden_units % _num_heads == 0"},
      {"scalar 0", with([](OpModel& m) { m.attrs[2] = AttrSpec::Float("scalar", 0.0f); }),
       "fabs(_scale) > 1e-6"},
      {"gelu 2", with([](OpModel& m) { m.attrs[3] = AttrSpec::Int("use_gelu", 2); }),
       "_use_gelu == 1 || _use_gelu == 0"},
      {"kv width", with([&](OpModel& m) { m.inputs[4] = floats({6, 12}, 72); }),
       "w_van_kv->raw_width() == 2 * van_units"},
      {"a flat output projection", with([&](OpModel& m) { m.inputs[6] = floats({64}, 64); }),
       "w_van_linear->raw_width() == van_units"},
      {"second norm", with([&](OpModel& m) { m.inputs[14] = floats({7}, 7); }), "s2->size() == b2->size()"},
  };
  for (const Case& k : cases)
    expect_fed_refused_exactly(k.m, {}, std::string(k.report) + " was not true.");
  // More memory rows than the stores hold, memory rows wider than w_van_kv
  // and query rows of another width.
  const std::vector<float> x = c.f("x");
  expect_fed_refused(fclassify_model(c),
                     {{std::vector<float>(513 * 6, 0.1f), {513, 6}}, {x, {c.i("Q"), 8}}},
                     "memory rows <= _max_frames");
  expect_fed_refused(fclassify_model(c),
                     {{std::vector<float>(5 * 7, 0.1f), {5, 7}}, {x, {c.i("Q"), 8}}},
                     "memory width <= w_van_kv->raw_height()");
  expect_fed_refused(fclassify_model(c), {{c.f("memory"), {5, 6}}, {std::vector<float>(6, 0.1f), {1, 6}}},
                     "query width == van_units");
  // Query rows an earlier layer declares, never set: 65537 x 65536 rows,
  // which int32 would wrap to 65536.
  OpModel tall = fclassify_model(c);
  tall.inputs[1] = OpInput::Unset("x", {65537, 65536, c.i("C")});
  expect_fed_refused(tall, {{c.f("memory"), {5, 6}}}, "Q <= INT32_MAX was not true.");
}

}  // namespace
}  // namespace seqinfer_test
