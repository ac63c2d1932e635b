/*
 * Gives the value types their arithmetic, mostly by converting to glm, computing there and
 * wrapping the result back. Text enters through the utils parsers and leaves through one "%f"
 * joiner, and the three matrix inverses share a cofactor template. A direction becomes Euler
 * angles in two steps: dir_to_quat casts a look-at matrix to a quaternion, whose own conversion
 * then reads the angles. Normalising and inverting pass degenerate input on as NaN, so the
 * direction functions test for short and vertical vectors before they get that far.
 */
#include "areffect/engine/base/math/ar_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "areffect/engine/base/utils/ar_utils.h"

namespace ae {
namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kDirectionEpsilon = 0.00001f;

// "%f" of every value, joined by ",". Large values have no exponent in this
// form, so the buffer is sized by a first pass.
std::string join_fixed(const float* values, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    const double v = values[i];
    const int n = std::snprintf(nullptr, 0, "%f", v);
    if (n <= 0) continue;
    // One byte more than n, because snprintf also writes a closing zero; the resize below cuts it
    // off.
    std::string piece(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), "%f", v);
    piece.resize(static_cast<size_t>(n));
    out += piece;
  }
  return out;
}

float sign_of(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// The determinant of the matrix without one row and one column (glm indexes
// column first).
template <int N>
float minor_of(const glm::mat<N, N, float>& m, int row, int col) {
  // cc and rr count only the kept columns and rows: with N = 3 and col = 0, columns 1 and 2 of m
  // land in rest[0] and rest[1].
  glm::mat<N - 1, N - 1, float> rest(0.0f);
  for (int c = 0, cc = 0; c < N; ++c) {
    if (c == col) continue;
    for (int r = 0, rr = 0; r < N; ++r) {
      if (r == row) continue;
      rest[cc][rr++] = m[c][r];
    }
    ++cc;
  }
  return glm::determinant(rest);
}
// glm has no 1×1 matrix, so the 2×2 case picks the one element left over: without row 1 and column
// 0 that is m[1][0], the upper right one.
template <>
float minor_of<2>(const glm::mat2& m, int row, int col) {
  return m[1 - col][1 - row];
}

// Element (i, j) of the inverse is cofactor (j, i) divided by the
// determinant; a singular matrix gives non-numbers.
template <int N>
glm::mat<N, N, float> inverse_by_cofactors(const glm::mat<N, N, float>& m) {
  const float det = glm::determinant(m);
  glm::mat<N, N, float> out(0.0f);
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      // Passing (j, i) does the transposing: for a matrix with rows (a, b) and (c, d), element (0,
      // 1) comes out as -b / det.
      const float cofactor = ((i + j) % 2 == 0 ? 1.0f : -1.0f) * minor_of<N>(m, j, i);
      out[j][i] = cofactor / det;
    }
  }
  return out;
}

}  // namespace

// --- vectors ---

ARVec2::ARVec2(const char* text) : ARVec2(utils::parse_vec2_from_str(text)) {}
std::string ARVec2::to_string() const {
  const float v[] = {x, y};
  return join_fixed(v, 2);
}
float ARVec2::dot(const ARVec2& o) const { return glm::dot(to_vec2(), o.to_vec2()); }
float ARVec2::length() const { return glm::length(to_vec2()); }
// A zero vector divides 0 by 0 and gives NaN components, here and in the wider vectors, so a
// caller that can meet one has to test the length first.
ARVec2 ARVec2::normalize() const { return ARVec2(to_vec2() / length()); }

ARVec3::ARVec3(const char* text) : ARVec3(utils::parse_vec3_from_str(text)) {}
std::string ARVec3::to_string() const {
  const float v[] = {x, y, z};
  return join_fixed(v, 3);
}
float ARVec3::dot(const ARVec3& o) const { return glm::dot(to_vec3(), o.to_vec3()); }
float ARVec3::length() const { return glm::length(to_vec3()); }
ARVec3 ARVec3::normalize() const { return ARVec3(to_vec3() / length()); }
ARVec3 ARVec3::cross(const ARVec3& o) const {
  return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}
