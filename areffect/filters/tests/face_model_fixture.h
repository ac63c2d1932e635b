#pragma once
// What the tests of the two filters on the 225-point face model share: the
// face as a tracker of that model would hand it in, the face and beard
// pictures in a package folder, and a chain that feeds input 0 (drawn over)
// and input 1 (the camera image) and captures the result.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/filters/face_model.h"
#include "areffect/filters/tests/reference/face_fixture.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/render/filter/filter.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace face_model_test {

using ae::TextureObject;
using ae_reference::Picture;
namespace face_model = ae::face_model;

inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 720;
inline const ae_reference::FaceBox kBox{640, 380, 560};

// A 225-point face as a tracker of the model would hand it in: the default
// layout's face (landmarks and the points derived from them) placed in the
// box, the frame border where it is.
inline std::vector<float> model_face(const ae_reference::FaceBox& box) {
  const auto& layout = face_model::default_layout();
  std::vector<float> face(layout.begin(), layout.end());
  for (int k = 0; k < face_model::kPoints; ++k) {
    if ((k >= 150 && k <= 157) || (k >= 192 && k <= 215)) continue;
    const size_t i = static_cast<size_t>(2 * k);
    face[i] = static_cast<float>((box.cx + (layout[i] - 0.5) * box.size) / kWidth);
    face[i + 1] = static_cast<float>((box.cy + (layout[i + 1] - 0.5) * box.size) / kHeight);
  }
  return face;
}

// What the store's 496-point mesh of face 0 becomes on the model, step by
// step as face_model.h lays the mapping out: the landmarks, the contour from
// the mesh's unturned copy, the frame border, the derived rings.
inline std::vector<float> mapped_store_face() {
  const std::vector<float> mesh = ae_reference::store_mesh();
  std::vector<float> face(face_model::kFloats, -1.0f);
  std::copy_n(mesh.begin(), 300, face.begin());
  for (size_t j = 0; j < face_model::kContour; ++j) {
    const size_t k = static_cast<size_t>(face_model::smallFaceIndx[j]);
    face[2 * k] = mesh[2 * (455 + j)];
    face[2 * k + 1] = mesh[2 * (455 + j) + 1];
  }
  const auto& layout = face_model::default_layout();
  for (int k = 0; k < face_model::kPoints; ++k) {
    if ((k >= 150 && k <= 157) || (k >= 192 && k <= 215)) {
      face[static_cast<size_t>(2 * k)] = layout[static_cast<size_t>(2 * k)];
      face[static_cast<size_t>(2 * k + 1)] = layout[static_cast<size_t>(2 * k + 1)];
    }
  }
  face_model::derive_points(face.data());
  return face;
}

// Colours and an alpha that both vary over the picture, so a wrong
// coordinate or coefficient shows.
inline Picture overlay_picture(int size, bool beard) {
  Picture p;
  p.width = p.height = size;
  p.rgba.resize(static_cast<size_t>(size * size * 4));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * size + x) * 4)];
      const double u = (x + 0.5) / size, v = (y + 0.5) / size;
      o[0] = ae_reference::to_byte(beard ? 0.25 : 0.2 + 0.7 * u);
      o[1] = ae_reference::to_byte(beard ? 0.15 : 0.9 - 0.6 * v);
      o[2] = ae_reference::to_byte(beard ? 0.1 : 0.5 + 0.4 * std::sin(9 * u));
      // The beard's alpha below the nose; the face picture's over the face.
      const double a = beard ? std::clamp((v - 0.55) * 6, 0.0, 1.0) * (0.6 + 0.4 * u)
                             : std::clamp(1.4 - 2.6 * std::hypot(u - 0.5, v - 0.5), 0.0, 1.0);
      o[3] = ae_reference::to_byte(a);
    }
  }
  return p;
}

