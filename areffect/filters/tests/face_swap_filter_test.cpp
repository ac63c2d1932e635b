/*
 * Checks the face swap filter by drawing whole frames and comparing them with a reference picture
 * built from the same input, mask, meshes and triangles. track() paints the input picture and puts
 * matching landmarks into the LandMark singleton, draw() sends that picture from the camera
 * through the filter into a capture, and expect_as_reference() judges the result. make_filter()
 * has to run before any drawing, and after SetUp() has written the mask and set the data path.
 * LandMark and ResourceManager outlive each test, so TearDown() resets both.
 */
#include "areffect/filters/face_swap_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/tests/reference/face_places.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/knead_reference.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::FaceSwapFilter;
using ae::TextureObject;
using ae_reference::FacePlace;
using ae_reference::kHeight;
using ae_reference::kWidth;
using ae_reference::Picture;

// Opaque in the middle, fading to nothing at the edge.
Picture mask_picture() {
  Picture m;
  m.width = m.height = 64;
  m.rgba.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Pixel centres run from 0 to 63, so 31.5 is the exact middle and d reaches 1 at 32 pixels
      // from it.
      const double d = std::hypot(x - 31.5, y - 31.5) / 32;
      unsigned char* p = &m.rgba[static_cast<size_t>((y * 64 + x) * 4)];
      // Full up to d = 0.5, then a linear fall: d = 0.75 gives 0.5. Corners lie at about d = 1.39
      // and clamp to 0. The fade is in the colour channels; alpha stays 255.
      p[0] = p[1] = p[2] = ae_reference::to_byte(std::clamp((1 - d) * 2, 0.0, 1.0));
      p[3] = 255;
    }
  }
  return m;
}

class FaceSwapFilterTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // The process id keeps test processes running side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("face_swap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "res" / "texture");
    mask_ = mask_picture();
    const std::string path = (folder_ / "res" / "texture" / "faceswap_mask.png").string();
    stbi_write_png(path.c_str(), mask_.width, mask_.height, 4, mask_.rgba.data(), mask_.width * 4);
    ae::ResourceManager::get_instance()->init_data_path(folder_.string() + "/");
    ae::LandMark::get_instance()->set_face_image_size(static_cast<float>(kWidth),
                                                      static_cast<float>(kHeight));
  }
  void TearDown() override {
    // A null frame empties the store, so the next test does not start with this one's faces.
    ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
    ae::ResourceManager::get_instance()->init_data_path("");
    camera_.remove_all_targets();
    // Null when a test never made the filter or has already released it itself, as
    // OneFaceOrNoneIsACopy does.
    if (filter_ != nullptr) {
      filter_->remove_all_targets();
      filter_->release();
    }
    if (capture_ != nullptr) capture_->release();
    if (image_ != nullptr) image_->release(true);
    std::filesystem::remove_all(folder_);
    GLTest::TearDown();
  }
  void make_filter() {
    filter_ = FaceSwapFilter::create();
    ASSERT_NE(filter_, nullptr);
    capture_ = new ae_test::Capture();
    camera_.add_target(filter_);
    filter_->add_target(capture_);
  }
  void track(const std::vector<FacePlace>& faces) {
    input_ = ae_reference::face_picture(faces);
    // Each face gets its own soft tint, so whose content lands where shows.
    for (size_t i = 0; i < faces.size(); ++i) {
      // The first four tints all differ: face 0 loses red, face 1 green and blue, face 2 red and
      // blue, face 3 blue alone.
      const double tint[3] = {i % 2 == 0 ? -0.5 : 0.0, i % 3 == 1 ? -0.5 : 0.0,
                              i == 0 ? 0.0 : -0.4};
      const double r = 90 * faces[i].scale;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const double d2 =
              (x - faces[i].x) * (x - faces[i].x) + (y - faces[i].y) * (y - faces[i].y);
          const double k = std::exp(-d2 / (2 * r * r));
          // Here the tint would change a byte by at most 0.5 x 0.001 x 255, about 0.13 of a level,
          // so the pixel is left as it is.
          if (k < 1e-3) continue;
          unsigned char* p = &input_.rgba[static_cast<size_t>((y * kWidth + x) * 4)];
          // The tint multiplies what is already there, so where two faces' tints overlap both
          // apply.
          for (int c = 0; c < 3; ++c)
            p[c] = ae_reference::to_byte(p[c] / 255.0 * (1 + tint[c] * k));
        }
      }
    }
    faceAR::IFaceFrame frame;
    frame.status = 200;
    for (size_t i = 0; i < faces.size(); ++i) {
      // Ids start at 30, so an id never equals its face's index.
      frame.face_ids.push_back(static_cast<int32_t>(30 + i));
      frame.face_boxes.push_back({static_cast<float>(faces[i].x - 100),
                                  static_cast<float>(faces[i].y - 100), 200, 200, 0});
      std::vector<fau::Point2D> record;
      for (const auto& p : ae_reference::face_record(faces[i])) {
        record.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), 0});
      }
      frame.landmarks.push_back(record);
    }
    ae::LandMark::get_instance()->set_face_frame(&frame, 0, 0, 0);
  }
  Picture draw() {
    // Each call uploads input_ afresh, which lets a test call track() again between draws; the
    // previous texture is given up first.
    if (image_ != nullptr) image_->release(true);
    image_ = ae_reference::texture_of(input_);
    camera_.release_texture_object(true);
    camera_.set_texture_object(image_, ae::NO_ROTATION);
    // Counting up before use gives each frame of a test its own, later time.
    camera_.update_targets(++time_);
    return ae_reference::captured(*capture_);
  }
  void expect_as_reference(size_t faces, const std::string& name) {
    const Picture drawn = draw();
    ASSERT_EQ(drawn.width, kWidth);
    std::vector<std::vector<double>> meshes;
    // At most four faces are swapped, so with five tracked the reference gets four meshes and the
    // fifth face must stay as it was.
    for (size_t f = 0; f < std::min<size_t>(faces, 4); ++f) {
      std::vector<float> mesh;
      ae::LandMark::get_instance()->get_swap_face_vertex(mesh, static_cast<int>(f));
      ASSERT_EQ(mesh.size(), 102u);
      meshes.emplace_back(mesh.begin(), mesh.end());
    }
    std::vector<float> uv;
    ae::LandMark::get_instance()->get_face_swap_mask_uv(uv);
    std::vector<int> triangles;
    ae::LandMark::get_instance()->get_face_swap_triangle_indices(triangles);
    std::vector<bool> near_edges;
    Picture reference = ae_reference::face_swap_reference(
        input_, mask_, meshes, {uv.begin(), uv.end()}, triangles, &near_edges);
    for (size_t i = 0; i < near_edges.size(); ++i) {
      // Pixels the reference marks as near an edge take the drawn value, so they cannot count as a
      // difference. The saved reference picture holds these copied pixels too.
      if (near_edges[i]) std::copy_n(&drawn.rgba[i * 4], 4, &reference.rgba[i * 4]);
    }
    ae_reference::save_pictures(name, input_, drawn, reference);
    const auto difference = ae_reference::compare(drawn, reference, 2, 3);
    EXPECT_EQ(difference.over_tolerance, 0) << name << ": worst " << difference.max_level;
    // Guards against a match in which nothing happened: somewhere the drawn frame must differ from
    // the input by more than 20 levels.
    EXPECT_GT(ae_reference::compare(drawn, input_, 2, 3).max_level, 20)
        << name << " swapped nothing";
  }

  std::filesystem::path folder_;
  Picture mask_;
  ae::Source camera_;
  FaceSwapFilter* filter_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* image_ = nullptr;
  Picture input_;
  int64_t time_ = 0;
};

