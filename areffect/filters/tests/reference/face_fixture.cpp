/*
 * Builds a synthetic face for tests and loads it into the shared landmark store. A FaceBox places
 * the store's own texture layout in picture pixels, which yields the landmarks; feed_store wraps
 * them in a frame with ids, bounds and head poses, and store_mesh then reads back the vertices the
 * store derives. face_picture paints an image from the same box, so its marks coincide with the
 * landmarks. The store is a single instance, so a test that feeds it should call clear_store when
 * done.
 */
#include "areffect/filters/tests/reference/face_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "areffect/engine/face/face_frame.h"
#include "areffect/engine/face/land_mark.h"

namespace ae_reference {

std::vector<float> face_landmarks(const FaceBox& box) {
  std::vector<int> indices;
  std::vector<float> uv;
  ae::LandMark::get_instance()->get_face_indices_texcood(indices, uv);
  std::vector<float> points;
  // Landmarks 150 to 189 are the two iris rings, mesh points 375 to 414.
  for (int i = 0; i < 190; ++i) {
    const int m = i < 150 ? i : i + 225;
    // A layout too short for the next point ends the list early, so the result can hold fewer than
    // 190 points.
    if (2 * m + 1 >= static_cast<int>(uv.size())) break;
    // The layout's v runs up the face; picture rows run down.
    points.push_back(static_cast<float>(box.cx + (uv[2 * m] - 0.5) * box.size));
    // The layout's middle, 0.5, lands on the box centre. With size 400, v = 0.75 gives cy - 100,
    // above the centre.
    points.push_back(static_cast<float>(box.cy + (0.5 - uv[2 * m + 1]) * box.size));
  }
  return points;
}

void feed_store(const std::vector<std::vector<float>>& faces, int width, int height, double yaw) {
  faceAR::IFaceFrame frame;
  frame.status = 200;
  int id = 100;
  for (const auto& face : faces) {
    frame.face_ids.push_back(id++);
    // The bounds start inverted, so the first point replaces all four. A face needs at least one
    // point to get a meaningful box.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::vector<fau::Point2D> marks;
    for (size_t i = 0; i + 1 < face.size(); i += 2) {
      marks.push_back({face[i], face[i + 1], 0});
      x0 = std::min(x0, face[i]), x1 = std::max(x1, face[i]);
      y0 = std::min(y0, face[i + 1]), y1 = std::max(y1, face[i + 1]);
    }
    frame.face_boxes.push_back({x0, y0, x1 - x0, y1 - y0, 0});
    frame.landmarks.push_back(std::move(marks));
    auto pose = std::make_unique<faceAR::HeadPose>();
    // Steps of 5 visit entries 0, 5, 10 and 15, the diagonal of the 4 × 4 matrix.
    for (int i = 0; i < 16; i += 5) pose->matrix[i] = 1.0f;
    const double r = yaw * M_PI / 180.0;
    // These four entries turn the head about the vertical axis, with yaw in degrees. At 0 the
    // matrix stays the identity; at 90 entry 2 is -1 and entry 8 is 1.
    pose->matrix[0] = static_cast<float>(std::cos(r));
    pose->matrix[2] = static_cast<float>(-std::sin(r));  // column 0, row 2
    pose->matrix[8] = static_cast<float>(std::sin(r));
    pose->matrix[10] = static_cast<float>(std::cos(r));
    frame.head_poses.push_back(std::move(pose));
  }
  ae::LandMark* store = ae::LandMark::get_instance();
  store->set_face_image_size(static_cast<float>(width), static_cast<float>(height));
  // The frame is local to this function, so the pointer given here is valid only until the return.
  store->set_face_frame(&frame, 0, 0, 0);
}

void clear_store() {
  ae::LandMark* store = ae::LandMark::get_instance();
  store->set_face_frame(nullptr, 0, 0, 0);
  store->set_algo_data_status(false);
}

// Meaningful after feed_store; `face` is the position in the list passed there.
std::vector<float> store_mesh(int face) {
  std::vector<float> mesh;
  ae::LandMark::get_instance()->get_face_vertex(mesh, face);
  return mesh;
}

Picture face_picture(int width, int height, const FaceBox& box) {
  Picture p;
  p.width = width, p.height = height;
  p.rgba.resize(static_cast<size_t>(width * height * 4));
  const std::vector<float> marks = face_landmarks(box);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* o = &p.rgba[static_cast<size_t>((y * width + x) * 4)];
      // A gradient with a fine check, so a blurred copy differs from it.
      const int check = ((x / 6 + y / 6) % 2) * 24;
      // The casts cannot wrap: x * 120 / width stays below 120, so red peaks at 40 + 119 + 24 =
      // 183, and green reaches the same limit.
      o[0] = static_cast<unsigned char>(40 + x * 120 / width + check);
      o[1] = static_cast<unsigned char>(60 + y * 100 / height + check);
      o[2] = static_cast<unsigned char>(90 + check);
      o[3] = 255;
      const double dx = (x + 0.5 - box.cx) / (box.size * 0.42);
      const double dy = (y + 0.5 - box.cy) / (box.size * 0.55);
      // The face is an ellipse around the box centre. For size 400 its half axes are 168 pixels
      // across and 220 down.
      if (dx * dx + dy * dy <= 1.0) {
        o[0] = static_cast<unsigned char>(200 + check / 3);
        o[1] = static_cast<unsigned char>(150 + check / 3);
        o[2] = static_cast<unsigned char>(120 + check / 3);
      }
    }
  }
  for (size_t i = 0; i + 1 < marks.size(); i += 2) {
    const int mx = static_cast<int>(marks[i]), my = static_cast<int>(marks[i + 1]);
    // Each landmark becomes a dark 7 × 7 square, painted last so it shows over the ellipse. The
    // limits clip it at the borders, and a mark far outside the picture leaves the loops empty.
    for (int y = std::max(0, my - 3); y <= std::min(height - 1, my + 3); ++y) {
      for (int x = std::max(0, mx - 3); x <= std::min(width - 1, mx + 3); ++x) {
        unsigned char* o = &p.rgba[static_cast<size_t>((y * width + x) * 4)];
        o[0] = 70, o[1] = 40, o[2] = 40;
      }
    }
  }
  return p;
}

}  // namespace ae_reference
