// The segmentation engine through its C functions, with a network that hands
// its input back: the second plane, green, is the foreground probability, so
// a person drawn in the key green gives a known mask.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

#include "vision/figuresegment/lean_mobile_fst.h"
#include "vision/model_cipher.h"
#include "vision/tests/face_test_models.h"
#include "visioninfer/lite/backends/opencl/cl_runtime.h"

namespace {

constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

std::string enciphered(const std::string& model) {
  std::string out(model.size(), '\0');
  auto cipher = qzface::ModelCipher::create(qzface::ModelCipher::kEncipher, qzface::model_key());
  if (!cipher || cipher->run(static_cast<int64_t>(model.size()),
                             reinterpret_cast<const unsigned char*>(model.data()),
                             reinterpret_cast<unsigned char*>(out.data())) != 0)
    return {};
  return out;
}

// A person in the key green on a black frame.
cv::Mat person(int rows, int cols) {
  cv::Mat frame(rows, cols, CV_8UC3, cv::Scalar(0, 0, 0));
  const cv::Point centre(cols / 2, rows / 2);
  cv::ellipse(frame, centre - cv::Point(0, rows / 5), cv::Size(cols / 10, rows / 7), 0, 0, 360,
              cv::Scalar(0, 255, 0), cv::FILLED);
  cv::ellipse(frame, centre + cv::Point(0, rows / 4), cv::Size(cols / 5, rows / 4), 0, 0, 360,
              cv::Scalar(0, 255, 0), cv::FILLED);
  return frame;
}

// What the engine should answer for this BGR picture (before any blending).
cv::Mat expected_mask(const cv::Mat& picture, int rotation) {
  const bool turned = rotation == 1 || rotation == 3;
  cv::Mat small;
  cv::resize(picture, small, turned ? cv::Size(160, 320) : cv::Size(320, 160), 0, 0,
             cv::INTER_LINEAR);
  if (rotation == 1) cv::rotate(small, small, cv::ROTATE_90_CLOCKWISE);
  if (rotation == 2) cv::rotate(small, small, cv::ROTATE_180);
  if (rotation == 3) cv::rotate(small, small, cv::ROTATE_90_COUNTERCLOCKWISE);
  cv::Mat p(160, 320, CV_32FC1);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 320; ++x)
      p.at<float>(y, x) = (small.at<cv::Vec3b>(y, x)[1] - 127.5f) / 127.5f;
  cv::GaussianBlur(p, p, cv::Size(5, 5), 0, 0);
  cv::Mat mask(160, 320, CV_8UC1);
  for (int i = 0; i < 160 * 320; ++i)
    mask.data[i] =
        static_cast<unsigned char>(std::min(std::max(p.ptr<float>()[i], 0.0f), 1.0f) * 255);
  return mask;
}

std::vector<unsigned char> nv21_of(const cv::Mat& picture) {
  cv::Mat i420;
  cv::cvtColor(picture, i420, cv::COLOR_BGR2YUV_I420);
  const size_t luma = picture.total(), quarter = luma / 4;
  std::vector<unsigned char> nv21(i420.data, i420.data + luma);
  for (size_t i = 0; i < quarter; ++i) {
    nv21.push_back(i420.data[luma + quarter + i]);
    nv21.push_back(i420.data[luma + i]);
  }
  return nv21;
}

class SegmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY", kKey, 1);
    folder = std::filesystem::temp_directory_path() /
             ("segment_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    model_path = (folder / "segment.model").string();
    std::ofstream(model_path, std::ios::binary)
        << enciphered(qzface::testing::write_engine_model({}));
  }
  void TearDown() override {
    segment_uninit();
    std::filesystem::remove_all(folder);
  }
  int init() {
    const char* paths[] = {model_path.c_str()};
    ::testing::internal::CaptureStderr();
    const int status = segment_init(paths, 1);
    ::testing::internal::GetCapturedStderr();
    return status;
  }
  // The mask of one frame, or an empty Mat with the status.
  cv::Mat process(const unsigned char* data, int width, int height, int format, int rotation,
                  int* status = nullptr) {
    unsigned char* mask = nullptr;
    int w = 0, h = 0;
    const int s = segment_process(data, width, height, format, rotation, &mask, &w, &h);
    if (status != nullptr) *status = s;
    if (s != 0) return {};
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 160);
    return cv::Mat(h, w, CV_8UC1, mask).clone();
  }
  std::filesystem::path folder;
  std::string model_path;
};

