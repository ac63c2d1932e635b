// Graph drivers next to their plain forms: the handwriting decoder's history
// rearrangement for a beam of 8 against copying each hypothesis's history on
// its own, and a language-model step over a stacked beam of 4 against four
// single-hypothesis steps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/rnn_lm_graph.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/tests/model_writer.h"
#include "seqinfer/tests/stand_in_decoders.h"

namespace {

using namespace zur_eredi::mobile;

// Each state buffer is kMaxStep rows of kBeam * kWidth floats, here 80 x 2048: one row holds one
// time step with the eight hypotheses side by side. Only the first kHistory rows are in use, so
// half the capacity is moved per step.
constexpr int kBeam = 8;
constexpr int kMaxStep = 80;
constexpr int kWidth = 256;  // one hypothesis's state
constexpr int kStates = 4;   // two blocks, two states each
constexpr int kHistory = 40;

std::vector<float> random_floats(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0, 1);
  std::vector<float> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// Hypothesis j continues from kParents[j]. The pattern mixes the awkward cases: 1 and 3 stay in
// place, 1 and 7 are taken twice, 4 and 6 die out, and slot 2 needs slot 0, which itself is
// replaced by slot 1.
const int32_t kParents[kBeam] = {1, 1, 0, 3, 2, 7, 7, 5};

void BM_OcrStepUpdateState(benchmark::State& state) {
  std::vector<std::vector<float>> states;
  for (int k = 0; k < kStates; ++k) states.push_back(random_floats(kMaxStep * kBeam * kWidth, k));
  // One scratch buffer serves the four states in turn and is allocated outside the timed loop.
  std::vector<float> scratch(kMaxStep * kBeam * kWidth);
  for (auto _ : state) {
    for (auto& s : states)
      kesto_update_state(make_matrix(s.data(), kMaxStep, kBeam * kWidth),
                         make_matrix(scratch.data(), kMaxStep, kBeam * kWidth), kParents, kBeam,
                         kBeam, kHistory);
    // Nothing reads the rearranged states, so this makes the compiler treat the writes as observed
    // and keep them.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OcrStepUpdateState);

// Each hypothesis gathers its parent's whole history into a copy of its own,
// then all copies are written back.
void BM_OcrStepPerHypothesisCopy(benchmark::State& state) {
  std::vector<std::vector<float>> states;
  for (int k = 0; k < kStates; ++k) states.push_back(random_floats(kMaxStep * kBeam * kWidth, k));
  for (auto _ : state) {
    for (auto& s : states) {
      // The copies are allocated, and zero-filled by resize, anew for each state, so the measured
      // time includes that allocation as well as the two rounds of copying.
      std::vector<std::vector<float>> copies(kBeam);
      // The gather for all eight hypotheses must finish before the first write-back: storing slot
      // 0 early would destroy the history that slot 2 is about to read. The source offset is (row
      // * 8 + parent) * 256, so row 2 of hypothesis 0, whose parent is 1, starts at float (16 + 1)
      // * 256 = 4352.
      for (int j = 0; j < kBeam; ++j) {
        copies[j].resize(kHistory * kWidth);
        for (int r = 0; r < kHistory; ++r)
          std::memcpy(copies[j].data() + r * kWidth,
                      s.data() + (int64_t{r} * kBeam + kParents[j]) * kWidth,
                      sizeof(float) * kWidth);
      }
      for (int j = 0; j < kBeam; ++j)
        for (int r = 0; r < kHistory; ++r)
          std::memcpy(s.data() + (int64_t{r} * kBeam + j) * kWidth, copies[j].data() + r * kWidth,
                      sizeof(float) * kWidth);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OcrStepPerHypothesisCopy);

// A whole decoder step through the interface at a history of 40 steps, with
// the test decoder (two blocks, so four states as above) doing the step.
void BM_OcrDecodeStepBeam8(benchmark::State& state) {
  const seqinfer_test::ScopedStandIn stand_in("ocr_decoder");
  seqinfer_test::ModelWriter w;
  for (int i = 0; i < 4; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 2}, 1, 0);
  const int e = w.add_tensor("e", {1, 2}, 1, 1);
  const int s = w.add_tensor("scores", {1, 3}, 1, 2);
  const int p = w.add_tensor("split", {1, 1}, 1, 3);
  w.add_operator("enc", "scale", {x}, {e}, 0, {seqinfer_test::AttrSpec::Float("scalar", 1.0f)});
  w.add_operator("dec", "ocr_decoder", {e}, {s, p}, 0,
                 {seqinfer_test::AttrSpec::Int("num_blocks", 2),
                  seqinfer_test::AttrSpec::Int("state_width", kWidth)});
  w.set_inputs({x});
  // Only the encoder's tensor is declared as a graph output; the scores reach the benchmark
  // through the array passed to the decode call.
  w.set_outputs({e});
  const auto bytes = w.build();
  void* model = nullptr;
  void* handle = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                          0, &model);
  zur_eredi::kesto_ocr_set_max_beam_size(model, kBeam);
  zur_eredi::kesto_ocr_set_max_step(model, kMaxStep);
  zur_eredi::kesto_create(model, &handle);
  // The cast gives access to _step, which the timed loop has to set by hand.
  auto* g = static_cast<RpcGraph*>(handle);
  const float feats[] = {1, 2, 3, 4};
  float enc[4];
  zur_eredi::kesto_ocr_encode(handle, feats, 2, 2, enc);
  // Null references mark a start without earlier states. The score array has 3 floats per
  // hypothesis, as wide as the "scores" tensor.
  std::vector<void*> none(kBeam, nullptr), refs(kBeam), chosen(kBeam);
  std::vector<float> scores(kBeam * 3);
  const int32_t labels[kBeam] = {};
  // This untimed first decode fills refs, from which the loop picks its parents.
  zur_eredi::kesto_ocr_decode(handle, none.data(), labels, refs.data(), scores.data(), kBeam);
  for (auto _ : state) {
    // Set again before every decode, so each timed step starts from 40 rows, however many
    // iterations the benchmark library chooses to run.
    g->_step = kHistory;  // hold the history length
    // The chosen references go into an array of their own because refs is also the output of the
    // decode call. Hypotheses 0 and 1 both receive refs[1].
    for (int j = 0; j < kBeam; ++j) chosen[j] = refs[kParents[j]];
    if (zur_eredi::kesto_ocr_decode(handle, chosen.data(), labels, refs.data(), scores.data(),
                                    kBeam) != zur_eredi::KESTO_SUCCESS)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(scores.data());
  }
  zur_eredi::kesto_destroy(handle);
  zur_eredi::kesto_unload_model(model);
}
BENCHMARK(BM_OcrDecodeStepBeam8);

constexpr int kH = 256;

// label -> gru_tf (256) -> lstm_tf_combine (256)
std::unique_ptr<Model> lm_model() {
  seqinfer_test::ModelWriter w;
  using seqinfer_test::float_bytes;
  // The order of these calls fixes the buffer numbers used as the last argument of add_tensor
  // below: 0 to 4 are the weights in the order added, 5 to 7 the empty buffers for label, g and y.
  w.add_inline_buffer(float_bytes(random_floats(3 * kH, 1)));
  w.add_inline_buffer(float_bytes(random_floats(kH * 3 * kH, 2)));
  w.add_inline_buffer(float_bytes(random_floats(3 * kH, 3)));
  w.add_inline_buffer(float_bytes(random_floats(2 * kH * 4 * kH, 4)));
  w.add_inline_buffer(float_bytes(random_floats(4 * kH, 5)));
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("label", {1, 1}, 1, 5);
  const int g = w.add_tensor("g", {1, kH}, 1, 6);
  const int y = w.add_tensor("y", {1, kH}, 1, 7);
  w.add_operator("gru", "gru_tf",
                 {x, w.add_tensor("wx", {1, 3 * kH}, 1, 0), w.add_tensor("wh", {kH, 3 * kH}, 1, 1),
                  w.add_tensor("b", {3 * kH}, 1, 2)},
                 {g});
  // The kernel is 512 x 1024: a combined LSTM joins its input (256) and its previous output (256)
  // into one vector and produces four parts of 256 from it.
  w.add_operator("lstm", "lstm_tf_combine",
                 {g, w.add_tensor("w", {2 * kH, 4 * kH}, 1, 3), w.add_tensor("lb", {4 * kH}, 1, 4)},
                 {y});
  w.add_model_attribute(seqinfer_test::AttrSpec::Str("model_type", "rnnlm"));
  w.set_inputs({x});
  w.set_outputs({y});
  const auto bytes = w.build();
  void* h = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                          0, &h);
  return std::unique_ptr<Model>(static_cast<Model*>(h));
}

// The model is declared before the graph, so it is built first and destroyed last. The factory
// takes a unique_ptr to the base class, hence the graph is created as a Graph pointer and
// ownership is then moved to the derived type.
struct Lm {
  Lm() : model(lm_model()) {
    std::unique_ptr<Graph> g = std::make_unique<RnnLmGraph>();
    RnnLmGraph::create_gru_lm_graph(*model, false, 0, g);
    graph.reset(static_cast<RnnLmGraph*>(g.release()));
  }
  std::unique_ptr<Model> model;
  std::unique_ptr<RnnLmGraph> graph;
};

void BM_LmStackedBeam4(benchmark::State& state) {
  Lm lm;
  // One hypothesis carries 768 floats: 256 for the GRU, and 2 * 256 for the LSTM's cell and
  // output.
  const int n = 3 * kH;
  std::vector<float> in = random_floats(4 * n, 9), out(4 * n), scores(4 * kH);
  const float* in_p[4];
  float* out_p[4];
  // The outputs are not fed back as inputs, so every iteration starts from the same states and
  // labels.
  for (int j = 0; j < 4; ++j) in_p[j] = in.data() + j * n, out_p[j] = out.data() + j * n;
  const int32_t labels[] = {3, 1, 4, 1};
  for (auto _ : state) {
    if (!lm.graph->run(labels, in_p, out_p, scores.data(), 4)) state.SkipWithError("run failed");
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_LmStackedBeam4);

void BM_LmFourSingleRuns(benchmark::State& state) {
  Lm lm;
  const int n = 3 * kH;
  // Seed and labels equal those of the stacked run, and one iteration again advances four
  // hypotheses, so the two times compare directly. The single score row is overwritten by each of
  // the four runs.
  std::vector<float> in = random_floats(4 * n, 9), out(4 * n), scores(kH);
  const int32_t labels[] = {3, 1, 4, 1};
  for (auto _ : state) {
    for (int j = 0; j < 4; ++j) {
      const float* in_p[] = {in.data() + j * n};
      float* out_p[] = {out.data() + j * n};
      if (!lm.graph->run(&labels[j], in_p, out_p, scores.data(), 1))
        state.SkipWithError("run failed");
    }
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_LmFourSingleRuns);

}  // namespace
