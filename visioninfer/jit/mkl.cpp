// The library-backed kernel objects and their registration, float before
// double, after the reference kernels' registration.
#include "visioninfer/jit/mkl.h"

#include <cmath>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/jit/anchors.h"
#include "visioninfer/jit/cpu_info.h"
#include "visioninfer/jit/helper.h"
#include "visioninfer/jit/refer.h"

namespace varsok::lite::jit::more::mkl {
namespace {

// One name per role, so the templates below read the same for both types.
void Gemm(int m, int n, int k, const float* a, const float* b, float* c) {
  // The leading dimensions follow from tightly packed row-major storage: a is m by k, b is k by n
  // and c is m by n, so a row of a is k values long and a row of b or c is n. With m = 2, n = 3, k
  // = 4 the strides are 4, 3 and 3. A beta of zero means c is overwritten, so it need not be
  // initialised.
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0f, a, k, b, n, 0.0f, c, n);
}
void Gemm(int m, int n, int k, const double* a, const double* b, double* c) {
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0, a, k, b, n, 0.0, c, n);
}
void Mul(int n, const float* a, const float* b, float* y) { vsMul(n, a, b, y); }
void Mul(int n, const double* a, const double* b, double* y) { vdMul(n, a, b, y); }
void Add(int n, const float* a, const float* b, float* y) { vsAdd(n, a, b, y); }
void Add(int n, const double* a, const double* b, double* y) { vdAdd(n, a, b, y); }
void Exp(int n, const float* a, float* y) { vsExp(n, a, y); }
void Exp(int n, const double* a, double* y) { vdExp(n, a, y); }
void Sqr(int n, const float* a, float* y) { vsSqr(n, a, y); }
void Sqr(int n, const double* a, double* y) { vdSqr(n, a, y); }
// Here n counts the values to scale, not the length of the span they lie in: n = 3 with inc = 4
// touches offsets 0, 4 and 8.
void Scal(int n, float a, float* x, int inc) { cblas_sscal(n, a, x, inc); }
void Scal(int n, double a, double* x, int inc) { cblas_dscal(n, a, x, inc); }
void Copy(int n, const float* x, float* y) { cblas_scopy(n, x, 1, y, 1); }
void Copy(int n, const double* x, double* y) { cblas_dcopy(n, x, 1, y, 1); }
void Axpy(int n, float a, const float* x, float* y) { cblas_saxpy(n, a, x, 1, y, 1); }
void Axpy(int n, double a, const double* x, double* y) { cblas_daxpy(n, a, x, 1, y, 1); }
// Sums absolute values. Softmax can use it as a plain sum because it passes in exponentials, which
// are never negative.
float Asum(int n, const float* x, int inc) { return cblas_sasum(n, x, inc); }
double Asum(int n, const double* x, int inc) { return cblas_dasum(n, x, inc); }

}  // namespace

template <typename T>
void MatMul(const T* a, const T* b, T* c, const matmul_attr_s* attr) {
  Gemm(attr->m, attr->n, attr->k, a, b, c);
}

template <typename T>
void VMul(const T* x, const T* y, T* z, int n) {
  Mul(n, x, y, z);
}

template <typename T>
void VAdd(const T* x, const T* y, T* z, int n) {
  Add(n, x, y, z);
}

template <typename T>
void VScal(const T* a, const T* x, T* y, int n) {
  // The BLAS scale works on a single vector, so it serves just the in-place case; with a separate
  // output the loop does the multiply and leaves x as it was.
  if (x == y) {
    Scal(n, a[0], y, 1);
  } else {
    for (int i = 0; i < n; ++i) y[i] = a[0] * x[i];
  }
}

template <typename T>
void StrideScal(const T* a, const T* x, T* y, int n, int stride) {
  if (x == y) {
    Scal(n / stride, a[0], y, stride);
  } else {
    // With a separate output the values between the strides have to be copied as well, which a
    // strided BLAS scale would not do. In place they already hold their final values.
    refer::StrideScal(a, x, y, n, stride);
  }
}

template <typename T>
void VExp(const T* x, T* y, int n) {
  Exp(n, x, y);
}

