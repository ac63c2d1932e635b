/*
 * Runs the elementwise kernels on small matrices whose results can be worked out by hand. Each
 * test wraps plain arrays as matrix or vector views, calls a kernel and reads the output array.
 * Outputs are often filled beforehand with a value the kernel would not give, so that a skipped
 * write shows. Zero divisors, empty shapes and crossed limits are covered next to ordinary values.
 */
#include "seqinfer/kernels/elementwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zur_eredi::mobile;

TEST(ElementwiseTest, BinaryAndVectorForms) {
  std::vector<float> a(15);
  for (int i = 0; i < 15; ++i) a[i] = static_cast<float>(i) - 4.0f;
  std::vector<float> orig = a;
  auto m = make_matrix(a.data(), 3, 5);
  // Both operands and the result are the same memory, so the sum must also hold in place: a[0]
  // goes from -4 to -8.
  kesto_add(m, m, m);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(a[i], 2 * orig[i]);

  float x[4] = {1, 1, 1, 1}, y[4];
  float v[2] = {1, 2};
  // The vector holds one value per column and is repeated for each row: rows of ones become {2, 3}
  // and {2, 3}.
  kesto_add_bias(make_matrix<const float>(x, 2, 2), make_vector<const float>(v, 2),
                 make_matrix(y, 2, 2));
  EXPECT_EQ(y[0], 2);
  EXPECT_EQ(y[1], 3);
  EXPECT_EQ(y[2], 2);
  EXPECT_EQ(y[3], 3);
  // Here the vector holds one value per row, so the rows become {2, 2} and {3, 3}; y[1] and y[2]
  // tell this from the bias form above.
  kesto_add_vec_col(make_matrix<const float>(x, 2, 2), make_vector<const float>(v, 2),
                    make_matrix(y, 2, 2));
  EXPECT_EQ(y[1], 2);
  EXPECT_EQ(y[2], 3);
  kesto_div_vec_col(make_matrix<const float>(x, 2, 2), make_vector<const float>(v, 2),
                    make_matrix(y, 2, 2));
  EXPECT_EQ(y[3], 0.5f);
  float zero[4] = {0, 0, 0, 0};
  kesto_div(make_matrix<const float>(x, 1, 4), make_matrix<const float>(zero, 1, 4),
            make_matrix(y, 1, 4));
  EXPECT_TRUE(std::isinf(y[0]) && std::isinf(y[3]));
}

TEST(ElementwiseTest, SubPriorUsesLogInBothPaths) {
  // Prior 1 leaves a column; prior 0 gives NaN in the vector columns (the vector
  // logarithm has no zero) and +inf in the scalar ones (x - logf(0)).
  std::vector<float> in(5, 2.0f), out(5);
  float prior[5] = {1, 0, 1, 1, 0};
  kesto_sub_prior(make_matrix<const float>(in.data(), 1, 5), make_vector<const float>(prior, 5),
                  make_matrix(out.data(), 1, 5));
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_TRUE(std::isnan(out[1])) << out[1];
  EXPECT_TRUE(std::isinf(out[4]) && out[4] > 0);
}

TEST(ElementwiseTest, LimitAppliesUpperFirst) {
  float in[6] = {-2, 0.5f, 3, 7, 10, -0.5f}, out[6];
  kesto_limit(make_matrix<const float>(in, 1, 6), make_matrix(out, 1, 6), 0, 6);
  const float want[] = {0, 0.5f, 3, 6, 6, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]);
  // With the limits crossed the order shows: cutting to at most 1 and then raising to at least 5
  // gives 5 everywhere, while the other order would give 1.
  kesto_limit(make_matrix<const float>(in, 1, 6), make_matrix(out, 1, 6), 5, 1);
  for (float o : out) EXPECT_EQ(o, 5);
}

TEST(ElementwiseTest, Reductions) {
  float row[4] = {3, 7, 7, 1};
  float idx[4] = {-1, -1, -1, -1};
  // The largest value, 7, stands at 1 and 2; the first of equals wins.
  kesto_argmax(make_matrix<const float>(row, 1, 4), 0, make_vector(idx, 1));
  EXPECT_EQ(idx[0], 1);
  kesto_argmax(make_matrix<const float>(row, 4, 1), 0, make_vector(idx, 4));
  for (float i : idx) EXPECT_EQ(i, 0);
  idx[0] = -1;
  kesto_argmax(make_matrix<const float>(row, 1, 4), 2, make_vector(idx, 1));
  EXPECT_EQ(idx[0], -1);
  kesto_argmax(make_matrix<const float>(row, 2, 2), 1, make_vector(idx, 2));
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 0);

  // The 9s must be overwritten: a sum over no elements is 0, not an untouched output.
  float sums[3] = {9, 9, 9};
  kesto_reduce_sum_row(make_matrix<const float>(row, 0, 3), make_vector(sums, 3));
  for (float s : sums) EXPECT_EQ(s, 0);
  float cols[2] = {9, 9};
  kesto_reduce_sum_col(make_matrix<const float>(row, 2, 0), make_vector(cols, 2));
  EXPECT_EQ(cols[0], 0);
  EXPECT_EQ(cols[1], 0);
  std::vector<float> m(2 * 9);
  // Row 0 holds 0 to 8 and row 1 holds 9 to 17. The row reduction gives one sum per column (0 + 9
  // = 9, 8 + 17 = 25), the column reduction one per row (36 and 117).
  for (int i = 0; i < 18; ++i) m[i] = static_cast<float>(i);
  float rs[9], cs[2];
  kesto_reduce_sum_row(make_matrix<const float>(m.data(), 2, 9), make_vector(rs, 9));
  kesto_reduce_sum_col(make_matrix<const float>(m.data(), 2, 9), make_vector(cs, 2));
  EXPECT_EQ(rs[0], 9);
  EXPECT_EQ(rs[8], 25);
  EXPECT_EQ(cs[0], 36);
  EXPECT_EQ(cs[1], 117);
  float tri[2] = {3, 4};
  EXPECT_EQ(kesto_norm2(make_matrix<const float>(tri, 1, 2)), 5);
  EXPECT_EQ(kesto_norm2(make_matrix<const float>(tri, 0, 2)), 0);
}

TEST(ElementwiseTest, TriangleMasks) {
  struct Case {
    bool upper;
    int k;
    // Expected mask, row by row. In the case of upper with k = -1, row 0 is wholly false, while
    // rows 1 and 2 are true from columns 0 and 1.
    bool want[9];
  } cases[] = {
      {true, 1, {0, 1, 1, 0, 0, 1, 0, 0, 0}},
      {false, 0, {1, 0, 0, 1, 1, 0, 1, 1, 1}},
      {true, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {true, -1, {0, 0, 0, 1, 1, 1, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    bool mask[9];
    // Starting from true proves that the kernel writes the false cells as well.
    for (bool& b : mask) b = true;
    kesto_triangle_matrix_mask(c.upper, c.k, make_matrix(mask, 3, 3));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mask[i], c.want[i]) << c.upper << " " << c.k << " " << i;
  }
}

TEST(ElementwiseTest, RowMulHasNoEffect) {
  float in[2] = {1, 2}, v[2] = {3, 4}, out[2] = {-1, -1};
  kesto_row_mul(make_matrix<const float>(in, 1, 2), make_vector<const float>(v, 2),
                make_matrix(out, 1, 2));
  EXPECT_EQ(out[0], -1);
}

}  // namespace
