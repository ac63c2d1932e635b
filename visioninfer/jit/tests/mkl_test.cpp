// The library-backed kernels: when the lookup takes them, and that they give
// the reference kernels' values (up to rounding) for both element types.
#include "visioninfer/jit/mkl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/refer.h"

namespace varsok::lite::jit {
namespace {

// The first candidate the lookup would take for an attribute.
template <typename Tuple>
std::string Chosen(const typename Tuple::attr_type& attr) {
  return GetAllCandidateFuncsWithTypes<Tuple>(attr).front().first;
}

template <typename T>
std::vector<T> Random(size_t n, unsigned seed, T lo = -3, T hi = 3) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<T> dist(lo, hi);
  std::vector<T> v(n);
  for (auto& x : v) x = dist(gen);
  return v;
}

template <typename T>
void ExpectNear(const std::vector<T>& got, const std::vector<T>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const T tol = std::is_same_v<T, float> ? T(1e-5) : T(1e-12);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], tol * (1 + std::abs(want[i]))) << what << " at " << i;
  }
}

TEST(MklKernelTest, FloatThresholdsAndDoubleAlways) {
  // Below the threshold the sigmoid and tanh fall to the composed kernels,
  // which are registered after these.
  struct Case {
    const char* name;
    std::string below, at;
    const char* want_below;
  };
  const Case cases[] = {
      {"VExp 7/8", Chosen<VExpTuple<float>>(7), Chosen<VExpTuple<float>>(8), "Refer"},
      {"VSquare 7/8", Chosen<VSquareTuple<float>>(7), Chosen<VSquareTuple<float>>(8), "Refer"},
      {"VSigmoid 7/8", Chosen<VSigmoidTuple<float>>(7), Chosen<VSigmoidTuple<float>>(8), "Mixed"},
      {"VTanh 7/8", Chosen<VTanhTuple<float>>(7), Chosen<VTanhTuple<float>>(8), "Mixed"},
      {"VCopy 15/16", Chosen<VCopyTuple<float>>(15), Chosen<VCopyTuple<float>>(16), "Refer"},
      {"VBroadcast 127/128", Chosen<VBroadcastTuple<float>>(127),
       Chosen<VBroadcastTuple<float>>(128), "Refer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.below, c.want_below) << c.name;
    EXPECT_EQ(c.at, "MKL") << c.name;
  }
  // Without the wider instruction sets these float kernels are never taken.
  for (int n : {1, 59, 513, 100000}) {
    EXPECT_EQ(Chosen<VMulTuple<float>>(n), "Refer") << n;
    EXPECT_EQ(Chosen<VAddTuple<float>>(n), "Refer") << n;
    EXPECT_EQ(Chosen<VScalTuple<float>>(n), "Refer") << n;
    EXPECT_EQ(Chosen<SoftmaxTuple<float>>(n), "Mixed") << n;
  }
  EXPECT_EQ(Chosen<MatMulTuple<float>>(matmul_attr_s{2, 2, 2}), "Refer");
  EXPECT_EQ(Chosen<StrideScalTuple<float>>(1), "MKL");
  EXPECT_EQ(Chosen<SeqPoolTuple<float>>(seq_pool_attr_s{1, 1, 1}), "MKL");
  EXPECT_EQ(Chosen<SgdTuple<float>>(sgd_attr_s{}), "MKL");
  EXPECT_EQ(Chosen<EmbSeqPoolTuple<float>>(emb_seq_pool_attr_s{}), "MKL");
  EXPECT_EQ(Chosen<VMulTuple<double>>(1), "MKL");
  EXPECT_EQ(Chosen<SoftmaxTuple<double>>(1000), "MKL");
  EXPECT_EQ(Chosen<MatMulTuple<double>>(matmul_attr_s{1, 1, 1}), "MKL");
  // The reference stays behind as the last candidate.
  EXPECT_EQ(GetAllCandidateFuncsWithTypes<VExpTuple<float>>(8).back().first, "Refer");
}

template <typename T>
void VectorKernelsMatchTheReference() {
  for (int n : {1, 8, 37}) {
    const auto x = Random<T>(n, 1), y = Random<T>(n, 2);
    std::vector<T> got(n), want(n);
    more::mkl::VMul(x.data(), y.data(), got.data(), n);
    refer::VMul(x.data(), y.data(), want.data(), n);
    ExpectNear(got, want, "VMul");
    more::mkl::VAdd(x.data(), y.data(), got.data(), n);
    refer::VAdd(x.data(), y.data(), want.data(), n);
    ExpectNear(got, want, "VAdd");
    const T a = T(-1.5);
    more::mkl::VScal(&a, x.data(), got.data(), n);
    refer::VScal(&a, x.data(), want.data(), n);
    ExpectNear(got, want, "VScal");
    got = x;
    more::mkl::VScal(&a, got.data(), got.data(), n);
    ExpectNear(got, want, "VScal in place");
    more::mkl::VExp(x.data(), got.data(), n);
    refer::VExp(x.data(), want.data(), n);
    ExpectNear(got, want, "VExp");
    more::mkl::VSquare(x.data(), got.data(), n);
    refer::VSquare(x.data(), want.data(), n);
    ExpectNear(got, want, "VSquare");
    more::mkl::VCopy(x.data(), got.data(), n);
    EXPECT_EQ(got, x);
  }
  // The clipping: −50 and 20 lie outside [−40, 13]; tanh clips 2x.
  const std::vector<T> x = {-50, -41, -1, 0, 0.5, 6.4, 10, 20};
  std::vector<T> got(x.size()), want(x.size());
  more::mkl::VSigmoid(x.data(), got.data(), 8);
  refer::VSigmoid(x.data(), want.data(), 8);
  ExpectNear(got, want, "VSigmoid");
  EXPECT_NEAR(got[7], 1 / (1 + std::exp(T(-13))), 1e-7);
  more::mkl::VTanh(x.data(), got.data(), 8);
  refer::VTanh(x.data(), want.data(), 8);
  ExpectNear(got, want, "VTanh");
  EXPECT_NEAR(got[6], 2 / (1 + std::exp(T(-13))) - 1, 1e-7);
  // In place works too.
  got = x;
  more::mkl::VTanh(got.data(), got.data(), 8);
  ExpectNear(got, want, "VTanh in place");
  // Broadcast: three rows of one vector.
  const auto row = Random<T>(5, 3);
  std::vector<T> rows(15, T(99));
  more::mkl::VBroadcast(row.data(), rows.data(), 3, 5);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(rows[i], row[i % 5]) << i;
}

TEST(MklKernelTest, VectorKernelsMatchTheReference) {
  VectorKernelsMatchTheReference<float>();
  VectorKernelsMatchTheReference<double>();
}

template <typename T>
void StridedMatrixAndSoftmax() {
  // In place only the first n / stride multiples are scaled; out of place
  // every multiple below n is.
  const T a = 10;
  std::vector<T> v = {1, 2, 3, 4, 5, 6, 7};
  more::mkl::StrideScal(&a, v.data(), v.data(), 7, 3);
  EXPECT_EQ(v, (std::vector<T>{10, 2, 3, 40, 5, 6, 7}));
  const std::vector<T> x = {1, 2, 3, 4, 5, 6, 7};
  more::mkl::StrideScal(&a, x.data(), v.data(), 7, 3);
  EXPECT_EQ(v, (std::vector<T>{10, 2, 3, 40, 5, 6, 70}));

  const matmul_attr_s shape{3, 4, 5};
  const auto ma = Random<T>(15, 4), mb = Random<T>(20, 5);
  std::vector<T> got(12, T(7)), want(12);
  more::mkl::MatMul(ma.data(), mb.data(), got.data(), &shape);
  refer::MatMul(ma.data(), mb.data(), want.data(), &shape);
  ExpectNear(got, want, "MatMul");

  T sum = 0;
  const std::vector<T> s = {-1, 2, -3, 4, 5, -6};
  more::mkl::ASum(s.data(), &sum, 6);
  EXPECT_EQ(sum, 21);
  more::mkl::StrideASum(s.data(), &sum, 6, 4);  // only index 0: 6 / 4 = 1
  EXPECT_EQ(sum, 1);
  more::mkl::StrideASum(s.data(), &sum, 6, 2);
  EXPECT_EQ(sum, 9);
  std::vector<T> y = {1, 1, 1};
  more::mkl::VAXPY(T(2), s.data(), y.data(), 3);
  EXPECT_EQ(y, (std::vector<T>{-1, 5, -5}));

  // Softmax by whole rows, by interleaved columns, and not normalised.
  for (int remain : {1, 2, 0}) {
    const auto in = Random<T>(8, 6);
    std::vector<T> out(8), ref(8);
    more::mkl::Softmax(in.data(), out.data(), 4, 2, remain);
    refer::Softmax(in.data(), ref.data(), 4, 2, remain);
    ExpectNear(out, ref, "Softmax");
    if (remain == 2) {
      for (int r = 0; r < 2; ++r) {
        for (int j = 0; j < 2; ++j) {
          EXPECT_NEAR(out[4 * r + j] + out[4 * r + j + 2], 1, 1e-6) << r << "," << j;
        }
      }
    }
  }
}

TEST(MklKernelTest, StridedMatrixAndSoftmax) {
  StridedMatrixAndSoftmax<float>();
  StridedMatrixAndSoftmax<double>();
}

template <typename T>
void PoolingKernels() {
  const auto x = Random<T>(4 * 6, 7);
  for (int type : {kSeqPoolSum, kSeqPoolAverage, kSeqPoolSqrt}) {
    for (int rows : {1, 4}) {
      const seq_pool_attr_s attr{rows, 6, type};
      std::vector<T> got(6), want(6);
      more::mkl::SeqPool(x.data(), got.data(), &attr);
      refer::SeqPool(x.data(), want.data(), &attr);
      ExpectNear(got, want, "SeqPool");
    }
  }
  // No rows: the empty sum, without reading x.
  const seq_pool_attr_s none{0, 6, kSeqPoolSum};
  std::vector<T> got(6, T(5));
  more::mkl::SeqPool(static_cast<const T*>(nullptr), got.data(), &none);
  EXPECT_EQ(got, std::vector<T>(6, 0));

  const auto table = Random<T>(5 * 3, 8);
  const std::vector<int64_t> idx = {4, 0, 1, 4, 2, 2};  // 3 rows of 2
  const emb_seq_pool_attr_s attr{5, 3, 3, 2, 6, kSeqPoolSum};
  std::vector<T> out(6), ref(6);
  more::mkl::EmbSeqPool(table.data(), idx.data(), out.data(), &attr);
  refer::EmbSeqPool(table.data(), idx.data(), ref.data(), &attr);
  ExpectNear(out, ref, "EmbSeqPool");

  // A refused width leaves out as it was; a refused index ends the call
  // where it is used, with the slots summed before it in out, as the
  // reference leaves them.
  const struct {
    std::vector<int64_t> idx;
    int64_t out_width;
  } refused[] = {
      {{4, 0, 1, -1, 2, 2}, 6}, {{4, 0, 1, 5, 2, 2}, 6}, {{7, 0, 1, 4, 2, 2}, 6}, {idx, 5}};
  for (const auto& r : refused) {
    emb_seq_pool_attr_s bad = attr;
    bad.out_width = r.out_width;
    std::vector<T> keep(6, T(3)), ref_keep(6, T(3));
    EXPECT_THROW(more::mkl::EmbSeqPool(table.data(), r.idx.data(), keep.data(), &bad),
                 std::exception);
    EXPECT_THROW(refer::EmbSeqPool(table.data(), r.idx.data(), ref_keep.data(), &bad),
                 std::exception);
    EXPECT_EQ(keep, ref_keep);
  }
  {
    // Index 3 (row 1, column 1) is refused: column 0 holds rows 4 and 1
    // summed, column 1 row 0 alone.
    std::vector<T> keep(6, T(3));
    const std::vector<int64_t> late = {4, 0, 1, -1, 2, 2};
    EXPECT_THROW(more::mkl::EmbSeqPool(table.data(), late.data(), keep.data(), &attr),
                 std::exception);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(keep[j], table[12 + j] + table[3 + j], 1e-6) << j;
      EXPECT_EQ(keep[3 + j], table[j]) << j;
    }
  }
}