template <typename T>
void VSquare(const T* x, T* y, int n) {
  Sqr(n, x, y);
}

template <typename T>
void VCopy(const T* x, T* y, int n) {
  Copy(n, x, y);
}

template <typename T>
void VBroadcast(const T* x, T* y, int64_t rows, int64_t x_len) {
  const auto len = static_cast<int32_t>(x_len);
  // The row offset is a 64-bit product, so it does not wrap when the output has more values than
  // an int can count. With rows at 0 nothing is written.
  for (int64_t r = 0; r < rows; ++r) Copy(len, x, y + r * x_len);
}

template <typename T>
void VSigmoid(const T* x, T* y, int n) {
  const T low = -40, high = 13;
  // Clips and negates in one pass because the exponential needed is exp(-x). y then serves as the
  // working buffer for the steps that follow, which is why x and y may be the same array. An input
  // of 20 is clipped to 13 and stored as -13; its exponential is about 2.3e-6 and the result about
  // 0.999998. A NaN fails both comparisons and passes through.
  for (int i = 0; i < n; ++i) y[i] = -(x[i] < low ? low : (x[i] > high ? high : x[i]));
  Exp(n, y, y);
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(1) / (static_cast<T>(1) + y[i]);
}

template <typename T>
void VTanh(const T* x, T* y, int n) {
  const T low = -40, high = 13;
  // Computes 2·sigmoid(2x) - 1. The doubling comes before the clipping, so the limits apply to 2x
  // and the result stops changing once x is above 6.5 or below -20. For x = 7 the doubled value 14
  // becomes 13, and the result is about 0.999995 instead of reaching 1.
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(2) * x[i];
  for (int i = 0; i < n; ++i) y[i] = -(y[i] < low ? low : (y[i] > high ? high : y[i]));
  Exp(n, y, y);
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(1) / (static_cast<T>(1) + y[i]);
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(2) * y[i] - static_cast<T>(1);
}

template <typename T>
void SeqPool(const T* x, T* y, const seq_pool_attr_s* attr) {
  const int rows = attr->rows, width = attr->width;
  // Adding starts from a copy of row 0, so with no rows at all the
  // reference's empty sum is the only sound answer.
  if (rows < 1) {
    refer::SeqPool(x, y, attr);
    return;
  }
  Copy(width, x, y);
  for (int r = 1; r != rows; ++r) Axpy(width, static_cast<T>(1), x + r * width, y);
  // The sum is already complete in y, and a pool type other than these two leaves it so. For 4
  // rows the average multiplies by 0.25 and the square-root form by 0.5.
  if (attr->pool_type == kSeqPoolAverage) {
    Scal(width, static_cast<T>(1) / static_cast<T>(rows), y, 1);
  } else if (attr->pool_type == kSeqPoolSqrt) {
    Scal(width, static_cast<T>(1) / std::sqrt(static_cast<T>(rows)), y, 1);
  }
}

// As in the reference, each index is checked as it is used: a refused one
// ends the call with the slots already summed left in out.
template <typename T>
void EmbSeqPool(const T* table, const int64_t* idx, T* out, const emb_seq_pool_attr_s* attr) {
  const int64_t rows = attr->index_rows, cols = attr->index_width, width = attr->table_width;
  // Each of the cols index columns owns a slot of width values in out, so 2 columns over a table
  // of width 8 need an out_width of 16. The test comes before the first write, so a mismatch
  // leaves out untouched.
  if (cols * width != attr->out_width) throw refer::ReferRefused();
  const auto row_of = [&](int64_t i) {
    if (idx[i] < 0 || idx[i] >= attr->table_rows) throw refer::ReferRefused();
    return table + idx[i] * width;
  };
  const auto w32 = static_cast<int32_t>(width);
  // The first row of indices seeds the slots by copying, so out needs no clearing, but those cols
  // indices are read whatever index_rows says. With cols = 2 and idx = {3, 1, 0, 3}, slot 0 ends
  // as table row 3 plus row 0, and slot 1 as row 1 plus row 3.
  for (int64_t w = 0; w < cols; ++w) Copy(w32, row_of(w), out + w * width);
  for (int64_t r = 1; r < rows; ++r) {
    for (int64_t w = 0; w < cols; ++w) {
      Axpy(w32, static_cast<T>(1), row_of(r * cols + w), out + w * width);
    }
  }
}

