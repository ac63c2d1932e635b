// Matrix descriptors and the described, batched product against double
// loops, and the checks made before Out is written.
#include "visioninfer/x86math/blas.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace varsok::lite::x86::math {
namespace {

void Fill(TensorLite* t, const std::vector<int64_t>& dims, float step) {
  t->Resize(dims);
  float* d = t->mutable_data<float>();
  for (int64_t i = 0; i < t->numel(); ++i) d[i] = step * static_cast<float>(i % 13) - 1.0f;
}

TEST(MatDescriptorTest, ShapesFlatteningsAndTransposes) {
  const struct {
    std::vector<int64_t> dims;
    int flatten;
    bool trans;
    MatDescriptor want;
  } cases[] = {
      {{2, 3, 4}, 0, false, {3, 4, 12, 2, false}},
      {{2, 3, 4}, 0, true, {4, 3, 12, 2, true}},
      {{2, 3, 4, 5}, 2, false, {6, 20, 0, 0, false}},
      {{2, 3, 4, 5}, 1, false, {4, 5, 20, 6, false}},
      {{2, 3, 4, 5}, -1, true, {5, 4, 20, 6, true}},
      {{1, 3, 4}, 0, false, {3, 4, 12, 1, false}},
      {{3, 4}, 0, true, {4, 3, 0, 0, true}},
      {{3, 4}, 5, false, {12, 1, 0, 0, false}},
  };
  for (const auto& c : cases) {
    const auto d = CreateMatrixDescriptor(DDimLite(c.dims), c.flatten, c.trans);
    EXPECT_EQ(d.height, c.want.height);
    EXPECT_EQ(d.width, c.want.width);
    EXPECT_EQ(d.stride, c.want.stride);
    EXPECT_EQ(d.batch_size, c.want.batch_size);
    EXPECT_EQ(d.trans, c.want.trans);
  }
  EXPECT_THROW(CreateMatrixDescriptor(DDimLite(std::vector<int64_t>{4}), 0, false), std::exception);
  EXPECT_THROW(CreateMatrixDescriptor(DDimLite(std::vector<int64_t>{}), 2, false), std::exception);
}

// Per batch b: out = alpha · op(A_b) · op(B_b) + beta · out, by stored element.
std::vector<double> Product(const TensorLite& a, const MatDescriptor& da, const TensorLite& b,
                            const MatDescriptor& db, float alpha, const std::vector<float>& old,
                            float beta) {
  const int64_t batch = std::max<int64_t>({da.batch_size, db.batch_size, 1});
  const int64_t m = da.height, k = da.width, n = db.width;
  std::vector<double> out(batch * m * n);
  for (int64_t t = 0; t < batch; ++t) {
    const float* pa = a.data<float>() + (da.batch_size ? t * da.stride : 0);
    const float* pb = b.data<float>() + (db.batch_size ? t * db.stride : 0);
    for (int64_t i = 0; i < m; ++i) {
      for (int64_t j = 0; j < n; ++j) {
        double s = 0;
        for (int64_t l = 0; l < k; ++l) {
          const double x = da.trans ? pa[l * m + i] : pa[i * k + l];
          const double y = db.trans ? pb[j * k + l] : pb[l * n + j];
          s += x * y;
        }
        const int64_t at = (t * m + i) * n + j;
        out[at] = alpha * s + (beta == 0.0f ? 0.0 : beta * double{old[at]});
      }
    }
  }
  return out;
}

TEST(DescribedMatMulTest, SingleSharedAndPairedBatches) {
  const struct {
    std::vector<int64_t> a, b;
    bool ta, tb;
    int64_t written;
  } cases[] = {
      {{3, 4}, {4, 5}, false, false, 15},
      {{4, 3}, {4, 5}, true, false, 15},       // stored [K, M]: lda is M
      {{2, 3, 4}, {4, 5}, false, false, 30},   // one B for both batches
      {{3, 4}, {2, 4, 5}, false, false, 30},   // one A for both batches
      {{2, 3, 4}, {2, 5, 4}, false, true, 30}, // paired, B transposed
      {{1, 3, 4}, {4, 5}, false, false, 15},   // batch of one
      {{2, 3, 4, 3}, {6, 4, 2}, true, false, 36},
      {{2, 3, 0}, {0, 5}, false, false, 30},   // empty inner product
  };
  for (const auto& c : cases) {
    TensorLite a, b, out;
    Fill(&a, c.a, 0.25f);
    Fill(&b, c.b, 0.5f);
    const auto da = CreateMatrixDescriptor(a.dims(), 0, c.ta);
    const auto db = CreateMatrixDescriptor(b.dims(), 0, c.tb);
    Fill(&out, {c.written}, 1.0f);
    const float* before = out.data<float>();
    const std::vector<float> old(before, before + c.written);
    for (float beta : {0.0f, 0.5f}) {
      out.Resize(std::vector<int64_t>{c.written});
      float* o = out.mutable_data<float>();
      std::copy(old.begin(), old.end(), o);
      const auto want = Product(a, da, b, db, 1.5f, old, beta);
      X86Context context;
      Blas<TargetType::kX86>(context).MatMul<float>(a, da, b, db, 1.5f, &out, beta);
      for (int64_t i = 0; i < c.written; ++i) {
        EXPECT_NEAR(out.data<float>()[i], want[i], 1e-5 * (1 + std::abs(want[i])))
            << c.a.size() << "x" << c.b.size() << " beta " << beta << " at " << i;
      }
    }
  }
}

TEST(DescribedMatMulTest, RefusesBeforeWritingOut) {
  const struct {
    std::vector<int64_t> a, b;
    int64_t out;
  } cases[] = {
      {{3, 4}, {5, 2}, 6},         // inner sizes differ
      {{2, 3, 4}, {3, 4, 5}, 30},  // batches 2 and 3
      {{2, 3, 4}, {4, 5}, 29},     // Out one short of 2 × 3 × 5
      {{3, 4}, {4, 5}, 14},
  };
  for (const auto& c : cases) {
    TensorLite a, b, out;
    Fill(&a, c.a, 0.25f);
    Fill(&b, c.b, 0.5f);
    out.Resize(std::vector<int64_t>{c.out});
    X86Context context;
    EXPECT_THROW(Blas<TargetType::kX86>(context).MatMul<float>(
                     a, CreateMatrixDescriptor(a.dims(), 0, false), b,
                     CreateMatrixDescriptor(b.dims(), 0, false), 1.0f, &out, 0.0f),
                 std::exception);
    EXPECT_EQ(out.memory_size(), 0u);
  }
  // A descriptor reading past its tensor's buffer (a model's shapes
  // disagreeing with its data) is refused too.
  TensorLite a, b, out;
  Fill(&a, {3, 4}, 0.25f);
  Fill(&b, {4, 5}, 0.5f);
  out.Resize(std::vector<int64_t>{30});
  MatDescriptor da{3, 4, 12, 2, false};
  X86Context context;
  EXPECT_THROW(Blas<TargetType::kX86>(context).MatMul<float>(
                   a, da, b, CreateMatrixDescriptor(b.dims(), 0, false), 1.0f, &out, 0.0f),
               std::exception);
  EXPECT_EQ(out.memory_size(), 0u);
}

// Address space for `count` floats that only the pages written take memory
// of, lent to a tensor as its buffer.
class SparseFloats {
 public:
  explicit SparseFloats(int64_t count) : bytes_(static_cast<size_t>(count) * sizeof(float)) {
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<float*>(p);
  }
  ~SparseFloats() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  float* data() const { return data_; }
  void LendTo(TensorLite* t, int64_t count) const {
    t->Resize(std::vector<int64_t>{count});
    t->ResetBuffer(std::make_shared<Buffer>(data_, TargetType::kHost, bytes_), bytes_);
    t->set_precision(PrecisionType::kFloat);
  }

