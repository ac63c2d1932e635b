// The recognition decoders and the conformer block, each next to its
// products as plain cblas_sgemm calls: a listen-attend-spell step of four
// hypotheses (cells 1024, projections 320) over 2200 cached frames, a beam
// decoder run of four beams, one conformer block, a translation encoder
// layer and a translation decoding step of three hypotheses.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/seqinfer/side_by_side.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/tests/decoder_models.h"
#include "seqinfer/tests/model_writer.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::AttrSpec;
using seqinfer_test::float_bytes;
using seqinfer_test::ModelWriter;

std::vector<float> waves(size_t n, float step, float scale) {
  std::vector<float> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = scale * std::sin(step * static_cast<float>(k + 1));
  return v;
}

// A·Bᵀ with A [m, k] and B [n, k], as the engine's products are laid.
void product(const std::vector<float>& a, const std::vector<float>& b, std::vector<float>& c, int m,
             int n, int k, float beta = 0.0f) {
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 1.0f, a.data(), k, b.data(), k,
              beta, c.data(), n);
}

// A loaded model and its instance, released at the end of a benchmark.
struct Instance {
  explicit Instance(const std::vector<uint8_t>& bytes) {
    zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                            0, &model);
    if (zur_eredi::kesto_create(model, &handle) != zur_eredi::KESTO_SUCCESS) handle = nullptr;
  }
  ~Instance() {
    zur_eredi::kesto_destroy(handle);
    zur_eredi::kesto_unload_model(model);
  }
  void* model = nullptr;
  void* handle = nullptr;
};

// Runs the whole model on float inputs every iteration.
void time_inference(benchmark::State& state, const std::vector<uint8_t>& bytes,
                    std::vector<const char*> names, std::vector<const void*> datas,
                    std::vector<int32_t> dims) {
  Instance k(bytes);
  if (!k.handle) return state.SkipWithError("model not created");
  const std::vector<int32_t> types(names.size(), 0), ranks(names.size(), 2);
  const auto n = static_cast<int32_t>(names.size());
  for (auto _ : state)
    if (zur_eredi::kesto_inference(k.handle, n, names.data(), datas.data(), types.data(),
                                   ranks.data(), dims.data()) != zur_eredi::KESTO_SUCCESS)
      state.SkipWithError("inference failed");
}

constexpr int kBeam = 4, kCell = 1024, kProj = 320, kEnc = 512, kFrames = 2200, kVocab = 2000;

seqinfer_test::LasShape las_shape() {
  seqinfer_test::LasShape s;
  s.enc = s.emb = s.att = kEnc;
  s.cell0 = s.cell1 = s.cell2 = kCell;
  s.proj0 = s.proj1 = s.proj2 = kProj;
  s.vocab = kVocab;
  return s;
}

