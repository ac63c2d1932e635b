// The effect C interface end to end: the real face library loaded by name
// with synthetic models, the engine with its built-in pipeline on Mesa's GL.
//
// The synthetic networks follow the picture by lookup (see
// face_process_test.cpp): a drawn face is found where its bright blob is,
// and the segmentation network hands its input back, so a person drawn in
// key green is the mask.
#include "areffect/qzar_effect/effect_controller.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <string>
#include <vector>

#include "areffect/engine/base/application/ar_application.h"
#include "areffect/engine/base/application/ar_application_controller.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/qzar_effect/effect_gl_context.h"
#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/qzar_effect/effect_render_opengl.h"
#include "areffect/qzar_effect/qzar_effect.h"
#include "areffect/qzar_effect/tests/effect_test_kit.h"
#include "areffect/render/base/context.h"
#include "areffect/render/filter/filter.h"
#include "areffect/render/filter/property_helper.h"
#include "areffect/render/manager/filter_manager.h"
#include "platform/gl/gl_context.h"
#include "vision/tests/face_drawing.h"

namespace qzar {
namespace {

using testing::ScopedSetting;
using testing::TempFolder;

struct ImageDeleter {
  void operator()(qzar_image_t* image) const { destroy_image_t(image); }
};
using Image = std::unique_ptr<qzar_image_t, ImageDeleter>;

// A frame owning its bytes, in any code, made from a BGRA picture.
struct Frame {
  std::vector<uint8_t> bytes;
  qzar_image_t image{};

  Frame(const cv::Mat& bgra, int32_t code, double timestamp = 5) {
    qzar_image_t source{QZAR_IMAGE_FORMAT_BGRA, bgra.data, 0, bgra.cols, bgra.rows,
                        bgra.cols * 4,          timestamp};
    const qzar_image_t* from = &source;
    Image converted;
    if (code != QZAR_IMAGE_FORMAT_BGRA) {
      PreDstConfig dst;
      dst.format = code;
      dst.width = bgra.cols;
      dst.height = bgra.rows;
      converted.reset(EffectPreProcess::proces(&source, dst));
      from = converted.get();
    }
    const int64_t count =
        from != nullptr ? image_byte_count(code, from->width, from->height, from->stride) : 0;
    if (from != nullptr) bytes.assign(from->data, from->data + count);
    image = {code,     bytes.data(), 0, bgra.cols, bgra.rows, layout_stride(code, bgra.cols),
             timestamp};
  }
};

// A smooth picture that differs along both axes, so a flipped or shifted
// answer shows.
cv::Mat gradient(int w, int h) {
  cv::Mat bgra(h, w, CV_8UC4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bgra.at<cv::Vec4b>(y, x) = {100, static_cast<uint8_t>(40 + 160 * y / h),
                                  static_cast<uint8_t>(30 + 180 * x / w), 255};
  return bgra;
}

cv::Mat solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  return cv::Mat(h, w, CV_8UC4, cv::Scalar(b, g, r, 255));
}

bool near(const cv::Vec4b& a, const cv::Vec4b& b, int tolerance = 1) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  return true;
}

int largest_difference(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// Writes a BGRA answer as a PNG under the folder AE_VIEW_PICTURES names, for
// looking at; nothing when it is unset.
void save_picture(const std::string& name, const qzar_image_t* image) {
  const char* folder = std::getenv("AE_VIEW_PICTURES");
  if (folder == nullptr || image == nullptr || image->format != QZAR_IMAGE_FORMAT_BGRA) return;
  std::vector<uint8_t> rgba(image->data, image->data + image->stride * image->height);
  for (size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  stbi_write_png((std::string(folder) + "/" + name + ".png").c_str(), image->width, image->height,
                 4, rgba.data(), image->stride);
}

ae::Filter* filter_named(const std::string& name, bool shared) {
  ae::FilterManager* fm = ae::FilterManager::get_instance();
  return fm->get_filter_by_id(fm->get_filter_id_by_name(name, shared));
}

float float_property(const std::string& filter, bool shared, const std::string& key) {
  float value = -1;
  ae::Filter* f = filter_named(filter, shared);
  if (f == nullptr || !f->property_helper()->get_property(key, value)) return -1;
  return value;
}

int int_property(const std::string& filter, bool shared, const std::string& key) {
  int value = -1;
  ae::Filter* f = filter_named(filter, shared);
  if (f == nullptr || !f->property_helper()->get_property(key, value)) return -1;
  return value;
}

class EffectInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testing::write_test_models(folder.file("")), 0);
    gl_ = EffectGLContext::create_opengl_context();
    reset_read_back_state();
  }
  void TearDown() override {
    if (handle_ != nullptr) qzar_destroy(handle_);
    handle_ = nullptr;
    gl_.reset();
  }

  void create(int w, int h) {
    ASSERT_EQ(qzar_create(&handle_, gl_.get(), w, h), 0);
    ASSERT_NE(handle_, nullptr);
  }
  EffectController* controller() const { return static_cast<EffectController*>(handle_); }

  // One frame answered with its own picture (the read-back otherwise hands
  // out the previous frame's in a steady stream).
  int process(const qzar_image_t& input, Image& out) {
    reset_read_back_state();
    qzar_image_t* raw = nullptr;
    const int status = qzar_process(handle_, &input, &raw);
    out.reset(raw);
    return status;
  }

  int load(int32_t algo, const std::string& json) {
    ::testing::internal::CaptureStderr();  // the tracker says it has no angle model
    ::testing::internal::CaptureStdout();
    const int status = qzar_set_model(handle_, algo, folder.write("list.json", json).c_str());
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return status;
  }

  testing::RealFaceLibrarySettings settings;
  TempFolder folder;
  std::unique_ptr<velacord::platform::gl::GLContext> gl_;
  qzar_handle_t handle_ = nullptr;
};

