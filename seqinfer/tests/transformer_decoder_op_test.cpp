// The step decoder of streamed translation against the reference through the
// translation calls: three hypotheses over two blocks, frames arriving
// between steps, chunk tokens (masked history, positions, visible frames,
// the kept block-0 row), parents [1, 1, 0] and a beam shrinking to two;
// refused steps that change nothing; the refused models. The form that takes
// the whole encoder output as its input, and the greedy decoder's step form
// with a time delay per block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "decoder_models.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/transformer_graph.h"
#include "vectors.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;

TransformerDecoderParts spec_of(const NamedCase& c) {
  TransformerDecoderParts p;
  p.enc = c.i("D");
  p.attrs = {AttrSpec::Int("num_blocks", c.i("N")), AttrSpec::Int("cos", c.i("cos")),
             AttrSpec::Int("package_size", c.i("package")),
             AttrSpec::Int("downsample_step", c.i("down"))};
  p.model_attrs = {AttrSpec::Int("num_heads", c.i("M"))};
  for (int i = 1; i <= c.i("inputs"); ++i) {
    p.weights.push_back(c.f("in" + std::to_string(i)));
    p.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  if (c.a.count("enc1")) {
    for (int i = 1; i <= 14; ++i) {
      p.encoder_weights.push_back(c.f("enc" + std::to_string(i)));
      p.encoder_dims.push_back(c.ints("enc" + std::to_string(i) + "_dims"));
    }
    p.model_attrs.push_back(AttrSpec::Int("hidden_units", c.i("D")));
  }
  return p;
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
    const KestoStatus rc = kesto_translate_transformer_decode(handle, pos, in.data(), labels.data(),
                                                              out.data(), scores.data(), n);
    if (rc == KESTO_SUCCESS) refs = out;
    return rc;
  }
  std::vector<void*> refs;
  std::vector<float> scores;
};

// Called before and after each step that runs.
using StepWatch = std::function<void(bool after, int32_t step)>;

// The encoder output (the frames themselves, or a streamed encoder layer's
// rows) arrives between steps; each step's scores against the reference.
void run_steps(const NamedCase& c, Translation& t, const StepWatch& watch = {}) {
  const int32_t D = c.i("D"), V = c.i("V");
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
    if (watch) watch(false, s);
    ASSERT_EQ(t.step(s == 0 ? 0 : 1, tokens, parents), KESTO_SUCCESS) << s;
    if (watch) watch(true, s);
    const auto& want = c.a.at("out" + std::to_string(s));
    for (size_t k = 0; k < tokens.size() * V; ++k)
      EXPECT_NEAR(t.scores[k], want[k], 2e-4 + 1e-5 * std::fabs(want[k])) << s << " " << k;
  }
}

// An 8-bit embedding without a quantisation record has one scale per raw
// column, that is per vocabulary entry: the decoder takes it and scores as
// with the float table it stands for, within the 8-bit output product's
// rounding.
TEST(TransformerDecoderOpTest, TakesAnInt8EmbeddingWithoutAQuantisationRecord) {
  const TransformerDecoderShape s;
  TransformerDecoderParts floats = transformer_decoder_parts(s);
  const int32_t H = s.hidden, V = s.vocab;
  std::vector<float>& table = floats.weights[0];  // [H, V]
  std::vector<float> scale(V, 0.0f);
  for (int32_t h = 0; h < H; ++h)
    for (int32_t v = 0; v < V; ++v)
      scale[v] = std::max(scale[v], std::fabs(table[h * V + v]) / 127.0f);
  TransformerDecoderParts bytes = floats;
  for (int32_t h = 0; h < H; ++h)
    for (int32_t v = 0; v < V; ++v) {
      const long q = std::lround(table[h * V + v] / scale[v]);
      bytes.int8_embedding.push_back(static_cast<uint8_t>(static_cast<int8_t>(q)));
      table[h * V + v] = static_cast<float>(q) * scale[v];
    }
  while (bytes.int8_embedding.size() % 4) bytes.int8_embedding.push_back(0);
  const std::vector<uint8_t> sb = float_bytes(scale);
  bytes.int8_embedding.insert(bytes.int8_embedding.end(), sb.begin(), sb.end());
  Translation a(transformer_decoder_model(floats)), b(transformer_decoder_model(bytes));
  ASSERT_NE(a.handle, nullptr);
  ASSERT_NE(b.handle, nullptr);
  std::vector<float> frames(size_t{6} * s.enc);
  for (size_t k = 0; k < frames.size(); ++k)
    frames[k] = 0.3f * std::sin(0.7f * static_cast<float>(k));
  for (Translation* t : {&a, &b}) {
    ASSERT_EQ(t->encode(0, frames, 6, s.enc), KESTO_SUCCESS);
    ASSERT_EQ(t->step(0, {1, 3}, {}), KESTO_SUCCESS);
  }
  for (int32_t k = 0; k < 2 * V; ++k) EXPECT_NEAR(a.scores[k], b.scores[k], 0.05) << k;
}

