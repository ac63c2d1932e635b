/*
 * Hands one of the caller's input tensors to the graph. Run picks the entry of the feed list that
 * the op's column names and lets the output share its data. The argument types and the kernel
 * creator are registered during static initialisation.
 */
#include "visioninfer/lite/kernels/host/feed_compute.h"

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void FeedCompute::Run() {
  auto& param = Param<operators::FeedParam>();
  // The column comes from the model; the list is the caller's.
  Check(param.col >= 0 && static_cast<size_t>(param.col) < param.feed_list->size());
  // Sharing avoids copying the elements, so the output relies on the memory of the caller's
  // tensor.
  param.output->ShareDataWith((*param.feed_list)[static_cast<size_t>(param.col)]);
}

}  // namespace kernels::host

namespace {

// Must stay above kFeedArgs, whose initialiser reads it: within a unit, such objects are
// initialised in order of definition.
const Place kFeedPlace(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny, 0);

// The returned value only gives the registrations an initialiser to run in.
const bool kFeedArgs = [] {
  const ParamType tensor{Type::GetTensorTy(TargetType::kHost, PrecisionType::kFloat,
                                           DataLayoutType::kNCHW, 0)};
  ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>("feed/def", kFeedPlace, "X",
                                                                      tensor);
  ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kOutput>("feed/def", kFeedPlace,
                                                                       "Out", tensor);
  return true;
}();

}  // namespace

static KernelRegistrar feedkHostkAnykAnydef_kernel_registry(
    "feed", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny, [] {
      auto kernel = std::make_unique<kernels::host::FeedCompute>();
      // Op type and alias together match the "feed/def" key used for the argument types.
      kernel->set_op_type("feed");
      kernel->set_alias("def");
      return std::unique_ptr<KernelBase>(std::move(kernel));
    });

int touch_feedkHostkAnykAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("feed,kHost,kAny,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
