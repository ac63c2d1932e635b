// "softmax" and "search_seq_softmax" on x86: every axis becomes a softmax on
// the two-dimensional view [rows before the axis, the axis and all after],
// with the axis as the group size. The views share X's and Out's buffers,
// so nothing is copied and neither tensor's shape changes.
#include <limits>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/softmax.h"

namespace varsok::lite {
namespace kernels::x86 {

template <typename T>
class SoftmaxCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::SoftmaxParam>();
    auto& context = X86ContextOf(this);
    Check(p.x != nullptr && p.output != nullptr);
    p.output->template mutable_data<T>();
    const DDimLite& dims = p.x->dims();
    const int rank = static_cast<int>(dims.size());
    const int a = p.axis < 0 ? p.axis + rank : p.axis;
    // A rank-1 X has no axis 1, and an empty axis has no groups.
    Check(a >= 0 && a < rank && dims[a] >= 1);
    Check(dims.production() < std::numeric_limits<int>::max());
    const int axis_dim = static_cast<int>(dims[a]);
    ::varsok::lite::x86::math::SoftmaxFunctor<TargetType::kX86, T, true> softmax;
    if (rank == 2 && a == 1) {
      softmax(context, axis_dim, p.x, p.output);
      return;
    }
    const std::vector<int64_t> view = {dims.count(0, a), dims.count(a, rank)};
    TensorLite x, out;
    x.ShareDataWith(*p.x);
    x.Resize(view);
    out.ShareDataWith(*p.output);
    out.Resize(view);
    softmax(context, axis_dim, &x, &out);
  }
};

}  // namespace kernels::x86

namespace {

KernelRegistrar SoftmaxRegistrar(const std::string& op_type, bool with_log) {
  std::vector<kernels::ArgType> args = {
      {"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
      {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}};
  if (with_log) args.push_back({"Out_log", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0});
  kernels::x86::RegisterX86Args(op_type + "/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
                                args);
  return KernelRegistrar(
      op_type, TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
      kernels::x86::X86Creator<kernels::x86::SoftmaxCompute<float>>(op_type));
}

}  // namespace

static KernelRegistrar softmaxkX86kFloatkNCHWdef_kernel_registry =
    SoftmaxRegistrar("softmax", false);
static KernelRegistrar search_seq_softmaxkX86kFloatkNCHWdef_kernel_registry =
    SoftmaxRegistrar("search_seq_softmax", true);

VISIONINFER_X86_ANCHOR(softmaxkX86kFloatkNCHWdef, "softmax,kX86,kFloat,kNCHW,def")
VISIONINFER_X86_ANCHOR(search_seq_softmaxkX86kFloatkNCHWdef,
                       "search_seq_softmax,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
