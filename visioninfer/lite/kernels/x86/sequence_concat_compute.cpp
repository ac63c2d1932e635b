// "sequence_concat" on x86: output sequence i is sequence i of every input in
// input order. The first input sets the number of sequences; every input must
// carry at least that many, with offsets inside its rows, and rows of one
// size, before Out is touched. Sequences of later inputs past that number are
// left out.
#include <cstring>
#include <limits>

#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

// The LoD of the concatenation, and in `pieces` the slices to copy in order.
template <typename T>
LoD ConcatLoD(const std::vector<TensorLite*>& inputs, std::vector<TensorLite>* pieces) {
  const size_t n = inputs.front()->lod()[0].size();
  std::vector<uint64_t> result(n, 0);
  for (size_t i = 1; i < n; ++i) {
    for (const TensorLite* in : inputs) {
      const std::vector<uint64_t>& level = in->lod()[0];
      result[i] += level[i];
      if (level[i - 1] < level[i]) {
        pieces->push_back(in->Slice<T>(static_cast<int64_t>(level[i - 1]),
                                       static_cast<int64_t>(level[i])));
      }
    }
  }
  return {result};
}

template <typename T>
class SequenceConcatCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override {
    namespace math = ::varsok::lite::x86::math;
    auto& p = Param<operators::SequenceConcatParam>();
    Check(p.Out != nullptr && !p.X.empty());
    int64_t batch = 0;
    int64_t row = -1;
    for (const TensorLite* in : p.X) {
      Check(in != nullptr && !in->dims().empty());
      math::SequenceOffsets(*in, false);
      Check(in->lod()[0].size() >= p.X.front()->lod()[0].size());
      math::ElementsHolding<T>(*in);
      // The size after the first dimension, also for an input of no rows.
      const int64_t r = in->dims().count(1, static_cast<int>(in->dims().size()));
      Check(row < 0 || r == row);
      row = r;
      Check(batch <= std::numeric_limits<int64_t>::max() - in->dims()[0]);
      batch += in->dims()[0];
    }
    std::vector<int64_t> dims = p.X.front()->dims().Vectorize();
    dims[0] = batch;
    std::vector<TensorLite> pieces;
    const LoD lod = ConcatLoD<T>(p.X, &pieces);
    p.Out->Resize(dims);
    T* out = p.Out->template mutable_data<T>();
    p.Out->set_lod(lod);
    int64_t at = 0;
    for (const TensorLite& piece : pieces) {
      const int64_t count = piece.numel();
      // Rows of no values may have no block to copy from.
      if (count > 0) std::memcpy(out + at, piece.data<T>(), count * sizeof(T));
      at += count;
    }
  }
};

}  // namespace kernels::x86

namespace {

const bool kSequenceConcatArgs = kernels::x86::RegisterX86Args(
    "sequence_concat/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar sequence_concatkX86kFloatkNCHWdef_kernel_registry(
    "sequence_concat", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SequenceConcatCompute<float>>("sequence_concat"));

VISIONINFER_X86_ANCHOR(sequence_concatkX86kFloatkNCHWdef, "sequence_concat,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
