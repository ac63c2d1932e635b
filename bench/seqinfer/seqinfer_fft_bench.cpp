// The "fft" operator on 100 frames of 4 channels, 512 points each, next to
// FFTW's single-precision real-to-complex plan over the same windowed
// frames and a naive DFT loop.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/tests/model_writer.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::AttrSpec;
using seqinfer_test::ModelWriter;

constexpr int kN = 512, kFrames = 100, kChannels = 4, kBins = kN / 2 + 1;

std::vector<float> frames() {
  std::mt19937 rng(11);
  std::normal_distribution<float> d(0, 1);
  std::vector<float> v(static_cast<size_t>(kFrames) * kChannels * kN);
  for (auto& x : v) x = d(rng);
  return v;
}

// The window the operator applies: a symmetric Hamming window.
std::vector<float> hamming() {
  std::vector<float> w(kN);
  for (int i = 0; i < kN; ++i)
    w[i] = 0.54f - 0.46f * std::cos(2.0f * static_cast<float>(M_PI) * i / (kN - 1));
  return w;
}

struct FftGraph {
  std::unique_ptr<Model> model;
  std::unique_ptr<Graph> graph;

  FftGraph() {
    ModelWriter w;
    w.add_empty_buffer();
    w.add_empty_buffer();
    const int x = w.add_tensor("x", {kFrames, kChannels * kN}, 1, 0);
    const int y = w.add_tensor("y", {1}, 11, 1);
    w.add_operator("fft", "fft", {x}, {y}, 0,
                   {AttrSpec::Int("channels", kChannels), AttrSpec::Int("shift", kN),
                    AttrSpec::Int("nfft", kN), AttrSpec::Int("window", kN)});
    w.set_inputs({x});
    w.set_outputs({y});
    const auto bytes = w.build();
    void* h = nullptr;
    if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                                0, &h) != 0)
      return;
    model.reset(static_cast<Model*>(h));
    graph = std::make_unique<Graph>();
    if (!Graph::create_graph(*model, false, 0, graph)) graph.reset();
  }

  bool run(const std::vector<float>& x) {
    const char* names[] = {"x"};
    const void* datas[] = {x.data()};
    const int32_t types[] = {1}, ranks[] = {2}, dims[] = {kFrames, kChannels * kN};
    return graph->set_input_data(1, names, datas, types, ranks, dims) && graph->run();
  }
};

void BM_FftOperator(benchmark::State& state) {
  FftGraph g;
  if (!g.graph) return state.SkipWithError("graph failed");
  const std::vector<float> x = frames();
  for (auto _ : state) {
    if (!g.run(x)) return state.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
BENCHMARK(BM_FftOperator)->Unit(benchmark::kMicrosecond);

void BM_FftwPlan(benchmark::State& state) {
  const std::vector<float> x = frames(), window = hamming();
  std::vector<float> in(kN);
  std::vector<fftwf_complex> out(kBins);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kN, in.data(), out.data(), FFTW_MEASURE);
  for (auto _ : state) {
    for (int f = 0; f < kFrames * kChannels; ++f) {
      const float* frame = x.data() + static_cast<size_t>(f) * kN;
      for (int i = 0; i < kN; ++i) in[i] = frame[i] * window[i];
      fftwf_execute(plan);
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
BENCHMARK(BM_FftwPlan)->Unit(benchmark::kMicrosecond);

void BM_NaiveDft(benchmark::State& state) {
  const std::vector<float> x = frames(), window = hamming();
  std::vector<std::complex<float>> twiddle(kN);
  for (int i = 0; i < kN; ++i)
    twiddle[i] = std::polar(1.0f, -2.0f * static_cast<float>(M_PI) * i / kN);
  std::vector<float> in(kN);
  std::vector<std::complex<float>> out(kBins);
  for (auto _ : state) {
    for (int f = 0; f < kFrames * kChannels; ++f) {
      const float* frame = x.data() + static_cast<size_t>(f) * kN;
      for (int i = 0; i < kN; ++i) in[i] = frame[i] * window[i];
      for (int k = 0; k < kBins; ++k) {
        std::complex<float> sum = 0;
        for (int i = 0; i < kN; ++i) sum += in[i] * twiddle[(static_cast<int64_t>(k) * i) % kN];
        out[k] = sum;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
BENCHMARK(BM_NaiveDft)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
