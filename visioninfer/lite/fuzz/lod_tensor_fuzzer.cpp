// LoD-tensor streams come from protobuf parameter files: read streams until the
// bytes end or one fails; a tensor read holds exactly its shape's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/pb/lod_tensor_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  varsok::lite::model_parser::StringBufferReader reader(bytes);
  varsok::lite::model_parser::pb::LoDTensorDeserializer loader;
  try {
    while (!reader.ReachEnd()) {
      varsok::lite::TensorLite tensor;
      loader.ForwardRead(&tensor, &reader);
      if (tensor.memory_size() > size) std::abort();
    }
  } catch (const std::exception&) {
  }
  return 0;
}
