#include "visioninfer/x86math/search_fc.h"

#include <algorithm>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

template <TargetType Target, typename T>
void SearchFcFunctor<Target, T>::operator()(const Context<Target>&, const TensorLite& X,
                                            const TensorLite& W, const TensorLite& b,
                                            TensorLite* Out, int) {
  Check(Out != nullptr && !X.dims().empty() && W.dims().size() >= 2);
  const int batch = Int32Size(X.dims()[0]);
  const int out = Int32Size(W.dims()[0]);
  const int in = Int32Size(W.dims()[1]);
  // The extents are the kernel's: X rows of `in` values, W's `out` rows, one
  // bias value per output column and Out's batch × out values must be there.
  const int64_t x_count = Int32Size(batch, in), w_count = int64_t{out} * in;
  Check(Out->numel() >= Int32Size(batch, out) && X.numel() >= x_count && W.numel() >= w_count &&
        b.numel() >= out);
  ElementsHolding<T>(X, x_count);
  ElementsHolding<T>(W, w_count);
  ElementsHolding<T>(b, out);
  T* y = Out->mutable_data<T>();
  // Read after Out is allocated, which may move an input it aliases.
  const T* x = ElementsHolding<T>(X, x_count);
  const T* w = ElementsHolding<T>(W, w_count);
  const T* bias = ElementsHolding<T>(b, out);
  if (batch == 0 || out == 0) return;
  // The bias is added to the finished product: added first, a large bias
  // would swallow the product's partial sums one at a time.
  if (in > 0) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, batch, out, in, 1.0f, x, in, w, in, 0.0f,
                y, out);
  } else {
    std::fill(y, y + int64_t{batch} * out, T(0));
  }
  for (int i = 0; i < batch; ++i) {
    T* row = y + int64_t{i} * out;
    for (int o = 0; o < out; ++o) row[o] += bias[o];
  }
}

template class SearchFcFunctor<TargetType::kX86, float>;

}  // namespace varsok::lite::x86::math