// One decoding step of four hypotheses after 2200 frames were encoded (the
// last chunk, so the window always runs to the last cached frame).
void BM_LasDecoderStep(benchmark::State& state) {
  Instance k(seqinfer_test::las_decoder_model(seqinfer_test::las_model_parts(las_shape())));
  void* handle = k.handle;
  if (!handle) return state.SkipWithError("model not created");
  const auto x = waves(size_t{kFrames} * kEnc, 0.013f, 1.0f);
  std::vector<float> out(x.size());
  std::vector<int32_t> at(kFrames), label(kFrames);
  int32_t n = 0;
  if (zur_eredi::kesto_encode(handle, 2, x.data(), kFrames, kEnc, at.data(), label.data(), &n,
                              out.data()) != zur_eredi::KESTO_SUCCESS)
    return state.SkipWithError("encode failed");
  std::vector<void*> refs(kBeam, nullptr), next(kBeam);
  std::vector<float> scores(kBeam * kVocab);
  std::vector<int32_t> peaks(kBeam);
  const int32_t labels[kBeam] = {1, 2, 3, 4};
  zur_eredi::kesto_decode(handle, refs.data(), labels, next.data(), scores.data(), peaks.data(),
                          kBeam);
  for (auto _ : state) {
    if (zur_eredi::kesto_decode(handle, next.data(), labels, refs.data(), scores.data(),
                                peaks.data(), kBeam) != zur_eredi::KESTO_SUCCESS)
      state.SkipWithError("decode failed");
    std::swap(next, refs);
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_LasDecoderStep);

// The same step's products alone: the three LSTMs' input, recurrent and
// projection products, the query, the scores and context over the cache,
// the attention vector and the output layer.
void BM_LasDecoderStepGemms(benchmark::State& state) {
  const int in0 = 2 * kEnc, in1 = 3 * kEnc, g = 4 * kCell;
  struct P {
    int out, in;
  };
  const P weights[] = {{g, in0},     {g, kProj}, {kProj, kCell}, {kEnc, kProj},
                       {kEnc, kEnc}, {g, in1},   {g, kProj},     {kProj, kCell},
                       {g, kProj},   {g, kProj}, {kProj, kCell}, {kVocab, kProj}};
  std::vector<std::vector<float>> w, x, y;
  for (const P& p : weights) {
    w.push_back(waves(size_t(p.out) * p.in, 0.37f, 0.05f));
    x.push_back(waves(size_t(kBeam) * p.in, 0.11f, 1.0f));
    y.emplace_back(size_t(kBeam) * p.out);
  }
  const auto keys = waves(size_t{kFrames} * kEnc, 0.013f, 1.0f);
  const auto s = waves(size_t{kBeam} * kEnc, 0.2f, 1.0f);
  std::vector<float> sc(size_t{kBeam} * kFrames), ctx(size_t{kBeam} * kEnc);
  for (auto _ : state) {
    for (size_t i = 0; i < w.size(); ++i)
      product(x[i], w[i], y[i], kBeam, weights[i].out, weights[i].in);
    product(s, keys, sc, kBeam, kFrames, kEnc);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, kBeam, kEnc, kFrames, 1.0f, sc.data(),
                kFrames, keys.data(), kEnc, 0.0f, ctx.data(), kEnc);
    benchmark::DoNotOptimize(ctx.data());
  }
}
BENCHMARK(BM_LasDecoderStepGemms);

constexpr int kET = 100, kED = 512, kEHeads = 8, kEF = 2048;

// The translation encoder layer over a whole sequence of 100 frames of
// width 512 (feed-forward 2048), next to its products.
std::vector<uint8_t> encoder_block_model() {
  const int D = kED, F = kEF;
  const std::vector<int32_t> v = {D};
  const std::vector<std::vector<int32_t>> dims = {{D, 3 * D}, {3 * D}, {D, D}, v, v, v, {D, F},
                                                  {F},        {D, F},  {F},    {F, D}, v, v, v};
  ModelWriter w;
  for (size_t i = 0; i < dims.size(); ++i) {
    size_t n = 1;
    for (int32_t d : dims[i]) n *= d;
    const float scale = dims[i].size() == 2 ? 1.0f / std::sqrt(float(dims[i][0])) : 0.1f;
    w.add_inline_buffer(float_bytes(waves(n, 0.29f + 0.01f * float(i), scale)));
  }
  const int kept = static_cast<int>(dims.size());
  for (int i = 0; i < 2; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, D}, 1, kept);
  const int y = w.add_tensor("y", {1, D}, 1, kept + 1);
  std::vector<int32_t> inputs = {x};
  for (size_t i = 0; i < dims.size(); ++i)
    inputs.push_back(w.add_tensor("p" + std::to_string(i), dims[i], 1, static_cast<int32_t>(i)));
  w.add_operator("block", "encoder_block", inputs, {y}, 0, {AttrSpec::Str("mode", "normal")});
  w.add_model_attribute(AttrSpec::Int("hidden_units", D));
  w.add_model_attribute(AttrSpec::Int("num_heads", kEHeads));
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

