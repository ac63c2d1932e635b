/*
 * Keeps a face as a flat array of 225 points and does the geometry on it. A read enters through
 * take_face, which ends in derive_points, because the ring, forehead and brow points are computed
 * from the landmarks; default_layout takes the same route from fixed tables. pull_contour then
 * shifts contour points within that array, and triangulate turns a list of point numbers into
 * index triples. The caller owns the array, and the tables and the default layout never change
 * once built.
 */
#include "areffect/filters/face_model.h"

#include <algorithm>
#include <cmath>

#include "areffect/engine/face/face_mesh_tables.h"
#include "areffect/engine/face/land_mark.h"
#include "areffect/render/base/context.h"
#include "areffect/render/gl/framebuffer_object.h"
#include "areffect/render/gl/texture_object.h"

namespace ae::face_model {

// Even entries run through points 0 to 12 and odd ones through 72 to 83, so entry 5 is point 74.
// The three arrays are parallel: entry j of each speaks of the same contour point, so they must be
// reordered together, along with the weights given to pull_contour.
const std::array<int, kContour> smallFaceIndx = {0,  72, 1,  73, 2,  74, 3,  75, 4,  76, 5,  77, 6,
                                                 78, 7,  79, 8,  80, 9,  81, 10, 82, 11, 83, 12};
const std::array<int, kContour> smallFaceRoot = {108, 108, 109, 110, 110, 110, 110, 110, 110,
                                                 110, 110, 110, 110, 110, 110, 110, 110, 110,
                                                 110, 110, 110, 110, 109, 108, 108};
const std::array<int, kContour> smallFaceOutIndx = {158, 159, 160, 161, 162, 163, 164, 165, 166,
                                                    167, 168, 169, 170, 171, 172, 173, 174, 175,
                                                    176, 177, 178, 179, 180, 181, 182};

const std::array<float, 64> faceVertexArrayBoundary = {
    0, 0, 0, 0.5f, 0, 1, 0.5f, 1, 1, 1, 1, 0.5f, 1, 0, 0.5f, 0,
    // (0, k/8), (k/8, 1) for k = 1, 2, 3, 5, 6, 7
    0, 0.125f, 0, 0.25f, 0, 0.375f, 0, 0.625f, 0, 0.75f, 0, 0.875f, 0.125f, 1, 0.25f, 1, 0.375f, 1,
    0.625f, 1, 0.75f, 1, 0.875f, 1,
    // (1, k/8), (k/8, 0) for k = 7, 6, 5, 3, 2, 1
    1, 0.875f, 1, 0.75f, 1, 0.625f, 1, 0.375f, 1, 0.25f, 1, 0.125f, 0.875f, 0, 0.75f, 0, 0.625f, 0,
    0.375f, 0, 0.25f, 0, 0.125f, 0};

namespace {

// The model points that hold the frame-border points, in boundary order.
int border_point(int k) { return k < 8 ? 150 + k : 192 + (k - 8); }

// The outer ring lies about 30% further out than the contour, a little more
// towards the ears.
float ring_scale(int j) { return 1.29f + 0.02f * static_cast<float>(std::abs(j - 12)) / 12.0f; }

// Forehead points: from point 108 towards each eye (g) and up the face axis (f).
constexpr std::array<int, 9> kForeheadEye = {38, 38, 38, 38, 108, 21, 21, 21, 21};
constexpr std::array<float, 9> kForeheadSide = {2.0f, 1.7f, 1.4f, 0.8f, 0.0f,
                                                0.8f, 1.4f, 1.7f, 2.0f};
constexpr std::array<float, 9> kForeheadUp = {0.7f, 1.0f, 1.2f, 1.4f, 1.6f, 1.4f, 1.2f, 1.0f, 0.7f};

// Points above the eyebrows: eyebrow points (and 108 for the middle) pushed
// away from the nose end 110.
constexpr std::array<int, 9> kBrowSource = {84, 22, 24, 25, 108, 40, 41, 43, 87};
constexpr std::array<float, 9> kBrowScale = {1.15f, 1.15f, 1.15f, 1.15f, 1.6f,
                                             1.15f, 1.15f, 1.15f, 1.15f};

}  // namespace

// Reads only points below 150 and writes only 158 to 191 and 216 to 224, so a second call on the
// same landmarks gives the same result. It has to run again after the landmarks change.
void derive_points(float* p) {
  auto x = [p](int k) -> float& { return p[2 * k]; };
  auto y = [p](int k) -> float& { return p[2 * k + 1]; };
  for (int j = 0; j < kContour; ++j) {
    const float s = ring_scale(j);
    const int in = smallFaceIndx[static_cast<size_t>(j)];
    const int root = smallFaceRoot[static_cast<size_t>(j)];
    const int out = smallFaceOutIndx[static_cast<size_t>(j)];
    // The same as root + (in - root) * s. At entry 0, where s is 1.31, a contour value of 0.7 with
    // its root at 0.5 gives 0.917 - 0.155 = 0.762.
    x(out) = x(in) * s - x(root) * (s - 1);
    y(out) = y(in) * s - y(root) * (s - 1);
  }
  const float ax = x(108) - x(115), ay = y(108) - y(115);
  for (size_t j = 0; j < 9; ++j) {
    const int eye = kForeheadEye[j];
    x(183 + static_cast<int>(j)) =
        x(108) + (x(eye) - x(108)) * kForeheadSide[j] + ax * kForeheadUp[j];
    y(183 + static_cast<int>(j)) =
        y(108) + (y(eye) - y(108)) * kForeheadSide[j] + ay * kForeheadUp[j];
  }
  for (size_t j = 0; j < 9; ++j) {
    const int from = kBrowSource[j];
    const float s = kBrowScale[j];
    x(216 + static_cast<int>(j)) = x(from) * s - x(110) * (s - 1);
    y(216 + static_cast<int>(j)) = y(from) * s - y(110) * (s - 1);
  }
}

namespace {

struct Triangle {
  int a, b, c;
  double cx, cy, r2;
};

// Keeps the circumcentre and the squared radius, so the test in triangulate needs no square root.
// For (0, 0), (1, 0), (0, 1), d is 2, the centre (0.5, 0.5) and r2 0.5. The corner order stays as
// given, which triangulate relies on.
Triangle make_triangle(const std::vector<std::array<double, 2>>& v, int a, int b, int c) {
  const double ax = v[a][0], ay = v[a][1], bx = v[b][0], by = v[b][1];
  const double cx = v[c][0], cy = v[c][1];
  const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  Triangle t{a, b, c, 0, 0, -1};
  if (std::fabs(d) < 1e-18) return t;  // collinear: never contains a point
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  t.cx = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
  t.cy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
  t.r2 = (ax - t.cx) * (ax - t.cx) + (ay - t.cy) * (ay - t.cy);
  return t;
}

}  // namespace

const Model& default_layout() {
  static const Model layout = [] {
    Model m{};
    // The standard face's texture layout has v growing up the face; the
    // model's y grows down the picture.
    for (int k = 0; k < 150; ++k) {
      m[static_cast<size_t>(2 * k)] = face_mesh::face_mask_uv[k][0];
      m[static_cast<size_t>(2 * k + 1)] = 1.0f - face_mesh::face_mask_uv[k][1];
    }
    for (int k = 0; k < 32; ++k) {
      m[static_cast<size_t>(2 * border_point(k))] = faceVertexArrayBoundary[2 * k];
      m[static_cast<size_t>(2 * border_point(k) + 1)] = faceVertexArrayBoundary[2 * k + 1];
    }
    derive_points(m.data());
    return m;
  }();
  return layout;
}

// Weight times amount is the share of the way to the root: 0 leaves the point, 1 puts it on the
// root, a negative one pushes it out. A value of 0.2 with root 0.5, weight 0.5 and amount 0.4 goes
// to 0.26. The roots are not contour points, so the order of the loop does not matter. The outer
// ring is not rebuilt here.
void pull_contour(float* model, const std::array<float, kContour>& weights, float amount) {
  for (size_t j = 0; j < kContour; ++j) {
    float* p = model + 2 * smallFaceIndx[j];
    const float* root = model + 2 * smallFaceRoot[j];
    p[0] -= (p[0] - root[0]) * weights[j] * amount;
    p[1] -= (p[1] - root[1]) * weights[j] * amount;
  }
}

std::vector<uint32_t> triangulate(const float* model, const std::vector<int>& points) {
  // Bowyer-Watson: insert the points one by one into a triangle that holds
  // them all, re-triangulating the hole left by the triangles whose
  // circumcircle takes the new point.
  std::vector<std::array<double, 2>> v;
  for (int k : points) v.push_back({model[2 * k], model[2 * k + 1]});
  const int n = static_cast<int>(v.size());
  // The helper corners take the numbers n to n + 2 and lie far outside the 0..1 picture, so that
  // each inserted point falls inside some triangle.
  v.push_back({-10, -10});
  v.push_back({30, -10});
  v.push_back({-10, 30});
  std::vector<Triangle> tris = {make_triangle(v, n, n + 1, n + 2)};
  for (int i = 0; i < n; ++i) {
    std::vector<std::array<int, 2>> edges;
    std::vector<Triangle> kept;
    for (const Triangle& t : tris) {
      const double dx = v[i][0] - t.cx, dy = v[i][1] - t.cy;
      // A point on the circle counts as outside, with a sliver of tolerance, so rounding does not
      // decide for points that share a circle.
      if (t.r2 >= 0 && dx * dx + dy * dy < t.r2 * (1 - 1e-12)) {
        for (auto e : {std::array<int, 2>{t.a, t.b}, {t.b, t.c}, {t.c, t.a}}) {
          bool shared = false;
          for (auto it = edges.begin(); it != edges.end(); ++it) {
            // All triangles turn the same way, so two neighbours run along their common edge in
            // opposite directions. Such an edge lies inside the hole and is dropped; the edges
            // left are the hole's outline.
            if ((*it)[0] == e[1] && (*it)[1] == e[0]) {
              edges.erase(it);
              shared = true;
              break;
            }
          }
          if (!shared) edges.push_back(e);
        }
      } else {
        kept.push_back(t);
      }
    }
    for (const auto& e : edges) kept.push_back(make_triangle(v, e[0], e[1], i));
    tris = std::move(kept);
  }
  std::vector<uint32_t> out;
  for (const Triangle& t : tris) {
    if (t.a >= n || t.b >= n || t.c >= n) continue;
    int a = t.a, b = t.b, c = t.c;
    // Counter-clockwise, so back-face culling left on keeps every triangle.
    const double area =
        (v[b][0] - v[a][0]) * (v[c][1] - v[a][1]) - (v[c][0] - v[a][0]) * (v[b][1] - v[a][1]);
    if (area == 0) continue;
    if (area < 0) std::swap(b, c);
    for (int k : {a, b, c}) out.push_back(static_cast<uint32_t>(points[static_cast<size_t>(k)]));
  }
  return out;
}

bool take_face(const std::vector<float>& read, float* model) {
  if (read.size() == static_cast<size_t>(kFloats)) {
    std::copy(read.begin(), read.end(), model);
    return true;
  }
  if (read.size() != static_cast<size_t>(kMeshFloats)) return false;
  constexpr int kLandmarks = 150;
  constexpr int kMeshContour = 455;  // the contour before the head turn moves it
  std::copy_n(read.begin(), 2 * kLandmarks, model);
  // Overwrites contour points copied just above: entry 1 takes mesh point 456, floats 912 and 913,
  // into model point 72. derive_points has to follow, since the outer ring starts from these.
  for (int j = 0; j < kContour; ++j) {
    const size_t from = static_cast<size_t>(2 * (kMeshContour + j));
    float* to = model + 2 * smallFaceIndx[static_cast<size_t>(j)];
    to[0] = read[from];
    to[1] = read[from + 1];
  }
  for (int k = 0; k < 32; ++k) {
    model[2 * border_point(k)] = faceVertexArrayBoundary[static_cast<size_t>(2 * k)];
    model[2 * border_point(k) + 1] = faceVertexArrayBoundary[static_cast<size_t>(2 * k + 1)];
  }
  derive_points(model);
  return true;
}

FaceReader store_face_reader() {
  return [](std::vector<float>& out) { return LandMark::get_instance()->get_face_vertex(out, 0); };
}

bool bind_in_place(TextureObject* target, TextureObject*& output, FramebufferObject*& framebuffer,
                   GLProgram* program) {
  if (target == nullptr) return false;
  if (output != target) {
    // The new texture is retained before the old one is released, and only on a change, so drawing
    // on the same texture every frame adds no references.
    target->retain();
    if (output != nullptr) output->release(true);
    output = target;
  }
  Context::get_instance()->set_active_shader_program(program);
  auto attributes = FramebufferObject::_s_default_framebuffer_attributes;
  framebuffer = Context::get_instance()->framebuffer_cache()->fetch_object(0, 0, &attributes);
  framebuffer->bind_texture(output);
  framebuffer->active();
  return true;
}

}  // namespace ae::face_model
