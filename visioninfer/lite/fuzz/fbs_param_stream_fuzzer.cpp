// The parameter stream of meta version 2 models: any bytes load into a scope or
// fail cleanly; no size field may make the reader allocate past the stream.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  varsok::lite::model_parser::StringBufferReader reader(bytes);
  varsok::lite::Scope scope;
  try {
    varsok::lite::fbs::ParamDeserializer deserializer(&reader);
    deserializer.ForwardRead(&scope);
  } catch (const std::exception&) {
  }
  return 0;
}
