// "search_attention_padding_mask" on x86: a copy of the attention scores X
// whose columns from the padding start of the matching key sequence on are
// set to mask. Query sequence i uses key sequence i mod Y's count.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class AttentionPaddingMaskCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::AttentionPaddingMaskParam>();
    Check(p.X != nullptr && p.Y != nullptr && p.Out != nullptr && p.pad_begin != nullptr);
    Check(p.X->dims().size() == 2 && !p.Y->lod().empty() && p.Y->lod()[0].size() >= 2);
    const std::vector<uint64_t> x_lod = math::SequenceOffsets(*p.X, false);
    Check(x_lod.size() >= 2);
    const int64_t keys = static_cast<int64_t>(p.Y->lod()[0].size()) - 1;
    const int64_t length = static_cast<int64_t>(p.Y->lod()[0][1]);
    const int64_t src_len = static_cast<int64_t>(x_lod[1]);
    const int64_t queries = static_cast<int64_t>(x_lod.size()) - 1;
    // Rows of `length` scores, one block of src_len rows per query sequence;
    // the products are compared by division, as they may pass 64 bits.
    Check(p.X->dims()[1] == length && (src_len == 0 || queries <= p.X->dims()[0] / src_len));
    // pad_begin holds 32-bit positions within a key row.
    Check(length <= std::numeric_limits<int32_t>::max());
    Check(length == 0 || keys <= std::numeric_limits<int64_t>::max() / length);
    const int64_t key_values = keys * length;
    math::ElementsHolding<T>(*p.Y, key_values);
    math::ElementsHolding<T>(*p.X);
    p.pad_begin->Resize(std::vector<int64_t>{keys});
    int* pad_begin = p.pad_begin->template mutable_data<int>();
    if (p.Out != p.X) p.Out->Resize(p.X->dims());
    T* out = p.Out->template mutable_data<T>();
    // Read after the outputs are allocated, which may move an aliased input.
    const T* y = math::ElementsHolding<T>(*p.Y, key_values);
    const T* x = math::ElementsHolding<T>(*p.X);
    for (int64_t i = 0; i < keys; ++i) {
      int64_t k = length;
      // Truncated toward zero, compared without an int conversion that a
      // NaN or huge value would make undefined.
      while (k > 0 && std::trunc(double{y[i * length + k - 1]}) == static_cast<double>(p.pad_id)) --k;
      pad_begin[i] = static_cast<int>(k);
    }
    if (out != x && p.X->numel() > 0) std::memcpy(out, x, p.X->numel() * sizeof(T));
    for (int64_t i = 0; i < queries; ++i) {
      const int64_t k = pad_begin[i % keys];
      if (k == length) continue;
      for (int64_t j = 0; j < src_len; ++j) {
        T* row = out + (i * src_len + j) * length;
        std::fill(row + k, row + length, static_cast<T>(p.mask));
      }
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kAttentionPaddingMaskArgs = kernels::x86::RegisterX86Args(
    "search_attention_padding_mask/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"pad_begin", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_attention_padding_maskkX86kFloatkNCHWdef_kernel_registry(
    "search_attention_padding_mask", TargetType::kX86, PrecisionType::kFloat,
    DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::AttentionPaddingMaskCompute<float>>(
        "search_attention_padding_mask"));

VISIONINFER_X86_ANCHOR(search_attention_padding_maskkX86kFloatkNCHWdef,
                       "search_attention_padding_mask,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