void BM_EncoderBlock(benchmark::State& state) {
  const auto x = waves(size_t{kET} * kED, 0.05f, 1.0f);
  time_inference(state, encoder_block_model(), {"x"}, {x.data()}, {kET, kED});
}
BENCHMARK(BM_EncoderBlock)->Unit(benchmark::kMicrosecond);

// Its products: the fused projection, per head the scores and the context,
// the output projection and the gated feed-forward.
void BM_EncoderBlockGemms(benchmark::State& state) {
  const int T = kET, D = kED, F = kEF, dk = D / kEHeads;
  const auto x = waves(size_t{T} * F, 0.05f, 1.0f);
  const auto w3 = waves(size_t{3 * D} * D, 0.31f, 0.06f);
  const auto wd = waves(size_t{D} * D, 0.31f, 0.06f);
  const auto wf = waves(size_t{F} * D, 0.31f, 0.06f);
  std::vector<float> y(size_t{T} * F), s(size_t{T} * T);
  for (auto _ : state) {
    product(x, w3, y, T, 3 * D, D);
    for (int h = 0; h < kEHeads; ++h) {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, T, T, dk, 1.0f, x.data() + h * dk, D,
                  x.data() + D + h * dk, D, 0.0f, s.data(), T);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, T, dk, T, 1.0f, s.data(), T,
                  x.data() + h * dk, D, 0.0f, y.data() + h * dk, D);
    }
    product(x, wd, y, T, D, D);
    product(x, wf, y, T, F, D);
    product(x, wf, y, T, F, D);
    product(x, wf, y, T, D, F);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_EncoderBlockGemms)->Unit(benchmark::kMicrosecond);

// A translation decoding step of three hypotheses through six blocks of
// width 512 over 100 cached frames, in the middle of an utterance (step
// 10), next to the step's products alone.
constexpr int kTH = 512, kTHeads = 8, kTBlocks = 6, kTVocab = 1000, kTFrames = 100, kTBeam = 3;

// The model, its instance and the encoded frames; step() runs the step
// timed, after setup() has run ten steps of a fresh utterance, each
// hypothesis continuing its own.
struct TranslationStep {
  TranslationStep() : k(model()) {
    const auto frames = waves(size_t{kTFrames} * kTH, 0.07f, 1.0f);
    ok = k.handle && zur_eredi::kesto_translate_transformer_encode(k.handle, 0, frames.data(),
                                                                  kTFrames, kTH) ==
                         zur_eredi::KESTO_SUCCESS;
  }
  static std::vector<uint8_t> model() {
    seqinfer_test::TransformerDecoderShape shape;
    shape.enc = shape.hidden = kTH;
    shape.heads = kTHeads;
    shape.blocks = kTBlocks;
    shape.vocab = kTVocab;
    shape.cos = kTVocab - 1;
    shape.package = 1000;
    return seqinfer_test::transformer_decoder_model(seqinfer_test::transformer_decoder_parts(shape));
  }
  bool decode(int32_t pos) {
    const bool done = zur_eredi::kesto_translate_transformer_decode(
                          k.handle, pos, refs.data(), labels, out.data(), scores.data(), kTBeam) ==
                      zur_eredi::KESTO_SUCCESS;
    refs = out;
    return done;
  }
  bool setup() {
    bool done = decode(0);
    for (int s = 1; done && s < 10; ++s) done = decode(1);
    return done;
  }
  bool step() {
    const bool done = decode(1);
    benchmark::DoNotOptimize(scores.data());
    return done;
  }
  Instance k;
  bool ok = false;
  const int32_t labels[kTBeam] = {5, 17, 42};
  std::vector<void*> refs = std::vector<void*>(kTBeam), out = std::vector<void*>(kTBeam);
  std::vector<float> scores = std::vector<float>(size_t{kTBeam} * kTVocab);
};