TEST_F(EffectInterfaceTest, FramesComeBackInTheirOwnFormatAndSize) {
  constexpr int kW = 64, kH = 36;
  create(kW, kH);
  ASSERT_TRUE(controller()->usable());
  const cv::Mat picture = gradient(kW, kH);
  const struct {
    int32_t code;
    bool owns;  // converted back, so the answer owns its pixels
    int tolerance;
  } cases[] = {
      {QZAR_IMAGE_FORMAT_NV12, true, 6},  {QZAR_IMAGE_FORMAT_BGRA, false, 1},
      {QZAR_IMAGE_FORMAT_RGBA, false, 1}, {QZAR_IMAGE_FORMAT_RGB, false, 1},
      {QZAR_IMAGE_FORMAT_BGR, false, 1},  {QZAR_IMAGE_FORMAT_UYVY, true, 6},
      {QZAR_IMAGE_FORMAT_I422, true, 6},  {QZAR_IMAGE_FORMAT_I420, true, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Frame frame(picture, c.code, 1234.5);
    ASSERT_FALSE(frame.bytes.empty());
    Image out;
    ASSERT_EQ(process(frame.image, out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, c.code);
    EXPECT_EQ(out->width, kW);
    EXPECT_EQ(out->height, kH);
    EXPECT_EQ(out->stride, layout_stride(c.code, kW));
    EXPECT_EQ(out->own_data != 0, c.owns);
    EXPECT_EQ(out->timestamp, 1234.5);
    EXPECT_LE(largest_difference(out->data, frame.bytes.data(), frame.bytes.size()), c.tolerance);
  }
  // A frame of another size resizes the render side first.
  Frame wide(gradient(96, 36), QZAR_IMAGE_FORMAT_RGBA);
  Image out;
  ASSERT_EQ(process(wide.image, out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->width, 96);
  EXPECT_LE(largest_difference(out->data, wide.bytes.data(), wide.bytes.size()), 1);
}

TEST_F(EffectInterfaceTest, OneControllerAProcessAndAFreshEngineAfterDestroy) {
  create(32, 18);
  qzar_handle_t second = nullptr;
  EXPECT_EQ(qzar_create(&second, gl_.get(), 32, 18), 0);
  EXPECT_EQ(second, nullptr);
  qzar_handle_t kept = handle_;
  EXPECT_EQ(qzar_create(&kept, gl_.get(), 64, 64), 0);
  EXPECT_EQ(kept, handle_);
  EXPECT_EQ(qzar_create(nullptr, gl_.get(), 32, 18), 0);

  Frame frame(solid(32, 18, 10, 200, 30), QZAR_IMAGE_FORMAT_BGRA);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(filter_named("textureFilter", false), nullptr);
    ASSERT_NE(filter_named("globalFaceFilter", true), nullptr);
    EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 0.0f);
    EXPECT_EQ(float_property("textureFilter", false, "use_blur"), 1.0f);
    EXPECT_EQ(int_property("textureFilter", false, "blur_value"), 5);
    EXPECT_EQ(int_property("caseBgGaussianFilter", false, "radius"), 40);
    Image out;
    ASSERT_EQ(process(frame.image, out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_LE(largest_difference(out->data, frame.bytes.data(), frame.bytes.size()), 1);
    ASSERT_EQ(qzar_destroy(handle_), 0);
    handle_ = nullptr;
    // The engine is gone with its filters and application controller.
    EXPECT_EQ(filter_named("textureFilter", false), nullptr);
    EXPECT_EQ(ae::Singleton<ae::ARApplicationController>::peek_instance(), nullptr);
    create(32, 18);
  }
  // A null handle makes the process forget its controller without freeing
  // it: the next create makes a new one, while the first still renders and
  // goes with its own destroy (the leak checker would see it stay). A handle
  // destroyed once, or one that never was a controller, frees nothing.
  const qzar_handle_t first = handle_;
  EXPECT_EQ(qzar_destroy(nullptr), 0);
  Image out;
  ASSERT_EQ(process(frame.image, out), 0);
  EXPECT_NE(out, nullptr);
  out.reset();
  qzar_handle_t next = nullptr;
  EXPECT_EQ(qzar_create(&next, gl_.get(), 32, 18), 0);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, first);
  EXPECT_EQ(qzar_destroy(next), 0);
  EXPECT_EQ(qzar_destroy(first), 0);
  handle_ = nullptr;
  EXPECT_EQ(qzar_destroy(first), 0);
  int stale = 0;
  EXPECT_EQ(qzar_destroy(&stale), 0);
  create(32, 18);
  ASSERT_EQ(process(frame.image, out), 0);
  EXPECT_NE(out, nullptr);
}

// A frame of a new size frees what the caches kept of the old size: after a
// tour of sizes, the caches hold no more than one size alone leaves there.
TEST_F(EffectInterfaceTest, ANewFrameSizeFreesTheOldSizesCachedObjects) {
  create(64, 36);
  const auto idle_after = [&](int w, int h) {
    Frame frame(solid(w, h, 10, 200, 30), QZAR_IMAGE_FORMAT_BGRA);
    for (int i = 0; i < 2; ++i) {
      Image out;
      EXPECT_EQ(process(frame.image, out), 0);
      EXPECT_NE(out, nullptr);
    }
    const ae::Context* context = ae::Context::get_instance();
    return context->texture_cache()->idle_count() + context->framebuffer_cache()->idle_count();
  };
  const size_t one_size = idle_after(64, 36);
  ASSERT_GT(one_size, 0u);
  for (int w : {96, 128, 160, 200}) idle_after(w, w * 9 / 16);
  EXPECT_LE(idle_after(64, 36), one_size);
}

TEST_F(EffectInterfaceTest, TheLibraryMakesAContextCurrentForTheHost) {
  using velacord::platform::gl::GLContext;
  std::unique_ptr<GLContext> made(static_cast<GLContext*>(qzar_create_opengl_context()));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GLContext::current(), made.get());
  // A controller on it draws there and leaves it current.
  qzar_handle_t handle = nullptr;
  ASSERT_EQ(qzar_create(&handle, made.get(), 16, 8), 0);
  ASSERT_NE(handle, nullptr);
  gl_->make_current();
  Frame frame(gradient(16, 8), QZAR_IMAGE_FORMAT_BGR);
  reset_read_back_state();
  qzar_image_t* raw = nullptr;
  ASSERT_EQ(qzar_process(handle, &frame.image, &raw), 0);
  Image out(raw);
  EXPECT_EQ(GLContext::current(), made.get());
  ASSERT_NE(out, nullptr);
  EXPECT_LE(largest_difference(out->data, frame.bytes.data(), frame.bytes.size()), 1);
  out.reset();
  EXPECT_EQ(qzar_destroy(handle), 0);
}

TEST_F(EffectInterfaceTest, ModelListsAndTheAlgorithmBits) {
  constexpr int kW = 640, kH = 360;  // tracked at 320 x 180
  create(kW, kH);
  EXPECT_EQ(load(QZAR_ALGO_FACE, R"({"detect": "missing.model", "align": "align.model"})"), -1);
  EXPECT_EQ(load(QZAR_ALGO_SEGMENTATION, R"({"model_path": "align.model"})"), -12);
  ASSERT_EQ(load(QZAR_ALGO_FACE, R"({"detect": "detect_320x180.model", "align": "align.model"})"),
            0);
  ASSERT_EQ(load(QZAR_ALGO_SEGMENTATION, R"({"model_path": "segment.model"})"), 0);

  cv::Mat drawn = qzface::testing::draw_face({320, 180}, {150.3f, 95.6f}, 110);
  cv::Mat big, bgra;
  cv::resize(drawn, big, cv::Size(kW, kH), 0, 0, cv::INTER_NEAREST);
  cv::cvtColor(big, bgra, cv::COLOR_BGR2BGRA);
  Frame frame(bgra, QZAR_IMAGE_FORMAT_BGRA);
  ae::LandMark* store = ae::LandMark::get_instance();

  ASSERT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_FACE), 0);
  EXPECT_EQ(controller()->algo_bits(), QZAR_ALGO_FACE);
  // Detection runs on every third frame until a face is followed.
  int frames = 0;
  for (; frames < 4 && store->get_face_list() == 0; ++frames) {
    Image out;
    ASSERT_EQ(process(frame.image, out), 0);
  }
  ASSERT_EQ(store->get_face_list(), 1);
  EXPECT_TRUE(store->get_algo_data_status());
  std::vector<float> mesh;
  ASSERT_TRUE(store->get_face_vertex(mesh, 0));
  EXPECT_EQ(mesh.size(), 992u);
  EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 0.0f);

  // Face off, segmentation on: the store forgets the face at once and the
  // blend switches on with the first mask; a frame with only a mask keeps
  // the store empty.
  ASSERT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_SEGMENTATION), 0);
  EXPECT_EQ(store->get_face_list(), 0);
  EXPECT_FALSE(store->get_algo_data_status());
  EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 0.0f);
  Image out;
  ASSERT_EQ(process(frame.image, out), 0);
  EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 1.0f);
  EXPECT_EQ(store->get_face_list(), 0);
  // Both, then neither; other bits are ignored.
  ASSERT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_FACE | QZAR_ALGO_SEGMENTATION | 64), 0);
  EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 1.0f);
  for (int i = 0; i < 4 && store->get_face_list() == 0; ++i)
    ASSERT_EQ(process(frame.image, out), 0);
  EXPECT_EQ(store->get_face_list(), 1);
  ASSERT_EQ(qzar_set_algo_on(handle_, 0), 0);
  EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 0.0f);
  EXPECT_EQ(store->get_face_list(), 0);
}