template <typename T>
void Softmax(const T* x, T* y, int n, int bs, int remain) {
  for (int r = 0; r < bs; ++r) {
    const T* row = x + static_cast<int64_t>(r) * n;
    T* dst = y + static_cast<int64_t>(r) * n;
    // Seeding from row[0] means n must be at least 1. The maximum is found before the row is
    // written, so y may be x.
    T max = row[0];
    for (int j = 1; j < n; ++j) {
      if (row[j] > max) max = row[j];
    }
    // After the shift the largest exponent is 0, so finite inputs cannot overflow the exponential.
    // A row {1000, 1001} becomes {-1, 0}, then about {0.368, 1}, and normalises to about {0.269,
    // 0.731}.
    for (int j = 0; j < n; ++j) dst[j] = row[j] - max;
  }
  // One call covers the whole batch, which relies on the rows lying back to back and on n * bs
  // fitting in an int. It must follow the shifting of every row and precede any normalising.
  Exp(n * bs, y, y);
  if (remain == 1) {
    for (int r = 0; r < bs; ++r) {
      T* dst = y + static_cast<int64_t>(r) * n;
      Scal(n, static_cast<T>(1) / Asum(n, dst, 1), dst, 1);
    }
  } else if (remain >= 2) {
    // Here g is the number of values in each interleaved column. With n = 6 and remain = 2 it is
    // 3: column 0 takes offsets 0, 2, 4 and column 1 takes 1, 3, 5, and each sums to 1 afterwards.
    // The columns cover the whole row when n is a multiple of remain.
    const int g = n / remain;
    for (int r = 0; r < bs; ++r) {
      T* dst = y + static_cast<int64_t>(r) * n;
      for (int j = 0; j < remain; ++j) {
        Scal(g, static_cast<T>(1) / Asum(g, dst + j, remain), dst + j, remain);
      }
    }
  }
}

// Rows are updated in the order listed, as in the reference: a refused row
// number ends the call with the rows before it already updated.
template <typename T>
void Sgd(const T* lr, const T* param, const T* grad, const int64_t* rows, T* out,
         const sgd_attr_s* attr) {
  if (attr->param_width != attr->grad_width || attr->selected_rows > attr->grad_rows) {
    throw refer::ReferRefused();
  }
  // The rate is negated once so that the additive routines below perform the subtraction.
  const T a = -lr[0];
  const auto w = static_cast<int32_t>(attr->param_width);
  for (int64_t i = 0; i < attr->selected_rows; ++i) {
    if (rows[i] < 0 || rows[i] >= attr->param_rows) throw refer::ReferRefused();
    // Gradient rows are taken in sequence while parameter and output rows are chosen by number:
    // with rows = {5, 2}, gradient row 0 updates row 5 and gradient row 1 updates row 2.
    const T* g = grad + i * w;
    T* o = out + rows[i] * w;
    if (out == param) {
      Axpy(w, a, g, o);  // a row named twice takes both updates
      continue;
    }
    // The gradient row may itself be the output row; it is then scaled in place, and the gradient
    // is lost.
    if (g == o) {
      Scal(w, a, o, 1);
    } else {
      for (int32_t j = 0; j < w; ++j) o[j] = a * g[j];
    }
    // Starts from param, not from what out held before, so with separate buffers a row named twice
    // keeps just its last update. Rows that are not listed are never written, so out does not
    // become a full copy of param.
    Add(w, param + rows[i] * w, o, o);
  }
}

template <typename T>
void VAXPY(T a, const T* x, T* y, int n) {
  Axpy(n, a, x, y);
}

template <typename T>
void ASum(const T* x, T* res, int n) {
  res[0] = Asum(n, x, 1);
}

template <typename T>
void StrideASum(const T* x, T* res, int n, int stride) {
  res[0] = Asum(n / stride, x, stride);
}

