// Kernel type texts come from models ("__@kernel_type_attr@__"): parsing
// either rejects a text or yields pieces that serialise and parse back alike.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "visioninfer/lite/core/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using varsok::lite::KernelBase;
  using varsok::lite::Place;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string op;
  std::string alias;
  Place place;
  try {
    KernelBase::ParseKernelType(text, &op, &alias, &place);
  } catch (const std::exception&) {
    return 0;
  }
  if (op.empty() || alias.empty() || op.find('/') != std::string::npos) std::abort();
  std::string op2;
  std::string alias2;
  Place place2;
  KernelBase::ParseKernelType(KernelBase::SerializeKernelType(op, alias, place), &op2, &alias2,
                              &place2);
  if (op2 != op || alias2 != alias || place2.target != place.target ||
      place2.precision != place.precision || place2.layout != place.layout) {
    std::abort();
  }
  return 0;
}