// Background pixels of a frame drawn as red and blue stripes around a key
// green person.
cv::Mat person_on_stripes(int w, int h) {
  cv::Mat bgra(h, w, CV_8UC4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bgra.at<cv::Vec4b>(y, x) =
          (x / 4) % 2 == 0 ? cv::Vec4b(0, 0, 255, 255) : cv::Vec4b(255, 0, 0, 255);
  cv::ellipse(bgra, cv::Point(w / 2, h / 2 + h / 8), cv::Size(w / 8, h / 3), 0, 0, 360,
              cv::Scalar(0, 255, 0, 255), cv::FILLED);
  return bgra;
}

// Without a segmentation model no mask ever comes: the frame is not blurred
// whole, it stays as it is.
TEST_F(EffectInterfaceTest, SegmentationWithoutAModelLeavesTheFrameAlone) {
  constexpr int kW = 320, kH = 180;
  create(kW, kH);
  const cv::Mat picture = person_on_stripes(kW, kH);
  Frame frame(picture, QZAR_IMAGE_FORMAT_BGRA);
  ASSERT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_SEGMENTATION), 0);
  for (int i = 0; i < 2; ++i) {
    Image out;
    ASSERT_EQ(process(frame.image, out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_LE(largest_difference(out->data, frame.bytes.data(), frame.bytes.size()), 1);
  }
  EXPECT_EQ(float_property("textureFilter", false, "use_seg"), 0.0f);
}

TEST_F(EffectInterfaceTest, SegmentationBlursTheBackgroundOrShowsAPicture) {
  constexpr int kW = 1280, kH = 720;
  create(kW, kH);
  ASSERT_EQ(load(QZAR_ALGO_SEGMENTATION, R"({"model_path": "segment.model"})"), 0);
  const cv::Mat picture = person_on_stripes(kW, kH);
  Frame frame(picture, QZAR_IMAGE_FORMAT_BGRA);
  auto at = [&](const Image& image, int x, int y) {
    return cv::Vec4b(image->data + (static_cast<size_t>(y) * kW + x) * 4);
  };
  const cv::Point person(kW / 2, kH / 2 + kH / 8);
  const cv::Point background[] = {{100, 100}, {1180, 80}, {200, 650}, {1100, 600}};

  // Off: the frame as it is.
  Image out;
  ASSERT_EQ(process(frame.image, out), 0);
  ASSERT_NE(out, nullptr);
  for (const cv::Point& p : background) {
    EXPECT_TRUE(near(at(out, p.x, p.y), picture.at<cv::Vec4b>(p))) << p << at(out, p.x, p.y);
  }

  save_picture("segmentation_off", out.get());

  // On: the stripes behind the person are blurred into purple.
  ASSERT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_SEGMENTATION), 0);
  ASSERT_EQ(process(frame.image, out), 0);
  ASSERT_NE(out, nullptr);
  save_picture("segmentation_blur", out.get());
  for (const cv::Point& p : background) {
    SCOPED_TRACE(::testing::Message() << p);
    const cv::Vec4b px = at(out, p.x, p.y);
    EXPECT_NEAR(px[0], 128, 20);
    EXPECT_NEAR(px[2], 128, 20);
    EXPECT_LT(px[1], 10);
  }
  const cv::Vec4b body = at(out, person.x, person.y);
  EXPECT_NEAR(body[1], 255, 3);
  EXPECT_LT(body[0], 5);
  EXPECT_LT(body[2], 5);

  // A background picture, 1000 x 1000, shows cut to 1000 x 562 from row 218:
  // red follows its columns, blue its rows. Its name holds a space, "%2F"
  // and a space written as "+".
  cv::Mat back(1000, 1000, CV_8UC4);
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x)
      back.at<cv::Vec4b>(y, x) = {static_cast<uint8_t>(x * 255 / 999), 0,
                                  static_cast<uint8_t>(y * 255 / 999), 255};  // R, G, B, A
  std::filesystem::create_directories(folder.file("bg dir"));
  const std::string file = folder.file("bg dir/back%2Fground 1.png");
  ASSERT_NE(stbi_write_png(file.c_str(), 1000, 1000, 4, back.data, 4000), 0);
  const std::string url = folder.file("bg%20dir/back%2Fground+1.png");
  ASSERT_EQ(qzar_set_seg_image_path(handle_, url.c_str()), 0);
  EXPECT_EQ(float_property("textureFilter", false, "use_blur"), 0.0f);
  ASSERT_EQ(process(frame.image, out), 0);
  ASSERT_NE(out, nullptr);
  save_picture("segmentation_picture", out.get());
  for (const cv::Point& p : background) {
    SCOPED_TRACE(::testing::Message() << p);
    const cv::Vec4b px = at(out, p.x, p.y);  // B, G, R, A
    const double column = p.x * 1000.0 / kW;
    const double row = 218 + p.y * 562.0 / kH;
    EXPECT_NEAR(px[2], column * 255 / 999, 8);
    EXPECT_NEAR(px[0], row * 255 / 999, 8);
    EXPECT_LT(px[1], 8);
  }
  EXPECT_NEAR(at(out, person.x, person.y)[1], 255, 3);

  // A name that does not load brings the blurred background back.
  ASSERT_EQ(qzar_set_seg_image_path(handle_, file.c_str()), 0);  // "%2F" is not a "/"
  EXPECT_EQ(float_property("textureFilter", false, "use_blur"), 0.0f);
  ASSERT_EQ(qzar_set_seg_image_path(handle_, folder.file("missing.png").c_str()), 0);
  EXPECT_EQ(float_property("textureFilter", false, "use_blur"), 1.0f);
  ASSERT_EQ(process(frame.image, out), 0);
  EXPECT_NEAR(at(out, 100, 100)[0], 128, 20);

  // Off again: the beautified frame only.
  ASSERT_EQ(qzar_set_algo_on(handle_, 0), 0);
  ASSERT_EQ(process(frame.image, out), 0);
  for (const cv::Point& p : background) {
    EXPECT_TRUE(near(at(out, p.x, p.y), picture.at<cv::Vec4b>(p))) << p << at(out, p.x, p.y);
  }
}

