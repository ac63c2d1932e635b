// The whole-utterance beam decoder with feed-forward modules around the
// attentions against the reference's search: three slots over two blocks
// with gated linear units whose best hypothesis ends before a longer one,
// swish units with "max_scale" 2, a width of 3 (one position frequency)
// that never ends; through the interface; and the refused models.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "op_model.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;

OpModel decoder_v2_model(const NamedCase& c) {
  OpModel m{"decoder_v2", {OpInput::Fed("x")}};
  for (int i = 1; i <= c.i("inputs"); ++i)
    m.inputs.push_back(OpInput::Const("w" + std::to_string(i),
                                      c.ints("in" + std::to_string(i) + "_dims"),
                                      c.f("in" + std::to_string(i))));
  m.attrs = {AttrSpec::Int("num_blocks", c.i("N")), AttrSpec::Int("num_heads", c.i("M")),
             AttrSpec::Int("beam_size", c.i("B")), AttrSpec::Int("max_scale", c.i("scale")),
             AttrSpec::Int("is_glu", c.i("glu"))};
  return m;
}

std::vector<float> ids_of(const NamedCase& c) {
  if (c.i("L") == 0) return {};
  return c.f("ids");
}

TEST(DecoderV2OpTest, WholeUtterancesMatchTheReferenceBeamSearch) {
  for (const auto& c : layer_cases("decoder_v2")) {
    OpGraph g(decoder_v2_model(c));
    ASSERT_NE(g.graph, nullptr) << c.name;
    const Fed x{c.f("enc"), {c.i("T"), c.i("E")}};
    for (int run = 0; run < 2; ++run) {  // every run starts afresh
      ASSERT_TRUE(g.run({x})) << c.name;
      EXPECT_EQ(g.dims(), (std::vector<int32_t>{c.i("L"), 1})) << c.name;
      EXPECT_EQ(g.y(), ids_of(c)) << c.name;
    }
    // The caches hold a row per step the utterance allows, a slot of H
    // values each.
    const int32_t max_len = c.i("scale") * c.i("T");
    ASSERT_EQ(g.graph->_state_tensors.size(), 2u * c.i("N")) << c.name;
    for (const auto& s : g.graph->_state_tensors)
      EXPECT_EQ(std::vector<int32_t>(s->_shape._dims, s->_shape._dims + s->ndim()),
                (std::vector<int32_t>{max_len, c.i("H") * c.i("B")}))
          << c.name;
    // Fewer frames give fewer steps: at most max_scale per frame, one
    // token fewer than the steps when no slot ends.
    const std::vector<float> enc = c.f("enc");
    const std::vector<float> one(enc.begin(), enc.begin() + c.i("E"));
    ASSERT_TRUE(g.run({{one, {1, c.i("E")}}})) << c.name;
    EXPECT_LE(g.dims()[0], c.i("scale") - 1) << c.name;
  }
}

// A further output is not written: output 0 holds the same tokens.
TEST(DecoderV2OpTest, FurtherOutputsAreLeftAlone) {
  const NamedCase c = layer_cases("decoder_v2").front();
  OpModel m = decoder_v2_model(c);
  m.outputs = 2;
  OpGraph g(m);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("enc"), {c.i("T"), c.i("E")}}}));
  EXPECT_EQ(g.y(), ids_of(c));
}

