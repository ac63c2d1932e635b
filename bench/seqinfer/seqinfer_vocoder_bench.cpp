// The sample vocoder per sample (halves of 448, 256 classes), in fast int8
// mode and in normal float mode, next to the same five products a sample
// as plain cblas_sgemv calls; overlap-add of 200 frames of 1024 at a step
// of 256 next to a naive loop over output samples and frames.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <vector>

#include "seqinfer/api/kesto_score.h"
#include "seqinfer/tests/decoder_models.h"
#include "seqinfer/tests/model_writer.h"

namespace {

constexpr int32_t kHalf = 448, kClasses = 256, kSamples = 64;

void BM_WavernnSamples(benchmark::State& state) {
  const bool int8 = state.range(0) == 1;
  const auto bytes = seqinfer_test::wavernn_model(int8, kHalf, kClasses);
  void* model = nullptr;
  void* handle = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0, &model);
  if (zur_eredi::kesto_create(model, &handle) != zur_eredi::KESTO_SUCCESS) {
    zur_eredi::kesto_unload_model(model);
    return state.SkipWithError("model not created");
  }
  zur_eredi::kesto_set_random_seed(handle, 1);
  std::vector<float> x(static_cast<size_t>(kSamples) * 6 * kHalf);
  for (size_t k = 0; k < x.size(); ++k) x[k] = 0.5f * std::sin(0.37f * static_cast<float>(k + 1));
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  const int32_t types[] = {zur_eredi::kKestoFloat32}, ranks[] = {2}, dims[] = {kSamples, 6 * kHalf};
  for (auto _ : state)
    if (zur_eredi::kesto_inference(handle, 1, names, datas, types, ranks, dims) != zur_eredi::KESTO_SUCCESS)
      return state.SkipWithError("inference failed");
  state.SetItemsProcessed(state.iterations() * kSamples);
  zur_eredi::kesto_destroy(handle);
  zur_eredi::kesto_unload_model(model);
}
BENCHMARK(BM_WavernnSamples)->Arg(0)->Arg(1)->ArgName("int8")->Unit(benchmark::kMillisecond);

// The products of one sample: h · w_r, then both halves' two output layers.
void BM_WavernnProductsAsSgemv(benchmark::State& state) {
  const int32_t H = kHalf, C = kClasses;
  std::vector<float> w_r(2 * H * 6 * H, 0.01f), w_o1(H * H, 0.01f), w_o2(H * C, 0.01f);
  std::vector<float> h(2 * H, 0.1f), rec(6 * H), hidden(H), logits(C);
  for (auto _ : state) {
    for (int32_t s = 0; s < kSamples; ++s) {
      cblas_sgemv(CblasRowMajor, CblasNoTrans, 6 * H, 2 * H, 1.0f, w_r.data(), 2 * H, h.data(), 1, 0.0f,
                  rec.data(), 1);
      for (int half = 0; half < 2; ++half) {
        cblas_sgemv(CblasRowMajor, CblasNoTrans, H, H, 1.0f, w_o1.data(), H, h.data() + half * H, 1, 0.0f,
                    hidden.data(), 1);
        cblas_sgemv(CblasRowMajor, CblasNoTrans, C, H, 1.0f, w_o2.data(), H, hidden.data(), 1, 0.0f,
                    logits.data(), 1);
      }
    }
    benchmark::DoNotOptimize(logits.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_WavernnProductsAsSgemv)->Unit(benchmark::kMillisecond);

constexpr int32_t kFrames = 200, kLength = 1024, kStep = 256;

std::vector<float> ola_frames() {
  std::vector<float> x(static_cast<size_t>(kFrames) * kLength);
  for (size_t k = 0; k < x.size(); ++k) x[k] = std::sin(0.01f * static_cast<float>(k + 1));
  return x;
}

void BM_OverlapAndAdd(benchmark::State& state) {
  seqinfer_test::ModelWriter w;
  w.add_empty_buffer();
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, kLength}, 1, 0);
  const int y = w.add_tensor("y0", {1, 1}, 1, 1);
  w.add_operator("ola", "overlap_and_add", {x}, {y}, 0,
                 {seqinfer_test::AttrSpec::Int("frame_length", kLength), seqinfer_test::AttrSpec::Int("frame_step", kStep)});
  w.set_inputs({x});
  w.set_outputs({y});
  const auto bytes = w.build();
  void* model = nullptr;
  void* handle = nullptr;
  zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0, &model);
  if (zur_eredi::kesto_create(model, &handle) != zur_eredi::KESTO_SUCCESS) {
    zur_eredi::kesto_unload_model(model);
    return state.SkipWithError("model not created");
  }
  const std::vector<float> frames = ola_frames();
  const char* names[] = {"x"};
  const void* datas[] = {frames.data()};
  const int32_t types[] = {zur_eredi::kKestoFloat32}, ranks[] = {2}, dims[] = {kFrames, kLength};
  for (auto _ : state)
    if (zur_eredi::kesto_inference(handle, 1, names, datas, types, ranks, dims) != zur_eredi::KESTO_SUCCESS)
      return state.SkipWithError("inference failed");
  state.SetItemsProcessed(state.iterations() * kFrames);
  zur_eredi::kesto_destroy(handle);
  zur_eredi::kesto_unload_model(model);
}
BENCHMARK(BM_OverlapAndAdd)->Unit(benchmark::kMicrosecond);

// Every output sample summed over the frames that cover it.
void BM_OverlapAndAddNaive(benchmark::State& state) {
  const std::vector<float> x = ola_frames();
  std::vector<float> y(static_cast<size_t>(kLength + (kFrames - 1) * kStep));
  for (auto _ : state) {
    for (int32_t i = 0; i < static_cast<int32_t>(y.size()); ++i) {
      float s = 0.0f;
      for (int32_t t = 0; t < kFrames; ++t)
        if (i - t * kStep >= 0 && i - t * kStep < kLength) s += x[static_cast<size_t>(t) * kLength + (i - t * kStep)];
      y[i] = s;
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_OverlapAndAddNaive)->Unit(benchmark::kMicrosecond);

}  // namespace