TEST_F(SegmentTest, CodesBeforeAndAfterInit) {
  unsigned char* mask = nullptr;
  int w = 0, h = 0;
  const cv::Mat frame = person(160, 320);
  EXPECT_EQ(segment_process(frame.data, 320, 160, 5, 0, &mask, &w, &h), -2);
  EXPECT_EQ(segment_uninit(), -2);
  EXPECT_EQ(segment_init(nullptr, 1), -1);
  const char* missing[] = {"/nonexistent/segment.model"};
  EXPECT_EQ(segment_init(missing, 0), -1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(segment_init(missing, 1), -1) << "an empty model makes no predictor";
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to init model 12"),
            std::string::npos);
  EXPECT_EQ(segment_process(frame.data, 320, 160, 5, 0, &mask, &w, &h), -2)
      << "nothing runs after a failed init";
  // The engine is kept: its arguments are checked first.
  EXPECT_EQ(segment_process(nullptr, 320, 160, 5, 0, &mask, &w, &h), -1);
  EXPECT_EQ(segment_process(frame.data, 320, 0, 5, 0, &mask, &w, &h), -1);
  ::unsetenv("QZFACE_MODEL_KEY");
  EXPECT_EQ(init(), -1) << "no key, no context";
  ::setenv("QZFACE_MODEL_KEY", kKey, 1);

  ASSERT_EQ(init(), 0);
  EXPECT_EQ(segment_process(nullptr, 320, 160, 5, 0, &mask, &w, &h), -1);
  EXPECT_EQ(segment_process(frame.data, 0, 160, 5, 0, &mask, &w, &h), -1);
  EXPECT_EQ(segment_process(frame.data, 320, 160, 5, 0, nullptr, &w, &h), -1);
  EXPECT_EQ(segment_process(frame.data, 320, 160, 5, 0, &mask, nullptr, &h), -1);
  // BGR and BGRA frames come at the network's size: the sizes given only
  // have to be other than 0, and the frame is read as 320 x 160 (160 x 320
  // when turned) whatever they say.
  const cv::Mat own = process(frame.data, 320, 160, 5, 0);
  ASSERT_FALSE(own.empty());
  for (const auto& [given_w, given_h] :
       {std::pair{640, 480}, std::pair{-320, 160}, std::pair{1, -1}}) {
    int status = -99;
    const cv::Mat same = process(frame.data, given_w, given_h, 5, 0, &status);
    ASSERT_EQ(status, 0) << given_w << " x " << given_h;
    EXPECT_EQ(cv::countNonZero(same != own), 0) << given_w << " x " << given_h;
  }
  int turned = -99;
  process(frame.data, 320, 160, 5, 1, &turned);
  EXPECT_EQ(turned, 0) << "a turned frame is read as 160 x 320";
  // An unknown format is refused, not run on the last frame's input.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(segment_process(frame.data, 320, 160, 3, 0, &mask, &w, &h), -1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("other pixel format"), std::string::npos);
  // NV21 of odd sizes has no whole chroma rows.
  const std::vector<unsigned char> odd(641 * 481 * 2, 128);
  EXPECT_EQ(segment_process(odd.data(), 641, 480, 1, 0, &mask, &w, &h), -1);
  EXPECT_EQ(segment_process(odd.data(), 640, 481, 2, 0, &mask, &w, &h), -1);
  // A height whose luma and chroma rows together exceed int has no image.
  EXPECT_EQ(segment_process(odd.data(), 640, 2000000000, 1, 0, &mask, &w, &h), -1);

  EXPECT_EQ(segment_uninit(), 0);
  EXPECT_EQ(segment_uninit(), -2);
  EXPECT_EQ(segment_process(frame.data, 320, 160, 5, 0, &mask, &w, &h), -2);
  // A failed init after a working engine leaves none.
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(segment_init(nullptr, 1), -1);
  EXPECT_EQ(segment_process(frame.data, 320, 160, 5, 0, &mask, &w, &h), -2);
}