// The header only declares these templates, so code elsewhere can link to them for just the
// element types instantiated here. A function added to the header needs a line in this list too,
// or its callers fail at link time.
#define VISIONINFER_MKL_INSTANTIATE(T)                                                        \
  template void MatMul<T>(const T*, const T*, T*, const matmul_attr_s*);                      \
  template void VMul<T>(const T*, const T*, T*, int);                                         \
  template void VAdd<T>(const T*, const T*, T*, int);                                         \
  template void VScal<T>(const T*, const T*, T*, int);                                        \
  template void StrideScal<T>(const T*, const T*, T*, int, int);                              \
  template void VExp<T>(const T*, T*, int);                                                   \
  template void VSquare<T>(const T*, T*, int);                                                \
  template void VCopy<T>(const T*, T*, int);                                                  \
  template void VBroadcast<T>(const T*, T*, int64_t, int64_t);                                \
  template void VSigmoid<T>(const T*, T*, int);                                               \
  template void VTanh<T>(const T*, T*, int);                                                  \
  template void SeqPool<T>(const T*, T*, const seq_pool_attr_s*);                             \
  template void EmbSeqPool<T>(const T*, const int64_t*, T*, const emb_seq_pool_attr_s*);      \
  template void Softmax<T>(const T*, T*, int, int, int);                                      \
  template void Sgd<T>(const T*, const T*, const T*, const int64_t*, T*, const sgd_attr_s*); \
  template void VAXPY<T>(T, const T*, T*, int);                                               \
  template void ASum<T>(const T*, T*, int);                                                   \
  template void StrideASum<T>(const T*, T*, int, int);
VISIONINFER_MKL_INSTANTIATE(float)
VISIONINFER_MKL_INSTANTIATE(double)
#undef VISIONINFER_MKL_INSTANTIATE

namespace {

using x86::isa_avx;
using x86::isa_avx512f;
using x86::MayIUse;

// Common base of the library-backed objects. It inherits the constructor that takes the function
// to run, so each class generated below has just to pass its own name<T>.
template <typename Tuple>
class MklKernel : public KernelMore<Tuple> {
 public:
  using KernelMore<Tuple>::KernelMore;
  const char* ImplType() const override { return "MKL"; }
};

// Float objects carry their own rule; double ones are always usable.
#define VISIONINFER_MKL_KERNEL(name, float_rule)                                         \
  template <typename T>                                                                  \
  class name##Kernel : public MklKernel<name##Tuple<T>> {                                \
   public:                                                                               \
    using Attr = typename name##Tuple<T>::attr_type;                                     \
    name##Kernel() : MklKernel<name##Tuple<T>>(name<T>) {}                               \
    bool CanBeUsed(const Attr& attr) const override {                                    \
      if constexpr (std::is_same_v<T, float>) {                                          \
        return float_rule;                                                               \
      } else {                                                                           \
        return true;                                                                     \
      }                                                                                  \
    }                                                                                    \
  };

// Each rule is pasted into CanBeUsed and may read its attr parameter. The cast to void marks attr
// as used where the rule ignores it, and the outer parentheses keep the comma inside a single
// macro argument. The length limits are strict where written with > or <: a float VMul of 512 is
// refused and one of 513 accepted if AVX-512F is there, while VBroadcast accepts 128 itself.
VISIONINFER_MKL_KERNEL(MatMul, ((void)attr, MayIUse(isa_avx)))
VISIONINFER_MKL_KERNEL(VMul, MayIUse(isa_avx512f) && attr > 512)
VISIONINFER_MKL_KERNEL(VAdd, MayIUse(isa_avx) && attr > 512)
VISIONINFER_MKL_KERNEL(VScal, MayIUse(isa_avx512f) && attr > 512)
VISIONINFER_MKL_KERNEL(StrideScal, ((void)attr, true))
VISIONINFER_MKL_KERNEL(VExp, attr > 7)
VISIONINFER_MKL_KERNEL(VSquare, attr > 7)
VISIONINFER_MKL_KERNEL(VCopy, attr > 15)
VISIONINFER_MKL_KERNEL(VBroadcast, attr >= 128)
VISIONINFER_MKL_KERNEL(VSigmoid, attr > 7)
VISIONINFER_MKL_KERNEL(VTanh, attr > 7)
VISIONINFER_MKL_KERNEL(SeqPool, ((void)attr, true))
VISIONINFER_MKL_KERNEL(EmbSeqPool, ((void)attr, true))
VISIONINFER_MKL_KERNEL(Softmax, MayIUse(isa_avx) && attr < 60)
VISIONINFER_MKL_KERNEL(Sgd, ((void)attr, true))

