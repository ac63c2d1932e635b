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
// mesh tables with the derived points built from it. A face from the store
// comes in through take_face.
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
// Face 0 of the landmark store: its 496-point mesh (992 floats).
FaceReader store_face_reader();

// Floats of the landmark store's mesh of one face.
constexpr int kMeshFloats = 496 * 2;

// Turns a face read into this model. A read of this model's own 225 points
// is taken as it is; the store's 496-point mesh is mapped onto the model:
//   0..149    the mesh's points 0..149, the tracked landmarks, which both
//             layouts number alike; only the 25 contour points among them
//             (smallFaceIndx) come from mesh points 455..479, the contour as
//             the landmarks gave it: the mesh moves its own contour outward
//             for a turned head, which suits the meshes drawn over the face
//             but would make the thinning pull at a line off the face's edge
//   150..157, 192..215  the frame border (faceVertexArrayBoundary): the mesh
//             computes nothing there
//   158..224  the outer ring, forehead and points above the eyebrows, built
//             from those landmarks by derive_points, as the default layout
//             is: the mesh's rings of those numbers lie elsewhere (its ring
//             hugs the contour at 6%) and the moves were tuned on these.
// False for a read of any other size; `model` is then untouched.
bool take_face(const std::vector<float>& read, float* model);

// Both filters draw in place: `target` (input 0's texture, retained into
// `output`) becomes the framebuffer's colour, uncleared, with `program`
// active. False, and nothing bound, without a target.
bool bind_in_place(TextureObject* target, TextureObject*& output, FramebufferObject*& framebuffer,
                   GLProgram* program);

}  // namespace ae::face_model