TEST_F(EffectInterfaceTest, SettersReachSharedFiltersByNameAndPackagesLoad) {
  create(32, 18);
  // Shared filters are found by name; case filters are not.
  EXPECT_EQ(qzar_set_filter_kv_f(handle_, "globalSkinFilter", "intensity_smooth", 0.7f), 0);
  EXPECT_FLOAT_EQ(float_property("globalSkinFilter", true, "intensity_smooth"), 0.7f);
  EXPECT_EQ(qzar_set_filter_kv_f(handle_, "textureFilter", "use_blur", 0.25f), 0);
  EXPECT_EQ(float_property("textureFilter", false, "use_blur"), 1.0f);
  EXPECT_EQ(
      qzar_set_filter_kv_i(handle_, "globalFaceFilter", "face_beauty_filter/debug_draw_mode", 2),
      0);
  EXPECT_EQ(int_property("globalFaceFilter", true, "face_beauty_filter/debug_draw_mode"), 2);
  EXPECT_EQ(qzar_set_filter_kv_i(handle_, "caseSegFilter", "radius", 3), 0);
  EXPECT_EQ(qzar_set_filter_kv_s(handle_, "noSuchFilter", "json_str", "{}"), 0);
  EXPECT_EQ(qzar_set_filter_kv_s(handle_, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(qzar_set_seg_blur_value(handle_, 12), 0);
  EXPECT_EQ(float_property("caseBgGaussianFilter", false, "sigma"), 12.0f);

  // A package's property list, by folder.
  const std::string package = folder.file("pkg");
  std::filesystem::create_directories(package);
  std::ofstream(package + "/property_list.json") << R"({"FilterList": [{
      "FilterType": "FaceFilter", "FilterName": "globalFaceFilter",
      "defaultUniformList": [{"PropertyName": "face_beauty_filter/debug_draw_mode",
                              "PropertyType": "int", "PropertyValue": 4}]}]})";
  EXPECT_EQ(qzar_set_filter_case_path(handle_, package.c_str()), 0);
  EXPECT_EQ(int_property("globalFaceFilter", true, "face_beauty_filter/debug_draw_mode"), 4);

  // A package's script makes its application, which becomes the current one;
  // the built-in filters stay.
  std::ofstream(package + "/default.lua")
      << "ae.ARApplicationController:shared_instance():add_application_with_name(\"qzar_case\")\n";
  EXPECT_EQ(qzar_set_case(handle_, package.c_str()), 0);
  ae::ARApplication* app =
      ae::ARApplicationController::shared_instance()->get_current_ar_application();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->name(), "qzar_case");
  EXPECT_NE(filter_named("textureFilter", false), nullptr);
  EXPECT_EQ(qzar_set_case(handle_, folder.file("no_package").c_str()), 0);  // not reported

  // A null handle does nothing.
  EXPECT_EQ(qzar_set_filter_kv_f(nullptr, "globalSkinFilter", "intensity_smooth", 0.1f), 0);
  EXPECT_FLOAT_EQ(float_property("globalSkinFilter", true, "intensity_smooth"), 0.7f);
  EXPECT_EQ(qzar_set_model(nullptr, 1, "x"), 0);
  EXPECT_EQ(qzar_set_algo_on(nullptr, 1), 0);
  EXPECT_EQ(qzar_set_case(nullptr, "x"), 0);
}

