// "sequence_arithmetic" and "search_seq_arithmetic" on x86: X op Y sequence
// by sequence over the overlap of their lengths, X's remaining elements
// copied. Y's sequences are located with X's row size, so Y must hold that
// many elements per row up to the offset that ends X's last sequence.
#include <algorithm>
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SequenceArithmeticCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::SequenceArithmeticParam>();
    Check(p.X != nullptr && p.Y != nullptr && p.Out != nullptr);
    Check(p.op_type >= 1 && p.op_type <= 3);
    const std::vector<uint64_t> x_off = math::SequenceOffsets(*p.X, false);
    // Y pairs its first sequences with X's; any past X's count are not read.
    Check(!p.Y->lod().empty() && p.Y->lod()[0].size() >= x_off.size());
    const std::vector<uint64_t> y_off = p.Y->lod()[0];
    math::CheckOffsets(y_off, static_cast<int64_t>(y_off.back()), true);
    const int64_t rows = p.X->dims()[0];
    const int64_t inner = rows > 0 ? p.X->numel() / rows : 0;
    // Y's sequences are found by X's row width.
    const int64_t y_count = math::Int64Size(static_cast<int64_t>(y_off[x_off.size() - 1]), inner);
    math::ElementsHolding<T>(*p.X);
    math::ElementsHolding<T>(*p.Y, y_count);
    if (p.Out != p.X) {
      p.Out->Resize(p.X->dims());
      p.Out->set_lod(p.X->lod());
    }
    T* out = p.Out->template mutable_data<T>();
    // Read after Out is allocated, which may move an input it aliases.
    const T* x = math::ElementsHolding<T>(*p.X);
    const T* y = math::ElementsHolding<T>(*p.Y, y_count);
    for (size_t i = 0; i + 1 < x_off.size(); ++i) {
      const int64_t len_x = static_cast<int64_t>(x_off[i + 1] - x_off[i]) * inner;
      const int64_t len_y = static_cast<int64_t>(y_off[i + 1] - y_off[i]) * inner;
      const int64_t len = std::min(len_x, len_y);
      const T* a = x + static_cast<int64_t>(x_off[i]) * inner;
      const T* b = y + static_cast<int64_t>(y_off[i]) * inner;
      T* c = out + static_cast<int64_t>(x_off[i]) * inner;
      switch (p.op_type) {
        case 1:
          for (int64_t j = 0; j < len; ++j) c[j] = a[j] + b[j];
          break;
        case 2:
          for (int64_t j = 0; j < len; ++j) c[j] = a[j] - b[j];
          break;
        default:
          for (int64_t j = 0; j < len; ++j) c[j] = a[j] * b[j];
      }
      if (len_x > len && c != a) std::memcpy(c + len, a + len, (len_x - len) * sizeof(T));
    }
  }
};

}  // namespace kernels::x86

namespace {

bool ArithmeticArgs(const std::string& op_type) {
  return kernels::x86::RegisterX86Args(
      op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
      {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Y", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
       {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});
}

const bool kSequenceArithmeticArgs = ArithmeticArgs("sequence_arithmetic");
const bool kSearchSeqArithmeticArgs = ArithmeticArgs("search_seq_arithmetic");

}  // namespace

static KernelRegistrar sequence_arithmetickX86kFloatkNCHWdef_kernel_registry(
    "sequence_arithmetic", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequenceArithmeticCompute<float>>(
        "sequence_arithmetic"));
static KernelRegistrar search_seq_arithmetickX86kFloatkNCHWdef_kernel_registry(
    "search_seq_arithmetic", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequenceArithmeticCompute<float>>(
        "search_seq_arithmetic"));

VISIONINFER_X86_ANCHOR(sequence_arithmetickX86kFloatkNCHWdef,
                       "sequence_arithmetic,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(search_seq_arithmetickX86kFloatkNCHWdef,
                       "search_seq_arithmetic,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
