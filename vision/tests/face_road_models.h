#pragma once
// The networks of the tests that follow a drawn face by lookup (see
// face_drawing.h): the input is flattened, arg_max finds its brightest value
// and gather picks that position's row of a table: a box for the detector,
// the face's 150 points for the landmark network.

#include <string>
#include <vector>

#include "vision/tests/face_container_writer.h"
#include "vision/tests/face_drawing.h"
#include "vision/tests/face_test_models.h"

namespace qzface::testing {

inline constexpr int kCrop = 40;        // landmark network input
inline constexpr float kFactor = 1.3f;  // strategy alignment's crop factor

// Detection runs on the tracking image halved; each position's row is a box
// of the face's extent centred there, in the network's unit square.
inline std::string detector_container(int rows, int cols, float face_size) {
  const float half = extent_of(face_size) * 0.5f / 2;
  std::vector<float> table;
  table.reserve(static_cast<size_t>(3) * rows * cols * 6);
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const float cx = x + 0.25f, cy = y + 0.25f;
        table.insert(table.end(), {0, 0.95f, (cx - half) / cols, (cy - half) / rows,
                                   (cx + half) / cols, (cy + half) / rows});
      }
  ContainerSpec spec;
  spec.model_height = rows;
  spec.model_width = cols;
  return write_face_container(write_lookup_model(table, 6, {}),
                                               spec);
}

// The face's 150 points centred on the crop's brightest position; the ratio
// of template size to extent makes it right for any face size.
inline std::string landmark_container() {
  const float size = 110.0f * kCrop / (kFactor * extent_of(110.0f));
  std::vector<float> table;
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < kCrop; ++y)
      for (int x = 0; x < kCrop; ++x)
        for (const auto& p :
             face_template({static_cast<float>(x), static_cast<float>(y)}, size, 0))
          table.insert(table.end(), {p.x, p.y});
  ContainerSpec spec;
  spec.model_height = kCrop;
  spec.model_width = kCrop;
  spec.output_tensor_num = 2;
  return write_face_container(
      write_lookup_model(table, 300, {{{4, 2}, {0, 0.9f, 0, 0.9f, 0, 0.9f, 0, 0.9f}}}),
      spec);
}

}  // namespace qzface::testing
