// The "fft" operator on 100 frames of 4 channels, 512 points each, next to
// FFTW's single-precision real-to-complex plan over the same windowed
// frames and a naive DFT loop; the engine's own forward and inverse
// transforms in their four-wide vector passes against their scalar passes,
// in turns, over the same 400 frames at several sizes; the "fft_fclp" features (4 spatial and 64
// spectral filters) over the same frames next to plain complex loops of
// their two filters; the "fbank" features (80 mel filters, log power) of
// the same frames' spectra next to a naive loop over a dense filter matrix.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "bench/seqinfer/side_by_side.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/math/fft.h"
#include "seqinfer/tests/model_writer.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::AttrSpec;
using seqinfer_test::ModelWriter;

// A real transform of 512 points has 512 / 2 + 1 = 257 distinct bins, the rest being their complex
// conjugates.
constexpr int kN = 512, kFrames = 100, kChannels = 4, kBins = kN / 2 + 1;

// The fixed seed gives every benchmark the same samples. They are laid out as frame, channel,
// sample, so the plain loops can walk them as 400 consecutive blocks of 512.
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
  // Dividing by kN - 1 makes both ends equal: w[0] and w[511] are each 0.54 - 0.46 = 0.08.
  for (int i = 0; i < kN; ++i)
    w[i] = 0.54f - 0.46f * std::cos(2.0f * static_cast<float>(M_PI) * i / (kN - 1));
  return w;
}

// Holds a loaded model and the graph made from it. If loading or graph creation fails, graph stays
// null, and callers must test it before run. The model is declared first, so it outlives the graph
// on destruction.
struct FftGraph {
  std::unique_ptr<Model> model;
  std::unique_ptr<Graph> graph;

  FftGraph() : FftGraph(fft_model()) {}

  // Static because the default constructor calls it for the delegated constructor's argument,
  // before the object exists.
  static std::vector<uint8_t> fft_model() {
    ModelWriter w;
    w.add_empty_buffer();
    w.add_empty_buffer();
    const int x = w.add_tensor("x", {kFrames, kChannels * kN}, 1, 0);
    const int y = w.add_tensor("y", {1}, 11, 1);
    // The shift equals the window, so frames do not overlap, and the window equals nfft, so there
    // is no zero padding: each channel's 512 samples in a row make exactly one transform.
    w.add_operator("fft", "fft", {x}, {y}, 0,
                   {AttrSpec::Int("channels", kChannels), AttrSpec::Int("shift", kN),
                    AttrSpec::Int("nfft", kN), AttrSpec::Int("window", kN)});
    w.set_inputs({x});
    w.set_outputs({y});
    return w.build();
  }

  explicit FftGraph(const std::vector<uint8_t>& bytes) {
    void* h = nullptr;
    if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU,
                                                0, &h) != 0)
      return;
    // Ownership is taken before the graph is attempted, so the model is freed even when graph
    // creation fails.
    model.reset(static_cast<Model*>(h));
    graph = std::make_unique<Graph>();
    if (!Graph::create_graph(*model, false, 0, graph)) graph.reset();
  }

  // Works for a model whose input is named "x" with 100 rows of 2048 floats, which both the "fft"
  // and the "fft_fclp" model have. The vector's length is not checked here, so x must hold 204,800
  // floats. The graph does not run if the input is refused.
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
    // Handing over the input is part of the timed work, not only the transform.
    if (!g.run(x)) return state.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  // One item is one 512-point transform, 400 per iteration, the same unit as in the FFTW and DFT
  // loops.
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
BENCHMARK(BM_FftOperator)->Unit(benchmark::kMicrosecond);

