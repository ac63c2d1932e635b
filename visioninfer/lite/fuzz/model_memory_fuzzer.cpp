// Single-file models arrive as whole files or buffers: any bytes must load or
// fail cleanly, for every meta version, never allocating what they do not hold.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  varsok::lite::Scope scope;
  varsok::lite::general::ProgramDesc program;
  try {
    varsok::lite::LoadModelNaiveFromMemory(bytes, &scope, &program);
  } catch (const std::exception&) {
  }
  return 0;
}
