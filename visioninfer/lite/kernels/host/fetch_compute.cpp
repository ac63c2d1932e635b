#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/feed_compute.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

void FetchCompute::Run() {
  auto& param = Param<operators::FetchParam>();
  Check(param.col >= 0);
  const auto col = static_cast<size_t>(param.col);
  if (param.fetch_list->size() <= col) param.fetch_list->resize(col + 1);
  param.fetch_list->at(col).ShareDataWith(*param.input);
}

}  // namespace kernels::host

namespace {

const Place kFetchPlace(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny, 0);

const bool kFetchArgs = [] {
  const ParamType tensor{
      Type::GetTensorTy(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny, -1)};
  ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>("fetch/def", kFetchPlace,
                                                                      "X", tensor);
  ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kOutput>("fetch/def", kFetchPlace,
                                                                       "Out", tensor);
  return true;
}();

}  // namespace

static KernelRegistrar fetchkHostkAnykAnydef_kernel_registry(
    "fetch", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny, [] {
      auto kernel = std::make_unique<kernels::host::FetchCompute>();
      kernel->set_op_type("fetch");
      kernel->set_alias("def");
      return std::unique_ptr<KernelBase>(std::move(kernel));
    });

int touch_fetchkHostkAnykAnydef() {
  OpKernelInfoCollector::Global().AddKernel2path("fetch,kHost,kAny,kAny,def", __FILE__);
  return 0;
}

}  // namespace varsok::lite
