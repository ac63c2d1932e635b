// "sequence_reshape" on x86: X's rows re-cut to rows of new_dim values, the
// LoD rescaled so that every sequence keeps its elements. The new LoD is
// worked out whole before Out is touched, so a refused X leaves Out's LoD
// as it was.
#include <cstring>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

// Out's offsets for rows of out_width values.
std::vector<uint64_t> ReshapedOffsets(const std::vector<uint64_t>& in, uint64_t in_width,
                                      uint64_t out_width) {
  std::vector<uint64_t> out(in.size(), 0);
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    const uint64_t len = (in[i + 1] - in[i]) * in_width;
    Check(len % out_width == 0);
    out[i + 1] = out[i] + len / out_width;
  }
  return out;
}

template <typename T>
void Reshape(const operators::SequenceReshapeParam& p) {
  namespace math = ::varsok::lite::x86::math;
  const TensorLite& x = *p.X;
  Check(p.new_dim > 0 && x.dims().size() == 2 && x.lod().size() == 1);
  const std::vector<uint64_t>& level = math::SequenceOffsets(x, true);
  const int64_t in_width = x.dims()[1];
  const int64_t out_width = p.new_dim;
  math::ElementsHolding<T>(x);
  if (out_width == in_width) {
    if (p.Out != p.X) p.Out->set_lod(x.lod());
  } else {
    Check(in_width >= 0);
    p.Out->set_lod({ReshapedOffsets(level, static_cast<uint64_t>(in_width),
                                    static_cast<uint64_t>(out_width))});
  }
  const int64_t count = x.numel();
  p.Out->Resize(std::vector<int64_t>{count / out_width, out_width});
  T* dst = p.Out->template mutable_data<T>();
  const T* src = math::ElementsHolding<T>(x);
  // A tensor of no values may have no block to copy from.
  if (dst != src && count > 0) std::memcpy(dst, src, count * sizeof(T));
}

}  // namespace

template <typename T>
class SequenceReshapeCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kInt64, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::SequenceReshapeParam>();
    Check(p.X != nullptr && p.Out != nullptr);
    Reshape<T>(p);
  }
};

// The float kernel clears Out at its incoming shape first.
template <typename T>
class SequenceReshapeFloatCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    auto& p = Param<operators::SequenceReshapeParam>();
    Check(p.X != nullptr && p.Out != nullptr);
    if (p.Out != p.X) {
      T* out = p.Out->template mutable_data<T>();
      std::fill_n(out, p.Out->numel(), T(0));
    }
    Reshape<T>(p);
  }
};

}  // namespace kernels::x86

namespace {

template <typename K>
KernelRegistrar ReshapeRegistrar(PrecisionType precision) {
  kernels::x86::RegisterX86Args("sequence_reshape/def", precision, DataLayoutType::kNCHW,
                                {{"X", true, precision, DataLayoutType::kNCHW, 0},
                                 {"Out", false, precision, DataLayoutType::kNCHW, 0}});
  return KernelRegistrar("sequence_reshape", TargetType::kX86, precision, DataLayoutType::kNCHW,
                         kernels::x86::X86Creator<K>("sequence_reshape"));
}

}  // namespace

static KernelRegistrar sequence_reshapekX86kInt64kNCHWdef_kernel_registry =
    ReshapeRegistrar<kernels::x86::SequenceReshapeCompute<int64_t>>(PrecisionType::kInt64);
static KernelRegistrar sequence_reshapekX86kFloatkNCHWdef_kernel_registry =
    ReshapeRegistrar<kernels::x86::SequenceReshapeFloatCompute<float>>(PrecisionType::kFloat);

VISIONINFER_X86_ANCHOR(sequence_reshapekX86kInt64kNCHWdef, "sequence_reshape,kX86,kInt64,kNCHW,def")
VISIONINFER_X86_ANCHOR(sequence_reshapekX86kFloatkNCHWdef, "sequence_reshape,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
