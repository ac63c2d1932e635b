/*
 * Inserts dimensions of size 1 into X's shape at the requested axes. Attaching binds the tensors
 * and the possible axis sources; each inference picks one source, replays the insertions in order
 * and resizes the output. The second operator type reuses both steps and also sizes XShape.
 */
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/operators/anchors.h"
#include "visioninfer/lite/operators/shape_tensors.h"
#include "visioninfer/lite/operators/squeeze_op.h"

namespace varsok::lite {
namespace operators {

namespace {

constexpr size_t kMaxRank = 6;

// The attribute wins over the single tensor, and that over the list. Tensor values are read at
// inference, so they must be filled by then.
std::vector<int32_t> Axes(const UnsqueezeParam& record) {
  if (!record.axes.empty()) return record.axes;
  if (record.axes_tensor != nullptr) return Int32Values(*record.axes_tensor);
  Check(!record.axes_tensor_list.empty());
  return FirstInt32Values(record.axes_tensor_list);
}

}  // namespace

bool UnsqueezeOp::InferShapeImpl() const {
  const std::vector<int64_t>& dims = record_.x->dims().data();
  const std::vector<int32_t> axes = Axes(record_);
  const size_t rank = dims.size() + axes.size();
  Check(rank <= kMaxRank);
  std::vector<int> marks(rank, 0);
  auto current = static_cast<int64_t>(dims.size());
  for (int32_t a : axes) {
    // Negative axes count from the end of the shape grown so far: with two dimensions, -1 gives 2,
    // which appends.
    const int64_t p = a < 0 ? a + current + 1 : a;
    Check(p >= 0 && p <= current);
    // Marks at or above p move one place up to make room.
    for (int64_t i = current; i >= p; --i) {
      // Runs downwards so that a moved mark is not moved twice. For X [3, 4] and axes {1, 0}, the
      // mark at 1 moves to 2 and the result is [1, 3, 1, 4].
      if (marks[static_cast<size_t>(i)] == 1) {
        marks[static_cast<size_t>(i)] = 0;
        marks[static_cast<size_t>(i) + 1] = 1;
      }
    }
    marks[static_cast<size_t>(p)] = 1;
    ++current;
  }
  std::vector<int64_t> out;
  size_t next = 0;
  // Each axis leaves exactly one mark, so the unmarked places match X's dimensions in number and
  // order.
  for (int mark : marks) out.push_back(mark ? 1 : dims[next++]);
  record_.output->Resize(out);
  return true;
}

bool UnsqueezeOp::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  BindSqueezeArgs(desc, scope, &record_);
  if (InputPresent(desc, "AxesTensor")) {
    if (Variable* v = scope->FindVar(desc.Input("AxesTensor").front())) {
      record_.axes_tensor = v->GetMutable<TensorLite>();
    }
  }
  if (InputPresent(desc, "AxesTensorList")) {
    for (const auto& name : desc.Input("AxesTensorList")) {
      if (Variable* v = scope->FindVar(name)) record_.axes_tensor_list.push_back(v->GetMutable<TensorLite>());
    }
  }
  Check(record_.x && record_.output);
  return true;
}

bool Unsqueeze2Op::InferShapeImpl() const {
  // The result can be dropped: this call returns true or fails a Check.
  UnsqueezeOp::InferShapeImpl();
  record_.xshape->Resize(XShapeDims(*record_.x));
  return true;
}

bool Unsqueeze2Op::AttachImpl(const general::OpDesc& desc, Scope* scope) {
  UnsqueezeOp::AttachImpl(desc, scope);
  BindXShape(desc, scope, &record_);
  return true;
}

}  // namespace operators

static OpLiteRegistrar unsqueeze__registry("unsqueeze", [] {
  return std::make_shared<operators::UnsqueezeOp>("unsqueeze");
});
static OpLiteRegistrar unsqueeze2__registry("unsqueeze2", [] {
  return std::make_shared<operators::Unsqueeze2Op>("unsqueeze2");
});

int touch_op_unsqueeze() {
  OpKernelInfoCollector::Global().AddOp2path("unsqueeze", __FILE__);
  return 0;
}

int touch_op_unsqueeze2() {
  OpKernelInfoCollector::Global().AddOp2path("unsqueeze2", __FILE__);
  return 0;
}

}  // namespace varsok::lite