#undef VISIONINFER_MKL_KERNEL

// The reference of the same type is touched first, so it is linked
// wherever this one is.
template <template <typename> class K>
bool Register(KernelType type, int (*refer_anchor)()) {
  refer_anchor();
  return JitKernelRegistrarFunctor<KernelPool, CPUPlace, K<float>, K<double>>()(
      KernelKey(type, CPUPlace()));
}

// The type argument is pasted into the anchor's name, so it must be the bare enumerator: kVMul
// yields LiteTouchJitKernelReg_kVMul_refer_CPUPlace_.
#define VISIONINFER_MKL_REGISTER(name, type) \
  Register<name##Kernel>(type, LiteTouchJitKernelReg_##type##_refer_CPUPlace_)

// The registrations run while this constant is being initialised. The && chain fixes their order
// from left to right, and a false result would leave the types after it unregistered.
const bool kRegistered =
    VISIONINFER_MKL_REGISTER(MatMul, kMatMul) && VISIONINFER_MKL_REGISTER(VMul, kVMul) &&
    VISIONINFER_MKL_REGISTER(VAdd, kVAdd) && VISIONINFER_MKL_REGISTER(VScal, kVScal) &&
    VISIONINFER_MKL_REGISTER(StrideScal, kStrideScal) && VISIONINFER_MKL_REGISTER(VExp, kVExp) &&
    VISIONINFER_MKL_REGISTER(VSquare, kVSquare) && VISIONINFER_MKL_REGISTER(VCopy, kVCopy) &&
    VISIONINFER_MKL_REGISTER(VBroadcast, kVBroadcast) &&
    VISIONINFER_MKL_REGISTER(VSigmoid, kVSigmoid) && VISIONINFER_MKL_REGISTER(VTanh, kVTanh) &&
    VISIONINFER_MKL_REGISTER(SeqPool, kSeqPool) &&
    VISIONINFER_MKL_REGISTER(EmbSeqPool, kEmbSeqPool) &&
    VISIONINFER_MKL_REGISTER(Softmax, kSoftmax) && VISIONINFER_MKL_REGISTER(Sgd, kSgd);

#undef VISIONINFER_MKL_REGISTER

}  // namespace
}  // namespace varsok::lite::jit::more::mkl

// Anchors for the operator and composed kernels that use these.
#define VISIONINFER_MKL_ANCHOR(type) \
  int LiteTouchJitKernelReg_##type##_mkl_CPUPlace_() { return 0; }
// These sit outside the namespaces, and a call to one from another file makes the linker bring in
// this object file together with the initialiser of kRegistered. The value 0 carries no
// information. VAXPY, ASum and StrideASum have no anchor because they are not registered.
VISIONINFER_MKL_ANCHOR(kMatMul)
VISIONINFER_MKL_ANCHOR(kVMul)
VISIONINFER_MKL_ANCHOR(kVAdd)
VISIONINFER_MKL_ANCHOR(kVScal)
VISIONINFER_MKL_ANCHOR(kStrideScal)
VISIONINFER_MKL_ANCHOR(kVExp)
VISIONINFER_MKL_ANCHOR(kVSquare)
VISIONINFER_MKL_ANCHOR(kVCopy)
VISIONINFER_MKL_ANCHOR(kVBroadcast)
VISIONINFER_MKL_ANCHOR(kVSigmoid)
VISIONINFER_MKL_ANCHOR(kVTanh)
VISIONINFER_MKL_ANCHOR(kSeqPool)
VISIONINFER_MKL_ANCHOR(kEmbSeqPool)
VISIONINFER_MKL_ANCHOR(kSoftmax)
VISIONINFER_MKL_ANCHOR(kSgd)
#undef VISIONINFER_MKL_ANCHOR
