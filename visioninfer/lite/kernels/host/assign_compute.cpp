// "assign": a deep copy of a tensor, or of every element of a tensor array.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// One class under both aliases: the record says which pair it holds.
class AssignCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  // The tensor pair is tried first; the arrays are looked at when X or Out is null, and then both
  // arrays must be set.
  void Run() override {
    auto& p = Param<operators::AssignParam>();
    if (p.X != nullptr && p.Out != nullptr) {
      // Assigning a tensor to itself is left as a no-op.
      if (p.X != p.Out) p.Out->CopyDataFrom(*p.X);
      return;
    }
    Check(p.X_array != nullptr && p.Out_array != nullptr);
    if (p.X_array == p.Out_array) return;
    // Sized before the loop so that (*p.Out_array)[k] exists for each source index. Going from 5
    // elements to 3 drops the last two, and an empty source empties the output.
    p.Out_array->resize(p.X_array->size());
    for (size_t k = 0; k < p.X_array->size(); ++k) (*p.Out_array)[k].CopyDataFrom((*p.X_array)[k]);
  }
};

}  // namespace kernels::host

namespace {

// The two records differ in the key and in the trailing true, which is set for the array form. The
// second call is made if the first returns true.
const bool kAssignArgs = kernels::host::RegisterHostArgs(
                             "assign/def", PrecisionType::kAny, DataLayoutType::kAny,
                             {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, 0},
                              {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0}}) &&
                         kernels::host::RegisterHostArgs(
                             "assign/def_tensor_array", PrecisionType::kAny, DataLayoutType::kAny,
                             {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, 0, true},
                              {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, 0, true}});

}  // namespace

// No alias is passed here, while the registrar below names "def_tensor_array"; the other key parts
// are equal, so that alias separates the two.
static KernelRegistrar assignkHostkAnykAnydef_kernel_registry(
    "assign", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::AssignCompute>("assign"));
static KernelRegistrar assignkHostkAnykAnydef_tensor_array_kernel_registry(
    "assign", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::AssignCompute>("assign", "def_tensor_array"));

VISIONINFER_HOST_ANCHOR(assign, "assign,kHost,kAny,kAny,def")

int touch_assignkHostkAnykAnydef_tensor_array() {
  // The last part of the key is the alias, and must stay equal to the one given to the registrar
  // above.
  OpKernelInfoCollector::Global().AddKernel2path("assign,kHost,kAny,kAny,def_tensor_array",
                                                 __FILE__);
  return 0;
}

}  // namespace varsok::lite
