/*
 * Implements the Vector2 operations that need square roots, tolerances or angles; comparisons with
 * 0 and 1 use an absolute tolerance.
 */
#include "areffect/render/math/vector.h"

#include <cmath>

namespace ae {
namespace {

constexpr float kTolerance = 0.000001f;
constexpr float kTiny = 2e-37f;

bool near(float a, float b) { return std::fabs(a - b) < kTolerance; }

}  // namespace

bool Vector2::isZero() const { return near(x, 0) && near(y, 0); }
bool Vector2::isOne() const { return near(x, 1) && near(y, 1); }

Vector2& Vector2::normalize() {
  // Testing the squared length first spares the square root for vectors that are already unit
  // length.
  const float n = lengthSquared();
  if (near(n, 1.0f)) return *this;
  const float len = std::sqrt(n);
  if (len < kTiny) return *this;
  x /= len;
  y /= len;
  return *this;
}

float Vector2::length() const { return std::sqrt(lengthSquared()); }

float Vector2::distanceSquared(const Vector2& o) const {
  const float dx = o.x - x;
  const float dy = o.y - y;
  return dx * dx + dy * dy;
}

float Vector2::distance(const Vector2& o) const { return std::sqrt(distanceSquared(o)); }

float Vector2::angle(const Vector2& a, const Vector2& b) {
  const float cross = a.x * b.y - a.y * b.x;
  // Taking |cross| drops the turning direction: (1, 0) and (0, 1) give pi/2 in either order.
  return std::atan2(std::fabs(cross) + kTiny, dot(a, b));
}

void Vector2::smooth(const Vector2& target, float elapsed, float response) {
  if (elapsed <= 0) return;
  // With elapsed 1 and response 3, f is 0.25, so x goes from 0 to 2 for target 8.
  const float f = elapsed / (elapsed + response);
  x += (target.x - x) * f;
  y += (target.y - y) * f;
}

}  // namespace ae
