// Segmentation of a 640 x 480 NV21 frame beside a bare run of its network
// (a network that hands its 1 x 4 x 160 x 320 input back).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "vision/figuresegment/lean_mobile_fst.h"
#include "vision/model_cipher.h"
#include "vision/tests/face_test_models.h"
#include "visioninfer/lite/api/varsok_api.h"

namespace {

void BM_SegmentProcessNv21_640x480(benchmark::State& state) {
  ::setenv("QZFACE_MODEL_KEY", "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100",
           1);
  std::string model = qzface::testing::write_engine_model({});
  auto cipher = qzface::ModelCipher::create(qzface::ModelCipher::kEncipher, qzface::model_key());
  cipher->run(static_cast<int64_t>(model.size()), reinterpret_cast<const unsigned char*>(model.data()),
              reinterpret_cast<unsigned char*>(model.data()));
  const std::string path = (std::filesystem::temp_directory_path() / "bench_segment.model").string();
  std::ofstream(path, std::ios::binary) << model;
  const char* paths[] = {path.c_str()};
  if (segment_init(paths, 1) != 0) {
    state.SkipWithError("the model does not load");
    return;
  }
  std::vector<unsigned char> frame(640 * 480 * 3 / 2);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 29 % 251);
  unsigned char* mask = nullptr;
  int w = 0, h = 0;
  for (auto _ : state) {
    segment_process(frame.data(), 640, 480, 1, 0, &mask, &w, &h);
    benchmark::DoNotOptimize(mask);
  }
  segment_uninit();
  std::filesystem::remove(path);
}
BENCHMARK(BM_SegmentProcessNv21_640x480);

void BM_SegmentNetworkRun(benchmark::State& state) {
  varsok::lite_api::MobileConfig config;
  config.set_model_from_buffer(qzface::testing::write_engine_model({}));
  auto predictor = varsok::lite_api::CreateVarsokPredictor(config);
  std::vector<float> input(4 * 160 * 320, 0.25f);
  for (auto _ : state) {
    auto tensor = predictor->GetInput(0);
    tensor->Resize({1, 4, 160, 320});
    std::copy(input.begin(), input.end(), tensor->mutable_data<float>());
    predictor->Run();
    benchmark::DoNotOptimize(predictor->GetOutput(0)->data<float>());
  }
}
BENCHMARK(BM_SegmentNetworkRun);

}  // namespace
