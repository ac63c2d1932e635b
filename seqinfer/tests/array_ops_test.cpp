/*
 * Checks the copy, fill, zero and transpose kernels against results worked out by index. Many of
 * the shapes use a leading dimension wider than the row, with marker values in the gaps, so that a
 * write outside the view shows up as well as a wrong element.
 */
#include "seqinfer/kernels/array_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

using namespace zur_eredi::mobile;

TEST(ArrayOpsTest, CopyIntoStridedDestinationKeepsGaps) {
  std::vector<float> src(6);
  std::iota(src.begin(), src.end(), 1.0f);
  std::vector<float> dst(8, -1.0f);
  kesto_copy(make_matrix(dst.data(), 2, 3, 4), make_matrix<const float>(src.data(), 2, 3));
  const float want[] = {1, 2, 3, -1, 4, 5, 6, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], want[i]);
}

TEST(ArrayOpsTest, FillAndZero) {
  bool flags[4] = {false, false, true, true};
  // Converted to bool, NaN is true since it differs from zero, and -0.0 below is false since it
  // equals zero.
  kesto_fill(make_matrix(flags, 1, 2), NAN);
  EXPECT_TRUE(flags[0] && flags[1]);
  kesto_fill(make_matrix(flags, 1, 4), -0.0f);
  for (bool f : flags) EXPECT_FALSE(f);
  std::vector<float> f(10, 3.0f);
  kesto_fill(make_matrix(f.data(), 2, 3, 5), 2.5f);
  const float want_f[] = {2.5f, 2.5f, 2.5f, 3, 3, 2.5f, 2.5f, 2.5f, 3, 3};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f[i], want_f[i]);
  // 2 x 2 x 3 at leading dimension 4: every fourth float survives.
  std::vector<float> z(16, 9.0f);
  kesto_zero(Array<3, float>(z.data(), {2, 2, 3}, 4));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(z[i], i % 4 == 3 ? 9.0f : 0.0f) << i;
}

// lds and ldd are the row strides of source and destination and must be at least C and R. Source
// values stay within -56 to 56, so they fit int8_t and never equal the 99 that marks the
// destination's padding.
template <typename T>
void expect_transposed(int R, int C, int lds, int ldd) {
  std::vector<T> src(static_cast<size_t>(R) * lds);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = static_cast<T>(static_cast<int>(i * 7 + 3) % 113 - 56);
  std::vector<T> dst(static_cast<size_t>(C) * ldd, static_cast<T>(99));
  kesto_transpose(make_matrix<const T>(src.data(), R, C, lds), make_matrix(dst.data(), C, R, ldd));
  for (int j = 0; j < C; ++j)
    for (int i = 0; i < ldd; ++i) {
      const T want = i < R ? src[static_cast<size_t>(i) * lds + j] : static_cast<T>(99);
      ASSERT_EQ(dst[static_cast<size_t>(j) * ldd + i], want)
          << R << "x" << C << " at " << j << "," << i;
    }
}

TEST(ArrayOpsTest, TransposesMatchTheDefinition) {
  // Each row is R, C, source stride, destination stride.
  const int shapes[][4] = {{15, 17, 17, 15}, {17, 17, 20, 19}, {32, 33, 35, 32}, {16, 16, 16, 16},
                           {3, 3, 3, 3},     {5, 6, 6, 5},     {5, 6, 8, 7},     {1, 9, 9, 1}};
  for (auto& s : shapes) {
    expect_transposed<int8_t>(s[0], s[1], s[2], s[3]);
    expect_transposed<float>(s[0], s[1], s[2], s[3]);
  }
  std::vector<complex64> c(30), d(30);
  // The imaginary part is the negated real part, so a transpose that conjugated or swapped the two
  // would be noticed.
  for (int i = 0; i < 30; ++i) c[i] = complex64(static_cast<float>(i), -static_cast<float>(i));
  kesto_transpose(make_matrix<const complex64>(c.data(), 5, 6), make_matrix(d.data(), 6, 5));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(d[j * 5 + i], c[i * 6 + j]);
}

TEST(ArrayOpsTest, SingleRowTransposeIsACopyOrAStridedWrite) {
  float src[3] = {1, 2, 3};
  float dst[12] = {};
  kesto_transpose(make_matrix<const float>(src, 1, 3), make_matrix(dst, 3, 1));
  EXPECT_EQ(dst[0], 1);
  EXPECT_EQ(dst[2], 3);
  float wide[12] = {};
  kesto_transpose(make_matrix<const float>(src, 1, 3), make_matrix(wide, 3, 1, 4));
  EXPECT_EQ(wide[0], 1);
  EXPECT_EQ(wide[4], 2);
  EXPECT_EQ(wide[8], 3);
  EXPECT_EQ(wide[1], 0);
}

// The view itself is updated along with the data: 3 x 5 becomes 5 x 3 with stride 3, so a[1] holds
// the old row 1, column 0, which was 5. An empty view succeeds but keeps its shape, and a view
// with gaps between rows is refused and left as it was.
TEST(ArrayOpsTest, TransposeSelf) {
  std::vector<float> a(15);
  std::iota(a.begin(), a.end(), 0.0f);
  auto v = make_matrix(a.data(), 3, 5);
  ASSERT_TRUE(kesto_transpose_self(v));
  EXPECT_EQ(v.rows(), 5);
  EXPECT_EQ(v.cols(), 3);
  EXPECT_EQ(v.ld(), 3);
  EXPECT_EQ(a[1], 5.0f);
  EXPECT_EQ(a[3], 1.0f);
  auto empty = make_matrix(a.data(), 0, 5);
  EXPECT_TRUE(kesto_transpose_self(empty));
  EXPECT_EQ(empty.rows(), 0);
  EXPECT_EQ(empty.cols(), 5);
  auto strided = make_matrix(a.data(), 2, 3, 5);
  EXPECT_FALSE(kesto_transpose_self(strided));
  EXPECT_EQ(strided.cols(), 3);
}

TEST(ArrayOpsTest, FourDimensionalPermutations) {
  const int d[4] = {2, 3, 4, 5};
  std::vector<float> src(120);
  std::iota(src.begin(), src.end(), 0.0f);
  const Dim<4> perms[] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 1, 3, 2}, {3, 1, 0, 2}};
  for (const auto& p : perms) {
    Dim<4> e = {d[p[0]], d[p[1]], d[p[2]], d[p[3]]};
    std::vector<float> dst(120, -1.0f);
    kesto_transpose(Array<4, const float>(src.data(), {2, 3, 4, 5}), Array<4, float>(dst.data(), e),
                    p);
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 4; ++c)
          for (int k = 0; k < 5; ++k) {
            const int idx[4] = {a, b, c, k};
            // Destination axis n runs over source axis p[n]. For {3, 1, 0, 2} the destination is 5
            // x 3 x 2 x 4, so source index (0, 1, 2, 3), element 33, lands at (3, 1, 0, 2),
            // element ((3 * 3 + 1) * 2 + 0) * 4 + 2 = 82.
            const int at = ((idx[p[0]] * e[1] + idx[p[1]]) * e[2] + idx[p[2]]) * e[3] + idx[p[3]];
            ASSERT_EQ(dst[at], src[((a * 3 + b) * 4 + c) * 5 + k]);
          }
  }
}

}  // namespace
