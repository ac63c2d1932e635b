/*
 * Checks the lower-face mesh and the frames beard_filter draws with it, on the CPU and without
 * golden pictures. The triangle table is tested first as plain geometry over the default layout.
 * The drawing test then takes one filter through the default model, a face from the store and a
 * face fed directly. After each draw it checks the widened mesh, then hands the filter's own
 * vertex arrays to a software reference and compares pixels. The filter keeps its last mesh
 * between frames, so the order of those stages matters. The last test covers creation without the
 * beard picture and creation by name.
 */
#include "areffect/filters/beard_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "areffect/filters/tests/face_model_fixture.h"
#include "areffect/filters/tests/reference/face_thin_reference.h"

namespace {

using ae::beard_filter;
using ae_reference::Picture;
using face_model_test::doubles;
using face_model_test::ints;
using face_model_test::kBox;
using face_model_test::kHeight;
using face_model_test::kWidth;
namespace face_model = ae::face_model;
using BeardFilterTest = face_model_test::FaceModelFilterTest;

// 45 triangles, 135 indices over model points up to 133; on the default
// layout each is counter-clockwise and they tile their hull without overlap:
// their areas add up to the hull's.
TEST(BeardTriangleTest, FortyFiveTrianglesOverTheLowerFace) {
  const auto& t = beard_filter::beard_triangle;
  ASSERT_EQ(t.size(), 135u);
  EXPECT_EQ(*std::max_element(t.begin(), t.end()), 133u);
  const auto& m = face_model::default_layout();
  const auto at = [&](uint32_t k) { return std::array<double, 2>{m[2 * k], m[2 * k + 1]}; };
  // Twice the signed area of the triangle o, a, b; the sign gives its turning direction, which
  // both the orientation check and the hull rely on.
  const auto cross = [](std::array<double, 2> o, std::array<double, 2> a, std::array<double, 2> b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (b[0] - o[0]) * (a[1] - o[1]);
  };
  double sum = 0;
  std::vector<std::array<double, 2>> points;
  for (size_t i = 0; i < t.size(); i += 3) {
    const double area = cross(at(t[i]), at(t[i + 1]), at(t[i + 2])) / 2;
    EXPECT_GT(area, 0) << "triangle " << i / 3;
    sum += area;
    for (size_t j = 0; j < 3; ++j) points.push_back(at(t[i + j]));
  }
  // The hull by the monotone chain.
  std::sort(points.begin(), points.end());
  // Neighbouring triangles share points, so the list holds duplicates; unique drops only adjacent
  // ones and therefore needs the sort before it.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<std::array<double, 2>> hull;
  for (int pass = 0; pass < 2; ++pass) {
    // The second pass may pop only points it added itself; without this mark it could eat into the
    // half already built.
    const size_t start = hull.size();
    for (const auto& p : points) {
      // Zero is popped as well as negative, so points in the middle of a straight edge do not stay
      // as corners.
      while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0) {
        hull.pop_back();
      }
      hull.push_back(p);
    }
    // The last point of each half is the first of the other, so it is dropped here to appear once.
    hull.pop_back();
    std::reverse(points.begin(), points.end());
  }
  double hull_area = 0;
  for (size_t i = 0; i < hull.size(); ++i) {
    const auto& a = hull[i];
    const auto& b = hull[(i + 1) % hull.size()];
    hull_area += (a[0] * b[1] - b[0] * a[1]) / 2;
  }
  EXPECT_NEAR(sum, hull_area, 1e-9);
  // Below the eyes: every point lies under the nose wings' top.
  for (uint32_t k : t) EXPECT_GE(m[2 * k + 1], m[2 * 50 + 1]) << k;
}

