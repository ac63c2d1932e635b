#pragma once
// A 1280 x 720 test frame with faces drawn at known places: a smooth
// background, a soft skin-coloured oval per face and a dark soft dot at each
// of the 39 points the face filters shape by, with the 150-point landmark
// record that puts those points where they are drawn (the rest of the record
// spread over the face).
#include <array>
#include <vector>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Where each of the 39 shading points sits in a 150-point face record.
extern const int kRecordIndex[39];

struct FacePlace {
  double x, y, scale;
};

using PixelPoint = std::array<double, 2>;

// The 39 points of a face placed at `at`, in pixels.
std::vector<PixelPoint> face_pixels(const FacePlace& at);
// The face's 150-point record in pixels.
std::vector<PixelPoint> face_record(const FacePlace& at);
Picture face_picture(const std::vector<FacePlace>& faces);

}  // namespace ae_reference
