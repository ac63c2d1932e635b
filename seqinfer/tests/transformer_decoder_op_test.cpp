// The step decoder of streamed translation against the reference through the
// translation calls: three hypotheses over two blocks, frames arriving
// between steps, chunk tokens (masked history, positions, visible frames,
// the kept block-0 row), parents [1, 1, 0] and a beam shrinking to two;
// refused steps that change nothing; the refused models.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kesto_instance.h"
#include "model_writer.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/transformer_graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;

struct DecoderSpec {
  std::vector<AttrSpec> attrs;
  std::vector<AttrSpec> model_attrs;
  std::vector<std::vector<float>> weights;
  std::vector<std::vector<int32_t>> dims;
};

DecoderSpec spec_of(const NamedCase& c) {
  DecoderSpec s;
  s.attrs = {AttrSpec::Int("num_blocks", c.i("N")), AttrSpec::Int("cos", c.i("cos")),
             AttrSpec::Int("package_size", c.i("package")),
             AttrSpec::Int("downsample_step", c.i("down"))};
  s.model_attrs = {AttrSpec::Int("num_heads", c.i("M"))};
  for (int i = 1; i <= c.i("inputs"); ++i) {
    s.weights.push_back(c.f("in" + std::to_string(i)));
    s.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  return s;
}

// x [T, D] -> scale -> e (cached) -> transformer_decoder -> scores.
std::vector<uint8_t> translation_model(const DecoderSpec& s, int32_t D) {
  ModelWriter w;
  for (const auto& v : s.weights) w.add_inline_buffer(float_bytes(v));
  const int kept = static_cast<int>(s.weights.size());
  // The decoder's output takes the last buffer, which the decoder commits.
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  std::vector<int32_t> ids;
  for (size_t i = 0; i < s.weights.size(); ++i)
    ids.push_back(w.add_tensor("w" + std::to_string(i + 1), s.dims[i], 1, static_cast<int>(i)));
  const int x = w.add_tensor("x", {1, D}, 1, kept);
  const int e = w.add_tensor("e", {1, D}, 1, kept + 1);
  const int scores = w.add_tensor("scores", {1, 1}, 1, kept + 2);
  w.add_operator("enc", "scale", {x}, {e}, 0, {AttrSpec::Float("scalar", 1.0f)});
  std::vector<int32_t> inputs = {e};
  inputs.insert(inputs.end(), ids.begin(), ids.end());
  w.add_operator("dec", "transformer_decoder", inputs, {scores}, 0, s.attrs);
  for (const auto& a : s.model_attrs) w.add_model_attribute(a);
  w.set_inputs({x});
  w.set_outputs({e});
  return w.build();
}

struct Translation : KestoInstance {
  explicit Translation(const std::vector<uint8_t>& bytes, bool refused = false) {
    load(bytes);
    if (refused) {
      EXPECT_NE(kesto_create(model, &handle), KESTO_SUCCESS);
    } else if (model) {
      create();
    }
  }
  KestoStatus encode(int32_t pos, const std::vector<float>& x, int32_t frames, int32_t D) {
    return kesto_translate_transformer_encode(handle, pos, x.data(), frames, D);
  }
  // One step; the parents name slots of the step before.
  KestoStatus step(int32_t pos, const std::vector<int32_t>& labels,
                   const std::vector<int32_t>& parents) {
    const int32_t n = static_cast<int32_t>(labels.size());
    std::vector<void*> in(n, nullptr);
    for (size_t h = 0; h < parents.size(); ++h) in[h] = refs[parents[h]];
    std::vector<void*> out(n);
    scores.assign(static_cast<size_t>(n) * 16, 0.0f);
    const KestoStatus rc =
        kesto_translate_transformer_decode(handle, pos, in.data(), labels.data(), out.data(),
                                           scores.data(), n);
    if (rc == KESTO_SUCCESS) refs = out;
    return rc;
  }
  std::vector<void*> refs;
  std::vector<float> scores;
};

TEST(TransformerDecoderOpTest, StepsFollowTheParentsChunksAndFrames) {
  const NamedCase c = layer_case("transformer_step", "chunks");
  const int32_t D = c.i("D"), V = c.i("V");
  Translation t(translation_model(spec_of(c), D));
  ASSERT_NE(t.handle, nullptr);
  const std::vector<float> enc = c.f("enc");
  int32_t cached = 0;
  for (int32_t s = 0; s < c.i("steps"); ++s) {
    const int32_t frames = c.i("frames" + std::to_string(s));
    if (frames > cached) {
      const std::vector<float> rows(enc.begin() + int64_t{cached} * D,
                                    enc.begin() + int64_t{frames} * D);
      ASSERT_EQ(t.encode(cached == 0 ? 0 : 1, rows, frames - cached, D), KESTO_SUCCESS);
      cached = frames;
    }
    const std::vector<int32_t> tokens = c.ints("tokens" + std::to_string(s));
    std::vector<int32_t> parents = c.ints("parents" + std::to_string(s));
    if (s == 0) parents.clear();
    if (s == 2) {
      // A label outside the vocabulary is refused before anything changes.
      ReportCapture log;
      EXPECT_NE(t.step(1, {4, V, 1}, parents), KESTO_SUCCESS);
      EXPECT_TRUE(log.contains("kesto_embedding(_w_embedding, embedding_out, label)")) << log.all();
    }
    ASSERT_EQ(t.step(s == 0 ? 0 : 1, tokens, parents), KESTO_SUCCESS) << s;
    const auto& want = c.a.at("out" + std::to_string(s));
    for (size_t k = 0; k < tokens.size() * V; ++k)
      EXPECT_NEAR(t.scores[k], want[k], 2e-4 + 1e-5 * std::fabs(want[k])) << s << " " << k;
  }
  // The last step had two hypotheses: a third slot names none.
  ReportCapture log;
  EXPECT_NE(t.step(1, {1, 2}, {0, 2}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("parent < hypotheses of the step before")) << log.all();
  auto* g = static_cast<mobile::TransformerGraph*>(t.handle);
  EXPECT_EQ(g->_decode_step, c.i("steps"));
  // The histories hold 1000 steps.
  g->_decode_step = 1000;
  EXPECT_NE(t.step(1, {1, 2}, {0, 1}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("_decode_step < max steps")) << log.all();
}

TEST(TransformerDecoderOpTest, RefusedModels) {
  const NamedCase c = layer_case("transformer_step", "chunks");  // H 8, D 5, V 7
  const auto with = [&](const std::function<void(DecoderSpec&)>& edit) {
    DecoderSpec s = spec_of(c);
    edit(s);
    return s;
  };
  const auto attr = [](DecoderSpec& s, AttrSpec a) {
    for (auto& b : s.attrs)
      if (b.name == a.name) b = a;
  };
  struct Case {
    const char* name;
    DecoderSpec s;
    const char* report;
  } cases[] = {
      {"no heads", with([](DecoderSpec& s) { s.model_attrs.clear(); }), "_num_heads > 0"},
      {"blocks", with([&](DecoderSpec& s) { attr(s, AttrSpec::Int("num_blocks", 0)); }),
       "_num_blocks > 0"},
      {"cos", with([&](DecoderSpec& s) { attr(s, AttrSpec::Int("cos", -1)); }), "_cos >= 0"},
      {"downsample", with([&](DecoderSpec& s) { attr(s, AttrSpec::Int("downsample_step", 0)); }),
       "_downsample_step > 0"},
      {"package", with([&](DecoderSpec& s) { attr(s, AttrSpec::Int("package_size", 0)); }),
       "_package_size > 0"},
      {"inputs", with([](DecoderSpec& s) {
         s.weights.pop_back();
         s.dims.pop_back();
       }),
       "_inputs.size() == 2 + 22 * static_cast<size_t>(_num_blocks)"},
      {"heads", with([](DecoderSpec& s) { s.model_attrs = {AttrSpec::Int("num_heads", 3)}; }),
       "_hidden_units > 0 && _hidden_units % _num_heads == 0"},
      {"qkv width", with([](DecoderSpec& s) {
         s.weights[1] = std::vector<float>(64, 0.1f);
         s.dims[1] = {8, 8};
       }),
       "_w_self_qkv[i] is [H, 3H]"},
      {"second block's frames", with([](DecoderSpec& s) {
         s.weights[1 + 22 + 8] = std::vector<float>(96, 0.1f);
         s.dims[1 + 22 + 8] = {6, 16};
       }),
       "_w_van_kv[i] rows == _w_van_kv[0] rows"},
      {"ff shift", with([](DecoderSpec& s) {
         s.weights[1 + 21] = std::vector<float>(4, 0.1f);
         s.dims[1 + 21] = {4};
       }),
       "_bias_ff[i].size() == _hidden_units"},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    Translation t(translation_model(k.s, c.i("D")), true);
    EXPECT_EQ(t.handle, nullptr) << k.name;
    EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
  }
  // Frames of another width than the projection reads.
  DecoderSpec s = spec_of(c);
  Translation t(translation_model(s, 4));
  ASSERT_NE(t.handle, nullptr);
  ASSERT_EQ(t.encode(0, std::vector<float>(8, 0.1f), 2, 4), KESTO_SUCCESS);
  ReportCapture log;
  EXPECT_NE(t.step(0, {1}, {}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("view_cols() == block(0, kWVanKv)->raw_height()")) << log.all();
}

}  // namespace
}  // namespace seqinfer_test
