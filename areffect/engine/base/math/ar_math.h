#pragma once

#include <string>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The engine's small value types, shared by scripts, properties and message
// payloads. 32-bit floats, matrices column-major (vector i is column i),
// quaternions stored x, y, z, w, angles in radians. Default construction gives
// zeros everywhere, also for matrices and the quaternion.
namespace ae {

struct ARQuat;

struct ARVec2 {
  float x = 0, y = 0;

  ARVec2() = default;
  ARVec2(float x_, float y_) : x(x_), y(y_) {}
  explicit ARVec2(const glm::vec2& v) : x(v.x), y(v.y) {}
  explicit ARVec2(const char* text);
  explicit ARVec2(const std::string& text) : ARVec2(text.c_str()) {}

  glm::vec2 to_vec2() const { return {x, y}; }
  std::string to_string() const;
  float dot(const ARVec2& o) const;
  float length() const;
  ARVec2 normalize() const;
};

struct ARVec3 {
  float x = 0, y = 0, z = 0;

  ARVec3() = default;
  ARVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  explicit ARVec3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
  explicit ARVec3(const char* text);
  explicit ARVec3(const std::string& text) : ARVec3(text.c_str()) {}

  glm::vec3 to_vec3() const { return {x, y, z}; }
  std::string to_string() const;
  float dot(const ARVec3& o) const;
  float length() const;
  ARVec3 normalize() const;
  ARVec3 cross(const ARVec3& o) const;
  float vector_angle(const ARVec3& o) const;
  // Euler angles (x, y, z) to a rotation.
  ARQuat to_quaternion() const;
  // The vector read as a direction (see dir_to_euler_angles).
  ARVec3 to_euler_angles() const;
};

struct ARVec4 {
  float x = 0, y = 0, z = 0, w = 0;

  ARVec4() = default;
  ARVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  explicit ARVec4(const glm::vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
  explicit ARVec4(const char* text);
  explicit ARVec4(const std::string& text) : ARVec4(text.c_str()) {}

  glm::vec4 to_vec4() const { return {x, y, z, w}; }
  std::string to_string() const;
  float dot(const ARVec4& o) const;
  float length() const;
  ARVec4 normalize() const;
};

struct ARMat22 {
  ARVec2 c0, c1;

  ARMat22() = default;
  ARMat22(const ARVec2& a, const ARVec2& b) : c0(a), c1(b) {}
  explicit ARMat22(const glm::mat2& m);

  glm::mat2 to_mat22() const;
  std::string to_string() const;
  ARMat22 inverse() const;
};

struct ARMat33 {
  ARVec3 c0, c1, c2;

  ARMat33() = default;
  ARMat33(const ARVec3& a, const ARVec3& b, const ARVec3& c) : c0(a), c1(b), c2(c) {}
  explicit ARMat33(const glm::mat3& m);

  glm::mat3 to_mat33() const;
  std::string to_string() const;
  ARMat33 inverse() const;
};

struct ARMat44 {
  ARVec4 c0, c1, c2, c3;

  ARMat44() = default;
  ARMat44(const ARVec4& a, const ARVec4& b, const ARVec4& c, const ARVec4& d)
      : c0(a), c1(b), c2(c), c3(d) {}
  explicit ARMat44(const glm::mat4& m);

  glm::mat4 to_mat44() const;
  std::string to_string() const;
  ARMat44 inverse() const;
  bool is_identity() const;

  ARVec3 up() const;
  ARVec3 down() const;
  ARVec3 left() const;
  ARVec3 right() const;
  ARVec3 front() const;
  ARVec3 back() const;

  // Translation, rotation and scale such that create_from_trs rebuilds the
  // matrix (no shear or perspective); a mirrored part gives negated scales.
  void decompose_matrix(ARVec3& t, ARQuat& r, ARVec3& s) const;

  static const ARMat44& identity();
  static const ARMat44& zero();
  static ARMat44 create_translation(const ARVec3& t);
  static ARMat44 create_scale(const ARVec3& s);
  static ARMat44 create_rotation(const ARVec3& axis, float angle);
  static ARMat44 create_from_trs(const ARVec3& t, const ARQuat& r, const ARVec3& s);
  static ARMat44 create_look_at(const ARVec3& eye, const ARVec3& center, const ARVec3& up);
};

struct ARQuat {
  float x = 0, y = 0, z = 0, w = 0;

  ARQuat() = default;
  // The scalar part comes first here, as in the script interface.
  ARQuat(float w_, float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(w_) {}
  // The axis is taken as given, not normalised.
  ARQuat(const ARVec3& axis, float angle);
  explicit ARQuat(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}

  glm::quat to_quat() const { return glm::quat(w, x, y, z); }
  std::string to_string() const;
  float angle() const;
  ARVec3 axis() const;
  // (pitch, yaw, roll).
  ARVec3 to_euler_angles() const;

  static ARQuat rotation(const ARVec3& a, const ARVec3& b);
  // q = swing × twist, the twist about `direction`.
  static void swing_twist_decomposition(const ARQuat& q, const ARVec3& direction, ARQuat& swing,
                                        ARQuat& twist);
};

glm::quat dir_to_quat(const glm::vec3& d);
glm::vec3 dir_to_euler_angles(const glm::vec3& d);
// Rz(angles.z) × Ry(angles.y) × Rx(angles.x).
glm::mat4 from_rotation(const glm::vec3& angles);

}  // namespace ae