float ARVec3::vector_angle(const ARVec3& o) const {
  const float d = normalize().dot(o.normalize());
  // Rounding can put the cosine of parallel vectors slightly beyond 1, where acos gives NaN.
  return std::acos(std::clamp(d, -1.0f, 1.0f));
}
// Half-angle products for a turn about x, then y, then z, the same order as from_rotation. For
// (pi/2, 0, 0) this gives w = x = 0.7071 and y = z = 0.
ARQuat ARVec3::to_quaternion() const {
  const float cx = std::cos(x / 2), sx = std::sin(x / 2);
  const float cy = std::cos(y / 2), sy = std::sin(y / 2);
  const float cz = std::cos(z / 2), sz = std::sin(z / 2);
  return ARQuat(cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz,
                cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz);
}
ARVec3 ARVec3::to_euler_angles() const { return ARVec3(dir_to_euler_angles(to_vec3())); }

ARVec4::ARVec4(const char* text) : ARVec4(utils::parse_vec4_from_str(text)) {}
std::string ARVec4::to_string() const {
  const float v[] = {x, y, z, w};
  return join_fixed(v, 4);
}
float ARVec4::dot(const ARVec4& o) const { return glm::dot(to_vec4(), o.to_vec4()); }
float ARVec4::length() const { return glm::length(to_vec4()); }
ARVec4 ARVec4::normalize() const { return ARVec4(to_vec4() / length()); }

// --- matrices ---

ARMat22::ARMat22(const glm::mat2& m) : c0(m[0]), c1(m[1]) {}
glm::mat2 ARMat22::to_mat22() const { return glm::mat2(c0.to_vec2(), c1.to_vec2()); }
std::string ARMat22::to_string() const { return c0.to_string() + "," + c1.to_string(); }
ARMat22 ARMat22::inverse() const { return ARMat22(inverse_by_cofactors<2>(to_mat22())); }

ARMat33::ARMat33(const glm::mat3& m) : c0(m[0]), c1(m[1]), c2(m[2]) {}
glm::mat3 ARMat33::to_mat33() const {
  return glm::mat3(c0.to_vec3(), c1.to_vec3(), c2.to_vec3());
}
std::string ARMat33::to_string() const {
  return c0.to_string() + "," + c1.to_string() + "," + c2.to_string();
}
ARMat33 ARMat33::inverse() const { return ARMat33(inverse_by_cofactors<3>(to_mat33())); }

ARMat44::ARMat44(const glm::mat4& m) : c0(m[0]), c1(m[1]), c2(m[2]), c3(m[3]) {}
glm::mat4 ARMat44::to_mat44() const {
  return glm::mat4(c0.to_vec4(), c1.to_vec4(), c2.to_vec4(), c3.to_vec4());
}
// Elements come out column by column, whereas utils::mat4_to_string goes row by row: a translation
// by (5, 6, 7) ends here in the values 5, 6, 7, 1.
std::string ARMat44::to_string() const {
  return c0.to_string() + "," + c1.to_string() + "," + c2.to_string() + "," + c3.to_string();
}
ARMat44 ARMat44::inverse() const { return ARMat44(inverse_by_cofactors<4>(to_mat44())); }

bool ARMat44::is_identity() const {
  const glm::mat4 m = to_mat44();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::fabs(m[c][r] - (c == r ? 1.0f : 0.0f)) > 0.000001f) return false;
  return true;
}

// The basis vectors are the columns with their scale divided out: the identity has left (1, 0, 0),
// up (0, 1, 0) and front (0, 0, 1).
ARVec3 ARMat44::up() const { return ARVec3(c1.x, c1.y, c1.z).normalize(); }
ARVec3 ARMat44::down() const {
  const ARVec3 u = up();
  return {-u.x, -u.y, -u.z};
}
ARVec3 ARMat44::left() const { return ARVec3(c0.x, c0.y, c0.z).normalize(); }
ARVec3 ARMat44::right() const {
  const ARVec3 l = left();
  return {-l.x, -l.y, -l.z};
}
ARVec3 ARMat44::front() const { return ARVec3(c2.x, c2.y, c2.z).normalize(); }
ARVec3 ARMat44::back() const {
  const ARVec3 f = front();
  return {-f.x, -f.y, -f.z};
}

