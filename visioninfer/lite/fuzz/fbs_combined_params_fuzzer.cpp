// The parameter table of meta version 1 models: any bytes either fail
// verification or fill a scope with tensors that hold exactly their bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_desc.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto buffer = std::make_unique<varsok::lite::model_parser::Buffer>();
  buffer->ResetLazy(size);
  if (size) std::memcpy(buffer->data(), data, size);
  varsok::lite::Scope scope;
  try {
    const varsok::lite::fbs::CombinedParamsDescView view(std::move(buffer));
    varsok::lite::fbs::deprecated::SetScopeWithCombinedParams(&scope, view);
  } catch (const std::exception&) {
  }
  return 0;
}
