// The face SDK's frame road beside what it stands on: detection of a
// 1280 x 720 frame beside the engine run of the same network on its
// 320 x 180 input, and the rotating NV21 decode beside OpenCV's conversion
// followed by a rotation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "visioninfer/lite/api/varsok_api.h"
#include "vision/qzface.h"
#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_test_models.h"

namespace {

const std::vector<float> kRows = {0, 0.9f, 0.1f, 0.1f, 0.3f, 0.4f, 0, 0.8f, 0.5f, 0.5f, 0.7f, 0.8f};

std::string detector_model() { return qzface::testing::write_engine_model({{{2, 6}, kRows}}); }

void BM_QzfaceDetect1280x720(benchmark::State& state) {
  ::setenv("QZFACE_MODEL_KEY", "aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899",
           1);
  const std::string container = qzface::testing::write_face_container(detector_model());
  QZFaceHandle instance = nullptr;
  qzface_create_instance(&instance);
  if (qzface_load_detect(instance, QZFACE_DETECT_TYPE_RGB, container.size(),
                         reinterpret_cast<const unsigned char*>(container.data()), nullptr) != 0) {
    state.SkipWithError("detector did not load");
    return;
  }
  cv::Mat frame(720, 1280, CV_8UC3);
  cv::randu(frame, 0, 255);
  QZFaceImageInstance* image = nullptr;
  qzface_create_img_instance(720, 1280, QZFACE_IMAGE_TYPE_BGR, frame.data, &image);
  for (auto _ : state) {
    QZFaceBBoxList* boxes = nullptr;
    qzface_detect(instance, image, QZFACE_DETECT_TYPE_RGB, &boxes);
    benchmark::DoNotOptimize(boxes);
  }
  qzface_destroy_img_instance(image);
  qzface_unload_detect(instance, QZFACE_DETECT_TYPE_RGB);
  qzface_destroy_instance(instance);
}
BENCHMARK(BM_QzfaceDetect1280x720);

void BM_PredictorRun320x180(benchmark::State& state) {
  varsok::lite_api::MobileConfig config;
  config.set_model_from_buffer(detector_model());
  auto predictor = varsok::lite_api::CreateVarsokPredictor(config);
  std::vector<float> input(3 * 180 * 320, 0.25f);
  for (auto _ : state) {
    auto tensor = predictor->GetInput(0);
    tensor->Resize({1, 3, 180, 320});
    std::copy(input.begin(), input.end(), tensor->mutable_data<float>());
    predictor->Run();
    benchmark::DoNotOptimize(predictor->GetOutput(0)->data<float>());
  }
}
BENCHMARK(BM_PredictorRun320x180);

std::vector<unsigned char> nv21_frame() {
  std::vector<unsigned char> frame(1280 * 720 * 3 / 2);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 31 % 251);
  return frame;
}

void BM_Nv21WithConvertRotate90(benchmark::State& state) {
  const auto frame = nv21_frame();
  for (auto _ : state) {
    QZFaceImageInstance* image = nullptr;
    qzface_create_img_instance_with_convert(720, 1280, QZFACE_IMAGE_TYPE_NV21, frame.data(), 90, 0,
                                            QZFACE_IMAGE_TYPE_BGR, &image);
    benchmark::DoNotOptimize(image->data);
    qzface_destroy_img_instance(image);
  }
}
BENCHMARK(BM_Nv21WithConvertRotate90)->UseRealTime();

void BM_OpenCvNv21ThenRotate90(benchmark::State& state) {
  auto frame = nv21_frame();
  const cv::Mat yuv(720 * 3 / 2, 1280, CV_8UC1, frame.data());
  cv::Mat bgr, turned;
  for (auto _ : state) {
    cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV21);
    cv::rotate(bgr, turned, cv::ROTATE_90_CLOCKWISE);
    benchmark::DoNotOptimize(turned.data);
  }
}
BENCHMARK(BM_OpenCvNv21ThenRotate90)->UseRealTime();

}  // namespace
