/*
 * Draws with the video swap filter and checks its pixels against positions and colours computed
 * here. The fixture writes a white mask picture, changes into its folder, creates the filter and
 * joins camera, filter and capture; tests then set the video and, where needed, the merge type and
 * the faces before calling draw(). The video picture's colours depend on position, so a misplaced
 * pixel shows up, while the camera picture is one flat colour. Tracked faces sit in a store that
 * outlasts a test, so it is emptied before and after each one.
 */
#include "areffect/filters/video_swap_filter.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "areffect/engine/face/face_frame.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/filters/tests/reference/gl_picture.h"
#include "areffect/filters/tests/reference/sampling.h"
#include "areffect/render/tests/gl_capture.h"
#include "areffect/render/tests/gl_test_context.h"

namespace {

using ae::TextureObject;
using ae::VideoSwapFilter;
using ae_reference::Picture;

constexpr int kW = 1280;
constexpr int kH = 720;

Picture picture(int w, int h, const std::function<std::array<unsigned char, 3>(int, int)>& colour) {
  Picture p;
  p.width = w, p.height = h;
  p.rgba.resize(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto c = colour(x, y);
      unsigned char* o = &p.rgba[static_cast<size_t>((y * w + x) * 4)];
      o[0] = c[0], o[1] = c[1], o[2] = c[2], o[3] = 255;
    }
  }
  return p;
}

// Red grows with x and green with y, and blue alternates between 20 and 220 in tiles of 64 pixels,
// so a shift, flip or wrong scale changes the sampled colour.
Picture video_picture() {
  return picture(kW, kH, [](int x, int y) {
    return std::array<unsigned char, 3>{
        static_cast<unsigned char>(x * 255 / (kW - 1)),
        static_cast<unsigned char>(y * 255 / (kH - 1)),
        static_cast<unsigned char>((x / 64 + y / 64) % 2 ? 220 : 20)};
  });
}

// 150 landmarks (pixels) spread over a face-sized area around (cx, cy).
std::vector<float> face_landmarks(float cx, float cy, float size) {
  std::vector<float> points;
  for (int i = 0; i < 150; ++i) {
    const float angle = static_cast<float>(i) * 2.39996f;
    // 37 and 150 share no factor, so the radii run through 150 different steps from 0.3 to just
    // under 1.0 of size. The points are the same on every call, alternate x and y in the returned
    // 300 floats, and spread 0.8 times as far in height.
    const float r = size * (0.3f + 0.7f * static_cast<float>((i * 37) % 150) / 150.0f);
    points.push_back(cx + r * std::cos(angle));
    points.push_back(cy + 0.8f * r * std::sin(angle));
  }
  return points;
}

// The triangles of the swap mesh over `vertices` (0..1) cover the pixel
// centre (x, y) of a w × h area.
bool in_mesh(const std::vector<float>& vertices, const std::vector<int>& triangles, double x,
             double y, double w, double h) {
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    double px[3], py[3];
    for (int k = 0; k < 3; ++k) {
      px[k] = vertices[static_cast<size_t>(2 * triangles[t + k])] * w;
      py[k] = vertices[static_cast<size_t>(2 * triangles[t + k] + 1)] * h;
    }
    double s[3];
    for (int k = 0; k < 3; ++k) {
      const int n = (k + 1) % 3;
      // The sign tells on which side of edge k the point lies. Equal signs for all three edges
      // mean inside, and both signs are accepted, so the winding of a triangle does not matter; a
      // point on an edge counts as covered.
      s[k] = (px[n] - px[k]) * (y - py[k]) - (py[n] - py[k]) * (x - px[k]);
    }
    if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0)) return true;
  }
  return false;
}

class VideoSwapTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // The mask is looked up relative to the working folder.
    previous_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("video_swap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "res" / "texture");
    const Picture white = picture(64, 64, [](int, int) {
      return std::array<unsigned char, 3>{255, 255, 255};
    });
    stbi_write_png((dir_ / VideoSwapFilter::k_mask_path).c_str(), 64, 64, 4, white.rgba.data(),
                   64 * 4);
    // The filter looks for its mask when it is created, so both the file and the working folder
    // have to be ready before make().
    std::filesystem::current_path(dir_);
    make();
    auto attrs = TextureObject::_s_default_texture_attributes;
    camera_image_ = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &attrs);
    // One flat colour, so a merged face comes out flat too and can be compared with a single
    // expected colour.
    const Picture camera = picture(kW, kH, [](int, int) {
      return std::array<unsigned char, 3>{100, 120, 140};
    });
    camera_image_->upload_pixels(camera.rgba.data());
    camera_image_->get_texture();
    video_ = video_picture();
    video_image_ = ae::Context::get_instance()->texture_cache()->fetch_object(kW, kH, &attrs);
    video_image_->upload_pixels(video_.rgba.data());
    video_image_->get_texture();
    ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
  }
  void TearDown() override {
    // The filter goes first, so the chain is taken apart before the capture and the images are
    // released. The working folder is restored before its directory is deleted.
    drop();
    ae::LandMark::get_instance()->set_face_frame(nullptr, 0, 0, 0);
    capture_->release();
    camera_image_->release(true);
    video_image_->release(true);
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(dir_);
    GLTest::TearDown();
  }
  void make() {
    swap_ = VideoSwapFilter::create();
    ASSERT_NE(swap_, nullptr);
    // The capture outlives a filter: a test may drop() and make() again, and the second filter
    // draws into the same one.
    if (capture_ == nullptr) capture_ = new ae_test::Capture();
    camera_.add_target(swap_);
    swap_->add_target(capture_);
  }
  // Takes the filter out of both ends of the chain before releasing it; swap_ stays null until the
  // next make().
  void drop() {
    camera_.remove_all_targets();
    camera_.release_texture_object(true);
    swap_->remove_all_targets();
    swap_->Source::release();
    swap_ = nullptr;
  }
  void set_video() {
    swap_->set_property("vid_texture", static_cast<int>(video_image_->get_texture()));
    swap_->set_property("vid_width", static_cast<float>(kW));
    swap_->set_property("vid_height", static_cast<float>(kH));
  }
  // Gives the camera its image afresh and a later time for each frame, then reads back what
  // reached the capture.
  Picture draw() {
    camera_.release_texture_object(true);
    camera_.set_texture_object(camera_image_, ae::NO_ROTATION);
    camera_.update_targets(++time_);
    return ae_reference::captured(*capture_);
  }
  // One tracked camera face with these landmarks (pixels).
  void track_face(const std::vector<fau::Point2D>& marks) {
    ae::LandMark* store = ae::LandMark::get_instance();
    store->set_face_image_size(static_cast<float>(kW), static_cast<float>(kH));
    faceAR::IFaceFrame frame;
    frame.status = 200;
    frame.face_ids.push_back(1);
    frame.face_boxes.push_back({400, 200, 300, 300, 0});
    frame.landmarks.push_back(marks);
    store->set_face_frame(&frame, 0, 0, 0);
  }
  // A camera face through the store, and the video face the filter is given.
  void give_faces() {
    // The two faces differ in place and size: the camera's centres on (550, 350), the video's on
    // (800, 380). A face drawn in the wrong place would be noticed.
    const auto camera_points = face_landmarks(550, 350, 160);
    std::vector<fau::Point2D> marks;
    for (size_t i = 0; i < camera_points.size(); i += 2)
      marks.push_back({camera_points[i], camera_points[i + 1], 0});
    track_face(marks);
    // A member, so the points stay valid after this returns: the filter is handed a bare pointer,
    // and the test builds its expected mesh from the same points.
    video_points_ = face_landmarks(800, 380, 200);
    swap_->set_property("landmark", video_points_.data());
    float rgb[3] = {200, 150, 100};
    swap_->set_property("merge_rgb", static_cast<float*>(rgb));
  }

  std::filesystem::path previous_dir_, dir_;
  ae::Source camera_;
  VideoSwapFilter* swap_ = nullptr;
  ae_test::Capture* capture_ = nullptr;
  TextureObject* camera_image_ = nullptr;
  TextureObject* video_image_ = nullptr;
  Picture video_;
  std::vector<float> video_points_;
  int64_t time_ = 0;
};

