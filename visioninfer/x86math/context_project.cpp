#include "visioninfer/x86math/context_project.h"

#include <cstring>

#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

template <TargetType Target, typename T>
void ContextProjectFunctor<Target, T>::operator()(const Context<Target>&, const TensorLite& in,
                                                  const TensorLite*, bool padding_trainable,
                                                  int context_start, int context_length,
                                                  int context_stride, int up_pad, int,
                                                  TensorLite* col) const {
  // Trainable padding would take rows from the padding data, which is not
  // provided: refused rather than zeros passed off as those rows.
  Check(col != nullptr && !padding_trainable && in.dims().size() >= 2);
  const int64_t width = in.dims()[1];
  const std::vector<uint64_t>& level = SequenceOffsets(in, false);
  // Rows of W values are read up to the last offset, and col rows of
  // context_length blocks written up to it; any step and padding keep the
  // source offset within its sequence or write zeros.
  const int64_t rows = static_cast<int64_t>(level.back());
  Check(context_length >= 0 && (width == 0 || rows <= in.numel() / width));
  const int64_t col_row = Int64Size(context_length, width);
  Check(col_row == 0 || rows <= col->numel() / col_row);
  const T* src = ElementsHolding<T>(in, rows * width);
  T* dst = col->mutable_data<T>();
  const size_t row_bytes = static_cast<size_t>(width) * sizeof(T);
  for (size_t i = 0; i + 1 < level.size(); ++i) {
    const int64_t s = static_cast<int64_t>(level[i]), e = static_cast<int64_t>(level[i + 1]);
    if (s == e) continue;
    // The window's first row; a sequence it starts beyond keeps its rows.
    const int64_t b = s + (context_start > 0 ? context_start : 0);
    if (b >= e) continue;
    for (int64_t t = 0; t < e - s; ++t) {
      T* out_row = dst + (s + t) * context_length * width;
      for (int k = 0; k < context_length; ++k) {
        const int64_t o = t * context_stride + k - up_pad;
        T* block = out_row + int64_t{k} * width;
        if (o >= 0 && o < e - b) {
          std::memcpy(block, src + (b + o) * width, row_bytes);
        } else {
          std::memset(block, 0, row_bytes);
        }
      }
    }
  }
}

template class ContextProjectFunctor<TargetType::kX86, float>;

}  // namespace varsok::lite::x86::math