void ARMat44::decompose_matrix(ARVec3& t, ARQuat& r, ARVec3& s) const {
  const glm::mat4 m = to_mat44();
  t = ARVec3(glm::vec3(m[3]));
  glm::mat3 part(m);
  glm::vec3 scale(glm::length(part[0]), glm::length(part[1]), glm::length(part[2]));
  // A mirrored part cannot come from a rotation: the mirror goes into the scale.
  if (glm::determinant(part) < 0) scale = -scale;
  // Leaves unit columns, as quat_cast expects of a rotation. For a diagonal of (-2, 3, 4) the
  // scale is (-2, -3, -4) and the part becomes the diagonal (1, -1, -1), half a turn about x. A
  // column of length 0 has no direction to recover and turns to NaN.
  for (int c = 0; c < 3; ++c) part[c] /= scale[c];
  s = ARVec3(scale);
  r = ARQuat(glm::quat_cast(part));
}

const ARMat44& ARMat44::identity() {
  static const ARMat44 m(glm::mat4(1.0f));
  return m;
}
const ARMat44& ARMat44::zero() {
  static const ARMat44 m;
  return m;
}
ARMat44 ARMat44::create_translation(const ARVec3& t) {
  return ARMat44(glm::translate(glm::mat4(1.0f), t.to_vec3()));
}
ARMat44 ARMat44::create_scale(const ARVec3& s) {
  return ARMat44(glm::scale(glm::mat4(1.0f), s.to_vec3()));
}
ARMat44 ARMat44::create_rotation(const ARVec3& axis, float angle) {
  return ARMat44(glm::mat4_cast(ARQuat(axis, angle).to_quat()));
}
// Points are scaled first, then rotated, then moved. With t = (10, 0, 0), a quarter turn about z
// and a scale of 2, (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and (10, 2, 0).
ARMat44 ARMat44::create_from_trs(const ARVec3& t, const ARQuat& r, const ARVec3& s) {
  return ARMat44(create_translation(t).to_mat44() * glm::mat4_cast(r.to_quat()) *
                 create_scale(s).to_mat44());
}
// Maps world to view space, looking along -z. For eye (0, 0, 5), center at the origin and up (0,
// 1, 0), f is (0, 0, -1) and the last column (0, 0, -5, 1) brings the eye to the origin. `up` may
// have another length than 1 but must not be parallel to the view direction, or side becomes NaN.
ARMat44 ARMat44::create_look_at(const ARVec3& eye, const ARVec3& center, const ARVec3& up) {
  const ARVec3 f = ARVec3(center.x - eye.x, center.y - eye.y, center.z - eye.z).normalize();
  const ARVec3 side = f.cross(up).normalize();
  const ARVec3 u = side.cross(f);
  // Rows side, u and -f; columns hold one component of each.
  return ARMat44(ARVec4(side.x, u.x, -f.x, 0), ARVec4(side.y, u.y, -f.y, 0),
                 ARVec4(side.z, u.z, -f.z, 0),
                 ARVec4(-side.dot(eye), -u.dot(eye), f.dot(eye), 1));
}

// --- quaternions ---

ARQuat::ARQuat(const ARVec3& axis, float angle) {
  const float s = std::sin(angle / 2);
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
  w = std::cos(angle / 2);
}
std::string ARQuat::to_string() const {
  const float v[] = {x, y, z, w};
  return join_fixed(v, 4);
}
float ARQuat::angle() const { return 2 * std::acos(w); }
ARVec3 ARQuat::axis() const {
  const float rest = 1 - w * w;
  // For a unit quaternion the rest is the squared sine of half the angle. Without a turn, or with
  // w rounded past 1, there is no axis to extract and z stands in.
  if (rest <= 0) return {0, 0, 1};
  const float length = std::sqrt(rest);
  return {x / length, y / length, z / length};
}
ARVec3 ARQuat::to_euler_angles() const {
  const float pitch = std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z);
  const float yaw = std::asin(std::clamp(-2 * (x * z - w * y), -1.0f, 1.0f));
  const float roll = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
  return {pitch, yaw, roll};
}

