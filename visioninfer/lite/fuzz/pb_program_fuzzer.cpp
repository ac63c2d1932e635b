// Protobuf programs ("__model__") come from model files: a parse either fails or
// gives a description that writes and parses back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "visioninfer/lite/core/framework.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varsok::framework::proto::ProgramDesc program;
  if (!program.ParseFromArray(data, static_cast<int>(size))) return 0;
  const std::string written = program.SerializeAsString();
  varsok::framework::proto::ProgramDesc again;
  if (!again.ParseFromString(written) || again.SerializeAsString() != written) std::abort();
  return 0;
}