// What input 0 holds before the filter draws over it.
inline Picture target_picture() {
  Picture p = ae_reference::blank_picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * kWidth + x) * 4)];
      o[0] = static_cast<unsigned char>(30 + (x * 7 + y * 3) % 200);
      o[1] = static_cast<unsigned char>(200 - y / 5);
      o[2] = static_cast<unsigned char>(x / 7);
      o[3] = 200;
    }
  }
  return p;
}

inline std::vector<double> doubles(const std::vector<float>& v) { return {v.begin(), v.end()}; }
template <size_t N>
inline std::vector<double> doubles(const std::array<float, N>& v) {
  return {v.begin(), v.end()};
}
inline std::vector<int> ints(const std::vector<uint32_t>& v) { return {v.begin(), v.end()}; }
template <size_t N>
inline std::vector<int> ints(const std::array<uint32_t, N>& v) {
  return {v.begin(), v.end()};
}

class FaceModelFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("face_thin_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "res" / "texture");
    face_picture_ = overlay_picture(128, false);
    beard_picture_ = overlay_picture(128, true);
    write(face_picture_, "face.png");
    write(beard_picture_, "beard.png");
    ae::ResourceManager::get_instance()->init_data_path(folder_.string() + "/");
    image_ = ae_reference::face_picture(kWidth, kHeight, kBox);
    target_ = target_picture();
    face_ = model_face(kBox);
  }
  void TearDown() override {
    ae_reference::clear_store();
    ae::ResourceManager::get_instance()->init_data_path("");
    output_.release_texture_object(true);
    camera_.release_texture_object(true);
    output_.remove_all_targets();
    camera_.remove_all_targets();
    if (filter_ != nullptr) {
      filter_->remove_all_targets();
      filter_->release();
    }
    if (capture_ != nullptr) capture_->release();
    std::filesystem::remove_all(folder_);
    GLTest::TearDown();
  }
  void write(const Picture& p, const char* name) {
    const std::string path = (folder_ / "res" / "texture" / name).string();
    stbi_write_png(path.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4);
  }
  // Input 0 is drawn over, input 1 is the camera image.
  template <class F>
  F* make() {
    F* made = F::create();
    EXPECT_NE(made, nullptr);
    if (made == nullptr) return nullptr;
    filter_ = made;
    capture_ = new ae_test::Capture();
    output_.add_target(made, 0);
    camera_.add_target(made, 1);
    made->add_target(capture_);
    return made;
  }
  template <class F>
  void feed_directly(F* filter) {
    filter->set_face_reader([this](std::vector<float>& out) {
      out = face_;
      return true;
    });
  }
  // `rotation` is input 0's.
  Picture draw(ae::RotationMode rotation = ae::NO_ROTATION) {
    TextureObject* target = ae_reference::texture_of(target_);
    TextureObject* image = ae_reference::texture_of(image_);
    output_.release_texture_object(true);
    camera_.release_texture_object(true);
    output_.set_texture_object(target, rotation);
    camera_.set_texture_object(image, ae::NO_ROTATION);
    output_.update_targets(++time_);
    camera_.update_targets(time_);
    target->release(true);
    image->release(true);
    return ae_reference::captured(*capture_);
  }
  // The drawn frame against `reference`, edges of triangles and of the frame
  // left out; the four pictures saved under `name`.
  void expect_as(const Picture& drawn, Picture reference, const std::vector<bool>& bands,
                 const std::string& name) {
    ASSERT_EQ(drawn.width, kWidth);
    for (size_t i = 0; i < bands.size(); ++i) {
      if (bands[i]) std::copy_n(&drawn.rgba[i * 4], 4, &reference.rgba[i * 4]);
    }
    ae_reference::save_pictures(name, image_, drawn, reference);
    const auto difference = ae_reference::compare(drawn, reference, 2, 3);
    EXPECT_EQ(difference.over_tolerance, 0) << name << ": worst " << difference.max_level;
  }

  std::filesystem::path folder_;
  Picture face_picture_, beard_picture_, image_, target_;
  std::vector<float> face_;
  ae::Source output_, camera_;
  ae::Filter* filter_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  int64_t time_ = 0;
};
}  // namespace face_model_test