TEST_F(SegmentTest, MaskOfADrawnPerson) {
  ASSERT_EQ(init(), 0);
  const cv::Mat small = person(160, 320);
  for (int rotation : {0, 2}) {
    const cv::Mat mask = process(small.data, 320, 160, 5, rotation);
    ASSERT_FALSE(mask.empty());
    EXPECT_LE(cv::norm(mask, expected_mask(small, rotation), cv::NORM_INF), 1) << rotation;
  }
  cv::Mat bgra;
  cv::cvtColor(small, bgra, cv::COLOR_BGR2BGRA);
  EXPECT_LE(cv::norm(process(bgra.data, 320, 160, 4, 0), expected_mask(small, 0), cv::NORM_INF), 1);

  // A 640 x 480 camera frame, as it is and turned clockwise; the mask stays
  // in the orientation the network saw.
  const cv::Mat large = person(480, 640);
  const auto nv21 = nv21_of(large);
  for (int rotation : {0, 1}) {
    const cv::Mat mask = process(nv21.data(), 640, 480, 1, rotation);
    ASSERT_FALSE(mask.empty());
    cv::Mat difference;
    cv::absdiff(mask, expected_mask(large, rotation), difference);
    EXPECT_LT(cv::mean(difference)[0], 2.0) << rotation;
    EXPECT_LT(cv::countNonZero(difference > 24), 160 * 320 / 200) << rotation;
    // The person is there: the middle of the body is foreground.
    const cv::Point body = rotation == 0 ? cv::Point(160, 120) : cv::Point(120, 80);
    EXPECT_EQ(mask.at<uint8_t>(body), 255) << rotation;
    EXPECT_EQ(mask.at<uint8_t>(2, 2), 0) << rotation;
  }
}

TEST_F(SegmentTest, FramesFromTheEleventhAreBlended) {
  ASSERT_EQ(init(), 0);
  const auto uniform = [](int green) {
    return cv::Mat(160, 320, CV_8UC3, cv::Scalar(0, green, 0));
  };
  const cv::Mat settled = uniform(191);
  const double h = (191 - 127.5f) / 127.5f;
  for (int frame = 1; frame <= 10; ++frame)
    ASSERT_EQ(process(settled.data, 320, 160, 5, 0).at<uint8_t>(80, 160),
              static_cast<int>(static_cast<float>(h) * 255))
        << frame;
  const cv::Mat changed = uniform(160);
  const double v = (160 - 127.5f) / 127.5f;
  const auto blended = static_cast<float>(((0.4 * v + 0.3 * h) + (0.2 * h + 0.1 * h)) + 0.05 * h);
  EXPECT_EQ(process(changed.data, 320, 160, 5, 0).at<uint8_t>(80, 160),
            static_cast<int>(blended * 255));
  // From then on every frame is blended with the last four.
  const auto next =
      static_cast<float>(((0.4 * v + 0.3 * blended) + (0.2 * h + 0.1 * h)) + 0.05 * h);
  EXPECT_EQ(process(changed.data, 320, 160, 5, 0).at<uint8_t>(80, 160),
            static_cast<int>(next * 255));
  // Certain values stay as they are.
  const cv::Mat sure = uniform(255);
  EXPECT_EQ(process(sure.data, 320, 160, 5, 0).at<uint8_t>(80, 160), 255);
}

TEST(SegmentBlendTest, BoundsAreComparedWidened) {
  using lean_mobile_fst::kPlane;
  std::vector<float> p(kPlane, 0.5f), h1(kPlane, 1.0f), h2(kPlane, 1.0f), h3(kPlane, 1.0f),
      h4(kPlane, 1.0f);
  p[0] = 0.15f;  // just above 0.15 as a double: blended
  p[1] = 0.85f;  // just above 0.85: kept
  p[2] = 0.1f;
  p[3] = 0.9f;
  lean_mobile_fst::temporal_blend(p.data(), h1.data(), h2.data(), h3.data(), h4.data());
  EXPECT_FLOAT_EQ(p[0], static_cast<float>(0.4 * 0.15f + 0.65));
  EXPECT_EQ(p[1], 0.85f);
  EXPECT_EQ(p[2], 0.1f);
  EXPECT_EQ(p[3], 0.9f);
  EXPECT_FLOAT_EQ(p[4], static_cast<float>(0.4 * 0.5 + 0.65));
}

TEST(SegmentOpenCLTest, ReportsTheBackend) {
  if (!varsok::lite_api::IsOpenCLBackendValid(false)) GTEST_SKIP() << "no OpenCL device here";
  EXPECT_EQ(check_opencl_env(), 1);
}

}  // namespace