// The step's weight products as plain cblas_sgemm calls. Per block: the
// fused self projection, its output, the cross query and output, both gated
// branches and the feed-forward output; then the tied output layer.
struct TranslationStepGemms {
  TranslationStepGemms() {
    const P per_block[] = {{3 * kTH, kTH}, {kTH, kTH},     {kTH, kTH},    {kTH, kTH},
                           {4 * kTH, kTH}, {4 * kTH, kTH}, {kTH, 4 * kTH}};
    for (int b = 0; b < kTBlocks; ++b)
      weights.insert(weights.end(), std::begin(per_block), std::end(per_block));
    weights.push_back({kTVocab, kTH});
    for (const P& p : weights) {
      w.push_back(waves(size_t(p.out) * p.in, 0.37f, 0.05f));
      x.push_back(waves(size_t(kTBeam) * p.in, 0.11f, 1.0f));
      y.emplace_back(size_t(kTBeam) * p.out);
    }
  }
  bool run() {
    for (size_t i = 0; i < w.size(); ++i)
      product(x[i], w[i], y[i], kTBeam, weights[i].out, weights[i].in);
    benchmark::DoNotOptimize(y.back().data());
    return true;
  }
  struct P {
    int out, in;
  };
  std::vector<P> weights;
  std::vector<std::vector<float>> w, x, y;
};

void BM_TranslationDecoderStep(benchmark::State& state) {
  TranslationStep t;
  if (!t.ok) return state.SkipWithError("model not created or encode failed");
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = t.setup();
    state.ResumeTiming();
    if (!ready || !t.step()) return state.SkipWithError("decode failed");
  }
}
BENCHMARK(BM_TranslationDecoderStep)->Unit(benchmark::kMicrosecond);

void BM_TranslationDecoderStepGemms(benchmark::State& state) {
  TranslationStepGemms g;
  for (auto _ : state) g.run();
}
BENCHMARK(BM_TranslationDecoderStepGemms)->Unit(benchmark::kMicrosecond);

// The two in turns; the summary after the run gives step / GEMMs.
void BM_TranslationDecoderStepAgainstGemms(benchmark::State& state) {
  TranslationStep t;
  if (!t.ok) return state.SkipWithError("model not created or encode failed");
  TranslationStepGemms g;
  seqinfer_bench::time_side_by_side(
      state, "translation decoder step (3 hypotheses, 6 blocks of 512, step 10, 100 frames)",
      {"step", [&] { return t.setup(); }, [&] { return t.step(); }},
      {"gemms", nullptr, [&] { return g.run(); }});
}
BENCHMARK(BM_TranslationDecoderStepAgainstGemms)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(3);

constexpr int kH = 256, kHeads = 4, kBlocks = 2, kV = 1000, kD = 256, kT = 100, kB = 4;

// x [T, D] -> decoder with every weight drawn from the sine sequence.
std::vector<uint8_t> beam_decoder_model() {
  ModelWriter w;
  std::vector<std::vector<int32_t>> dims = {{kH, kV}};
  for (int b = 0; b < kBlocks; ++b) {
    const std::vector<std::vector<int32_t>> block = {
        {kH, 3 * kH}, {3 * kH}, {kH, kH},     {kH}, {kH}, {kH}, {kH, kH},     {kH},
        {kD, 2 * kH}, {2 * kH}, {kH, kH},     {kH}, {kH}, {kH}, {kH, 4 * kH}, {4 * kH},
        {kH, 4 * kH}, {4 * kH}, {4 * kH, kH}, {kH}, {kH}, {kH}};
    dims.insert(dims.end(), block.begin(), block.end());
  }
  dims.push_back({kV});
  for (size_t i = 0; i < dims.size(); ++i) {
    size_t n = 1;
    for (int32_t d : dims[i]) n *= d;
    const float scale = dims[i].size() == 2 ? 1.0f / std::sqrt(float(dims[i][0])) : 0.1f;
    auto v = waves(n, 0.37f + 0.01f * float(i), scale);
    // Layer-norm gains (positions 4, 12, 20 of a block) near 1.
    const size_t in_block = (i - 1) % 22;
    if (i > 0 && i < dims.size() - 1 && (in_block == 4 || in_block == 12 || in_block == 20))
      for (auto& e : v) e += 1.0f;
    w.add_inline_buffer(float_bytes(v));
  }
  const int kept = static_cast<int>(dims.size());
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, kD}, 1, kept);
  const int y = w.add_tensor("y", {1, kV}, 1, kept + 1);
  std::vector<int32_t> inputs = {x};
  for (size_t i = 0; i < dims.size(); ++i)
    inputs.push_back(w.add_tensor("w" + std::to_string(i), dims[i], 1, static_cast<int32_t>(i)));
  w.add_operator("decoder", "decoder", inputs, {y}, 0,
                 {AttrSpec::Int("num_blocks", kBlocks), AttrSpec::Int("beam_size", kB),
                  AttrSpec::Float("lp_alpha", 0.6f)});
  w.add_model_attribute(AttrSpec::Int("num_heads", kHeads));
  w.add_model_attribute(AttrSpec::Int("hidden_units", kH));
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