TEST_F(EffectInterfaceTest, WithoutTheFaceLibraryFramesAreCopiedAndSettersRefused) {
  ScopedSetting none("QZAR_FACE_LIBRARY", folder.file("libmissing.so").c_str());
  ::testing::internal::CaptureStdout();  // the loader's complaint
  create(32, 18);
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(controller()->usable());
  EXPECT_EQ(qzar_varsok_status(handle_), -18);
  EXPECT_EQ(qzar_varsok_status(nullptr), -18);
  for (int32_t code : {QZAR_IMAGE_FORMAT_BGRA, QZAR_IMAGE_FORMAT_NV12, QZAR_IMAGE_FORMAT_RGB}) {
    SCOPED_TRACE(code);
    Frame frame(gradient(32, 18), code, 9.5);
    Image out;
    ASSERT_EQ(process(frame.image, out), -18);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out->data, frame.image.data);
    EXPECT_NE(out->own_data, 0);
    EXPECT_EQ(out->format, code);
    EXPECT_EQ(out->timestamp, 9.5);
    EXPECT_EQ(std::memcmp(out->data, frame.bytes.data(), frame.bytes.size()), 0);
  }
  // Nothing is rendered, so records the render side could not read are
  // copied all the same, by the format's byte count; without pixels there
  // is nothing to copy.
  std::vector<uint8_t> pixels(32 * 18 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + 5);
  const struct {
    const char* what;
    qzar_image_t image;
    size_t bytes;
  } unreadable[] = {
      {"odd NV12 width", {QZAR_IMAGE_FORMAT_NV12, pixels.data(), 0, 31, 18, 31, 2.5}, 837},
      {"short BGRA stride", {QZAR_IMAGE_FORMAT_BGRA, pixels.data(), 0, 32, 18, 100, 2.5}, 1800},
      {"width 0", {QZAR_IMAGE_FORMAT_RGB, pixels.data(), 0, 0, 18, 0, 2.5}, 0},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.what);
    Image out;
    ASSERT_EQ(process(c.image, out), -18);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out->own_data, 0);
    EXPECT_EQ(out->format, c.image.format);
    EXPECT_EQ(out->width, c.image.width);
    EXPECT_EQ(out->stride, c.image.stride);
    EXPECT_EQ(out->timestamp, 2.5);
    EXPECT_EQ(std::memcmp(out->data, pixels.data(), c.bytes), 0);
  }
  qzar_image_t empty{QZAR_IMAGE_FORMAT_BGRA, nullptr, 0, 32, 18, 128, 1};
  qzar_image_t* raw = reinterpret_cast<qzar_image_t*>(&pixels);  // must be replaced
  EXPECT_EQ(qzar_process(handle_, &empty, &raw), -18);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(qzar_set_model(handle_, QZAR_ALGO_FACE, folder.file("list.json").c_str()), -18);
  EXPECT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_SEGMENTATION), -18);
  EXPECT_EQ(controller()->algo_bits(), 0);
  EXPECT_EQ(qzar_set_case(handle_, folder.file("").c_str()), -18);
  EXPECT_EQ(qzar_set_seg_image_path(handle_, "x.png"), -18);
  EXPECT_EQ(qzar_set_filter_kv_s(handle_, "globalFaceFilter", "json_str", ""), -18);
  EXPECT_EQ(qzar_set_filter_kv_i(handle_, "globalFaceFilter", "reset", 1), -18);
  EXPECT_EQ(qzar_set_filter_kv_f(handle_, "globalSkinFilter", "intensity_smooth", 0.5f), -18);
  EXPECT_EQ(float_property("globalSkinFilter", true, "intensity_smooth"), 0.0f);
  EXPECT_EQ(qzar_set_filter_case_path(handle_, folder.file("").c_str()), -18);
  EXPECT_EQ(qzar_set_seg_blur_value(handle_, 12), 0);
  EXPECT_EQ(float_property("caseBgGaussianFilter", false, "sigma"), 40.0f);
}

TEST_F(EffectInterfaceTest, UnsupportedCodesAndUnreadableRecordsGiveNoOutput) {
  create(32, 18);
  std::vector<uint8_t> pixels(64 * 36 * 4, 77);
  const qzar_image_t good{QZAR_IMAGE_FORMAT_BGRA, pixels.data(), 0, 32, 18, 128, 1};
  auto with = [&](auto change) {
    qzar_image_t image = good;
    change(image);
    return image;
  };
  const struct {
    const char* what;
    qzar_image_t image;
  } cases[] = {
      {"code 1", with([](qzar_image_t& i) { i.format = 1; })},
      {"code 9", with([](qzar_image_t& i) { i.format = 9; })},
      {"code -2", with([](qzar_image_t& i) { i.format = -2; })},
      {"null pixels", with([](qzar_image_t& i) { i.data = nullptr; })},
      {"negative height", with([](qzar_image_t& i) { i.height = -18; })},
      {"short stride", with([](qzar_image_t& i) { i.stride = 127; })},
      {"negative stride", with([](qzar_image_t& i) { i.stride = -128; })},
      {"odd NV12 width", with([](qzar_image_t& i) { i.format = 0, i.width = 31, i.stride = 31; })},
      {"odd I420 height",
       with([](qzar_image_t& i) { i.format = 6, i.height = 17, i.stride = 32; })},
      {"odd UYVY width", with([](qzar_image_t& i) { i.format = 4, i.width = 31, i.stride = 62; })},
  };
  // The host's variable keeps what it held (here a picture it still shows).
  Image shown(create_image_t(QZAR_IMAGE_FORMAT_BGRA, pixels.data(), 0, 32, 18, 128, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qzar_image_t* out = shown.get();
    EXPECT_EQ(qzar_process(handle_, &c.image, &out), 0);
    EXPECT_EQ(out, shown.get());
  }
  qzar_image_t* out = shown.get();
  EXPECT_EQ(qzar_process(handle_, nullptr, &out), 0);
  EXPECT_EQ(out, shown.get());
  EXPECT_EQ(qzar_process(handle_, &good, nullptr), 0);
  EXPECT_EQ(qzar_process(nullptr, &good, &out), 0);
  EXPECT_EQ(out, shown.get());
  EXPECT_EQ(controller()->frame_count(), std::size(cases) + 2);
  // The good record still renders, and so do records of the codes whose
  // bytes the stride does not count, whatever it holds: frames come as
  // packed rows.
  Image fine;
  ASSERT_EQ(process(good, fine), 0);
  EXPECT_NE(fine, nullptr);
  const struct {
    const char* what;
    qzar_image_t image;
  } strides[] = {
      {"short RGB stride", with([](qzar_image_t& i) { i.format = 7, i.stride = 95; })},
      {"BGR stride 0", with([](qzar_image_t& i) { i.format = 8, i.stride = 0; })},
      {"negative NV12 stride", with([](qzar_image_t& i) { i.format = 0, i.stride = -1; })},
      {"short I422 stride", with([](qzar_image_t& i) { i.format = 5, i.stride = 31; })},
  };
  for (const auto& c : strides) {
    SCOPED_TRACE(c.what);
    Image rendered;
    ASSERT_EQ(process(c.image, rendered), 0);
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered->format, c.image.format);
    EXPECT_EQ(rendered->width, 32);
    EXPECT_EQ(rendered->height, 18);
  }
}

