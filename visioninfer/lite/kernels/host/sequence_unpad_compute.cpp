// "sequence_unpad": a padded batch [batch, padded length, ...] back to one
// tensor of variable-length sequences, with the lengths as its LoD.
#include <algorithm>

#include "visioninfer/lite/backends/host/math/sequence_padding.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

template <typename T>
class SequenceUnpadCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  // The batch is Length's first extent. A length beyond the padding fails
  // in the unpadding, once Out has its shape, LoD and buffer. All lengths 0
  // give Out [0, ...] and no copy, since there is no row width to divide by.
  void Run() override {
    auto& p = Param<operators::SequenceUnpadParam>();
    HostContext& context = HostContextOf(this);
    Check(p.X && p.Length && p.Out);
    const std::vector<int64_t> x = p.X->dims().data();
    // The padded length is X's second extent.
    Check(x.size() >= 2 && !p.Length->dims().empty());
    const int64_t batch = p.Length->dims()[0];
    // Length is read as 64-bit integers whatever it was declared; its bytes
    // must hold them.
    Check(batch >= 0 && (batch == 0 || p.Length->memory_size() >= static_cast<size_t>(batch) * 8));
    const int64_t* lengths = batch > 0 ? p.Length->template data<int64_t>() : nullptr;
    std::vector<uint64_t> offsets = {0};
    for (int64_t i = 0; i < batch; ++i) {
      // A negative length would move the offsets backwards, and lengths
      // that sum to 0 would pass as an empty batch.
      Check(lengths[i] >= 0);
      offsets.push_back(offsets.back() + static_cast<uint64_t>(lengths[i]));
    }
    std::vector<int64_t> out = {static_cast<int64_t>(offsets.back())};
    if (x.size() == 2) {
      out.push_back(1);
    } else {
      out.insert(out.end(), x.begin() + 2, x.end());
    }
    p.Out->Resize(out);
    p.Out->set_lod(LoD{offsets});
    p.Out->template mutable_data<T>();
    if (offsets.back() == 0) return;
    lite::host::math::UnpaddingLoDTensorFunctor<TargetType::kHost, T>()(
        context, *p.X, p.Out, static_cast<int>(x[1]), 0, false,
        lite::host::math::PadLayout::kBatchFirst);
  }
};

}  // namespace kernels::host

namespace {

const bool kSequenceUnpadArgs = kernels::host::RegisterHostArgs(
    "sequence_unpad/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Length", true, PrecisionType::kInt64, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sequence_unpadkHostkFloatkNCHWdef_kernel_registry(
    "sequence_unpad", TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::host::HostCreator<kernels::host::SequenceUnpadCompute<float>>("sequence_unpad"));

int touch_sequence_unpadkHostkFloatkNCHWdef() {
  OpKernelInfoCollector::Global().AddKernel2path("sequence_unpad,kHost,kFloat,kNCHW,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
