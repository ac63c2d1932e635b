// "slice": a contiguous window per listed axis. The inference reads the
// attribute bounds; a bound given only by a tensor is unknown (-1) until the
// kernel reads it. A window whose start lies past its end is empty.
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/slice_rules.h"

namespace varsok::lite {
namespace operators {
namespace {

std::vector<const TensorLite*> ReadOnly(const std::vector<TensorLite*>& tensors) {
  return {tensors.begin(), tensors.end()};
}

class SliceOp : public OpLite {
 public:
  explicit SliceOp(const std::string& type) : OpLite(type) {}

  bool CheckShape() const override {
    if (!record_.Input || !record_.Out) return false;
    const size_t rank = record_.Input->dims().size();
    Check(rank <= kMaxSliceRank);
    return DecreaseAxisFits(record_.decrease_axis, record_.infer_flags, rank);
  }

  bool InferShapeImpl() const override {
    if (record_.Out == nullptr) return false;
    // Only the first run is checked: a later Input must still have every
    // decreased axis.
    Check(
        DecreaseAxisFits(record_.decrease_axis, record_.infer_flags, record_.Input->dims().size()));
    std::vector<int64_t> dims = record_.Input->dims().data();
    for (size_t i = 0; i < record_.axes.size(); ++i) {
      const auto a = static_cast<uint32_t>(record_.axes[i]);
      Check(a < dims.size());
      if (i < record_.infer_flags.size() && record_.infer_flags[i] == -1) {
        dims[a] = -1;
        continue;
      }
      const int64_t d = dims[a];
      if (d <= 0) continue;
      if (i >= record_.starts.size() || i >= record_.ends.size()) {
        dims[a] = -1;
        continue;
      }
      int64_t start = record_.starts[i];
      if (start < 0) start += d;
      if (start < 0) start = 0;
      int64_t end = record_.ends[i];
      if (end < 0) end += d;
      if (end < 0) end = 0;
      if (end > d) end = d;
      dims[a] = end > start ? end - start : 0;
    }
    record_.Out->Resize(DropDecreasedAxes(dims, record_.decrease_axis, record_.infer_flags));
    // The rows keep their sequences unless the first axis is cut; with no
    // axis listed nothing is.
    if (record_.axes.empty() || record_.axes.front() != 0) {
      record_.Out->set_lod(record_.Input->lod());
    }
    return true;
  }

  std::string DebugString() const override { return "slice"; }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<SliceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    param_ = &record_;
    record_.Input = FirstInput(desc, scope, "Input");
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.axes = desc.GetAttr<std::vector<int32_t>>("axes");
    record_.infer_flags = desc.HasAttr("infer_flags")
                              ? desc.GetAttr<std::vector<int32_t>>("infer_flags")
                              : std::vector<int32_t>(record_.axes.size(), 1);
    if (desc.HasAttr("decrease_axis")) {
      record_.decrease_axis = desc.GetAttr<std::vector<int32_t>>("decrease_axis");
    }
    if (desc.HasAttr("starts")) record_.starts = desc.GetAttr<std::vector<int32_t>>("starts");
    if (desc.HasAttr("ends")) record_.ends = desc.GetAttr<std::vector<int32_t>>("ends");
    size_t start_count = record_.starts.size();
    size_t end_count = record_.ends.size();
    record_.StartsTensorList.clear();
    if (InputPresent(desc, "StartsTensorList")) {
      record_.StartsTensorList = ReadOnly(EveryInput(desc, scope, "StartsTensorList"));
      start_count = record_.StartsTensorList.size();
    }
    record_.EndsTensorList.clear();
    if (InputPresent(desc, "EndsTensorList")) {
      record_.EndsTensorList = ReadOnly(EveryInput(desc, scope, "EndsTensorList"));
      end_count = record_.EndsTensorList.size();
    }
    if (InputPresent(desc, "StartsTensor")) {
      record_.StartsTensor = FirstInput(desc, scope, "StartsTensor");
    } else {
      Check(start_count == record_.axes.size());
    }
    if (InputPresent(desc, "EndsTensor")) {
      record_.EndsTensor = FirstInput(desc, scope, "EndsTensor");
    } else {
      Check(end_count == record_.axes.size());
    }
    return true;
  }

 private:
  SliceParam record_;
};

}  // namespace
}  // namespace operators

VISIONINFER_REGISTER_OP(slice, SliceOp)

}  // namespace varsok::lite