TEST_F(EffectInterfaceTest, FramesOfNoPixelsComeBackEmptyInTheirOwnFormat) {
  create(32, 18);
  ASSERT_EQ(load(QZAR_ALGO_FACE, R"({"detect": "detect_320x180.model", "align": "align.model"})"),
            0);
  ASSERT_EQ(load(QZAR_ALGO_SEGMENTATION, R"({"model_path": "segment.model"})"), 0);
  ASSERT_EQ(qzar_set_algo_on(handle_, QZAR_ALGO_FACE | QZAR_ALGO_SEGMENTATION), 0);
  // The whole road runs on them: algorithms that find nothing, a render of
  // no pixels read back, the conversion back to the caller's code. The
  // first is also the controller's first frame.
  std::vector<uint8_t> pixels(64, 7);
  const struct {
    int32_t code;
    int width, height;
  } cases[] = {
      {QZAR_IMAGE_FORMAT_BGRA, 0, 0},  {QZAR_IMAGE_FORMAT_BGRA, 0, 18},
      {QZAR_IMAGE_FORMAT_RGBA, 32, 0}, {QZAR_IMAGE_FORMAT_NV12, 0, 0},
      {QZAR_IMAGE_FORMAT_NV12, 32, 0}, {QZAR_IMAGE_FORMAT_UYVY, 0, 18},
      {QZAR_IMAGE_FORMAT_I422, 0, 0},  {QZAR_IMAGE_FORMAT_I420, 32, 0},
      {QZAR_IMAGE_FORMAT_RGB, 0, 0},   {QZAR_IMAGE_FORMAT_BGR, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << " " << c.width << "x" << c.height);
    const qzar_image_t image{
        c.code, pixels.data(), 0, c.width, c.height, layout_stride(c.code, c.width), 7.5};
    Image out;
    ASSERT_EQ(process(image, out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, c.code);
    EXPECT_EQ(out->width, c.width);
    EXPECT_EQ(out->height, c.height);
    EXPECT_EQ(out->stride, layout_stride(c.code, c.width));
    EXPECT_NE(out->data, nullptr);
    EXPECT_EQ(out->timestamp, 7.5);
  }
  // A frame with pixels renders as ever afterwards.
  ASSERT_EQ(qzar_set_algo_on(handle_, 0), 0);
  Frame frame(gradient(32, 18), QZAR_IMAGE_FORMAT_BGRA);
  Image out;
  ASSERT_EQ(process(frame.image, out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->width, 32);
  EXPECT_LE(largest_difference(out->data, frame.bytes.data(), frame.bytes.size()), 1);
}

TEST_F(EffectInterfaceTest, PrintLogLineAndStageCosts) {
  create(320, 180);
  Frame frame(gradient(320, 180), QZAR_IMAGE_FORMAT_I420);
  auto printed = [&] {
    Image out;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(process(frame.image, out), 0);
    return ::testing::internal::GetCapturedStdout();
  };
  printed();  // the limiter's first map prints its (empty) pattern
  EXPECT_EQ(printed(), "");
  const std::regex line(
      R"(VQDebugSDK: process:  (\d+\.\d{5}) \+ (\d+\.\d{5}) \+ (\d+\.\d{5}) \+ (\d+\.\d{5})  = (\d+\.\d{5}) \n)");
  const struct {
    const char* key;
    const char* value;
    bool prints;
  } cases[] = {{"print_log", "TRUE", false},  {"Print_log", "true", false},
               {"print_log", "true", true},   {"print_log", "yes", true},
               {"print_log ", "false", true}, {"print_log", "false", false},
               {nullptr, "true", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.key ? c.key : "null") << "=" << c.value);
    EXPECT_EQ(qzar_set_debug_k_v(handle_, c.key, c.value), 0);
    const std::string out = printed();
    std::smatch m;
    EXPECT_EQ(std::regex_match(out, m, line), c.prints) << out;
    if (!m.empty()) {
      double sum = 0;
      for (int i = 1; i <= 4; ++i) sum += std::stod(m[i]);
      EXPECT_NEAR(sum, std::stod(m[5]), 5e-5);
    }
  }

  const qzar_time_cost_t cost = qzar_get_time_cost(handle_);
  EXPECT_GT(cost.pre_cost, 0);  // I420 is converted to BGRA first
  EXPECT_GT(cost.render_cost, 0);
  EXPECT_GT(cost.after_cost, 0);
  EXPECT_NEAR(cost.single_frame_cost,
              cost.pre_cost + cost.algo_total_cost + cost.render_cost + cost.after_cost, 1e-6);
  // Face tracking is off: its members stay 0.
  EXPECT_EQ(cost.face_scale_cost, 0);
  EXPECT_EQ(cost.face_track_cost, 0);
  EXPECT_EQ(cost.face_total_cost, 0);
  EXPECT_EQ(cost.img_seg_cost, 0);
  const qzar_time_cost_t none = qzar_get_time_cost(nullptr);
  const double* values = &none.pre_cost;
  for (int i = 0; i < 11; ++i) EXPECT_EQ(values[i], 0) << i;
}

// The limiter on a clock of the test's: 30 frames a second for ten seconds
// are all processed; from the next window on every second frame is the last
// processed picture again.
TEST_F(EffectInterfaceTest, TheLimiterAnswersEveryOtherFrameAtThirtyFramesASecond) {
  double now = 1000;
  EffectController::Clocks clocks;
  clocks.frame_stat = [&] { return now; };
  clocks.read_back = [&] { return now; };
  ::testing::internal::CaptureStdout();
  // Made here for its clocks, not by qzar_create: qzar_destroy would not
  // take it, so the test frees it itself.
  auto controller = std::make_unique<EffectController>(gl_.get(), 16, 8, clocks);
  handle_ = controller.get();
  std::vector<uint8_t> previous;
  std::vector<int> skipped_at;
  int lines = 0;
  qzar_set_debug_k_v(handle_, "print_log", "true");
  for (int i = 0; i < 320; ++i) {
    // Each frame its own colour, so a repeated picture shows.
    const uint8_t level = static_cast<uint8_t>(i % 200 + 20);
    Frame frame(solid(16, 8, level, 255 - level, 90), QZAR_IMAGE_FORMAT_BGRA, i);
    const qzar_time_cost_t before = qzar_get_time_cost(handle_);
    qzar_time_cost_t after{};
    qzar_image_t* raw = nullptr;
    ASSERT_EQ(qzar_process(handle_, &frame.image, &raw), 0) << i;
    Image out(raw);
    ASSERT_NE(out, nullptr) << i;
    EXPECT_EQ(out->timestamp, i);
    const std::vector<uint8_t> bytes(out->data, out->data + 16 * 8 * 4);
    if (out->own_data != 0) {
      skipped_at.push_back(i);
      EXPECT_EQ(bytes, previous) << i;
      after = qzar_get_time_cost(handle_);
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << i;
    }
    previous = bytes;
    now += 1000.0 / 30;
  }
  const std::string log = ::testing::internal::GetCapturedStdout();
  for (size_t at = log.find("VQDebugSDK"); at != std::string::npos;
       at = log.find("VQDebugSDK", at + 1)) {
    ++lines;
  }
  // The first measurement ends the first window (frame 300); the map of 30
  // follows one frame later and skips the odd entries.
  ASSERT_FALSE(skipped_at.empty());
  EXPECT_GE(skipped_at.front(), 300);
  EXPECT_LE(skipped_at.front(), 303);
  for (size_t k = 1; k < skipped_at.size(); ++k) EXPECT_EQ(skipped_at[k] - skipped_at[k - 1], 2);
  EXPECT_GE(skipped_at.size(), 8u);
  EXPECT_EQ(lines, 320 - static_cast<int>(skipped_at.size()));
  EXPECT_NE(log.find("VQDebug: _x_x_x_x_x_x_x_x_x_x_x_x_x_x_x \n"), std::string::npos);
  qzar_set_debug_k_v(handle_, "print_log", "false");

  // A skipped frame is answered with the cached picture only when that has
  // the frame's format and size. Frames of two layouts in turn, so that each
  // skipped one finds the other's picture cached, are all processed.
  const struct {
    int32_t code;
    int width;
  } layouts[] = {{QZAR_IMAGE_FORMAT_BGRA, 32}, {QZAR_IMAGE_FORMAT_RGBA, 16}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto& layout = layouts[i % 2];
    Frame other(solid(layout.width, 8, 1, 2, 3), layout.code);
    qzar_image_t* raw = nullptr;
    ASSERT_EQ(qzar_process(handle_, &other.image, &raw), 0);
    Image out(raw);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, layout.code);
    EXPECT_EQ(out->width, layout.width);
    EXPECT_EQ(out->own_data, 0);  // rendered, not a cached copy
    now += 1000.0 / 30;
  }
  handle_ = nullptr;
}