// The background of each merge type: the video where output pixel (x, y)
// shows video coordinates `at`.
TEST_F(VideoSwapTest, BackgroundsOfEveryMergeType) {
  struct Case {
    int type;
    const char* name;
    std::function<std::array<double, 2>(double, double)> at;  // normalised output -> video
  };
  const double px = 320.0 / kW, py = 180.0 / kH, pw = 640.0 / kW, ph = 360.0 / kH;
  const std::vector<Case> cases = {
      {0, "video_swap_normal",
       [](double u, double v) {
         return std::array<double, 2>{u, v};
       }},
      {1, "video_swap_pip",
       [=](double u, double v) {
         // Here the frame covers 0.25 to 0.75 both ways and shows the whole video: u = 0.3 reads
         // 0.05 / 0.5 = 0.1. Around it the full-size video stays.
         if (u > px && u < px + pw && v > py && v < py + ph)
           return std::array<double, 2>{(u - px) / pw, (v - py) / ph};
         return std::array<double, 2>{u, v};
       }},
      {2, "video_swap_left_right",
       [](double u, double v) {
         // Each half shows the whole width: u = 0.25 and u = 0.75 both read 0.5.
         return std::array<double, 2>{u < 0.5 ? 2 * u : 2 * u - 1, v};
       }},
      {3, "video_swap_up_down",
       [](double u, double v) {
         return std::array<double, 2>{u, v < 0.5 ? 2 * v : 2 * v - 1};
       }},
  };
  set_video();
  swap_->set_property("pip_x", 320.0f);
  swap_->set_property("pip_y", 180.0f);
  swap_->set_property("pip_width", 640.0f);
  swap_->set_property("pip_height", 360.0f);
  for (const Case& c : cases) {
    swap_->set_property("type", c.type);
    const Picture drawn = draw();
    ASSERT_EQ(drawn.width, kW);
    ASSERT_EQ(drawn.height, kH);
    Picture reference = drawn;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const auto at = c.at((x + 0.5) / kW, (y + 0.5) / kH);
        const auto s = video_.sample(at[0], at[1]);
        unsigned char* o = &reference.rgba[static_cast<size_t>((y * kW + x) * 4)];
        for (int k = 0; k < 4; ++k) o[k] = ae_reference::to_byte(s[k]);
      }
    }
    ae_reference::save_pictures(c.name, video_, drawn, reference);
    // The pip frame's rim falls between pixels: leave a pixel's band.
    const auto difference = ae_reference::compare(drawn, reference, 2, 1);
    // The frame's rim is 2 * (640 + 360) = 2000 pixels long, and two pixels for each of these may
    // differ, 4000 in all; the other types must match everywhere.
    EXPECT_LE(difference.over_tolerance, c.type == 1 ? 2 * (640 + 360) * 2 : 0) << c.name;
  }
}

TEST_F(VideoSwapTest, TheCameraFaceTakesTheVideoFacesPlaceAndSkin) {
  ASSERT_TRUE(swap_->has_mask());
  set_video();
  give_faces();
  std::vector<float> vertices;
  std::vector<int> triangles;
  ae::LandMark::get_instance()->get_swap_face_vertex(vertices, video_points_.data(), kW, kH);
  ae::LandMark::get_instance()->get_face_swap_triangle_indices(triangles);
  ASSERT_EQ(vertices.size(), 102u);
  for (const int type : {0, 2}) {
    swap_->set_property("type", type);
    const Picture drawn = draw();
    EXPECT_EQ(swap_->face_count(), 1);
    // With a camera of one colour and a full mask the face is the video's
    // skin colour; elsewhere the video shows.
    const double x0 = type == 2 ? kW / 2.0 : 0.0, fw = type == 2 ? kW / 2.0 : kW;
    // The mesh's coverage of every pixel centre, inside its bounding box.
    double left = kW, right = 0, bottom = kH, top = 0;
    // For type 2 the mesh is squeezed into the right half: a vertex at x 0.625 lands at 640 +
    // 0.625 * 640 = 1040. The box only spares testing every pixel of the picture; bottom is its
    // smallest y.
    for (size_t i = 0; i < vertices.size(); i += 2) {
      left = std::min(left, x0 + vertices[i] * fw), right = std::max(right, x0 + vertices[i] * fw);
      bottom = std::min(bottom, vertices[i + 1] * double{kH}),
      top = std::max(top, vertices[i + 1] * double{kH});
    }
    std::vector<char> covered(static_cast<size_t>(kW * kH), 0);
    for (int y = std::max(0, static_cast<int>(bottom)); y < std::min(kH, static_cast<int>(top) + 1);
         ++y) {
      for (int x = std::max(0, static_cast<int>(left));
           x < std::min(kW, static_cast<int>(right) + 1); ++x) {
        covered[static_cast<size_t>(y * kW + x)] =
            in_mesh(vertices, triangles, x + 0.5 - x0, y + 0.5, fw, kH);
      }
    }
    int face = 0, wrong = 0;
    for (int y = 1; y < kH - 1; ++y) {
      for (int x = 1; x < kW - 1; ++x) {
        // Looks at the pixel and its eight neighbours. A pixel near the mesh's edge is neither
        // inside nor outside and is left unchecked, since the drawn coverage may differ there by a
        // pixel. The loops start at 1 and stop one short to keep the neighbours in the picture.
        bool inside = true, outside = true;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const bool in = covered[static_cast<size_t>((y + dy) * kW + x + dx)] != 0;
            inside = inside && in;
            outside = outside && !in;
          }
        }
        const unsigned char* o = drawn.at(x, y);
        if (inside) {
          ++face;
          wrong += std::abs(o[0] - 200) > 2 || std::abs(o[1] - 150) > 2 || std::abs(o[2] - 100) > 2;
        } else if (outside) {
          // For type 2 both halves repeat the video. The left half is all outside the mesh, so it
          // also shows that no face is drawn there.
          const double u = type == 2 ? std::fmod((x + 0.5) / kW * 2, 1.0) : (x + 0.5) / kW;
          const auto s = video_.sample(u, (y + 0.5) / kH);
          wrong += std::abs(o[0] - ae_reference::to_byte(s[0])) > 2 ||
                   std::abs(o[2] - ae_reference::to_byte(s[2])) > 2;
        }
      }
    }
    ae_reference::save_pictures(type == 0 ? "video_swap_face" : "video_swap_face_right_half",
                                video_, drawn, drawn);
    // Without this, a mesh covering nothing and a face never drawn would pass with wrong at 0.
    EXPECT_GT(face, 20000) << type;
    EXPECT_EQ(wrong, 0) << type;
  }
}