TEST_F(FaceSwapFilterTest, TwoToFourFacesTakeTheNextFacesContent) {
  make_filter();
  EXPECT_TRUE(filter_->has_mask());
  track({{400, 360, 0.9}, {900, 330, 0.6}});
  expect_as_reference(2, "face_swap_two");
  // The same filter goes from two faces to three and then five, so its state has to follow a
  // changing count.
  track({{250, 250, 0.5}, {640, 420, 0.7}, {1020, 260, 0.45}});
  expect_as_reference(3, "face_swap_three");
  const std::vector<FacePlace> five = {
      {200, 200, 0.4}, {640, 180, 0.5}, {1080, 200, 0.4}, {400, 540, 0.45}, {880, 540, 0.35}};
  track(five);
  expect_as_reference(5, "face_swap_five");
  EXPECT_EQ(filter_->face_count(), 4);
}

TEST_F(FaceSwapFilterTest, OneFaceOrNoneIsACopy) {
  make_filter();
  track({{640, 360, 0.9}});
  // A lone face has no other to take content from; the tolerance of 0 demands an exact copy.
  EXPECT_EQ(ae_reference::compare(draw(), input_, 0).max_level, 0);
  ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
  EXPECT_EQ(ae_reference::compare(draw(), input_, 0).max_level, 0);
  // A package without the mask picture still makes the filter.
  filter_->remove_all_targets();
  camera_.remove_all_targets();
  filter_->release();
  // Keeps TearDown() from releasing the filter a second time.
  filter_ = nullptr;
  // The path has to change before create() for the new filter to find no mask there; TearDown()
  // sets it back.
  ae::ResourceManager::get_instance()->init_data_path("/nonexistent/");
  auto* bare = FaceSwapFilter::create();
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->has_mask());
  bare->release();
}

}  // namespace