// A frame of an unknown code is still a frame the controller was asked to
// process: the limiter counts it and the stage costs start again from zero.
TEST_F(EffectInterfaceTest, UnknownCodesCountForTheLimiterAndClearTheCosts) {
  double now = 1000;
  EffectController::Clocks clocks;
  clocks.frame_stat = [&] { return now; };
  clocks.read_back = [&] { return now; };
  ::testing::internal::CaptureStdout();  // the limiter prints its maps
  auto controller = std::make_unique<EffectController>(gl_.get(), 16, 8, clocks);
  qzar_handle_t handle = controller.get();
  Frame frame(solid(16, 8, 10, 20, 30), QZAR_IMAGE_FORMAT_BGRA);
  auto changed = [&](auto change) {
    qzar_image_t image = frame.image;
    change(image);
    return image;
  };
  // So is a record whose pixels cannot be read as it declares them.
  const struct {
    const char* what;
    qzar_image_t image;
  } unknown[] = {
      {"code 1", changed([](qzar_image_t& i) { i.format = QZAR_IMAGE_FORMAT_UNSUPPORTED; })},
      {"code 9", changed([](qzar_image_t& i) { i.format = 9; })},
      {"null pixels", changed([](qzar_image_t& i) { i.data = nullptr; })},
      {"short stride", changed([](qzar_image_t& i) { i.stride = 63; })},
      {"odd NV12 height",
       changed([](qzar_image_t& i) { i.format = QZAR_IMAGE_FORMAT_NV12, i.height = 7; })},
  };
  for (const auto& c : unknown) {
    SCOPED_TRACE(c.what);
    qzar_image_t* raw = nullptr;
    ASSERT_EQ(qzar_process(handle, &frame.image, &raw), 0);
    Image(raw).reset();
    ASSERT_GT(qzar_get_time_cost(handle).single_frame_cost, 0);
    qzar_image_t* const held = reinterpret_cast<qzar_image_t*>(&now);  // left as it is
    raw = held;
    EXPECT_EQ(qzar_process(handle, &c.image, &raw), 0);
    EXPECT_EQ(raw, held);
    const qzar_time_cost_t cost = qzar_get_time_cost(handle);
    const double* values = &cost.pre_cost;
    for (int i = 0; i < 11; ++i) EXPECT_EQ(values[i], 0) << i;
  }

  // Ten seconds and a little of unknown frames at 30 a second end the first
  // two windows, so the limiter skips from the first real frames on.
  for (int i = 0; i < 310; ++i) {
    qzar_image_t odd = frame.image;
    odd.format = 9;
    qzar_image_t* raw = nullptr;
    ASSERT_EQ(qzar_process(handle, &odd, &raw), 0);
    now += 1000.0 / 30;
  }
  int repeated = 0;
  for (int i = 0; i < 6; ++i) {
    qzar_image_t* raw = nullptr;
    ASSERT_EQ(qzar_process(handle, &frame.image, &raw), 0);
    Image out(raw);
    ASSERT_NE(out, nullptr);
    if (out->own_data != 0) ++repeated;
    now += 1000.0 / 30;
  }
  ::testing::internal::GetCapturedStdout();
  // Every second frame once the map of 30 holds (2 or 3 of 6 by where it starts).
  EXPECT_GE(repeated, 2);
}

