#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ae {
class FramebufferObject;
class GLProgram;
class TextureObject;
}  // namespace ae

// The fixed 225-point face model that the face thinning and beard filters
// reshape and draw. Point k is the float pair at 2k, image coordinates 0..1:
//   0..149    the tracked landmarks
//   150..157  and 192..215 the 32 frame-border points
//   158..182  an outer ring around the contour
//   183..191  forehead points
//   216..224  points above the eyebrows
// The default layout is the standard frontal face of the landmark store's
// mesh tables with the derived points built from it.
namespace ae::face_model {

constexpr int kPoints = 225;
constexpr int kFloats = kPoints * 2;
constexpr int kBytes = kFloats * 4;  // what a 225-point face read must hold
constexpr int kContour = 25;

using Model = std::array<float, kFloats>;

// Contour points from ear to ear through the chin, and the point each one
// moves towards when the face narrows.
extern const std::array<int, kContour> smallFaceIndx;
extern const std::array<int, kContour> smallFaceRoot;
extern const std::array<int, kContour> smallFaceOutIndx;

// The frame-border points in model order (x, y pairs).
extern const std::array<float, 64> faceVertexArrayBoundary;

const Model& default_layout();

// Rebuilds the outer ring, the forehead and the points above the eyebrows
// from the landmarks of `model`.
void derive_points(float* model);

// P[smallFaceIndx[j]] -= (P[smallFaceIndx[j]] - P[smallFaceRoot[j]]) * weights[j] * amount.
void pull_contour(float* model, const std::array<float, kContour>& weights, float amount);

// A Delaunay triangulation of the listed points of `model`, as triangles of
// model point numbers, three a triangle.
std::vector<uint32_t> triangulate(const float* model, const std::vector<int>& points);

// Where face 0's points come from each frame; true with the points in `out`.
using FaceReader = std::function<bool(std::vector<float>& out)>;
// Face 0 of the landmark store (its 496-point mesh, which this model does not
// take: a filter then runs its no-face path).
FaceReader store_face_reader();

// Both filters draw in place: `target` (input 0's texture, retained into
// `output`) becomes the framebuffer's colour, uncleared, with `program`
// active. False, and nothing bound, without a target.
bool bind_in_place(TextureObject* target, TextureObject*& output, FramebufferObject*& framebuffer,
                   GLProgram* program);

}  // namespace ae::face_model
