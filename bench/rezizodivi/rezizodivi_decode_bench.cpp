// One beam-search step of the handwriting decoder (beam 8 over 5,000 labels) against the plain
// way of picking the best 8 of all 40,000 candidates: scoring each and std::partial_sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace {

constexpr int kBeam = 8;
constexpr int kLabels = 5000;
// Passed to the decoder at init; the loop in BM_BeamSearchStep doesn't count steps itself but asks
// is_end() before each one.
constexpr int kSteps = 64;

// Softmax-like rows: a few likely labels over a long flat tail.
std::vector<float> probabilities(unsigned seed) {
  // A fixed seed and a fresh generator per call give both benchmarks the same table.
  std::mt19937 rng(seed);
  std::exponential_distribution<float> tail(1.0f);
  std::vector<float> p(size_t(kBeam) * kLabels);
  for (int r = 0; r < kBeam; ++r) {
    float sum = 0;
    // Labels 0, 97, 194 up to 4947, 52 in a row, draw from a tail 200 times as heavy. They hold
    // about 10,400 of an expected row sum near 15,350, so roughly two thirds of the probability.
    for (int l = 0; l < kLabels; ++l) sum += p[size_t(r) * kLabels + l] = tail(rng) * (l % 97 == 0 ? 200.0f : 1.0f);
    for (int l = 0; l < kLabels; ++l) p[size_t(r) * kLabels + l] /= sum;
  }
  return p;
}

void BM_BeamSearchStep(benchmark::State& state) {
  ocr_engine::ocr_log_set_level(0);
  ocr_engine::Decode decode;
  decode.init(kBeam, kLabels, 0, kSteps, 1.0f);
  auto probs = probabilities(1);
  for (auto _ : state) {
    // A finished search has to be reset before the next step; the clock stops meanwhile, so that
    // only beam_search and last_row are timed.
    if (decode.is_end()) {
      state.PauseTiming();
      decode.reset();
      state.ResumeTiming();
    }
    decode.beam_search(probs.data());
    benchmark::DoNotOptimize(decode.last_row());
  }
  state.SetItemsProcessed(state.iterations() * kBeam * kLabels);
}
BENCHMARK(BM_BeamSearchStep);

void BM_PartialSortOfAllCandidates(benchmark::State& state) {
  auto probs = probabilities(1);
  std::vector<float> prior(kBeam);
  // Scores from 0 down to -0.7 keep the hypotheses close, so candidates from several rows compete
  // for the eight places.
  for (int j = 0; j < kBeam; ++j) prior[size_t(j)] = -0.1f * float(j);
  struct Candidate {
    float score;
    int hypothesis;
    int label;
  };
  std::vector<Candidate> all(size_t(kBeam) * kLabels);
  for (auto _ : state) {
    for (int j = 0; j < kBeam; ++j) {
      for (int l = 0; l < kLabels; ++l) {
        const size_t i = size_t(j) * kLabels + l;
        // The whole array is written anew each round because the sort below leaves it out of index
        // order. Row 2, label 3 sits at 10,003.
        all[i] = {prior[size_t(j)] + logf(probs[i]), j, l};
      }
    }
    std::partial_sort(all.begin(), all.begin() + kBeam, all.end(),
                      [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    benchmark::DoNotOptimize(all.data());
  }
  state.SetItemsProcessed(state.iterations() * kBeam * kLabels);
}
BENCHMARK(BM_PartialSortOfAllCandidates);

}  // namespace
