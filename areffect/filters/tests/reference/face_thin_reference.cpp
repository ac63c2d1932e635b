/*
 * Moves face landmarks by named adjustments and draws textured triangle meshes with the result.
 * thin_moves applies a list of moves in turn to flat x, y pairs, each working on the points the
 * previous ones left. thin_face_reference takes such moved points as mesh positions and the
 * unmoved ones as texture coordinates, which is what deforms the image, and can blend a second
 * picture over it. beard_reference keeps the mesh in place and mixes a little of the beard picture
 * into a blurred image. Both drawing functions start from a copy of the target, so pixels outside
 * the mesh keep its content.
 */
#include "areffect/filters/tests/reference/face_thin_reference.h"

#include <cmath>
#include <functional>
#include <map>

#include "areffect/filters/face_thin_filter.h"
#include "areffect/filters/tests/reference/mesh_reference.h"

namespace ae_reference {
namespace {

using Points = std::vector<double>;

// Read in step with kContourRoot and the 25 contour weights: entry j of each belongs to the same
// point, so reordering one means reordering all.
const int kContour[25] = {0,  72, 1,  73, 2,  74, 3,  75, 4,  76, 5,  77, 6,
                          78, 7,  79, 8,  80, 9,  81, 10, 82, 11, 83, 12};
// The point each contour point is pulled towards. None of the roots is itself on the contour, so
// they stay put while the loop runs.
const int kContourRoot[25] = {108, 108, 109, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110,
                              110, 110, 110, 110, 110, 110, 110, 110, 110, 109, 108, 108};
const double kSmallFace[25] = {0.005, 0.01, 0.03, 0.04, 0.05, 0.05, 0.06, 0.07, 0.08,
                               0.1,   0.1,  0.11, 0.12, 0.11, 0.1,  0.1,  0.08, 0.07,
                               0.06,  0.05, 0.05, 0.04, 0.03, 0.01, 0.005};
// Chin and jaw points pulled towards 110, with the model's weights.
const int kChinWidth[10] = {3, 75, 4, 76, 5, 7, 79, 8, 80, 9};
const double kChinWidthWeight[10] = {0.03, 0.035, 0.04, 0.045, 0.05,
                                     0.05, 0.045, 0.04, 0.035, 0.03};
const int kJaw[12] = {2, 74, 3, 75, 4, 76, 79, 8, 80, 9, 81, 10};
const double kJawWeight[12] = {0.03, 0.035, 0.04,  0.045, 0.05,  0.05,
                               0.05, 0.05,  0.045, 0.04,  0.035, 0.03};
const int kChinLen[13] = {3, 75, 4, 76, 5, 77, 6, 78, 7, 79, 8, 80, 9};
// Eye centre, the two inner points, then the ring from the nose side.
const int kEyes[2][19] = {
    {21, 96, 97, 17, 91, 16, 90, 15, 89, 14, 88, 13, 95, 20, 94, 19, 93, 18, 92},
    {38, 107, 106, 30, 98, 31, 99, 32, 100, 33, 101, 34, 102, 35, 103, 36, 104, 37, 105}};
const int kBrows[2][10] = {{22, 23, 24, 25, 29, 28, 27, 26, 84, 85},
                           {43, 42, 41, 40, 44, 45, 46, 39, 87, 86}};
// Upper lips (outer, inner) and lower lips.
const std::vector<int> kUpperLips = {58,  118, 119, 59,  120, 121, 60,  122, 123, 61,  124, 125,
                                     134, 135, 66,  136, 137, 67,  138, 139, 68,  140, 141};
const std::vector<int> kLowerLips = {62,  126, 127, 63,  128, 129, 64,  130, 131, 65,  132, 133,
                                     142, 143, 69,  144, 145, 70,  146, 147, 71,  148, 149};
const double kWomanContour[25] = {0.025,     0.045, 0.068, 0.0806667, 0.110207, 0.13,     0.15,
                                  0.17,      0.19,  0.21,  0.225,     0.24,     0.252927, 0.24,
                                  0.225,     0.21,  0.19,  0.17,      0.15,     0.13,     0.110207,
                                  0.0806667, 0.068, 0.045, 0.025};
// Upper and lower lid points, upper and lower eyebrow points, facing each other.
const int kLids[14][2] = {{91, 92}, {16, 18},   {90, 93},  {15, 19},  {89, 94},
                          {14, 20}, {88, 95},   {98, 105}, {31, 37},  {99, 104},
                          {32, 36}, {100, 103}, {33, 35},  {101, 102}};
const int kBrowPairs[8][2] = {{22, 29}, {23, 28}, {24, 27}, {25, 26},
                              {43, 44}, {42, 45}, {41, 46}, {40, 39}};
// One weight per row of kBrowPairs, in the same order.
const double kBrowPairWeight[8] = {0.6, 0.8, 1.0, 0.8, 0.6, 0.8, 1.0, 0.8};
// The points round each mouth corner, the corner in the middle.
const int kMouthCorners[2][7] = {{59, 119, 118, 58, 133, 132, 65},
                                 {61, 124, 125, 62, 126, 127, 63}};
// The order matters: moveNoseBody takes only the first three pairs, while moveNose and shrinkNose
// use all seven.
const int kNosePairs[7][2] = {{47, 56},   {48, 55}, {49, 54},  {50, 53},
                              {112, 113}, {51, 52}, {111, 114}};

// A reference into the flat array, without a bounds check. The hairline move reaches point 189, so
// it needs 190 points, or 380 numbers.
double& X(Points& p, int k) { return p[static_cast<size_t>(2 * k)]; }
double& Y(Points& p, int k) { return p[static_cast<size_t>(2 * k + 1)]; }

void rotate(Points& p, int k, double cx, double cy, double a) {
  // Angles under 0.0001 radians leave the point exactly as it was.
  if (std::fabs(a) < 0.0001) return;
  // Both differences are taken before X is written, because the new y depends on the old x.
  const double dx = X(p, k) - cx, dy = Y(p, k) - cy;
  X(p, k) = cx + dx * std::cos(a) - dy * std::sin(a);
  Y(p, k) = cy + dx * std::sin(a) + dy * std::cos(a);
}

// The first `count` nose pairs, each side moved by k of their difference
// towards the other.
void nose_pairs_closer(Points& p, int count, double k) {
  for (int e = 0; e < count; ++e) {
    const auto& pair = kNosePairs[e];
    // Both gaps are read before either point moves, so the pair closes evenly round its middle. A
    // negative k widens it. For moveNose at value 1, k is 0.04 and the gap shrinks by 8%.
    const double gx = (X(p, pair[1]) - X(p, pair[0])) * k;
    const double gy = (Y(p, pair[1]) - Y(p, pair[0])) * k;
    X(p, pair[0]) += gx, Y(p, pair[0]) += gy, X(p, pair[1]) -= gx, Y(p, pair[1]) -= gy;
  }
}

// N is deduced from both arrays, so lists of different length don't compile. Point 110 is in
// neither list passed here, which keeps the target fixed during the loop.
template <size_t N>
void pull_to_110(Points& p, const int (&points)[N], const double (&weights)[N], double t) {
  for (size_t j = 0; j < N; ++j) {
    X(p, points[j]) -= (X(p, points[j]) - X(p, 110)) * weights[j] * t;
    Y(p, points[j]) -= (Y(p, points[j]) - Y(p, 110)) * weights[j] * t;
  }
}

// Closes each pair round its middle; null weights count as 1. At value 1 k is 0.25, so each lid
// point crosses a quarter of the gap and the gap halves, while a brow pair weighted 0.6 keeps 70%
// of it.
void close_pairs(Points& p, const int (*pairs)[2], int n, double k, const double* weights) {
  for (int e = 0; e < n; ++e) {
    const int u = pairs[e][0], l = pairs[e][1];
    const double w = weights != nullptr ? weights[e] : 1.0;
    const double gx = (X(p, l) - X(p, u)) * k * w, gy = (Y(p, l) - Y(p, u)) * k * w;
    X(p, u) += gx, Y(p, u) += gy, X(p, l) -= gx, Y(p, l) -= gy;
  }
}

// Moves the points by (P110 - P108) x a.
template <class List>
void down_the_face(Points& p, const List& points, double a) {
  // The shift is worked out once, so all the listed points move by the same amount and keep their
  // shape.
  const double dx = (X(p, 110) - X(p, 108)) * a, dy = (Y(p, 110) - Y(p, 108)) * a;
  for (int k : points) X(p, k) += dx, Y(p, k) += dy;
}

std::vector<int> lips() {
  std::vector<int> all = kUpperLips;
  all.insert(all.end(), kLowerLips.begin(), kLowerLips.end());
  return all;
}

// Each move, with t = value - 0.5, only outside 0.5 +- 0.03.
const std::map<std::string, std::function<void(Points&, double)>>& moves() {
  // Built on the first call and shared from then on. The functions take only the points and t, so
  // a move that needs more, such as shrinkNose, is handled in thin_moves.
  static const std::map<std::string, std::function<void(Points&, double)>> m = {
      {"smallFace",
       [](Points& p, double t) {
         for (int j = 0; j < 25; ++j) {
           const int k = kContour[j], r = kContourRoot[j];
           X(p, k) -= (X(p, k) - X(p, r)) * kSmallFace[j] * t;
           Y(p, k) -= (Y(p, k) - Y(p, r)) * kSmallFace[j] * t;
         }
       }},
      {"smallFaceForWoman",
       [](Points& p, double t) {
         for (int j = 0; j < 25; ++j) {
           const int k = kContour[j], r = kContourRoot[j];
           X(p, k) -= (X(p, k) - X(p, r)) * kWomanContour[j] * t;
           Y(p, k) -= (Y(p, k) - Y(p, r)) * kWomanContour[j] * t;
         }
       }},
      {"shrinkEyeBrowheight",
       [](Points& p, double t) { close_pairs(p, kBrowPairs, 8, 0.5 * t, kBrowPairWeight); }},
      {"shrinkEyeheight", [](Points& p, double t) { close_pairs(p, kLids, 14, 0.5 * t, nullptr); }},
      {"moveMouth", [](Points& p, double t) { down_the_face(p, lips(), t + 0.5); }},
      {"moveEyeBrowY",
       [](Points& p, double t) {
         down_the_face(p, kBrows[0], t + 0.5);
         down_the_face(p, kBrows[1], t + 0.5);
       }},
      {"rotateMouthEnd",
       [](Points& p, double t) {
         // Runs from -3.75 to +3.75 degrees as the value goes from 0 to 1, and is 0 at 0.5. The
         // two corners turn in opposite directions, so the mouth stays symmetrical.
         const double a = (t + 0.5) * 0.1308997 - 0.0654498;
         // Full rotation at the corner itself, fading over three points on each side so that the
         // lips bend rather than break.
         const double f[7] = {0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25};
         const double cx = (X(p, 60) + X(p, 64)) / 2, cy = (Y(p, 60) + Y(p, 64)) / 2;
         for (int r = 0; r < 2; ++r) {
           for (int e = 0; e < 7; ++e)
             rotate(p, kMouthCorners[r][e], cx, cy, (r == 0 ? -a : a) * f[e]);
         }
       }},
      {"adjustChinWidth",
       [](Points& p, double t) { pull_to_110(p, kChinWidth, kChinWidthWeight, t); }},
      {"adjustJawWidth", [](Points& p, double t) { pull_to_110(p, kJaw, kJawWeight, t); }},
      {"adjustChinLen",
       [](Points& p, double t) {
         // The vector from 110 to 108. At value 1 the chin points shift by a tenth of it, which
         // shortens the chin, and values below 0.5 lengthen it.
         const double fx = X(p, 108) - X(p, 110), fy = Y(p, 108) - Y(p, 110);
         for (int k : kChinLen) X(p, k) += fx * 0.2 * t, Y(p, k) += fy * 0.2 * t;
       }},
      {"adjustHairLine",
       [](Points& p, double t) {
         const double fx = X(p, 108) - X(p, 110), fy = Y(p, 108) - Y(p, 110);
         // Subtracts the vector that adjustChinLen adds, so values above 0.5 bring these points
         // down the face, by 15% of the distance at value 1.
         for (int k = 185; k <= 189; ++k) X(p, k) -= fx * 0.3 * t, Y(p, k) -= fy * 0.3 * t;
       }},
      {"adjustNoseEndtoChin",
       [](Points& p, double t) {
         // The weights must come from the positions before this move. Reading p instead would let
         // points already shifted change the weight of later ones.
         const Points q = p;
         // The line through 111 and 114, as the filter writes it.
         const double ax = q[2 * 111], ay = q[2 * 111 + 1], bx = q[2 * 114], by = q[2 * 114 + 1];
         auto line = [&](int k) {
           return (ax - bx) * q[2 * k + 1] + (by - ay) * q[2 * k] + (ay * bx - ax * by);
         };
         const double fx = X(p, 108) - X(p, 110), fy = Y(p, 108) - Y(p, 110);
         const auto& bottom = ae::faceThinFilter::bottomPartIndx;
         // Entries 14 to 78 of the lower part: the mouth and the chin.
         for (size_t e = 14; e < bottom.size(); ++e) {
           // line() grows with the distance from the line through 111 and 114, and dividing by its
           // value at point 6 cancels the scale. The weight is 0 on the line and 1 as far out as
           // point 6; halfway, value 1 gives 0.3 * 0.5 * 0.5 = 7.5% of the vector. Point 6 must
           // not lie on the line.
           const double w = std::fabs(line(bottom[e]) / line(6));
           X(p, bottom[e]) += fx * 0.3 * t * w, Y(p, bottom[e]) += fy * 0.3 * t * w;
         }
       }},
      {"bigEye",
       [](Points& p, double t) {
         const double d = (t + 0.5 - 1) * 0.12;
         for (const auto& row : kEyes) {
           const double cx = X(p, row[0]), cy = Y(p, row[0]);
           // Starts at 1 because entry 0 is the centre, which stays fixed.
           for (int e = 1; e < 19; ++e) {
             // The two inner points move half as far as the ring: at value 0 the ring goes 12%
             // outwards and they go 6%.
             const double k = e < 3 ? d / 2 : d;
             X(p, row[e]) -= (X(p, row[e]) - cx) * k, Y(p, row[e]) -= (Y(p, row[e]) - cy) * k;
           }
         }
       }},
      {"rotateEye",
       [](Points& p, double t) {
         // From -2.5 to +2.5 degrees over the range of values, mirrored between the two eyes.
         const double a = (t + 0.5) * 0.0872665 - 0.0436332;
         for (int r = 0; r < 2; ++r) {
           const double cx = X(p, kEyes[r][0]), cy = Y(p, kEyes[r][0]);
           for (int e = 1; e < 19; ++e) rotate(p, kEyes[r][e], cx, cy, r == 0 ? -a : a);
         }
       }},
      {"moveEye",
       [](Points& p, double t) {
         // Taken before the loops because 21 and 38 are themselves moved by them. At value 1 each
         // eye shifts 2% of the distance towards the other, so they end up 4% closer.
         const double gx = (X(p, 21) - X(p, 38)) * 0.04 * t, gy = (Y(p, 21) - Y(p, 38)) * 0.04 * t;
         for (int k : kEyes[0]) X(p, k) -= gx, Y(p, k) -= gy;
         for (int k : kEyes[1]) X(p, k) += gx, Y(p, k) += gy;
       }},
      {"rotateEyeEnd",
       [](Points& p, double t) {
         const double a = (t + 0.5) * 0.1308997 - 0.0654498;
         const double f[7] = {0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25};
         for (int r = 0; r < 2; ++r) {
           const double cx = X(p, kEyes[r][0]), cy = Y(p, kEyes[r][0]);
           // Entries 8 to 14 are the ring points round the outer corner. The corner is entry 11,
           // where f is 1, and the turn fades on both sides of it.
           for (int e = 0; e < 7; ++e) rotate(p, kEyes[r][8 + e], cx, cy, (r == 0 ? -a : a) * f[e]);
         }
       }},
      {"moveEyeBrow",
       [](Points& p, double t) {
         // Points 24 and 41 belong to the brows being moved, so the distance has to be read first.
         // At value 1 the brows come 3% closer.
         const double gx = (X(p, 24) - X(p, 41)) * 0.03 * t, gy = (Y(p, 24) - Y(p, 41)) * 0.03 * t;
         for (int k : kBrows[0]) X(p, k) -= gx, Y(p, k) -= gy;
         for (int k : kBrows[1]) X(p, k) += gx, Y(p, k) += gy;
       }},
      {"bigMouth",
       [](Points& p, double t) {
         const double i = t + 0.5;
         // Two slopes that meet at 0 for i = 0.5: i = 0 gives 0.08 and i = 1 gives -0.2. The upper
         // lips thus grow by 4.8% at one end and shrink by 12% at the other, the lower lips by 4%
         // and 10%.
         const double m = i < 0.5 ? -0.16 * i + 0.08 : -0.4 * i + 0.2;
         // The centre is fixed before the loops, since 60 and 64 are lip points that the loops
         // move.
         const double cx = (X(p, 60) + X(p, 64)) / 2, cy = (Y(p, 60) + Y(p, 64)) / 2;
         for (int k : kUpperLips)
           X(p, k) += (X(p, k) - cx) * 0.6 * m, Y(p, k) += (Y(p, k) - cy) * 0.6 * m;
         for (int k : kLowerLips)
           X(p, k) += (X(p, k) - cx) * 0.5 * m, Y(p, k) += (Y(p, k) - cy) * 0.5 * m;
       }},
      {"moveNose", [](Points& p, double t) { nose_pairs_closer(p, 7, 0.08 * t); }},
      {"moveNoseBody", [](Points& p, double t) { nose_pairs_closer(p, 3, 0.2 * t); }},
  };
  return m;
}

std::vector<float> floats(const std::vector<double>& v) { return {v.begin(), v.end()}; }

}  // namespace

// Works on its own copy of the points and returns it. The list's order matters, as each move
// measures from points already moved, and the same name may appear more than once.
std::vector<double> thin_moves(std::vector<double> points, const std::vector<ThinMove>& list) {
  for (const ThinMove& m : list) {
    // Values close to neutral do nothing at all: 0.52 is skipped, while 0.6 runs with t = 0.1. For
    // shrinkNose this skips the upward move as well.
    if (std::fabs(m.value - 0.5) <= 0.03) continue;
    if (m.name == "shrinkNose") {
      // Towards 110 by 0.2 (ratio - 0.5), then up the face by the move.
      const double cx = X(points, 110), cy = Y(points, 110);
      const double ux = (cx - X(points, 108)) * m.move, uy = (cy - Y(points, 108)) * m.move;
      for (const auto& pair : kNosePairs) {
        for (int k : pair) {
          // At value 1 each nose point goes 10% of the way to 110. Neither 110 nor 108 is among
          // the nose pairs, so the centre and the shift stay the same throughout.
          X(points, k) += -(X(points, k) - cx) * 0.2 * (m.value - 0.5) + ux;
          Y(points, k) += -(Y(points, k) - cy) * 0.2 * (m.value - 0.5) + uy;
        }
      }
      continue;
    }
    // A name that isn't in the map makes at() throw std::out_of_range, though only when its value
    // is outside the neutral range.
    moves().at(m.name)(points, m.value - 0.5);
  }
  return points;
}

Picture thin_face_reference(const Picture& target, const Picture& image, const Picture& picture,
                            const std::vector<double>& moved, const std::vector<double>& still,
                            const std::vector<double>& picture_coords,
                            const std::vector<int>& triangles, double coeff,
                            std::vector<bool>* bands) {
  Picture out = target;
  const MeshCoverage at =
      rasterise(floats(moved), floats(still), triangles, target.width, target.height, 1.5);
  const bool with_picture = !picture.rgba.empty();
  // The same positions and triangles as the first pass, with other texture coordinates, so both
  // cover the same pixels and testing at.triangle is enough for both. Without a picture, at merely
  // fills the place and isn't sampled.
  const MeshCoverage bg = with_picture ? rasterise(floats(moved), floats(picture_coords), triangles,
                                                   target.width, target.height, 1.5)
                                       : at;
  for (size_t i = 0; i < at.triangle.size(); ++i) {
    if (at.triangle[i] < 0) continue;
    auto rgb = image.sample(at.u[i], at.v[i]);
    if (with_picture) {
      const auto b = picture.sample(bg.u[i], bg.v[i]);
      // The picture's own alpha and coeff multiply: alpha 0.5 with coeff 0.8 goes 40% of the way
      // from the image to the picture.
      for (int c = 0; c < 3; ++c) rgb[c] += (b[c] - rgb[c]) * b[3] * coeff;
    }
    for (int c = 0; c < 3; ++c) out.rgba[i * 4 + c] = to_byte(rgb[c]);
    out.rgba[i * 4 + 3] = 255;
  }
  // Optional output; callers that don't need the flags pass null.
  if (bands != nullptr) *bands = at.band;
  return out;
}

Picture beard_reference(const Picture& target, const Picture& image, const Picture& beard,
                        const std::vector<double>& points, const std::vector<double>& beard_coords,
                        const std::vector<int>& triangles, std::vector<bool>* bands, int dim_w,
                        int dim_h) {
  Picture out = target;
  // Positions and texture coordinates are the same points, so the image is drawn where it already
  // lies; only the beard gets coordinates of its own.
  const MeshCoverage at =
      rasterise(floats(points), floats(points), triangles, target.width, target.height, 1.5);
  const MeshCoverage bc =
      rasterise(floats(points), floats(beard_coords), triangles, target.width, target.height, 1.5);
  // A step of four pixels in texture units, 0.003125 for a width of 1280. A dimension of zero or
  // less falls back to the target's size.
  const double sx = 4.0 / (dim_w > 0 ? dim_w : target.width);
  const double sy = 4.0 / (dim_h > 0 ? dim_h : target.height);
  for (size_t i = 0; i < at.triangle.size(); ++i) {
    if (at.triangle[i] < 0) continue;
    const auto b = beard.sample(bc.u[i], bc.v[i]);
    double sum[3] = {0, 0, 0};
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const auto s = image.sample(at.u[i] + dx * sx, at.v[i] + dy * sy);
        // The beard's share is added in each of the nine taps and divided out with them, so the
        // result is 2% beard and 98% of the mean of the image samples.
        for (int c = 0; c < 3; ++c) sum[c] += b[c] * 0.02 + s[c] * 0.98;
      }
    }
    for (int c = 0; c < 3; ++c) out.rgba[i * 4 + c] = to_byte(sum[c] / 9);
    // Stores the beard's alpha instead of 255. It doesn't weight the colour above, so a later
    // blend has to apply it.
    out.rgba[i * 4 + 3] = to_byte(b[3]);
  }
  if (bands != nullptr) *bands = at.band;
  return out;
}

}  // namespace ae_reference
