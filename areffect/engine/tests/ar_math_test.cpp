/*
 * Checks the vector, quaternion and matrix wrappers against GLM and against exact integer
 * arithmetic. Values are built from numbers, text or GLM types, passed through one operation and
 * converted back to GLM for comparison. Most results that involve trigonometry are compared within
 * a tolerance, while EXPECT_EQ is used where the order of operations fixes the result to the last
 * bit, so regrouping a formula in the library can fail these tests. The tests share helpers but no
 * mutable state, and can run in any order.
 */
#include "areffect/engine/base/math/ar_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

using ae::ARMat22;
using ae::ARMat33;
using ae::ARMat44;
using ae::ARQuat;
using ae::ARVec2;
using ae::ARVec3;
using ae::ARVec4;

constexpr float kPi = glm::pi<float>();

// Empty pieces between commas are kept, but a trailing comma adds none, because getline then finds
// the stream at its end. An empty string gives an empty list.
std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string piece; std::getline(in, piece, ',');) out.push_back(piece);
  return out;
}

// The expected value is a plain glm::vec3 so that call sites can pass a braced list such as {0, 0,
// 1}. The tolerance is absolute, per component.
void expect_vec3_near(const ARVec3& got, const glm::vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Compares part by part, so q and -q count as different although they are the same rotation. Where
// the sign may flip, compare the absolute dot product with 1 instead, as the decomposition test
// does.
void expect_quat_near(const glm::quat& got, const glm::quat& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
  EXPECT_NEAR(got.w, want.w, tol);
}

void expect_mat_near(const glm::mat4& got, const glm::mat4& want, float tol = 1e-5f) {
  // GLM indexes the column first, so got[c][r] is row r of column c.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(got[c][r], want[c][r], tol) << "column " << c << " row " << r;
}

TEST(MathTextTest, ConstructionFromTextAndDefaults) {
  // The text has two fields, so z stays 0.
  const ARVec3 v3("1, 2");
  EXPECT_EQ(v3.to_vec3(), glm::vec3(1, 2, 0));
  EXPECT_EQ(ARVec4("").to_vec4(), glm::vec4(0));
  // Blanks around a field are ignored and the surplus third field is dropped.
  EXPECT_EQ(ARVec2(std::string(" -3 ,4.5,9")).to_vec2(), glm::vec2(-3, 4.5f));

  // Zero everywhere, not identities.
  EXPECT_EQ(ARMat44().to_mat44(), glm::mat4(0.0f));
  EXPECT_EQ(ARMat33().to_mat33(), glm::mat3(0.0f));
  const ARQuat q;
  // A default quaternion has w = 0 and is therefore no rotation at all; code that wants "no turn"
  // has to write ARQuat(1, 0, 0, 0).
  EXPECT_EQ(q.x + q.y + q.z + q.w, 0.0f);
  EXPECT_EQ(q.w, 0.0f);
}

TEST(MathTextTest, FixedSixDigitsInStorageOrder) {
  struct Case {
    std::string got;
    std::string want;
  };
  // The quaternion constructor takes w first, but the text puts it last: ARQuat(4, 1, 2, 3) prints
  // as 1, 2, 3, 4. Matrices print column after column. For 1e30f just the first digits are
  // compared, since the nearest float is not exactly a one followed by thirty zeros.
  const Case cases[] = {
      {ARVec2(1, 2).to_string(), "1.000000,2.000000"},
      {ARVec3(-0.5f, 1e6f, 0).to_string(), "-0.500000,1000000.000000,0.000000"},
      {ARVec4(1, 2, 3, 4).to_string(), "1.000000,2.000000,3.000000,4.000000"},
      {ARQuat(1, 0, 0, 0).to_string(), "0.000000,0.000000,0.000000,1.000000"},
      {ARQuat(4, 1, 2, 3).to_string(), "1.000000,2.000000,3.000000,4.000000"},
      {ARMat22(ARVec2(1, 2), ARVec2(3, 4)).to_string(), "1.000000,2.000000,3.000000,4.000000"},
      {ARMat33(ARVec3(1, 2, 3), ARVec3(4, 5, 6), ARVec3(7, 8, 9)).to_string(),
       "1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,9.000000"},
      {ARVec2(1e30f, 0).to_string().substr(0, 4), "1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(ARVec2(1e30f, 0).to_string().find('e'), std::string::npos);

  const std::vector<std::string> id = split_commas(ARMat44::identity().to_string());
  ASSERT_EQ(id.size(), 16u);
  // With four values per column, element (c, r) stands at index c * 4 + r, which puts the diagonal
  // at 0, 5, 10 and 15.
  for (size_t i = 0; i < id.size(); ++i)
    EXPECT_EQ(id[i], (i == 0 || i == 5 || i == 10 || i == 15) ? "1.000000" : "0.000000") << i;
}

TEST(MathMatrixTest, ColumnsAreTheDependencysColumns) {
  // Each element is given its own storage index as its value, so a swap of rows and columns shows
  // at once: index 6 would then hold 9 instead of 6.
  glm::mat4 m(0.0f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c][r] = static_cast<float>(c * 4 + r);
  const ARMat44 a(m);
  EXPECT_EQ(a.c1.to_vec4(), m[1]);
  EXPECT_EQ(a.to_mat44(), m);
  EXPECT_EQ(split_commas(a.to_string())[6], "6.000000");  // column 1, row 2
  // A matrix multiplies a column vector from the left.
  const glm::vec4 moved = ARMat44::create_translation(ARVec3(1, 2, 3)).to_mat44() * glm::vec4(0, 0, 0, 1);
  EXPECT_EQ(moved, glm::vec4(1, 2, 3, 1));
}

TEST(MathMatrixTest, DirectionsIdentityToleranceAndInverse) {
  // Front is +z and left is +x, which makes right -x. The translation must not leak into any of
  // these directions.
  const ARMat44 t = ARMat44::create_translation(ARVec3(1, 2, 3));
  expect_vec3_near(t.front(), {0, 0, 1});
  expect_vec3_near(t.back(), {0, 0, -1});
  expect_vec3_near(t.left(), {1, 0, 0});
  expect_vec3_near(t.right(), {-1, 0, 0});
  expect_vec3_near(t.up(), {0, 1, 0});
  expect_vec3_near(t.down(), {0, -1, 0});
  // Directions are normalised even under scale.
  expect_vec3_near(ARMat44::create_scale(ARVec3(5, 7, 9)).up(), {0, 1, 0});

  EXPECT_TRUE(ARMat44::identity().is_identity());
  EXPECT_FALSE(ARMat44::zero().is_identity());
  EXPECT_FALSE(t.is_identity());
  ARMat44 near = ARMat44::identity();
  // An error of about 5e-7 is accepted and one of 1e-5 is not, so the tolerance of is_identity
  // lies between the two.
  near.c3.w = 1.0000005f;
  EXPECT_TRUE(near.is_identity());
  near.c3.w = 1.00001f;
  EXPECT_FALSE(near.is_identity());
  // identity() returns a reference to one shared matrix, so take a copy before changing an
  // element, as was done for near above.
  EXPECT_EQ(&ARMat44::identity(), &ARMat44::identity());

  const ARMat44 trs = ARMat44::create_from_trs(ARVec3(1, -2, 3), ARQuat(ARVec3(0, 1, 0), 0.7f),
                                               ARVec3(2, 3, 4));
  expect_mat_near(trs.to_mat44() * trs.inverse().to_mat44(), glm::mat4(1.0f));
  const ARMat33 m3(ARVec3(2, 0, 0), ARVec3(1, 3, 0), ARVec3(0, 0, 4));
  const glm::mat3 p3 = m3.to_mat33() * m3.inverse().to_mat33();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p3[i][i], 1.0f, 1e-6f);
  const ARMat22 inv2 = ARMat22(ARVec2(2, 0), ARVec2(0, 4)).inverse();
  // Exact comparison works here because 1/2 and 1/4 are powers of two and have no rounding error.
  EXPECT_EQ(inv2.to_mat22(), glm::mat2(0.5f, 0, 0, 0.25f));
  // A singular matrix has no inverse: non-numbers, not a quiet zero.
  EXPECT_TRUE(std::isnan(ARMat22(ARVec2(1, 2), ARVec2(2, 4)).inverse().c0.x) ||
              std::isinf(ARMat22(ARVec2(1, 2), ARVec2(2, 4)).inverse().c0.x));
}

// Exact integer determinant and cofactors (row, column) of a small matrix
// given by rows.
int int_det(const std::vector<std::vector<int>>& a) {
  const size_t n = a.size();
  if (n == 1) return a[0][0];
  // Expands along row 0 and recurses on the smaller matrices. For {{2, 7}, {1, 5}} this gives 2 *
  // 5 - 7 * 1 = 3.
  int det = 0;
  for (size_t c = 0; c < n; ++c) {
    // The minor leaves out row 0 and column c; keeping the remaining order matters, because the
    // sign below depends on it.
    std::vector<std::vector<int>> minor;
    for (size_t r = 1; r < n; ++r) {
      std::vector<int> row;
      for (size_t k = 0; k < n; ++k)
        if (k != c) row.push_back(a[r][k]);
      minor.push_back(row);
    }
    det += (c % 2 == 0 ? 1 : -1) * a[0][c] * int_det(minor);
  }
  return det;
}
// Drops the given row and column and applies the checkerboard sign. For {{2, 7}, {1, 5}}, cofactor
// (1, 0) leaves 7 at an odd position, so the result is -7.
int int_cofactor(const std::vector<std::vector<int>>& a, size_t row, size_t col) {
  std::vector<std::vector<int>> minor;
  for (size_t r = 0; r < a.size(); ++r) {
    if (r == row) continue;
    std::vector<int> line;
    for (size_t c = 0; c < a.size(); ++c)
      if (c != col) line.push_back(a[r][c]);
    minor.push_back(line);
  }
  return ((row + col) % 2 == 0 ? 1 : -1) * int_det(minor);
}
// Inverse element (row i, column j) = cofactor (j, i) divided by the determinant.
float want_inverse(const std::vector<std::vector<int>>& a, size_t i, size_t j) {
  // The indices are swapped because the adjugate is the transpose of the cofactor matrix: element
  // (0, 1) of the 2x2 case is cofactor (1, 0) over 3, so -7/3. Both integers are small enough to
  // convert to float exactly, which leaves the division as the single rounding step.
  return static_cast<float>(int_cofactor(a, j, i)) / static_cast<float>(int_det(a));
}

// Determinants of 3, 31 and 7, where multiplying by a rounded reciprocal would
// miss the quotient by a bit.
TEST(MathMatrixTest, InverseIsTheCofactorsDividedByTheDeterminant) {
  const std::vector<std::vector<int>> a2 = {{2, 7}, {1, 5}};
  ASSERT_EQ(int_det(a2), 3);
  // The glm::mat2 constructor takes its scalars column by column, so the rows of a2 are handed
  // over as (0,0), (1,0), (0,1), (1,1).
  const glm::mat2 m2(a2[0][0], a2[1][0], a2[0][1], a2[1][1]);
  const glm::mat2 i2 = ARMat22(m2).inverse().to_mat22();
  for (size_t r = 0; r < 2; ++r)
    for (size_t c = 0; c < 2; ++c) EXPECT_EQ(i2[c][r], want_inverse(a2, r, c)) << r << "," << c;

  const std::vector<std::vector<int>> b3 = {{1, 2, 0}, {0, 1, 5}, {3, 0, 1}};
  // 1 * (1 * 1 - 5 * 0) - 2 * (0 * 1 - 5 * 3) = 1 + 30 = 31. A wrong value stops the test here,
  // since the comparisons below would no longer exercise the rounding they are meant for.
  ASSERT_EQ(int_det(b3), 31);
  glm::mat3 m3;
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c) m3[c][r] = static_cast<float>(b3[r][c]);
  const glm::mat3 i3 = ARMat33(m3).inverse().to_mat33();
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(i3[c][r], want_inverse(b3, r, c)) << r << "," << c;

  const std::vector<std::vector<int>> b4 = {{1, 3, 0, 0}, {0, 1, -2, 0}, {0, 0, 1, -1}, {-1, 0, 0, 1}};
  // Along the first row: 1 * 1 - 3 * (-2) = 7.
  ASSERT_EQ(int_det(b4), 7);
  glm::mat4 m4;
  for (size_t r = 0; r < 4; ++r)
    for (size_t c = 0; c < 4; ++c) m4[c][r] = static_cast<float>(b4[r][c]);
  const glm::mat4 i4 = ARMat44(m4).inverse().to_mat44();
  for (size_t r = 0; r < 4; ++r)
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(i4[c][r], want_inverse(b4, r, c)) << r << "," << c;
}

TEST(MathMatrixTest, LookAtRotationAndComposition) {
  const ARVec3 eye(1, 2, 5), center(0, 0, 0), up(0, 1, 0);
  // The right-handed variant is named explicitly, because plain glm::lookAt changes handedness
  // with GLM's configuration macros.
  expect_mat_near(ARMat44::create_look_at(eye, center, up).to_mat44(),
                  glm::lookAtRH(eye.to_vec3(), center.to_vec3(), up.to_vec3()));

  // A quarter turn about z carries x onto y.
  const glm::vec4 turned =
      ARMat44::create_rotation(ARVec3(0, 0, 1), kPi / 2).to_mat44() * glm::vec4(1, 0, 0, 0);
  expect_vec3_near(ARVec3(glm::vec3(turned)), {0, 1, 0});

  // Scale first, then rotate, then translate.
  const ARMat44 trs = ARMat44::create_from_trs(ARVec3(10, 0, 0), ARQuat(ARVec3(0, 0, 1), kPi / 2),
                                               ARVec3(2, 2, 2));
  // The point (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and then moved to (10, 2, 0).
  // Another order of the three steps would end elsewhere.
  expect_vec3_near(ARVec3(glm::vec3(trs.to_mat44() * glm::vec4(1, 0, 0, 1))), {10, 2, 0});

  // Rz × Ry × Rx: x is turned first.
  const glm::mat4 r = ae::from_rotation({kPi / 2, kPi / 2, 0});
  // The x turn carries +y to +z and the y turn then carries +z to +x. If y were turned first it
  // would leave +y alone, and the result would be +z, so this input tells the two orders apart.
  // The w of 0 marks a direction.
  expect_vec3_near(ARVec3(glm::vec3(r * glm::vec4(0, 1, 0, 0))), {1, 0, 0});
  expect_vec3_near(ARVec3(glm::vec3(ae::from_rotation({0, 0, kPi / 2}) * glm::vec4(1, 0, 0, 0))),
                   {0, 1, 0});
}

TEST(MathMatrixTest, DecompositionRebuildsTheMatrix) {
  struct Case {
    ARVec3 t;
    ARQuat r;
    ARVec3 s;
  };
  const Case cases[] = {
      {ARVec3(1, 2, 3), ARQuat(ARVec3(0.6f, 0, 0.8f), 1.1f), ARVec3(2, 2, 2)},
      {ARVec3(-4, 0, 9), ARQuat(ARVec3(0, 1, 0), -2.5f), ARVec3(1, 3, 0.5f)},
      {ARVec3(0, 0, 0), ARQuat(1, 0, 0, 0), ARVec3(1, 1, 1)},
      {ARVec3(5, 5, 5), ARQuat(ARVec3(1, 0, 0), 0.4f), ARVec3(-1, 2, 3)},  // mirrored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.to_string() + " " + c.r.to_string() + " " + c.s.to_string());
    const ARMat44 m = ARMat44::create_from_trs(c.t, c.r, c.s);
    ARVec3 t, s;
    ARQuat r;
    m.decompose_matrix(t, r, s);
    expect_vec3_near(t, c.t.to_vec3());
    // Rebuilding the matrix is the check that holds for every case, as different rotation and
    // scale pairs can give the same matrix.
    expect_mat_near(ARMat44::create_from_trs(t, r, s).to_mat44(), m.to_mat44());
    // The product of the scale factors has the sign of the determinant. For (-1, 2, 3) it is -6:
    // the flip may be assigned to other axes together with a different rotation, so scale and
    // rotation are not compared with the input then.
    const bool mirrored = c.s.x * c.s.y * c.s.z < 0;
    if (!mirrored) {
      expect_vec3_near(s, c.s.to_vec3());
      // The same rotation, up to the sign of the whole quaternion.
      EXPECT_NEAR(std::fabs(glm::dot(r.to_quat(), c.r.to_quat())), 1.0f, 1e-5f);
    }
  }
}

TEST(MathVectorTest, ProductsLengthsAndAngles) {
  const ARVec3 a(1, 0, 0), b(0, 1, 0);
  expect_vec3_near(a.cross(b), {0, 0, 1});
  expect_vec3_near(ARVec3(2, 3, 4).cross(ARVec3(5, 6, 7)), glm::cross(glm::vec3(2, 3, 4), glm::vec3(5, 6, 7)));
  EXPECT_FLOAT_EQ(ARVec4(1, 2, 2, 4).length(), 5.0f);
  EXPECT_FLOAT_EQ(ARVec2(3, 4).dot(ARVec2(1, 1)), 7.0f);
  expect_vec3_near(ARVec3(0, 3, 4).normalize(), {0, 0.6f, 0.8f});
  // Normalising a zero vector divides 0 by 0. Callers that may pass one have to test its length
  // first.
  EXPECT_TRUE(std::isnan(ARVec2(0, 0).normalize().x));
  EXPECT_NEAR(a.vector_angle(b), kPi / 2, 1e-6f);
  // The length of 3 plays no part in the angle; opposite directions give pi.
  EXPECT_NEAR(a.vector_angle(ARVec3(-3, 0, 0)), kPi, 1e-6f);
  // A dot product rounding past 1 is clamped: 0, not a non-number.
  const ARVec3 odd(0.1f, 0.7f, 0.3f);
  // A NaN is not equal to itself, so this comparison fails exactly when the angle is not a number.
  EXPECT_EQ(odd.vector_angle(odd), odd.vector_angle(odd));
  // acos is steep next to 1: a dot product just 6e-8 below 1 already gives an angle of about
  // 0.00035, hence the wide tolerance.
  EXPECT_NEAR(odd.vector_angle(odd), 0.0f, 1e-3f);
}

TEST(MathQuatTest, EulerAxisAngleAndTheirRoundTrips) {
  const ARVec3 euler(0.3f, -0.5f, 1.1f);
  const ARQuat q = euler.to_quaternion();
  expect_quat_near(q.to_quat(), glm::quat(euler.to_vec3()));
  // The middle angle, -0.5, lies within a quarter turn. Beyond that range the same rotation also
  // has another set of angles, and the round trip need not return the input.
  expect_vec3_near(q.to_euler_angles(), euler.to_vec3());

  const ARQuat aa(ARVec3(0, 0, 2), 1.0f);  // the axis is not normalised
  // An axis of length 2 doubles the vector part, so the result is not a unit quaternion. Pass a
  // unit axis when a pure rotation is wanted.
  EXPECT_NEAR(aa.z, 2 * std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(aa.w, std::cos(0.5f), 1e-6f);
  const ARQuat unit(ARVec3(0.6f, 0, 0.8f), 0.9f);
  EXPECT_NEAR(unit.angle(), 0.9f, 1e-5f);
  expect_vec3_near(unit.axis(), {0.6f, 0, 0.8f});
  // A zero turn has no axis of its own; +z is returned instead of a division by zero.
  expect_vec3_near(ARQuat(1, 0, 0, 0).axis(), {0, 0, 1});
  EXPECT_EQ(ARQuat(1, 0, 0, 0).angle(), 0.0f);
  // The axis is the vector part divided by sqrt(1 - w*w), to the last bit.
  const ARQuat near_identity(0.001f, 0.3f, 0.3f, 0.3f);  // (w, x, y, z)
  // This quaternion is deliberately not of unit length: its vector part measures about 0.52 while
  // the divisor is close to 1. Dividing by the vector's own length would therefore give a clearly
  // different axis.
  const float divisor = std::sqrt(1 - 0.001f * 0.001f);
  EXPECT_EQ(near_identity.axis().x, 0.3f / divisor);
  EXPECT_EQ(near_identity.axis().z, 0.3f / divisor);
}

TEST(MathQuatTest, ShortestRotationBetweenTwoVectors) {
  // Opposite vectors leave the axis open, since any perpendicular one will do. Crossing z with x
  // gives the +y expected here.
  const ARQuat half = ARQuat::rotation(ARVec3(1, 0, 0), ARVec3(-1, 0, 0));
  EXPECT_EQ(half.x, 0.0f);
  EXPECT_FLOAT_EQ(half.y, 1.0f);
  EXPECT_EQ(half.z, 0.0f);
  // The angle is pi as a float, and the cosine of its half is this tiny negative number and not 0.
  EXPECT_FLOAT_EQ(half.w, -4.371139e-8f);
  // Along z the first axis guess vanishes, so x is crossed instead.
  const ARQuat back = ARQuat::rotation(ARVec3(0, 0, 3), ARVec3(0, 0, -1));
  // x crossed with z is -y, which is where the sign comes from.
  expect_vec3_near(ARVec3(back.x, back.y, back.z), {0, -1, 0});

  const ARQuat same = ARQuat::rotation(ARVec3(2, 3, 4), ARVec3(4, 6, 8));
  // The inputs differ in length but not in direction, and the identity must come out exactly.
  EXPECT_EQ(same.to_quat(), glm::quat(1, 0, 0, 0));

  const struct {
    ARVec3 a, b;
  } pairs[] = {{ARVec3(1, 0, 0), ARVec3(0, 1, 0)},
               {ARVec3(1, 2, 3), ARVec3(-2, 0.5f, 1)},
               {ARVec3(0, 0, 1), ARVec3(0.3f, 0, -1)}};
  for (const auto& p : pairs) {
    // The lengths of a and b do not count, so both are normalised before comparing. The third pair
    // is about 17 degrees short of opposite, close to the special case above but still on the
    // general path.
    const glm::vec3 carried = ARQuat::rotation(p.a, p.b).to_quat() * p.a.normalize().to_vec3();
    expect_vec3_near(ARVec3(carried), p.b.normalize().to_vec3(), 1e-4f);
  }
}

TEST(MathQuatTest, SwingTwistSplitsAboutTheDirection) {
  // The direction has length 2 on purpose: the split must not depend on a unit direction.
  const ARVec3 dir(0, 2, 0);
  const ARQuat q = ARQuat(ARVec3(1, 2, -0.5f).normalize(), 1.3f);
  ARQuat swing, twist;
  ARQuat::swing_twist_decomposition(q, dir, swing, twist);
  // Multiplying swing by twist applies the twist first; the opposite product is in general another
  // rotation.
  expect_quat_near(swing.to_quat() * twist.to_quat(), q.to_quat());
  // The direction has no x or z part, so the projection onto it multiplies those parts by zero and
  // they vanish exactly.
  EXPECT_EQ(twist.x, 0.0f);
  EXPECT_EQ(twist.z, 0.0f);
  EXPECT_NEAR(glm::length(twist.to_quat()), 1.0f, 1e-6f);
  // The swing leaves no turn about the direction: it moves the direction
  // without spinning about it, so its own twist is the identity.
  ARQuat swing2, twist2;
  ARQuat::swing_twist_decomposition(swing, dir, swing2, twist2);
  expect_quat_near(twist2.to_quat(), glm::quat(1, 0, 0, 0));

  // A half turn about an axis perpendicular to the direction has no twist part.
  // (Its w is cos of a float half pi, so the twist normalises to -1: the
  // same rotation as the identity.)
  ARQuat::swing_twist_decomposition(ARQuat(ARVec3(1, 0, 0), kPi), dir, swing, twist);
  EXPECT_EQ(twist.x + twist.y + twist.z, 0.0f);
  EXPECT_FLOAT_EQ(std::fabs(twist.w), 1.0f);
  // A zero vector part with a zero scalar part has no length: the identity.
  ARQuat::swing_twist_decomposition(ARQuat(0, 1, 0, 0), dir, swing, twist);
  EXPECT_EQ(twist.to_quat(), glm::quat(1, 0, 0, 0));

  // The projection is n times dot(v, n), then divided by dot(n, n).
  const glm::vec3 n(0.1f, 0.7f, 0.2f), v(0.3f, 0.05f, 0.1f);
  const float along = glm::dot(v, n), nn = glm::dot(n, n);
  // C++ evaluates this from left to right, multiplying before dividing. Keep that grouping:
  // computing along / nn first can round differently, and the comparisons below are exact.
  const glm::quat raw(0.8f, n.x * along / nn, n.y * along / nn, n.z * along / nn);
  const glm::quat want = raw / glm::length(raw);
  ARQuat::swing_twist_decomposition(ARQuat(0.8f, v.x, v.y, v.z), ARVec3(n), swing, twist);
  EXPECT_EQ(twist.x, want.x);
  EXPECT_EQ(twist.y, want.y);
  EXPECT_EQ(twist.z, want.z);
}

TEST(MathDirectionTest, DirectionToRotationAndAngles) {
  // The square root of one half, which is both sine and cosine of half a quarter turn.
  const float h = 0.70710677f;
  const struct {
    glm::vec3 d;
    glm::quat want;
  } quats[] = {
      {{0, 5, 0}, glm::quat(h, h, 0, 0)},  {{0, -5, 0}, glm::quat(h, -h, 0, 0)},
      {{0, 0, 0}, glm::quat(1, 0, 0, 0)},  {{0, 0, -1}, glm::quat(1, 0, 0, 0)},
      {{1, 0, 0}, glm::quat(h, 0, h, 0)},  {{0, 0, 0.000001f}, glm::quat(1, 0, 0, 0)},
  };
  // Straight up and straight down give a quarter turn about x, with opposite signs. The zero
  // vector and one only 0.000001 long both give the identity, so a vector that short counts as
  // having no direction.
  for (const auto& c : quats) {
    SCOPED_TRACE(ARVec3(c.d).to_string());
    expect_quat_near(ae::dir_to_quat(c.d), c.want);
  }
  // The result carries the direction onto -z.
  const glm::vec3 d = glm::normalize(glm::vec3(1, -2, 0.5f));
  expect_vec3_near(ARVec3(ae::dir_to_quat(d) * d), {0, 0, -1});

  // asin is steep next to 1, so the float quarter turn lands within 0.0005.
  expect_vec3_near(ARVec3(ae::dir_to_euler_angles({1, 0, 0})), {0, kPi / 2, 0}, 5e-4f);
  expect_vec3_near(ARVec3(ae::dir_to_euler_angles({0, -2, 0})), {-kPi / 2, 0, 0});
  expect_vec3_near(ARVec3(ae::dir_to_euler_angles({0, 0, 0})), {0, 0, 0});
  // to_euler_angles reads the vector as a direction, whereas to_quaternion on the same type reads
  // it as angles; the two are not inverse to each other.
  expect_vec3_near(ARVec3(1, 0, 0).to_euler_angles(), {0, kPi / 2, 0}, 5e-4f);
  const glm::vec3 tilted = ae::dir_to_euler_angles({0, 1, -1});
  // The direct route to the angles and the one through the quaternion have to agree for a slanted
  // direction too.
  expect_vec3_near(ARVec3(tilted), glm::eulerAngles(ae::dir_to_quat({0, 1, -1})));
}

}  // namespace
