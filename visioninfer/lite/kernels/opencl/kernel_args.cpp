#include "visioninfer/lite/kernels/opencl/kernel_args.h"

#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite::kernels::opencl {

void RegisterPlacedArgs(const std::string& kernel_type, PrecisionType precision,
                        DataLayoutType layout, const std::vector<PlacedArg>& args) {
  const Place place(TargetType::kOpenCL, precision, layout, 0);
  auto& registry = ParamTypeRegistry::Global();
  for (const PlacedArg& arg : args) {
    const ParamType type{Type::GetTensorTy(arg.target, arg.precision, arg.layout, 0)};
    if (arg.input) {
      registry.Register<ParamTypeRegistry::IO::kInput>(kernel_type, place, arg.name, type);
    } else {
      registry.Register<ParamTypeRegistry::IO::kOutput>(kernel_type, place, arg.name, type);
    }
  }
}

}  // namespace varsok::lite::kernels::opencl
