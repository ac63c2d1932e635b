#include "visioninfer/lite/kernels/host/host_kernel.h"

namespace varsok::lite::kernels::host {

bool RegisterHostArgs(const std::string& kernel_type, PrecisionType precision,
                      DataLayoutType layout, const std::vector<ArgType>& args) {
  const Place place(TargetType::kHost, precision, layout, 0);
  for (const auto& arg : args) {
    const ParamType type{arg.list ? Type::GetTensorListTy(TargetType::kHost, arg.precision,
                                                          arg.layout, arg.device)
                                  : Type::GetTensorTy(TargetType::kHost, arg.precision,
                                                      arg.layout, arg.device)};
    if (arg.input) {
      ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>(kernel_type, place,
                                                                          arg.name, type);
    } else {
      ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kOutput>(kernel_type, place,
                                                                           arg.name, type);
    }
  }
  return true;
}

}  // namespace varsok::lite::kernels::host