void BM_FftwPlan(benchmark::State& state) {
  const std::vector<float> x = frames(), window = hamming();
  std::vector<float> in(kN);
  std::vector<fftwf_complex> out(kBins);
  // Planning with FFTW_MEASURE overwrites its arrays, so the plan is made before any frame is
  // written to them. It also stays tied to these two addresses, which is why the vectors are never
  // resized and each frame is copied into in.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kN, in.data(), out.data(), FFTW_MEASURE);
  for (auto _ : state) {
    for (int f = 0; f < kFrames * kChannels; ++f) {
      const float* frame = x.data() + static_cast<size_t>(f) * kN;
      // Windowing is timed here too, since the operator applies its window as part of its run.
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
        // The factor depends only on k * i modulo N, so one table of 512 values serves every bin:
        // k = 3 and i = 200 give 600, which wraps to entry 88.
        for (int i = 0; i < kN; ++i) sum += in[i] * twiddle[(static_cast<int64_t>(k) * i) % kN];
        out[k] = sum;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
// The iteration count is fixed because one pass already costs 400 * 257 * 512, about 52.6 million,
// complex additions.
BENCHMARK(BM_NaiveDft)->Unit(benchmark::kMillisecond)->Iterations(3);

// 400 frames of n points through the vector passes and the scalar ones, in
// turns: the summary gives vector / scalar, below 1 where the vectors win.
// Frames of `in_width` values become rows of `out_width`.
template <typename Plan, typename In, typename Out>
void time_both_forms(benchmark::State& state, const std::string& what, Plan& plan, int in_width,
                     int out_width, void (*vector_form)(Plan&, const In*, Out*),
                     void (*scalar_form)(Plan&, const In*, Out*)) {
  const int rows = kFrames * kChannels;
  std::mt19937 rng(5);
  std::normal_distribution<float> d(0, 1);
  std::vector<In> x(static_cast<size_t>(rows) * in_width);
  // If In is std::complex, the cast puts the draw in the real part and leaves the imaginary part
  // zero.
  for (auto& v : x) v = static_cast<In>(d(rng));
  std::vector<Out> y(static_cast<size_t>(rows) * out_width);
  // Turns a transform into a callable that takes no arguments. The function pointer is captured by
  // value because the parameter is gone by the time the callable runs; plan, x and y are captured
  // by reference and live until the timing below returns. Both forms write to the same y, so
  // neither gains from a different buffer.
  const auto with = [&](void (*fn)(Plan&, const In*, Out*)) {
    return [&, fn] {
      for (int r = 0; r < rows; ++r)
        fn(plan, x.data() + static_cast<size_t>(r) * in_width,
           y.data() + static_cast<size_t>(r) * out_width);
      benchmark::DoNotOptimize(y.data());
      // The transforms return void and cannot report failure, so the result is constant.
      return true;
    };
  };
  seqinfer_bench::time_side_by_side(state, what + " of 400 frames, N=" + std::to_string(plan.n),
                                    {"vector", nullptr, with(vector_form)},
                                    {"scalar", nullptr, with(scalar_form)});
}

void BM_FftVectorAgainstScalar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FftPlanPtr plan = make_fft_plan(n);
  if (!plan) return state.SkipWithError("no plan");
  // A frame of n real values becomes n / 2 + 1 bins: 64 gives 33, 512 gives 257 and 2048 gives
  // 1025.
  time_both_forms(state, "fft", *plan, n, n / 2 + 1, kesto_rfft, kesto_rfft_scalar);
}
BENCHMARK(BM_FftVectorAgainstScalar)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_IFftVectorAgainstScalar(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  IFftPlanPtr plan = make_ifft_plan(n);
  if (!plan) return state.SkipWithError("no plan");
  // The widths are swapped against the forward case: n / 2 + 1 bins go in and n samples come out.
  time_both_forms(state, "ifft", *plan, n / 2 + 1, n, kesto_irfft, kesto_irfft_scalar);
}
BENCHMARK(BM_IFftVectorAgainstScalar)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

constexpr int kBeams = 4, kFilters = 64;

// The size counts floats, so callers that need complex values ask for twice as many.
std::vector<float> weights(size_t floats, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0, 0.1f);
  std::vector<float> v(floats);
  for (auto& x : v) x = d(rng);
  return v;
}

std::vector<uint8_t> fclp_model() {
  ModelWriter w;
  // The beam weights take 2 * 4 * 4 * 257 = 8224 floats and the filter weights 2 * 257 * 64 =
  // 32,896, two floats per element. Seeds 3 and 5 come back in the plain loops below, which
  // therefore use the same weights.
  w.add_inline_buffer(seqinfer_test::float_bytes(weights(2ul * kBeams * kChannels * kBins, 3)));
  w.add_inline_buffer(seqinfer_test::float_bytes(weights(2ul * kBins * kFilters, 5)));
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int hc = w.add_tensor("hc", {kBeams, kChannels * kBins}, 11, 0);
  const int gc = w.add_tensor("gc", {kBins, kFilters}, 11, 1);
  const int x = w.add_tensor("x", {kFrames, kChannels * kN}, 1, 2);
  const int y = w.add_tensor("y", {1}, 1, 3);
  w.add_operator("fclp", "fft_fclp", {x, hc, gc}, {y}, 0,
                 {AttrSpec::Int("channels", kChannels), AttrSpec::Int("shift", kN),
                  AttrSpec::Int("nfft", kN), AttrSpec::Int("window", kN),
                  AttrSpec::Int("use_hamming", 1)});
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

void BM_FftFclpOperator(benchmark::State& state) {
  FftGraph g(fclp_model());
  if (!g.graph) return state.SkipWithError("graph failed");
  const std::vector<float> x = frames();
  for (auto _ : state) {
    if (!g.run(x)) return state.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  // One item is a whole frame here, 100 per iteration, because the four channels are combined into
  // one set of features.
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FftFclpOperator)->Unit(benchmark::kMicrosecond);

// The two filters alone, as direct complex loops over spectra already made.
void BM_FclpFilterLoops(benchmark::State& state) {
  using c64 = std::complex<float>;
  // Reads the floats as pairs of real and imaginary part, so 8224 floats become 4112 complex
  // values. The input needs an even length.
  const auto as_complex = [](const std::vector<float>& v) {
    return std::vector<c64>(reinterpret_cast<const c64*>(v.data()),
                            reinterpret_cast<const c64*>(v.data()) + v.size() / 2);
  };
  const std::vector<c64> spectra = as_complex(weights(2ul * kFrames * kChannels * kBins, 7));
  const std::vector<c64> hc = as_complex(weights(2ul * kBeams * kChannels * kBins, 3));
  const std::vector<c64> gc = as_complex(weights(2ul * kBins * kFilters, 5));
  std::vector<c64> z(kBins);
  std::vector<float> y(static_cast<size_t>(kBeams) * kFilters);
  for (auto _ : state) {
    for (int t = 0; t < kFrames; ++t) {
      for (int m = 0; m < kBeams; ++m) {
        // z gathers a sum over channels, so it has to be cleared for every beam.
        std::fill(z.begin(), z.end(), c64(0, 0));
        // First filter: each bin is a weighted sum over the four channels. Spectra are indexed by
        // frame, channel and bin, so frame 1, channel 2 starts at (4 + 2) * 257 = 1542.
        for (int ch = 0; ch < kChannels; ++ch)
          for (int f = 0; f < kBins; ++f)
            z[f] += spectra[(static_cast<size_t>(t) * kChannels + ch) * kBins + f] *
                    hc[(static_cast<size_t>(m) * kChannels + ch) * kBins + f];
        // Second filter: the 257 combined bins are projected onto 64 outputs. gc is stored with
        // bins as rows, so the inner loop strides 64 elements at a time.
        for (int k = 0; k < kFilters; ++k) {
          c64 p = 0;
          for (int f = 0; f < kBins; ++f) p += z[f] * gc[static_cast<size_t>(f) * kFilters + k];
          // The small offset keeps a zero sum finite: log(1e-6) is about -13.8, where log(0) would
          // be minus infinity.
          y[m * kFilters + k] = std::log(std::abs(p + c64(1e-6f, 0)));
        }
      }
      benchmark::DoNotOptimize(y.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FclpFilterLoops)->Unit(benchmark::kMicrosecond);

constexpr int kMel = 80;

std::vector<uint8_t> fbank_model() {
  ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  // The channels are flattened into rows, giving 400 spectra of 257 complex bins each.
  const int x = w.add_tensor("x", {kFrames * kChannels, kBins}, 11, 0);
  const int y = w.add_tensor("y", {1}, 1, 1);
  w.add_operator("fbank", "fbank", {x}, {y}, 0,
                 {AttrSpec::Int("nfft", kN), AttrSpec::Int("num_filters", kMel), AttrSpec::Int("low_freq", 20),
                  AttrSpec::Int("hi_freq", 7600), AttrSpec::Int("sample_freq", 16000),
                  AttrSpec::Int("use_power", 1), AttrSpec::Int("use_log_fbank", 1),
                  AttrSpec::Str("mel_filter", "score")});
  w.set_inputs({x});
  w.set_outputs({y});
  return w.build();
}

void BM_FbankOperator(benchmark::State& state) {
  FftGraph g(fbank_model());
  if (!g.graph) return state.SkipWithError("graph failed");
  // Two floats per bin, 205,600 in all, from the same seed as the loop version. FftGraph::run is
  // not used because it describes a different shape and element type.
  const std::vector<float> x = weights(2ul * kFrames * kChannels * kBins, 7);
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {11}, ranks[] = {2}, dims[] = {kFrames * kChannels, kBins};
  for (auto _ : state) {
    if (!g.graph->set_input_data(1, names, datas, types, ranks, dims) || !g.graph->run())
      return state.SkipWithError("run failed");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
BENCHMARK(BM_FbankOperator)->Unit(benchmark::kMicrosecond);

// Power spectra times a dense [filters, bins] matrix of mel triangles, then
// the logarithm.
void BM_FbankLoops(benchmark::State& state) {
  using c64 = std::complex<float>;
  const std::vector<float> raw = weights(2ul * kFrames * kChannels * kBins, 7);
  const auto* spectra = reinterpret_cast<const c64*>(raw.data());
  // The mel scale in its natural-log form: 700 Hz maps to 1127 * ln 2, about 781.
  const auto mel = [](double hz) { return 1127.0 * std::log(1.0 + hz / 700.0); };
  std::vector<float> bank(static_cast<size_t>(kMel) * kBins, 0.0f);
  // 80 overlapping triangles need 82 edges, hence 81 equal steps between 20 and 7600 Hz on the mel
  // scale, each about 34.0 wide. Filter m starts at lo + m * step, peaks one step later and ends
  // after two.
  const double lo = mel(20), step = (mel(7600) - lo) / (kMel + 1);
  for (int m = 0; m < kMel; ++m)
    for (int f = 0; f < kBins; ++f) {
      // Bin f lies at f * 31.25 Hz. For filter 0, which starts at about 31.7 mel, bin 1 lies at
      // about 49.2 mel on the rising side and gets a weight near 0.51.
      const double v = mel(f * 16000.0 / kN), left = lo + m * step;
      const double w = v < left + step ? (v - left) / step : (left + 2 * step - v) / step;
      // Outside its triangle a filter's line turns negative, and the clamp makes those weights
      // zero.
      bank[static_cast<size_t>(m) * kBins + f] = static_cast<float>(std::max(0.0, w));
    }
  std::vector<float> power(kBins), y(kMel);
  for (auto _ : state) {
    for (int r = 0; r < kFrames * kChannels; ++r) {
      // std::norm is the squared magnitude, so 3 + 4i gives 25; this agrees with use_power in the
      // operator's model.
      for (int f = 0; f < kBins; ++f) power[f] = std::norm(spectra[static_cast<size_t>(r) * kBins + f]);
      for (int m = 0; m < kMel; ++m) {
        float e = 0;
        // All 257 bins are visited for every filter, zeros included: 80 * 257 = 20,560 products
        // per row.
        for (int f = 0; f < kBins; ++f) e += power[f] * bank[static_cast<size_t>(m) * kBins + f];
        // The floor is float epsilon, so an empty filter yields about -15.9 instead of minus
        // infinity.
        y[m] = std::log(std::max(e, 1.1920929e-07f));
      }
      benchmark::DoNotOptimize(y.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames * kChannels);
}
BENCHMARK(BM_FbankLoops)->Unit(benchmark::kMicrosecond);

}  // namespace

// A main of its own lets the vector and scalar timings gathered by time_side_by_side be
// summarised.
int main(int argc, char** argv) { return seqinfer_bench::run_and_summarise(argc, argv); }
