#include "areffect/filters/tests/reference/face_places.h"

#include <algorithm>
#include <cmath>

namespace ae_reference {
namespace {

// A face about 280 pixels wide around (0, 0), the chin towards +y.
const double kFacePoints[39][2] = {
    {-140, -30}, {0, 180},    {140, -30},  {0, 10},    {-60, -60},  {60, -60},   {-40, 100},
    {40, 100},   {-50, 165},  {50, 165},   {-95, 135}, {95, 135},   {20, -40},   {25, -20},
    {30, 0},     {35, 25},    {-20, -40},  {-25, -20}, {-30, 0},    {-35, 25},   {-65, -100},
    {65, -100},  {30, -60},   {95, -60},   {-30, -60}, {-95, -60},  {25, -95},   {110, -100},
    {-25, -95},  {-110, -100}, {0, 85},    {0, 120},   {0, 40},     {-138, -70}, {138, -70},
    {-130, 40},  {130, 40},   {-25, 178},  {25, 178}};

}  // namespace

// Where each of the 39 shading points sits in a 150-point face record.
const int kRecordIndex[39] = {75, 6,  80, 57, 21, 38, 58, 62, 5,  7,  4,  8,  47,
                                  48, 49, 50, 56, 55, 54, 53, 25, 40, 30, 34, 17, 13,
                                  39, 43, 26, 22, 60, 64, 115, 72, 83, 73, 82, 77, 78};
// The 39 points of a face placed at `at`, in pixels.
std::vector<PixelPoint> face_pixels(const FacePlace& at) {
  std::vector<PixelPoint> out;
  for (const auto& p : kFacePoints) out.push_back({at.x + p[0] * at.scale, at.y + p[1] * at.scale});
  return out;
}

std::vector<PixelPoint> face_record(const FacePlace& at) {
  // The points no filter reads spread over the face (on a sunflower
  // spiral), so the mesh built from the record has few empty triangles.
  std::vector<PixelPoint> out;
  for (int k = 0; k < 150; ++k) {
    const double r = 120 * at.scale * std::sqrt((k + 0.5) / 150), a = k * 2.39996;
    out.push_back({at.x + r * std::cos(a), at.y + 20 * at.scale + r * 1.3 * std::sin(a)});
  }
  const auto points = face_pixels(at);
  for (size_t k = 0; k < points.size(); ++k) out[static_cast<size_t>(kRecordIndex[k])] = points[k];
  return out;
}

// A smooth background with each face drawn over it: a soft skin-coloured
// oval and a dark soft dot at every one of its points.
Picture face_picture(const std::vector<FacePlace>& faces) {
  Picture p;
  p.width = kWidth;
  p.height = kHeight;
  std::vector<double> rgb(static_cast<size_t>(kWidth * kHeight * 3));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double* o = &rgb[static_cast<size_t>((y * kWidth + x) * 3)];
      o[0] = 0.5 + 0.35 * std::sin(x / 37.0) * std::cos(y / 53.0);
      o[1] = 0.5 + 0.35 * std::cos(x / 41.0 + y / 29.0);
      o[2] = 0.5 + 0.3 * std::sin((x + 2.0 * y) / 61.0);
      for (const FacePlace& f : faces) {
        const double dx = (x - f.x) / (150 * f.scale), dy = (y - f.y - 20 * f.scale) / (200 * f.scale);
        const double d = std::sqrt(dx * dx + dy * dy);
        const double skin = std::clamp((1.0 - d) * 8.0, 0.0, 1.0);
        const double tone[3] = {0.93, 0.75, 0.62};
        for (int k = 0; k < 3; ++k) o[k] += (tone[k] - o[k]) * skin;
      }
    }
  }
  for (const FacePlace& f : faces) {
    const double sigma = 6 * f.scale + 1;
    for (const PixelPoint& c : face_pixels(f)) {
      const int r = static_cast<int>(4 * sigma);
      for (int y = std::max(0, static_cast<int>(c[1]) - r); y < std::min(kHeight, static_cast<int>(c[1]) + r); ++y) {
        for (int x = std::max(0, static_cast<int>(c[0]) - r); x < std::min(kWidth, static_cast<int>(c[0]) + r); ++x) {
          const double d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]);
          const double k = 0.85 * std::exp(-d2 / (2 * sigma * sigma));
          double* o = &rgb[static_cast<size_t>((y * kWidth + x) * 3)];
          for (int i = 0; i < 3; ++i) o[i] *= 1 - k;
        }
      }
    }
  }
  p.rgba.resize(static_cast<size_t>(kWidth * kHeight * 4));
  for (size_t i = 0; i < static_cast<size_t>(kWidth * kHeight); ++i) {
    for (size_t k = 0; k < 3; ++k) p.rgba[i * 4 + k] = to_byte(rgb[i * 3 + k]);
    p.rgba[i * 4 + 3] = 255;
  }
  return p;
}

}  // namespace ae_reference
