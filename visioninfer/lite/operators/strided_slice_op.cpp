// "strided_slice": every k-th element per listed axis, backwards for a
// negative step. A window that falls wholly outside its axis is empty.
#include <cstdlib>

#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/slice_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

// The extent of one window; d is the axis' extent, at least 0, and the step
// is not 0.
int64_t StridedExtent(int64_t start, int64_t end, int64_t step, int64_t d) {
  if (start < 0) start += d;
  if (end < 0 && !(end == -1 && step < 0)) end += d;
  if (step > 0) {
    Check(start < end);
  } else {
    Check(start > end);
    ++start;
    ++end;
  }
  int64_t low = std::min(start, end);
  int64_t high = std::max(start, end);
  if (low < 0) low = 0;
  if (high > d) high = d;
  if (low > high) return 0;
  const int64_t s = std::llabs(step);
  return (high - low + s - 1) / s;
}

class StridedSliceOp : public OpLite {
 public:
  explicit StridedSliceOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    if (!record_.Input || !record_.Out) return false;
    const size_t rank = record_.Input->dims().size();
    Check(rank <= kMaxSliceRank);
    return DecreaseAxisFits(record_.decrease_axis, record_.infer_flags, rank);
  }

  bool InferShapeImpl() const override {
    const std::vector<int64_t> in = record_.Input->dims().data();
    // Only the first run is checked: a later Input must still have every
    // decreased axis.
    Check(DecreaseAxisFits(record_.decrease_axis, record_.infer_flags, in.size()));
    std::vector<int64_t> dims(in.size(), -1);
    if (!record_.tensor_input) {
      // Each listed axis is read with its flag; bounds tensors leave both unread.
      Check(record_.infer_flags.size() >= record_.axes.size());
      dims = in;
      for (size_t i = 0; i < record_.axes.size(); ++i) {
        const auto a = static_cast<uint32_t>(record_.axes[i]);
        Check(a < dims.size());
        const bool unknown = record_.infer_flags[i] == -1;
        if (!record_.decrease_axis.empty() && unknown && record_.starts[i] == -1 &&
            record_.ends[i] == 0) {
          bool decreased = false;
          for (int32_t d : record_.decrease_axis) decreased = decreased || d == record_.axes[i];
          dims[a] = decreased ? 1 : -1;
          continue;
        }
        if (unknown) {
          dims[a] = -1;
          continue;
        }
        // A zero step is refused even where the extent is unknown.
        Check(record_.strides[i] != 0);
        if (in[a] < 0) continue;
        dims[a] = StridedExtent(record_.starts[i], record_.ends[i], record_.strides[i], in[a]);
      }
    }
    record_.Out->Resize(DropDecreasedAxes(dims, record_.decrease_axis, record_.infer_flags));
    return true;
  }

  std::string DebugString() const override { return "strided_slice"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<StridedSliceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    record_.Input = FirstInput(desc, scope, "Input");
    record_.Out = FirstOutput(desc, scope, "Out");
    auto ints = [&](const char* name, std::vector<int32_t>* field) {
      if (desc.HasAttr(name)) *field = desc.GetAttr<std::vector<int32_t>>(name);
    };
    ints("starts", &record_.starts);
    ints("ends", &record_.ends);
    ints("strides", &record_.strides);
    if (desc.HasAttr("infer_flags")) ints("axes", &record_.axes);
    ints("infer_flags", &record_.infer_flags);
    ints("decrease_axis", &record_.decrease_axis);
    auto list = [&](const char* name, std::vector<const TensorLite*>* field) {
      if (!InputPresent(desc, name)) return;
      for (TensorLite* t : EveryInput(desc, scope, name)) field->push_back(t);
    };
    list("StartsTensorList", &record_.StartsTensorList);
    list("EndsTensorList", &record_.EndsTensorList);
    list("StridesTensorList", &record_.StridesTensorList);
    record_.tensor_input = desc.HasInput("EndsTensor") || desc.HasInput("StartsTensor") ||
                           desc.HasInput("StridesTensor");
    // A named bounds tensor replaces its attribute; it must name a variable.
    auto bounds = [&](const char* name, const TensorLite** field,
                      const std::vector<int32_t>& attribute) {
      if (desc.HasInput(name)) {
        *field = FirstInput(desc, scope, name);
      } else {
        Check(attribute.size() == record_.axes.size());
      }
    };
    bounds("EndsTensor", &record_.EndsTensor, record_.ends);
    bounds("StartsTensor", &record_.StartsTensor, record_.starts);
    bounds("StridesTensor", &record_.StridesTensor, record_.strides);
    return true;
  }

 private:
  StridedSliceParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(strided_slice, StridedSliceOp)

}  // namespace varsok::lite
