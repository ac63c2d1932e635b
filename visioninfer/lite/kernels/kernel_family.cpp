/*
 * Records each argument's type in the global ParamTypeRegistry, under the kernel type text, the
 * place and the argument's name.
 */
#include "visioninfer/lite/kernels/kernel_family.h"

namespace varsok::lite::kernels {

bool RegisterArgs(TargetType target, const std::string& kernel_type, PrecisionType precision,
                  DataLayoutType layout, const std::vector<ArgType>& args) {
  const Place place(target, precision, layout, 0);
  for (const auto& arg : args) {
    const ParamType type{arg.list
                             ? Type::GetTensorListTy(target, arg.precision, arg.layout, arg.device)
                             : Type::GetTensorTy(target, arg.precision, arg.layout, arg.device)};
    // The direction is a template argument and must be a compile-time constant, hence two calls.
    if (arg.input) {
      ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kInput>(kernel_type, place,
                                                                          arg.name, type);
    } else {
      ParamTypeRegistry::Global().Register<ParamTypeRegistry::IO::kOutput>(kernel_type, place,
                                                                           arg.name, type);
    }
  }
  // The constant result lets callers run the registration at load by initialising a
  // namespace-scope bool.
  return true;
}

}  // namespace varsok::lite::kernels