TEST_F(VideoSwapTest, SettersKeepTheirValuesAgainstNonPositiveInput) {
  swap_->set_property("pip_width", 300.0f);
  for (const float ignored : {0.0f, -4.0f}) {
    swap_->set_property("pip_width", ignored);
    EXPECT_FLOAT_EQ(swap_->pip_width(), 300.0f);
  }
  // Not set in this test, so it still has the value the filter was created with.
  EXPECT_FLOAT_EQ(swap_->pip_height(), 0.2f);
  // Null pointers only have to be accepted here; the casts give them the property's type, which a
  // bare nullptr does not carry.
  swap_->set_property("landmark", static_cast<float*>(nullptr));
  swap_->set_property("merge_rgb", static_cast<float*>(nullptr));
  swap_->set_property("cam_src", static_cast<unsigned char*>(nullptr));
  ae::Filter* by_name = ae::Filter::create("VideoSwapFilter");
  ASSERT_NE(by_name, nullptr);
  EXPECT_NE(dynamic_cast<VideoSwapFilter*>(by_name), nullptr);
  by_name->Source::release();
}

TEST_F(VideoSwapTest, AFaceWithoutAWholeSwapMeshLeavesTheVideoAlone) {
  set_video();
  // A tracked face of too few landmarks: the store has no swap mesh for it.
  track_face(std::vector<fau::Point2D>(20, fau::Point2D{550, 350, 0}));
  ASSERT_EQ(ae::LandMark::get_instance()->get_face_list(), 1);
  video_points_ = face_landmarks(800, 380, 200);
  swap_->set_property("landmark", video_points_.data());
  const Picture drawn = draw();
  // The face is counted all the same; only its drawing is left out. The points checked are the
  // centre of the video face, where it would show, and one far from it.
  EXPECT_EQ(swap_->face_count(), 1);
  for (const auto& [x, y] : {std::pair{800, 380}, std::pair{100, 50}}) {
    const auto s = video_.sample((x + 0.5) / kW, (y + 0.5) / kH);
    EXPECT_NEAR(drawn.at(x, y)[0], ae_reference::to_byte(s[0]), 2);
    EXPECT_NEAR(drawn.at(x, y)[2], ae_reference::to_byte(s[2]), 2);
  }
}

TEST_F(VideoSwapTest, WithoutAMaskPictureTheVideoStillShows) {
  // The mask was looked for when SetUp() created the filter, so removing the file takes effect
  // only with a new filter. TearDown() drops that one.
  drop();
  std::filesystem::remove(dir_ / VideoSwapFilter::k_mask_path);
  make();
  EXPECT_FALSE(swap_->has_mask());
  set_video();
  const Picture drawn = draw();
  const auto s = video_.sample((100 + 0.5) / kW, (50 + 0.5) / kH);
  EXPECT_NEAR(drawn.at(100, 50)[0], ae_reference::to_byte(s[0]), 2);
}

}  // namespace
