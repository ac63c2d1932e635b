/*
 * Checks the vector, matrix and string formatting helpers on the CPU, with no GL context. Expected
 * values are small enough to work out by hand. The matrix tests fix two conventions that other
 * code depends on: arguments are written row by row but stored by column, and the product operator
 * works element by element. Results that must match bit for bit are compared with memcmp, the rest
 * with a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "areffect/render/base/str_format.h"
#include "areffect/render/math/matrix.h"
#include "areffect/render/math/vector.h"

namespace {

using ae::Matrix3;
using ae::Matrix4;
using ae::Vector2;

TEST(Vector2Test, NormalizeAngleAndSmooth) {
  Vector2 v(0.5f, 1);
  v.normalize();
  EXPECT_NEAR(v.length(), 1.0f, 1e-6f);
  EXPECT_NEAR(v.x, 0.5f / std::sqrt(1.25f), 1e-6f);
  Vector2 zero;
  zero.normalize();
  EXPECT_TRUE(zero.isZero());
  // The square of 1e-38 underflows to zero in float, so a length taken from squares is zero; the
  // vector stays as it was, like the zero vector.
  Vector2 tiny(1e-38f, 0);
  tiny.normalize();
  EXPECT_EQ(tiny.x, 1e-38f);

  const Vector2 a(3, 4);
  const float same = Vector2::angle(a, a);
  // Equal vectors give a minute positive angle, not an exact zero, so callers must not compare it
  // with 0. The angle has no sign either: a clockwise quarter turn below still gives +π/2.
  EXPECT_GT(same, 0.0f);
  EXPECT_LT(same, 1e-30f);
  EXPECT_NEAR(Vector2::angle({1, 0}, {0, -1}), M_PI / 2, 1e-6);
  EXPECT_NEAR(Vector2::angle({1, 0}, {-1, 0}), M_PI, 1e-6);

  Vector2 s(0, 0);
  s.smooth({10, 20}, 0, 1);
  s.smooth({10, 20}, -1, 1);
  EXPECT_TRUE(s.isZero());
  // The step is elapsed / (elapsed + response), here 1 / (1 + 3), which takes 10 to 2.5 and 20 to
  // 5. A zero or negative elapsed time moves nothing.
  s.smooth({10, 20}, 1, 3);  // a quarter of the way
  EXPECT_FLOAT_EQ(s.x, 2.5f);
  EXPECT_FLOAT_EQ(s.y, 5.0f);
}

TEST(Vector2Test, ArithmeticAndOrder) {
  const Vector2 from(1, 2), to(4, 6);
  const Vector2 d(from, to);
  EXPECT_EQ(d, Vector2(3, 4));
  EXPECT_FLOAT_EQ(from.distance(to), 5);
  EXPECT_FLOAT_EQ(from.distanceSquared(to), 25);
  EXPECT_EQ(from.getCenter(to), Vector2(2.5f, 4));
  EXPECT_EQ(2.0f * d, Vector2(6, 8));
  EXPECT_EQ(d / 2, Vector2(1.5f, 2));
  EXPECT_EQ(-d, Vector2(-3, -4));
  // Runs (1, 1) to (4, 5), then (3, 4), then (6, 8).
  Vector2 acc(1, 1);
  acc += d;
  acc -= Vector2(1, 1);
  acc *= 2;
  EXPECT_EQ(acc, Vector2(6, 8));
  acc.scale(Vector2(0.5f, 0.25f));
  EXPECT_EQ(acc, Vector2(3, 2));
  EXPECT_TRUE(Vector2(1, 1.0000001f).isOne());
  // x decides first and y only breaks a tie, so (1, 5) is below (2, 0).
  EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
  EXPECT_TRUE(Vector2(1, 5) > Vector2(1, 4));
  EXPECT_FALSE(Vector2(1, 5) < Vector2(1, 5));
  EXPECT_NE(Vector2(1, 5), Vector2(1, 6));
  const float arr[] = {7, 8, 9};
  EXPECT_EQ(Vector2(arr), Vector2(7, 8));
  EXPECT_FLOAT_EQ(Vector2::dot({1, 2}, {3, 4}), 11);
}

TEST(MatrixTest, RowArgumentsStoreColumnMajor) {
  const Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // Argument 5 starts the second row, so it lands at index 1; argument 2 starts the second column,
  // at index 4.
  EXPECT_EQ(m.m[1], 5);
  EXPECT_EQ(m.m[4], 2);
  EXPECT_EQ(m.m[15], 16);
  const Matrix3 n(1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(n.m[1], 4);
  EXPECT_EQ(n.m[3], 2);
  const Matrix4 t = m.getTransposed();
  EXPECT_EQ(t.m[1], 2);
  // An array is taken in storage order, without the reordering applied to separate arguments.
  const float stored[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  EXPECT_EQ(std::memcmp(Matrix4(stored).m, m.m, sizeof m.m), 0);
  Matrix4 s;
  s.set(1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f, 13.f, 14.f, 15.f, 16.f);
  EXPECT_EQ(std::memcmp(s.m, m.m, sizeof m.m), 0);
  const Matrix4 def;
  EXPECT_EQ(std::memcmp(def.m, Matrix4::IDENTITY.m, sizeof def.m), 0);
  EXPECT_EQ(Matrix3::IDENTITY.m[4], 1);
  EXPECT_EQ(Matrix3::IDENTITY.m[3], 0);
}

TEST(MatrixTest, ProductsAreElementWiseAndVectorsTransform) {
  const Matrix4 id;
  const Matrix4 p = id * id;
  EXPECT_EQ(std::memcmp(p.m, Matrix4::IDENTITY.m, sizeof p.m), 0);
  Matrix4 twos, threes;
  // Uniform matrices tell the two products apart: element by element gives 2 × 3 = 6, while a true
  // matrix product would give 24. The identity check above passes either way.
  for (int i = 0; i < 16; ++i) twos.m[i] = 2, threes.m[i] = 3;
  const Matrix4 six = twos * threes;
  for (float v : six.m) EXPECT_EQ(v, 6);
  Matrix4 acc = twos;
  acc *= threes;
  acc += twos;  // 8
  acc -= threes;  // 5
  const Matrix4 r = -(acc * 2.0f + 1.0f - 3.0f);  // -(10 + 1 - 3)
  for (float v : r.m) EXPECT_EQ(v, -8);
  Matrix4 dst;
  Matrix4::subtract(twos, threes, &dst);
  EXPECT_EQ(dst.m[7], -1);

  // Translation by (1, 2, 3), given row by row.
  const Matrix4 move(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
  // multiply does treat the vector as a column: x is 1 + 1 = 2, and w stays 1.
  const ae::Vector4 v = move.multiply(ae::Vector4(1, 1, 1, 1));
  EXPECT_EQ(v.x, 2);
  EXPECT_EQ(v.y, 3);
  EXPECT_EQ(v.z, 4);
  EXPECT_EQ(v.w, 1);
}

TEST(StrFormatTest, PrintfStyleAndNull) {
  EXPECT_EQ(ae::str_format("color_map%d", 2), "color_map2");
  EXPECT_EQ(ae::str_format(nullptr), "");
  EXPECT_EQ(ae::str_format("%s", std::string(3000, 'a').c_str()).size(), 3000u);
  ae::Log("tag", "%s", std::string(5000, 'b').c_str());  // truncates, emits nothing
}

}  // namespace