// A whole utterance of 100 frames: the memory projection and six steps.
void BM_BeamDecoderUtterance(benchmark::State& state) {
  const auto x = waves(size_t{kT} * kD, 0.05f, 1.0f);
  time_inference(state, beam_decoder_model(), {"x"}, {x.data()}, {kT, kD});
}
BENCHMARK(BM_BeamDecoderUtterance);

// Its products alone: per block the memory projection once, then per step
// t (n = t + 1 positions of every beam) the self-attention projection of
// all positions and the newest position's other products, and the output.
void BM_BeamDecoderUtteranceGemms(benchmark::State& state) {
  const auto enc = waves(size_t{kT} * kD, 0.05f, 1.0f);
  const auto wmem = waves(size_t{2 * kH} * kD, 0.37f, 0.06f);
  const auto wqkv = waves(size_t{3 * kH} * kH, 0.37f, 0.06f);
  const auto wsq = waves(size_t{kH} * kH, 0.37f, 0.06f);
  const auto wglu = waves(size_t{4 * kH} * kH, 0.37f, 0.06f);
  const auto emb = waves(size_t{kV} * kH, 0.37f, 0.06f);
  std::vector<float> mem(size_t{kT} * 2 * kH), qkv(size_t{kB} * 6 * 3 * kH);
  const auto xs = waves(size_t{kB} * 6 * kH, 0.1f, 1.0f);
  const auto x4 = waves(size_t{kB} * 4 * kH, 0.1f, 1.0f);
  std::vector<float> y(size_t{kB} * 4 * kH), logits(size_t{kB} * kV);
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) product(enc, wmem, mem, kT, 2 * kH, kD);
    for (int t = 0; t < 6; ++t) {
      for (int b = 0; b < kBlocks; ++b) {
        product(xs, wqkv, qkv, kB * (t + 1), 3 * kH, kH);
        for (int k = 0; k < 3; ++k) product(xs, wsq, y, kB, kH, kH);  // linear, query, linear
        product(xs, wglu, y, kB, 4 * kH, kH);
        product(xs, wglu, y, kB, 4 * kH, kH);
        product(x4, wglu, y, kB, kH, 4 * kH);
      }
      product(xs, emb, logits, kB, kV, kH);
    }
    benchmark::DoNotOptimize(logits.data());
  }
}
BENCHMARK(BM_BeamDecoderUtteranceGemms);

constexpr int kCT = 100, kCD = 256, kCHeads = 4, kLeft = 15;

