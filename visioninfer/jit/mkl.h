#pragma once
// Implementations that hand the vector work to the math library's BLAS and
// vector routines. Each takes the same arguments as the reference function
// of its kernel type and gives its values up to rounding.

#include <cstdint>

#include "visioninfer/jit/kernel_base.h"

namespace varsok::lite::jit::more::mkl {

template <typename T>
void MatMul(const T* a, const T* b, T* c, const matmul_attr_s* attr);
template <typename T>
void VMul(const T* x, const T* y, T* z, int n);
template <typename T>
void VAdd(const T* x, const T* y, T* z, int n);
template <typename T>
void VScal(const T* a, const T* x, T* y, int n);
// In place it scales only the first n / stride multiples of stride.
template <typename T>
void StrideScal(const T* a, const T* x, T* y, int n, int stride);
template <typename T>
void VExp(const T* x, T* y, int n);
template <typename T>
void VSquare(const T* x, T* y, int n);
template <typename T>
void VCopy(const T* x, T* y, int n);
template <typename T>
void VBroadcast(const T* x, T* y, int64_t rows, int64_t x_len);
template <typename T>
void VSigmoid(const T* x, T* y, int n);
template <typename T>
void VTanh(const T* x, T* y, int n);
template <typename T>
void SeqPool(const T* x, T* y, const seq_pool_attr_s* attr);
template <typename T>
void EmbSeqPool(const T* table, const int64_t* idx, T* out, const emb_seq_pool_attr_s* attr);
template <typename T>
void Softmax(const T* x, T* y, int n, int bs, int remain);
template <typename T>
void Sgd(const T* lr, const T* param, const T* grad, const int64_t* rows, T* out,
         const sgd_attr_s* attr);

// Building blocks, not registered as kernels.
template <typename T>
void VAXPY(T a, const T* x, T* y, int n);
template <typename T>
void ASum(const T* x, T* res, int n);
// Sums |x[k·stride]| for k below n / stride.
template <typename T>
void StrideASum(const T* x, T* res, int n, int stride);

}  // namespace varsok::lite::jit::more::mkl