TEST_F(BeardFilterTest, TheBeardFollowsAFedFaceAndStaysWithoutOne) {
  beard_filter* f = make<beard_filter>();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->has_beard());
  EXPECT_EQ(f->index_count(), 135);
  // Before any face: the default model, its contour widened once.
  const auto& layout = face_model::default_layout();
  // `from` is the mesh before widening. Each contour point must end 0.2 % to 2.1 % further from
  // its root, while points 13 to 71 must be bit-for-bit unchanged.
  auto expect_widened = [&](const std::vector<float>& from, const char* what) {
    for (size_t j = 0; j < face_model::kContour; ++j) {
      const size_t k = static_cast<size_t>(face_model::smallFaceIndx[j]);
      const size_t r = static_cast<size_t>(face_model::smallFaceRoot[j]);
      const double before =
          std::hypot(from[2 * k] - from[2 * r], from[2 * k + 1] - from[2 * r + 1]);
      const auto& m = f->faceVertexArray_cpy();
      const double after = std::hypot(m[2 * k] - m[2 * r], m[2 * k + 1] - m[2 * r + 1]);
      EXPECT_GT(after, before * 1.002) << what << " contour " << j;
      EXPECT_LT(after, before * 1.021) << what << " contour " << j;
    }
    for (size_t i = 0; i < 2 * 150; ++i) {
      if (i / 2 > 12 && i / 2 < 72) EXPECT_EQ(f->faceVertexArray_cpy()[i], from[i]) << what;
    }
  };
  ae_reference::clear_store();
  Picture drawn = draw();
  expect_widened({layout.begin(), layout.end()}, "default");
  std::vector<bool> bands;
  // The reference is given the mesh of the draw just made, so it must be built after draw(). It
  // judges the rendering; whether the mesh itself is right is left to expect_widened.
  Picture reference = ae_reference::beard_reference(
      target_, image_, beard_picture_, doubles(f->faceVertexArray_cpy()),
      doubles(f->bgVertexArray_cpy()), ints(beard_filter::beard_triangle), &bands);
  expect_as(drawn, reference, bands, "beard_default");

  // The store's face, its mesh mapped onto the model.
  ae_reference::feed_store({ae_reference::face_landmarks(kBox)}, kWidth, kHeight);
  drawn = draw();
  expect_widened(face_model_test::mapped_store_face(), "store");
  reference = ae_reference::beard_reference(
      target_, image_, beard_picture_, doubles(f->faceVertexArray_cpy()),
      doubles(f->bgVertexArray_cpy()), ints(beard_filter::beard_triangle), &bands);
  expect_as(drawn, reference, bands, "beard_store");
  // Guards the comparison above, which would also pass if filter and reference both left the
  // target untouched.
  EXPECT_GT(ae_reference::compare(drawn, target_, 2, 3).max_level, 40) << "no beard drawn";

  feed_directly(f);
  drawn = draw();
  expect_widened(face_, "fed");
  reference = ae_reference::beard_reference(
      target_, image_, beard_picture_, doubles(f->faceVertexArray_cpy()),
      doubles(f->bgVertexArray_cpy()), ints(beard_filter::beard_triangle), &bands);
  expect_as(drawn, reference, bands, "beard_fed");
  // Input 0 turned a quarter: the blur's steps are of the turned size.
  reference = ae_reference::beard_reference(
      target_, image_, beard_picture_, doubles(f->faceVertexArray_cpy()),
      doubles(f->bgVertexArray_cpy()), ints(beard_filter::beard_triangle), &bands, kHeight, kWidth);
  // This frame is not stored in `drawn`, which still holds the upright one for the checks below.
  expect_as(draw(ae::ROTATE_LEFT), reference, bands, "beard_turned");
  // Outside the lower face the frame is input 0 as it came.
  EXPECT_EQ(std::memcmp(drawn.at(10, 10), target_.at(10, 10), 4), 0);

  // The face gone from the store: the beard stays where it was.
  const std::vector<float> last(f->faceVertexArray_cpy().begin(), f->faceVertexArray_cpy().end());
  ae_reference::clear_store();
  f->set_face_reader(face_model::store_face_reader());
  EXPECT_EQ(ae_reference::compare(draw(), drawn, 0).max_level, 0);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), f->faceVertexArray_cpy().begin()));
}

TEST_F(BeardFilterTest, WithoutTheBeardPictureTheFrameIsLeftAsItCame) {
  // Must happen before make(), so that the filter is created with the picture already gone.
  std::filesystem::remove(folder_ / "res" / "texture" / "beard.png");
  beard_filter* f = make<beard_filter>();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->has_beard());
  feed_directly(f);
  EXPECT_EQ(ae_reference::compare(draw(), target_, 0).max_level, 0);
  ae::Filter* by_name = ae::Filter::create("beard_filter");
  ASSERT_NE(by_name, nullptr);
  EXPECT_NE(dynamic_cast<beard_filter*>(by_name), nullptr);
  by_name->release();
}

}  // namespace
