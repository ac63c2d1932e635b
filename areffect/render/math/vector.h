#pragma once

// The render core's own small vectors: Vector2 with the 2-D operations the
// view target and the filters use, Vector3 and Vector4 as plain component
// holders for properties. Independent of the script-visible ARVec types.
namespace ae {

class Vector2 {
 public:
  float x = 0;
  float y = 0;

  Vector2() = default;
  Vector2(float x_, float y_) : x(x_), y(y_) {}
  explicit Vector2(const float* array) : x(array[0]), y(array[1]) {}
  // The difference to - from.
  Vector2(const Vector2& from, const Vector2& to) : x(to.x - from.x), y(to.y - from.y) {}
  Vector2(const Vector2&) = default;
  Vector2& operator=(const Vector2&) = default;

  void set(float x_, float y_) { x = x_, y = y_; }
  void set(const Vector2& v) { *this = v; }
  void set(const Vector2& from, const Vector2& to) { *this = Vector2(from, to); }
  void setZero() { x = y = 0; }
  // Within 0.000001 of 0, respectively 1, in both components.
  bool isZero() const;
  bool isOne() const;

  void add(const Vector2& v) { x += v.x, y += v.y; }
  void subtract(const Vector2& v) { x -= v.x, y -= v.y; }
  void scale(float s) { x *= s, y *= s; }
  void scale(const Vector2& s) { x *= s.x, y *= s.y; }
  void negate() { x = -x, y = -y; }
  // Unchanged when already of unit length (within the tolerance) or shorter
  // than 2e-37.
  Vector2& normalize();

  float length() const;
  float lengthSquared() const { return x * x + y * y; }
  float distance(const Vector2& o) const;
  float distanceSquared(const Vector2& o) const;
  float dot(const Vector2& o) const { return x * o.x + y * o.y; }
  static float dot(const Vector2& a, const Vector2& b) { return a.dot(b); }
  // In radians, never negative; 2e-37 keeps atan2 away from (0, 0).
  static float angle(const Vector2& a, const Vector2& b);
  Vector2 getCenter(const Vector2& o) const { return {(x + o.x) * 0.5f, (y + o.y) * 0.5f}; }
  // Moves toward target by elapsed / (elapsed + response) when elapsed > 0.
  void smooth(const Vector2& target, float elapsed, float response);

  Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
  Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
  Vector2 operator-() const { return {-x, -y}; }
  Vector2& operator+=(const Vector2& v) { add(v); return *this; }
  Vector2& operator-=(const Vector2& v) { subtract(v); return *this; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  Vector2& operator*=(float s) { scale(s); return *this; }
  Vector2 operator/(float s) const { return {x / s, y / s}; }
  bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const Vector2& v) const { return !(*this == v); }
  bool operator<(const Vector2& v) const { return x == v.x ? y < v.y : x < v.x; }
  bool operator>(const Vector2& v) const { return x == v.x ? y > v.y : x > v.x; }
};

inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

// Plain holders: default construction leaves the components to the caller,
// as the property tables assign all of them before reading.
struct Vector3 {
  float x, y, z;
  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct Vector4 {
  float x, y, z, w;
  Vector4() = default;
  Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

}  // namespace ae