TEST(MklKernelTest, PoolingKernels) {
  PoolingKernels<float>();
  PoolingKernels<double>();
}

template <typename T>
void SgdUpdates() {
  const T lr = T(0.5);
  const std::vector<T> param = {1, 2, 3, 4, 5, 6};  // 3 rows of 2
  const std::vector<T> grad = {2, 4, 6, 8};         // 2 rows
  const std::vector<int64_t> rows = {2, 2};
  const sgd_attr_s attr{3, 2, 2, 2, 2};
  // In place, a row named twice takes both updates.
  std::vector<T> p = param;
  more::mkl::Sgd(&lr, p.data(), grad.data(), rows.data(), p.data(), &attr);
  EXPECT_EQ(p, (std::vector<T>{1, 2, 3, 4, 5 - 1 - 3, 6 - 2 - 4}));
  // Out of place, the last occurrence's result stays; untouched rows too.
  std::vector<T> out(6, T(9));
  more::mkl::Sgd(&lr, param.data(), grad.data(), rows.data(), out.data(), &attr);
  EXPECT_EQ(out, (std::vector<T>{9, 9, 9, 9, 5 - 3, 6 - 4}));
  // The gradient row may be the out row itself.
  std::vector<T> shared = {1, 2, 3, 4, 5, 6};
  const std::vector<int64_t> row0 = {0};
  const sgd_attr_s one{3, 2, 1, 2, 1};
  more::mkl::Sgd(&lr, param.data(), shared.data(), row0.data(), shared.data(), &one);
  EXPECT_EQ(shared, (std::vector<T>{1 - T(0.5), 2 - 1, 3, 4, 5, 6}));

  const struct {
    sgd_attr_s attr;
    std::vector<int64_t> rows;
  } refused[] = {
      {{3, 2, 2, 3, 2}, {0, 1}},   // widths differ
      {{3, 2, 2, 2, 3}, {0, 1, 1}},  // more selected than gradient rows
      {{3, 2, 2, 2, 2}, {1, 3}},   // row past the table
      {{3, 2, 2, 2, 2}, {1, -1}},  // negative row
  };
  // Widths and counts are refused before any row; a row number where it is
  // met, with the rows before it updated.
  const std::vector<std::vector<T>> left = {std::vector<T>(6, T(9)),
                                            std::vector<T>(6, T(9)),
                                            {9, 9, 3 - 1, 4 - 2, 9, 9},
                                            {9, 9, 3 - 1, 4 - 2, 9, 9}};
  for (size_t i = 0; i < std::size(refused); ++i) {
    const auto& r = refused[i];
    std::vector<T> keep(6, T(9));
    EXPECT_THROW(more::mkl::Sgd(&lr, param.data(), grad.data(), r.rows.data(), keep.data(),
                                &r.attr),
                 std::exception);
    EXPECT_EQ(keep, left[i]) << i;
  }
}

TEST(MklKernelTest, SgdUpdates) {
  SgdUpdates<float>();
  SgdUpdates<double>();
}

}  // namespace
}  // namespace varsok::lite::jit