TEST(DecoderV2OpTest, RunsThroughTheInterface) {
  const NamedCase c = layer_case("decoder_v2", "glu_beam3");
  KestoInstance k(decoder_v2_model(c).build());
  ASSERT_NE(k.handle, nullptr);
  const std::vector<float> x = c.f("enc");
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {0};
  const int32_t ranks[] = {2};
  const int32_t dims[] = {c.i("T"), c.i("E")};
  ASSERT_EQ(kesto_inference(k.handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS);
  auto* g = static_cast<mobile::Graph*>(k.handle);
  const auto& y = *g->_tensors[g->_model->outputs[0]];
  EXPECT_EQ(std::vector<float>(y.data<const float>(), y.data<const float>() + y.size()), ids_of(c));
}

TEST(DecoderV2OpTest, RefusedModelsAndInputs) {
  const NamedCase c = layer_case("decoder_v2", "glu_beam3");  // H 8, E 6, F0 12, V 9
  const auto with = [&](const std::function<void(OpModel&)>& edit) {
    OpModel m = decoder_v2_model(c);
    edit(m);
    return m;
  };
  const auto attr = [](OpModel& m, AttrSpec a) {
    for (auto& b : m.attrs)
      if (b.name == a.name) b = a;
  };
  const auto drop = [](OpModel& m, const char* name) {
    for (size_t i = 0; i < m.attrs.size(); ++i)
      if (m.attrs[i].name == name) m.attrs.erase(m.attrs.begin() + static_cast<long>(i));
  };
  const auto floats = [](const char* n, std::vector<int32_t> d, size_t count) {
    return OpInput::Const(n, std::move(d), std::vector<float>(count, 0.1f));
  };
  struct Case {
    const char* name;
    OpModel m;
    const char* report;
  } cases[] = {
      {"no blocks", with([&](OpModel& m) { attr(m, AttrSpec::Int("num_blocks", 0)); }),
       "_num_blocks > 0 was not true."},
      {"no heads", with([&](OpModel& m) { drop(m, "num_heads"); }), "_num_heads > 0 was not true."},
      {"beam of one", with([&](OpModel& m) { attr(m, AttrSpec::Int("beam_size", 1)); }),
       "_beam_size > 1 was not true."},
      {"no beam", with([&](OpModel& m) { drop(m, "beam_size"); }), "_beam_size > 1 was not true."},
      {"scale", with([&](OpModel& m) { attr(m, AttrSpec::Int("max_scale", 0)); }),
       "_max_scale >= 1 was not true."},
      {"glu 2", with([&](OpModel& m) { attr(m, AttrSpec::Int("is_glu", 2)); }),
       "i_is_glu == 0 || i_is_glu == 1 was not true."},
      {"swish with gate inputs", with([&](OpModel& m) { attr(m, AttrSpec::Int("is_glu", 0)); }),
       "input_num == 2 + 26 * _num_blocks was not true."},
      {"one input short", with([](OpModel& m) { m.inputs.pop_back(); }),
       "input_num == 2 + 30 * _num_blocks was not true."},
      {"heads not dividing H", with([&](OpModel& m) { attr(m, AttrSpec::Int("num_heads", 3)); }),
       "H > 0 && H % _num_heads == 0 was not true."},
      {"vocabulary below the beam",
       with([&](OpModel& m) { attr(m, AttrSpec::Int("beam_size", 10)); }),
       "vocab() >= _beam_size && vocab() > kEndSymbol was not true."},
      {"qkv width", with([&](OpModel& m) {
         m.inputs[2 + 8] = floats("q", {8, 16}, 128);
       }),
       "w_qkv is (H, 3H) was not true."},
      {"gate width", with([&](OpModel& m) {
         m.inputs[2 + 2] = floats("v", {8, 10}, 80);
       }),
       "v_glu_0 is (H, F0) was not true."},
      {"gate bias", with([&](OpModel& m) { m.inputs[2 + 3] = floats("bv", {10}, 10); }),
       "input 5: FLOAT32 of its layer's width was not true."},
      {"second block's kv rows", with([&](OpModel& m) {
         m.inputs[2 + 30 + 16] = floats("kv", {5, 16}, 80);
       }),
       "w_kv is (E, 2H) was not true."},
      {"ff rows", with([&](OpModel& m) {
         m.inputs[2 + 26] = floats("f", {8, 8}, 64);
       }),
       "w_ff_1 is (F1, H) was not true."},
      {"fed layer norm", with([&](OpModel& m) {
         m.inputs[2 + 6] = OpInput{"s", {8}};
       }),
       "input 8: FLOAT32 of its layer's width was not true."},
  };
  for (const Case& k : cases) expect_fed_refused(k.m, {}, k.report);
  // Frames of another width than the key/value projection reads.
  expect_fed_refused(decoder_v2_model(c), {{std::vector<float>(10, 0.1f), {2, 5}}},
                     "enc->view_cols() == _encoder_width");
  // An int8 table scaled by rows loads (a square one, whose scales also
  // cover its columns); every lookup refuses it.
  OpModel rows = decoder_v2_model(c);
  rows.inputs[1] = int8_table("w1", c.i("H"), c.i("H"), true).bytes;
  expect_fed_refused(rows, {{c.f("enc"), {c.i("T"), c.i("E")}}},
                     "quan_type == KestoQuantizationType::KESTO_COL was not true.");
  // 2 frames of up to 2^30 steps each: 2^31 steps pass int32.
  expect_fed_refused(with([&](OpModel& m) { attr(m, AttrSpec::Int("max_scale", 1 << 30)); }),
                     {{std::vector<float>(2 * c.i("E"), 0.1f), {2, c.i("E")}}},
                     "max_len <= INT32_MAX was not true.");
}

// An int8 table scaled by columns, as the lookup and the projection read it,
// loads and decodes.
TEST(DecoderV2OpTest, AColumnScaledInt8TableDecodes) {
  const NamedCase c = layer_case("decoder_v2", "glu_beam3");
  OpModel cols = decoder_v2_model(c);
  cols.inputs[1] = int8_table("w1", c.i("H"), 9, false).bytes;
  OpGraph g(cols);
  ASSERT_NE(g.graph, nullptr);
  ASSERT_TRUE(g.run({{c.f("enc"), {c.i("T"), c.i("E")}}}));
  ASSERT_EQ(g.dims().size(), 2u);
  EXPECT_EQ(g.dims()[1], 1);
}

}  // namespace
}  // namespace seqinfer_test