ARQuat ARQuat::rotation(const ARVec3& a_in, const ARVec3& b_in) {
  const ARVec3 a = a_in.normalize();
  const ARVec3 b = b_in.normalize();
  const float d = a.dot(b);
  if (d >= 1 - kFloatEpsilon) return ARQuat(1, 0, 0, 0);
  if (d < -(1 - kFloatEpsilon)) {
    // Opposite directions have a vanishing cross product, so the half turn needs some other axis
    // perpendicular to a: z × a, or x × a when a itself lies along z.
    ARVec3 axis = ARVec3(0, 0, 1).cross(a);
    if (axis.dot(axis) < kFloatEpsilon) axis = ARVec3(1, 0, 0).cross(a);
    return ARQuat(axis.normalize(), glm::pi<float>());
  }
  // s is twice the cosine of half the angle. From (1, 0, 0) to (0, 1, 0), d = 0, s = 1.41421 and c
  // = (0, 0, 1), giving w = z = 0.70711.
  const float s = std::sqrt(2 * (1 + d));
  const ARVec3 c = a.cross(b);
  return ARQuat(s / 2, c.x / s, c.y / s, c.z / s);
}

void ARQuat::swing_twist_decomposition(const ARQuat& q, const ARVec3& direction, ARQuat& swing,
                                       ARQuat& twist) {
  const glm::vec3 n = direction.to_vec3();
  // The projection of the vector part onto the direction; dividing by dot(n, n) frees the caller
  // from normalising it.
  const glm::vec3 p = n * glm::dot(glm::vec3(q.x, q.y, q.z), n) / glm::dot(n, n);
  const glm::quat raw(q.w, p.x, p.y, p.z);
  const float len = glm::length(raw);
  // A half turn about an axis perpendicular to the direction leaves w and p at 0, with nothing to
  // normalise; the whole rotation then counts as swing.
  const glm::quat tw = len > 0 ? raw / len : glm::quat(1, 0, 0, 0);
  twist = ARQuat(tw);
  swing = ARQuat(q.to_quat() * glm::conjugate(tw));
}

// --- free functions ---

glm::quat dir_to_quat(const glm::vec3& d) {
  const float len = glm::length(d);
  if (len < kDirectionEpsilon) return glm::quat(1, 0, 0, 0);
  const glm::vec3 n = d / len;
  // Within about 0.26 degrees of vertical the direction is almost parallel to the up vector used
  // below, and the look-at's side vector would be lost in rounding or become NaN.
  if (std::fabs(1 - std::fabs(n.y)) < kDirectionEpsilon)
    return glm::quat(0.70710677f, 0.70710677f * sign_of(n.y), 0, 0);
  const ARMat44 view = ARMat44::create_look_at(ARVec3(0, 0, 0), ARVec3(n), ARVec3(0, 1, 0));
  return glm::quat_cast(glm::mat3(view.to_mat44()));
}

glm::vec3 dir_to_euler_angles(const glm::vec3& d) {
  const float len = glm::length(d);
  if (len < kDirectionEpsilon) return {0, 0, 0};
  const glm::vec3 n = d / len;
  if (std::fabs(1 - std::fabs(n.y)) < kDirectionEpsilon)
    return {glm::half_pi<float>() * sign_of(n.y), 0, 0};
  return ARQuat(dir_to_quat(d)).to_euler_angles().to_vec3();
}

glm::mat4 from_rotation(const glm::vec3& angles) {
  const glm::mat4 one(1.0f);
  return glm::rotate(one, angles.z, glm::vec3(0, 0, 1)) *
         glm::rotate(one, angles.y, glm::vec3(0, 1, 0)) *
         glm::rotate(one, angles.x, glm::vec3(1, 0, 0));
}

}  // namespace ae