std::vector<uint8_t> conformer_model() {
  const int D = kCD;
  // clang-format off
  // The 32 parameters in input order: the feed-forward module, attention,
  // convolution module, second feed-forward module and final norm.
  const std::vector<int32_t> scalar = {D};
  const std::vector<std::vector<int32_t>> dims = {
      scalar, scalar, {D, 4 * D}, {4 * D}, {4 * D, D}, scalar,              // ff0
      scalar, scalar, {D, 3 * D}, {D, D}, scalar, scalar, {D, D}, scalar,  // attention
      scalar, scalar, {D, 2 * D}, {2 * D}, {D * (kLeft + 1)}, scalar,      // convolution
      scalar, scalar, {D, D}, scalar,                                      //
      scalar, scalar, {D, 4 * D}, {4 * D}, {4 * D, D}, scalar,              // ff1
      scalar, scalar};                                                     // final norm
  // clang-format on
  ModelWriter w;
  for (size_t i = 0; i < dims.size(); ++i) {
    size_t n = 1;
    for (int32_t d : dims[i]) n *= d;
    const float scale = dims[i].size() == 2 ? 1.0f / std::sqrt(float(dims[i][0])) : 0.1f;
    w.add_inline_buffer(float_bytes(waves(n, 0.31f + 0.01f * float(i), scale)));
  }
  const int kept = static_cast<int>(dims.size());
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, D}, 1, kept);
  const int pos = w.add_tensor("pos", {1, D}, 1, kept + 1);
  const int y = w.add_tensor("y", {1, D}, 1, kept + 2);
  std::vector<int32_t> inputs = {x, pos};
  for (size_t i = 0; i < dims.size(); ++i)
    inputs.push_back(w.add_tensor("p" + std::to_string(i), dims[i], 1, static_cast<int32_t>(i)));
  w.add_operator("block", "conformer_encoder", inputs, {y}, 0,
                 {AttrSpec::Int("head_num", kCHeads), AttrSpec::Int("left_pad", kLeft),
                  AttrSpec::Float("scale", 0.125f)});
  w.set_inputs({x, pos});
  w.set_outputs({y});
  return w.build();
}

void BM_ConformerBlock(benchmark::State& state) {
  const auto x = waves(size_t{kCT} * kCD, 0.05f, 1.0f);
  const auto pos = waves(size_t{kCT} * kCD, 0.07f, 1.0f);
  time_inference(state, conformer_model(), {"x", "pos"}, {x.data(), pos.data()},
                 {kCT, kCD, kCT, kCD});
}
BENCHMARK(BM_ConformerBlock);

// Its GEMM sequence: two feed-forward modules, the attention projections,
// the per-head content, position and value products, the convolution
// module's two pointwise products.
void BM_ConformerBlockGemms(benchmark::State& state) {
  const int T = kCT, D = kCD, dk = D / kCHeads;
  const auto x = waves(size_t{T} * 4 * D, 0.05f, 1.0f);
  const auto w4 = waves(size_t{4 * D} * D, 0.31f, 0.06f);
  const auto w3 = waves(size_t{3 * D} * D, 0.31f, 0.06f);
  const auto w2 = waves(size_t{2 * D} * D, 0.31f, 0.06f);
  std::vector<float> y(size_t{T} * 4 * D), s(size_t{T} * T);
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      product(x, w4, y, T, 4 * D, D);
      product(x, w4, y, T, D, 4 * D);
    }
    product(x, w3, y, T, 3 * D, D);
    product(x, w2, y, T, D, D);  // position projection
    for (int h = 0; h < kCHeads; ++h) {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, T, T, dk, 1.0f, x.data() + h * dk, D,
                  x.data() + D + h * dk, D, 0.0f, s.data(), T);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, T, T, dk, 1.0f, x.data() + h * dk, D,
                  x.data() + 2 * D + h * dk, D, 0.0f, s.data(), T);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, T, dk, T, 1.0f, s.data(), T,
                  x.data() + h * dk, D, 0.0f, y.data() + h * dk, D);
    }
    product(x, w2, y, T, D, D);  // output projection
    product(x, w2, y, T, 2 * D, D);
    product(x, w2, y, T, D, D);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_ConformerBlockGemms);

}  // namespace

int main(int argc, char** argv) { return seqinfer_bench::run_and_summarise(argc, argv); }
