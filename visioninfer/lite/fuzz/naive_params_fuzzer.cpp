// Combined naive-buffer parameters come from model files: any bytes must load
// into a scope or fail cleanly, never allocate what the bytes do not hold.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/model_parser/general/block_desc.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varsok::lite::general::ProgramDesc program;
  program.AddBlock<varsok::lite::general::BlockDesc>();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  varsok::lite::Scope scope;
  try {
    varsok::lite::LoadCombinedParamsNaive(bytes, 0, &scope, program, true);
  } catch (const std::exception&) {
  }
  return 0;
}
