// "search_seq_depadding" on x86: the first len rows of Pad's sequence i, len
// being the length of Src's sequence i. Every Pad sequence read must be at
// least as long as its Src sequence; that is checked before Out is written.
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SearchSeqDepaddingCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::SearchSeqDepaddingParam>();
    Check(p.Pad != nullptr && p.Src != nullptr && p.Out != nullptr);
    Check(p.Pad->dims().size() == 2 && !p.Src->dims().empty());
    const std::vector<uint64_t> pad_lod = math::SequenceOffsets(*p.Pad, false);
    const std::vector<uint64_t> src_lod = math::SequenceOffsets(*p.Src, false);
    const size_t pad_batch = pad_lod.size() - 1, src_batch = src_lod.size() - 1;
    Check(src_batch > 0 && pad_batch >= src_batch && pad_batch % src_batch == 0);
    for (size_t i = 0; i < src_batch; ++i) {
      Check(pad_lod[i + 1] - pad_lod[i] >= src_lod[i + 1] - src_lod[i]);
    }
    const int64_t hidden = p.Pad->dims()[1];
    math::ElementsHolding<T>(*p.Pad);
    p.Out->set_lod({src_lod});
    p.Out->Resize(std::vector<int64_t>{p.Src->dims()[0], hidden});
    T* out = p.Out->template mutable_data<T>();
    const T* pad = math::ElementsHolding<T>(*p.Pad);
    for (size_t i = 0; i < src_batch; ++i) {
      const int64_t len = static_cast<int64_t>(src_lod[i + 1] - src_lod[i]);
      // Rows of no values may have no block to copy from.
      if (len * hidden == 0) continue;
      std::memcpy(out + static_cast<int64_t>(src_lod[i]) * hidden,
                  pad + static_cast<int64_t>(pad_lod[i]) * hidden, len * hidden * sizeof(T));
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kSearchSeqDepaddingArgs = kernels::x86::RegisterX86Args(
    "search_seq_depadding/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Pad", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Src", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_seq_depaddingkX86kFloatkNCHWdef_kernel_registry(
    "search_seq_depadding", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SearchSeqDepaddingCompute<float>>(
        "search_seq_depadding"));

VISIONINFER_X86_ANCHOR(search_seq_depaddingkX86kFloatkNCHWdef,
                       "search_seq_depadding,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