 private:
  size_t bytes_;
  float* data_ = nullptr;
};

// The extents that reach BLAS are ints; the totals of a batch are 64-bit
// offsets, so a batch whose operand spans more than 2^31 - 1 elements, or
// whose stride alone passes it, is computed.
TEST(DescribedMatMulTest, BatchTotalsPastInt32AreOffsetsNotInts) {
  constexpr int64_t kInt = std::numeric_limits<int32_t>::max();
  X86Context context;
  Blas<TargetType::kX86> blas(context);
  TensorLite b, out;
  Fill(&b, {2, 1}, 0.0f);
  b.mutable_data<float>()[0] = 1.0f;
  b.mutable_data<float>()[1] = -1.0f;
  const auto db = CreateMatrixDescriptor(b.dims(), 0, false);

  // One matrix of a batch of one, its stride past int32: only it is read.
  TensorLite a;
  Fill(&a, {1, 2}, 0.0f);
  a.mutable_data<float>()[0] = 5.0f;
  a.mutable_data<float>()[1] = 2.0f;
  out.Resize(std::vector<int64_t>{1});
  blas.MatMul<float>(a, MatDescriptor{1, 2, kInt + 10, 1, false}, b, db, 1.0f, &out, 0.0f);
  EXPECT_EQ(out.data<float>()[0], 3.0f);

  // Three 1 x 2 matrices 2^30 floats apart: the last ends at 2^31 + 2.
  const int64_t stride = int64_t{1} << 30, span = 2 * stride + 2;
  SparseFloats sparse(span);
  ASSERT_NE(sparse.data(), nullptr);
  for (int64_t i = 0; i < 3; ++i) {
    sparse.data()[i * stride] = static_cast<float>(10 * i + 7);
    sparse.data()[i * stride + 1] = static_cast<float>(i);
  }
  TensorLite wide;
  sparse.LendTo(&wide, span);
  out.Resize(std::vector<int64_t>{3});
  blas.MatMul<float>(wide, MatDescriptor{1, 2, stride, 3, false}, b, db, 1.0f, &out, 0.0f);
  EXPECT_EQ(std::vector<float>(out.data<float>(), out.data<float>() + 3),
            (std::vector<float>{7, 16, 25}));

  // A span that 64 bits cannot hold places no pointer: refused before Out.
  TensorLite untouched;
  untouched.Resize(std::vector<int64_t>{4});
  EXPECT_THROW(blas.MatMul<float>(wide, MatDescriptor{1, 2, int64_t{1} << 62, 4, false}, b, db,
                                  1.0f, &untouched, 0.0f),
               std::exception);
  EXPECT_EQ(untouched.memory_size(), 0u);
  // Extents past int32 do not fit the ints BLAS takes.
  EXPECT_THROW(blas.MatMul<float>(wide, MatDescriptor{1, kInt + 1, 0, 0, false}, b,
                                  MatDescriptor{kInt + 1, 1, 0, 0, false}, 1.0f, &untouched, 0.0f),
               std::exception);
  EXPECT_EQ(untouched.memory_size(), 0u);
}

TEST(DescribedMatMulTest, BatchedGemmStepsByStridesAndPacksOutputs) {
  // Three 2×2·2×1 products; A steps by 5 (gaps between matrices), B is shared.
  std::vector<float> a(15);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i);
  const std::vector<float> b = {1.0f, -1.0f};
  std::vector<float> c(6, 7.0f);
  X86Context context;
  Blas<TargetType::kX86> blas(context);
  blas.BatchedGEMM<float>(CblasNoTrans, CblasNoTrans, 2, 1, 2, 1.0f, a.data(), b.data(), 0.0f,
                          c.data(), 3, 5, 0);
  EXPECT_EQ(c, (std::vector<float>{-1, -1, -1, -1, -1, -1}));
  // No batches: nothing written; a negative count fails.
  std::vector<float> untouched(2, 3.0f);
  blas.BatchedGEMM<float>(CblasNoTrans, CblasNoTrans, 1, 1, 2, 1.0f, a.data(), b.data(), 0.0f,
                          untouched.data(), 0, 2, 0);
  EXPECT_EQ(untouched, (std::vector<float>{3.0f, 3.0f}));
  EXPECT_THROW(blas.BatchedGEMM<float>(CblasNoTrans, CblasNoTrans, 1, 1, 2, 1.0f, a.data(),
                                       b.data(), 0.0f, untouched.data(), -1, 2, 0),
               std::length_error);
}

}  // namespace
}  // namespace varsok::lite::x86::math