TEST(EffectImageTest, CreateImageCopiesTheFormatsByteCount) {
  const struct {
    int32_t format;
    int32_t w, h, stride;
    int64_t bytes;
  } cases[] = {
      {QZAR_IMAGE_FORMAT_NV12, 6, 4, 6, 36},   {QZAR_IMAGE_FORMAT_UNSUPPORTED, 6, 4, 10, 40},
      {QZAR_IMAGE_FORMAT_RGBA, 6, 4, 28, 112}, {QZAR_IMAGE_FORMAT_BGRA, 6, 4, 24, 96},
      {QZAR_IMAGE_FORMAT_UYVY, 6, 4, 0, 48},   {QZAR_IMAGE_FORMAT_I422, 6, 4, 6, 48},
      {QZAR_IMAGE_FORMAT_I420, 6, 4, 6, 36},   {QZAR_IMAGE_FORMAT_RGB, 6, 4, 18, 72},
      {QZAR_IMAGE_FORMAT_BGR, 6, 4, 0, 72},    {12, 6, 4, 7, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Exactly the count: a longer read would be caught by the address checker.
    std::vector<uint8_t> pixels(static_cast<size_t>(c.bytes));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(image_byte_count(c.format, c.w, c.h, c.stride), c.bytes);
    Image copy(create_image_t(c.format, pixels.data(), 1, c.w, c.h, c.stride, 3.25));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data, pixels.data());
    EXPECT_NE(copy->own_data, 0);
    EXPECT_EQ(copy->format, c.format);
    EXPECT_EQ(copy->width, c.w);
    EXPECT_EQ(copy->height, c.h);
    EXPECT_EQ(copy->stride, c.stride);
    EXPECT_EQ(copy->timestamp, 3.25);
    EXPECT_EQ(std::memcmp(copy->data, pixels.data(), pixels.size()), 0);
    // Without the flag the record points at the caller's pixels, which
    // destroy_image_t leaves alone.
    Image view(create_image_t_format(pixels.data(), 0, c.w, c.h, c.stride, 3.25, c.format));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->data, pixels.data());
    EXPECT_EQ(view->own_data, 0);
    EXPECT_EQ(view->format, c.format);
  }
  uint8_t byte = 0;
  EXPECT_EQ(create_image_t(QZAR_IMAGE_FORMAT_BGRA, nullptr, 1, 4, 4, 16, 0), nullptr);
  // A negative size that counts the bytes is no copy; a record that only
  // points at the pixels holds whatever sizes it is given.
  EXPECT_EQ(create_image_t(QZAR_IMAGE_FORMAT_BGRA, &byte, 1, -1, 4, 16, 0), nullptr);
  EXPECT_EQ(create_image_t(QZAR_IMAGE_FORMAT_BGRA, &byte, 1, 4, -4, 16, 0), nullptr);
  EXPECT_EQ(create_image_t(QZAR_IMAGE_FORMAT_BGRA, &byte, 1, 4, 4, -16, 0), nullptr);
  EXPECT_EQ(create_image_t(QZAR_IMAGE_FORMAT_NV12, &byte, 1, -2, 4, 2, 0), nullptr);
  // The stride of a code whose count it is not in is carried, not read.
  std::vector<uint8_t> nv12(36);
  for (size_t i = 0; i < nv12.size(); ++i) nv12[i] = static_cast<uint8_t>(i + 1);
  for (int32_t code : {QZAR_IMAGE_FORMAT_NV12, QZAR_IMAGE_FORMAT_I420}) {
    SCOPED_TRACE(code);
    Image copy(create_image_t(code, nv12.data(), 1, 6, 4, -6, 1.5));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->stride, -6);
    EXPECT_EQ(std::memcmp(copy->data, nv12.data(), nv12.size()), 0);
  }
  Image negative(create_image_t(QZAR_IMAGE_FORMAT_BGRA, &byte, 0, -1, 4, -16, 0));
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(negative->data, &byte);
  EXPECT_EQ(negative->width, -1);
  EXPECT_EQ(negative->stride, -16);
  destroy_image_t(nullptr);
  // Counts beyond 32 bits, and beyond 63.
  EXPECT_EQ(image_byte_count(QZAR_IMAGE_FORMAT_BGR, 50000, 50000, 0), 7500000000LL);
  EXPECT_EQ(image_byte_count(QZAR_IMAGE_FORMAT_NV12, 65536, 65536, 0), 6442450944LL);
  EXPECT_EQ(image_byte_count(QZAR_IMAGE_FORMAT_BGRA, 4, 2147483647, 2147483647),
            2147483647LL * 2147483647LL);
  EXPECT_EQ(image_byte_count(QZAR_IMAGE_FORMAT_RGB, 2147483647, 2147483647, 0), INT64_MAX);
}

TEST(EffectImageTest, VersionAndTheKeptNoOps) {
  EXPECT_STREQ(qzar_version(), "0.1.0.2023.0619.195500");
  EXPECT_STREQ(get_separator(), "/");
  char text[4] = "abc";
  wchar_t wide[4] = L"abc";
  EXPECT_EQ(ansi2uni("x", wide, 4), 0);
  EXPECT_EQ(uni2ansi(L"x", text, 4), 0);
  EXPECT_EQ(utf82uni("x", wide, 4), 0);
  EXPECT_EQ(uni2utf8(L"x", text, 4), 0);
  EXPECT_EQ(ansi2utf8("x", text, 4), -3);
  EXPECT_EQ(utf82ansi("x", text, 4), -3);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(std::wstring(wide), L"abc");
  printfLog("tag", "text");
  qzar_clear_opengl_context();
  qzar_destory_opengl_context();
  const double wall = get_timestamp();
  EXPECT_NEAR(wall, get_timestamp_milliseconds(), 1000);
}

}  // namespace
}  // namespace qzar
