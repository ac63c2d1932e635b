// FlatBuffers programs come from single-file models: a buffer either fails
// verification or unpacks, converts and packs again into a buffer that verifies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "visioninfer/lite/model_parser/compatible_pb.h"
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using varsok::lite::fbs::ProgramDesc;
  try {
    const ProgramDesc program(data, size);
    varsok::lite::general::ProgramDesc general;
    try {
      varsok::lite::TransformProgramDescAnyToCpp(program, &general);
    } catch (const std::exception&) {
      return 0;  // a kind or attribute the converter refuses
    }
    ProgramDesc out;
    varsok::lite::TransformProgramDescCppToAny(general, &out);
    out.SyncBuffer();
    const ProgramDesc again(out.data(), out.buf_size());
    if (again.BlocksSize() != general.BlocksSize()) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