// Output 0 is the step's scores; a further decoder output is left alone.
TEST(TransformerDecoderOpTest, AFurtherOutputIsLeftAlone) {
  const NamedCase c = layer_case("transformer_step", "chunks");
  TransformerDecoderParts parts = spec_of(c);
  parts.second_output = true;
  Translation t(transformer_decoder_model(parts));
  ASSERT_NE(t.handle, nullptr);
  run_steps(c, t);
}

TEST(TransformerDecoderOpTest, StepsFollowTheParentsChunksAndFrames) {
  const NamedCase c = layer_case("transformer_step", "chunks");
  Translation t(transformer_decoder_model(spec_of(c)));
  ASSERT_NE(t.handle, nullptr);
  run_steps(c, t);
  // The last step had two hypotheses: a third slot names none.
  ReportCapture log;
  auto* g = static_cast<mobile::TransformerGraph*>(t.handle);
  t.refs.push_back(&g->_state_slots[2]);
  EXPECT_NE(t.step(1, {1, 2}, {0, 2}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("parent < hypotheses of the step before")) << log.all();
  EXPECT_EQ(g->_decode_step, c.i("steps"));
  // The histories hold 1000 steps.
  g->_decode_step = 1000;
  EXPECT_NE(t.step(1, {1, 2}, {0, 1}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("_decode_step < max steps")) << log.all();
}

// After every step but the first of an utterance the snapshot set holds the
// whole working set as that step found it (the reorder copies only what
// changed), also when an utterance starts afresh over the caches of a
// longer one.
TEST(TransformerDecoderOpTest, TheSnapshotIsTheWorkingSetTheStepFound) {
  const NamedCase c = layer_case("transformer_step", "chunks");
  Translation t(transformer_decoder_model(spec_of(c)));
  ASSERT_NE(t.handle, nullptr);
  const auto& states = static_cast<mobile::TransformerGraph*>(t.handle)->_state_tensors;
  const size_t B = static_cast<size_t>(c.i("N"));
  ASSERT_EQ(states.size(), 6 * B + 4);
  std::vector<size_t> work = {0}, snapshot = {2 + 4 * B};
  for (size_t i = 0; i < B; ++i) {
    work.insert(work.end(), {1 + 4 * i, 2 + 4 * i});
    snapshot.insert(snapshot.end(), {3 + 4 * B + 2 * i, 4 + 4 * B + 2 * i});
  }
  work.push_back(1 + 4 * B);
  snapshot.push_back(3 + 6 * B);
  const auto bytes = [&](size_t k) {
    const auto* p = static_cast<const uint8_t*>(states[k]->ptr());
    return std::vector<uint8_t>(p, p + mobile::tensor_bytes(*states[k]));
  };
  std::vector<std::vector<uint8_t>> found;
  const StepWatch watch = [&](bool after, int32_t s) {
    if (!after) {
      found.clear();
      for (size_t k : work) found.push_back(bytes(k));
    } else if (s > 0) {
      for (size_t j = 0; j < work.size(); ++j)
        EXPECT_TRUE(bytes(snapshot[j]) == found[j]) << "step " << s << ", state " << work[j];
    }
  };
  run_steps(c, t, watch);
  // The next utterance begins at step 0 without a clear; its steps are
  // shorter than the caches' filled part at first.
  run_steps(c, t, watch);
}

TEST(TransformerDecoderOpTest, DecodesBehindAStreamedEncoderLayer) {
  const NamedCase c = layer_case("transformer_step", "behind_an_encoder");
  Translation t(transformer_decoder_model(spec_of(c)));
  ASSERT_NE(t.handle, nullptr);
  run_steps(c, t);
}

// A step before the first encode call attends to no frame; the frames cached
// later are projected at the next step.
TEST(TransformerDecoderOpTest, StepsBeforeAnyFrameAttendToNone) {
  const NamedCase c = layer_case("transformer_step", "before_frames");
  Translation t(transformer_decoder_model(spec_of(c)));
  ASSERT_NE(t.handle, nullptr);
  run_steps(c, t);
}

TEST(TransformerDecoderV3OpTest, StepsSeeTheWholeEncoderOutputWithinTheirChunks) {
  const NamedCase c = layer_case("transformer_step", "whole_input");
  TransformerDecoderParts parts = spec_of(c);
  parts.type = "transformer_decoder_v3";
  Translation t(transformer_decoder_model(parts));
  ASSERT_NE(t.handle, nullptr);
  // Twice: a first step re-projects the frames for a new utterance.
  for (int pass = 0; pass < 2; ++pass) run_steps(c, t);
  const int32_t D = c.i("D");
  const std::vector<float> enc = c.f("enc");
  // The later steps read the caches of the first: another frame count is
  // refused until a new utterance starts.
  ASSERT_EQ(t.encode(1, std::vector<float>(enc.begin(), enc.begin() + 3 * D), 3, D), KESTO_SUCCESS);
  {
    ReportCapture log;
    EXPECT_NE(t.step(1, {1, 2}, {0, 1}), KESTO_SUCCESS);
    EXPECT_TRUE(log.contains("encoder frames == frames of the first step")) << log.all();
  }
  ASSERT_EQ(t.step(0, {1}, {}), KESTO_SUCCESS);
  // The histories hold 1000 steps.
  auto* g = static_cast<mobile::TransformerGraph*>(t.handle);
  g->_decode_step = 1000;
  ReportCapture log;
  EXPECT_NE(t.step(1, {1}, {0}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("_decode_step < max steps")) << log.all();
}

TEST(TransformerDecoderV3OpTest, RefusedEncoderOutputs) {
  const NamedCase c = layer_case("transformer_step", "whole_input");  // D 5
  TransformerDecoderParts parts = spec_of(c);
  parts.type = "transformer_decoder_v3";
  ReportCapture log;
  {
    // A step before any encode call has no frames to read.
    Translation t(transformer_decoder_model(parts));
    ASSERT_NE(t.handle, nullptr);
    EXPECT_NE(t.step(0, {1}, {}), KESTO_SUCCESS);
    EXPECT_TRUE(log.contains("the encoder output is written")) << log.all();
  }
  parts.enc = 4;
  Translation t(transformer_decoder_model(parts));
  ASSERT_NE(t.handle, nullptr);
  ASSERT_EQ(t.encode(0, std::vector<float>(8, 0.1f), 2, 4), KESTO_SUCCESS);
  EXPECT_NE(t.step(0, {1}, {}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("encoder output is [T, _w_van_kv rows]")) << log.all();
  // The same model refuses what the first form refuses.
  parts = spec_of(c);
  parts.type = "transformer_decoder_v3";
  parts.attrs[0] = AttrSpec::Int("num_blocks", 3);
  Translation refused(transformer_decoder_model(parts), true);
  EXPECT_TRUE(log.reported("_inputs.size() == 2 + 22 * _num_blocks was not true.")) << log.all();
  // Each type key's class reports from its own source.
  EXPECT_TRUE(log.contains(" transformer_decoder_v3_op:")) << log.all();
  EXPECT_FALSE(log.contains(" transformer_decoder_op:")) << log.all();
}

TransformerDecoderParts stream_spec_of(const NamedCase& c) {
  TransformerDecoderParts p;
  p.type = "transformer_decoder_v2_stream";
  p.enc = c.i("D");
  p.attrs = {AttrSpec::Int("num_blocks", c.i("N")),
             AttrSpec::Int("num_heads", c.i("A")),
             AttrSpec::Int("sos", c.i("sos")),
             AttrSpec::Int("eos", c.i("eos")),
             AttrSpec::Float("scalar", static_cast<float>(c.d("scalar"))),
             AttrSpec::Ints("time_delay", c.ints("delay"))};
  for (int i = 1; i <= c.i("inputs"); ++i) {
    p.weights.push_back(c.f("in" + std::to_string(i)));
    p.dims.push_back(c.ints("in" + std::to_string(i) + "_dims"));
  }
  return p;
}

TEST(TransformerDecoderV2StreamOpTest, StepsFollowTheParentsAndEachBlocksDelay) {
  // Time delays 0 and 2: at step s block 0 sees frames 0 ... s, block 1
  // frames 0 ... s + 2, of the 3 and later 7 cached.
  const NamedCase c = layer_case("transformer_step", "greedy_stream");
  Translation t(transformer_decoder_model(stream_spec_of(c)));
  ASSERT_NE(t.handle, nullptr);
  for (int pass = 0; pass < 2; ++pass) run_steps(c, t);
  // The last step had two hypotheses: the third slot still holds an older
  // history, which a step may continue; a slot beyond the caches is refused.
  ReportCapture log;
  auto* g = static_cast<mobile::TransformerGraph*>(t.handle);
  const int32_t step = g->_decode_step;
  // The handle a step of three hypotheses gave out for its third slot.
  t.refs.push_back(&g->_state_slots[2]);
  EXPECT_EQ(t.step(1, {1, 2}, {0, 2}), KESTO_SUCCESS) << log.all();
  EXPECT_EQ(g->_decode_step, step + 1);
  int32_t beyond = 3;
  t.refs.push_back(&beyond);
  EXPECT_NE(t.step(1, {1, 2}, {0, 2}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("staged[i] >= 0 && staged[i] < kMaxBeams was not true.")) << log.all();
  // A stream holds 100 steps.
  g->_decode_step = 100;
  EXPECT_NE(t.step(1, {1, 2}, {0, 1}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("length <= _max_step")) << log.all();
}

// Frames narrower than the model are projected against the first rows of
// each block's _w_van_kv; heads that leave two columns of the width to no
// head give them a zero context.
TEST(TransformerDecoderV2StreamOpTest, NarrowerFramesAndUnevenHeadsDecode) {
  for (const char* name : {"greedy_stream_narrow", "greedy_stream_heads3"}) {
    SCOPED_TRACE(name);
    const NamedCase c = layer_case("transformer_step", name);
    Translation t(transformer_decoder_model(stream_spec_of(c)));
    ASSERT_NE(t.handle, nullptr);
    run_steps(c, t);
  }
}

TEST(TransformerDecoderV2StreamOpTest, TheFuzzersModelDecodes) {
  const TransformerDecoderShape shape;
  Translation t(transformer_decoder_model(greedy_stream_decoder_parts(shape)));
  ASSERT_NE(t.handle, nullptr);
  ASSERT_EQ(t.encode(0, std::vector<float>(3 * shape.hidden, 0.1f), 3, shape.hidden),
            KESTO_SUCCESS);
  ASSERT_EQ(t.step(0, {1, 2}, {}), KESTO_SUCCESS);
  ASSERT_EQ(t.step(1, {3, 4, 5}, {1, 1, 0}), KESTO_SUCCESS);
  float sum = 0.0f;
  for (int32_t j = 0; j < shape.vocab; ++j) sum += t.scores[j];
  EXPECT_NEAR(sum, 1.0f, 1e-5);
}

TEST(TransformerDecoderV2StreamOpTest, ACacheEmptiedMidStreamIsProjectedAgain) {
  // An encode call at START empties the cache while the decode calls go on:
  // the new frames are projected from the first, as if counted afresh.
  const NamedCase c = layer_case("transformer_step", "greedy_stream");
  const int32_t D = c.i("D");
  const std::vector<float> enc = c.f("enc");
  const std::vector<float> other(enc.begin() + 4 * D, enc.begin() + 7 * D);
  std::vector<std::vector<float>> scores;
  for (bool counted_afresh : {false, true}) {
    Translation t(transformer_decoder_model(stream_spec_of(c)));
    ASSERT_NE(t.handle, nullptr);
    run_steps(c, t);
    ASSERT_EQ(t.encode(0, other, 3, D), KESTO_SUCCESS);
    auto* g = static_cast<mobile::TransformerGraph*>(t.handle);
    EXPECT_EQ(g->_encoder_frames, 7);
    if (counted_afresh) g->_encoder_frames = 0;
    ASSERT_EQ(t.step(1, {1, 2}, {0, 1}), KESTO_SUCCESS);
    scores.push_back(t.scores);
  }
  for (size_t k = 0; k < 2 * 7; ++k) EXPECT_FLOAT_EQ(scores[0][k], scores[1][k]) << k;
}

TEST(TransformerDecoderV2StreamOpTest, RefusedModels) {
  const NamedCase c = layer_case("transformer_step", "greedy_stream");
  struct Case {
    const char* name;
    std::function<void(TransformerDecoderParts&)> edit;
    const char* report;
  } cases[] = {
      {"no delays", [](TransformerDecoderParts& s) { s.attrs.pop_back(); },
       "_time_delay.size() == _num_blocks"},
      {"negative delay",
       [](TransformerDecoderParts& s) {
         s.attrs.back() = AttrSpec::Ints("time_delay", {0, -1});
       },
       "time_delay >= 0"},
      {"an input short",
       [](TransformerDecoderParts& s) {
         s.weights.pop_back();
         s.dims.pop_back();
       },
       "_inputs.size() == 4 + _num_blocks * 20 + 2"},
      {"frames wider than the model", [](TransformerDecoderParts& s) { s.enc = 9; }, ""},
  };
  for (const Case& k : cases) {
    TransformerDecoderParts parts = stream_spec_of(c);
    k.edit(parts);
    ReportCapture log;
    if (*k.report) {
      Translation t(transformer_decoder_model(parts), true);
      EXPECT_TRUE(log.contains(k.report)) << k.name << ": " << log.all();
      // The step form reports from its own source, also the checks it
      // shares with the whole-sequence form.
      EXPECT_TRUE(log.contains(" transformer_decoder_v2_stream_op:"))
          << k.name << ": " << log.all();
      continue;
    }
    // The frames' width is the model's, checked when a step reads them.
    Translation t(transformer_decoder_model(parts));
    ASSERT_NE(t.handle, nullptr);
    ASSERT_EQ(t.encode(0, std::vector<float>(18, 0.1f), 2, 9), KESTO_SUCCESS);
    EXPECT_NE(t.step(0, {1}, {}), KESTO_SUCCESS);
    EXPECT_TRUE(log.contains("encoder output width <= hidden_units")) << log.all();
  }
}

TEST(TransformerDecoderOpTest, RefusedModels) {
  const NamedCase c = layer_case("transformer_step", "chunks");  // H 8, D 5, V 7
  const auto with = [&](const std::function<void(TransformerDecoderParts&)>& edit) {
    TransformerDecoderParts s = spec_of(c);
    edit(s);
    return s;
  };
  const auto attr = [](TransformerDecoderParts& s, AttrSpec a) {
    for (auto& b : s.attrs)
      if (b.name == a.name) b = a;
  };
  struct Case {
    const char* name;
    TransformerDecoderParts s;
    const char* report;
  } cases[] = {
      {"no heads", with([](TransformerDecoderParts& s) { s.model_attrs.clear(); }),
       "_num_heads > 0"},
      {"blocks", with([&](TransformerDecoderParts& s) { attr(s, AttrSpec::Int("num_blocks", 0)); }),
       "_num_blocks > 0"},
      {"cos", with([&](TransformerDecoderParts& s) { attr(s, AttrSpec::Int("cos", -1)); }),
       "_cos >= 0"},
      {"downsample",
       with([&](TransformerDecoderParts& s) { attr(s, AttrSpec::Int("downsample_step", 0)); }),
       "_downsample_step > 0"},
      {"package",
       with([&](TransformerDecoderParts& s) { attr(s, AttrSpec::Int("package_size", 0)); }),
       "_package_size > 0"},
      {"inputs", with([](TransformerDecoderParts& s) {
         s.weights.pop_back();
         s.dims.pop_back();
       }),
       "_inputs.size() == 2 + 22 * _num_blocks"},
      {"heads",
       with([](TransformerDecoderParts& s) { s.model_attrs = {AttrSpec::Int("num_heads", 3)}; }),
       "_hidden_units % _num_heads == 0"},
      // A flat table of H · V: its H is all of it.
      {"flat embedding", with([](TransformerDecoderParts& s) { s.dims[0] = {56}; }),
       "_w_self_qkv[i]->raw_height() == _hidden_units"},
      {"qkv width", with([](TransformerDecoderParts& s) {
         s.weights[1] = std::vector<float>(64, 0.1f);
         s.dims[1] = {8, 8};
       }),
       "_w_self_qkv[i]->raw_width() == 3 * _hidden_units"},
      {"key/value width", with([](TransformerDecoderParts& s) {
         s.weights[1 + 8] = std::vector<float>(40, 0.1f);
         s.dims[1 + 8] = {5, 8};
       }),
       "_w_van_kv[i]->raw_width() == 2 * _hidden_units"},
      {"gate width", with([](TransformerDecoderParts& s) {
         s.weights[1 + 14] = std::vector<float>(128, 0.1f);
         s.dims[1 + 14] = {8, 16};
       }),
       "_w_glu[i]->raw_width() == _bias_w_glu[i].size()"},
      {"ff height", with([](TransformerDecoderParts& s) {
         s.weights[1 + 18] = std::vector<float>(128, 0.1f);
         s.dims[1 + 18] = {16, 8};
       }),
       "_w_ff[i]->raw_height() == 4 * _hidden_units"},
      {"second block's frames", with([](TransformerDecoderParts& s) {
         s.weights[1 + 22 + 8] = std::vector<float>(96, 0.1f);
         s.dims[1 + 22 + 8] = {6, 16};
       }),
       "_w_van_kv[i] rows == _w_van_kv[0] rows"},
      {"ff shift", with([](TransformerDecoderParts& s) {
         s.weights[1 + 21] = std::vector<float>(4, 0.1f);
         s.dims[1 + 21] = {4};
       }),
       "_bias_ff[i].size() == _hidden_units"},
  };
  for (const Case& k : cases) {
    ReportCapture log;
    Translation t(transformer_decoder_model(k.s), true);
    EXPECT_EQ(t.handle, nullptr) << k.name;
    EXPECT_TRUE(log.reported(std::string(k.report) + " was not true."))
        << k.name << ": " << log.all();
    EXPECT_TRUE(log.contains(" transformer_decoder_op:")) << k.name << ": " << log.all();
  }
  // Frames of another width than the projection reads.
  TransformerDecoderParts s = spec_of(c);
  s.enc = 4;
  Translation t(transformer_decoder_model(s));
  ASSERT_NE(t.handle, nullptr);
  ASSERT_EQ(t.encode(0, std::vector<float>(8, 0.1f), 2, 4), KESTO_SUCCESS);
  ReportCapture log;
  EXPECT_NE(t.step(0, {1}, {}), KESTO_SUCCESS);
  EXPECT_TRUE(log.contains("view_cols() == block(0, kWVanKv)->raw_height()")) << log.all();
}

}  // namespace
}  // namespace seqinfer_test
