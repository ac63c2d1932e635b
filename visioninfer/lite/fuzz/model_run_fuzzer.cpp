// A single-file model's attributes reach memory through shape inference and the
// kernels: build the program from any bytes, feed every input the shape its
// variable declares (unknown extents 1, at most 4096 elements), and run it.
// Inputs take their declared type, and one LoD level from the bytes' tail,
// so that fed offsets reach the sequence kernels. Loading, building or running may fail;
// nothing may read or write out of bounds. Programs with a "while" are
// skipped: a mutated loop may never end.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "visioninfer/lite/api/light_api.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/fuzz/run_inputs.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

using namespace varsok::lite;

namespace {

bool HasWhile(const general::ProgramDesc& program) {
  for (size_t b = 0; b < program.BlocksSize(); ++b) {
    const auto* block = program.GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
    for (size_t i = 0; i < block->OpsSize(); ++i) {
      if (block->GetOp<general::OpDesc>(static_cast<int32_t>(i))->Type() == "while") return true;
    }
  }
  return false;
}

}  // namespace

// The OpenCL driver keeps its worker threads, and what they hold, until the
// process ends; the leak check at exit would blame the engine for them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpocl\nleak:libOpenCL\nleak:pocl_\n";
}

// A model may ask for a tensor of any size; one that does not fit must fail
// the run as a failed allocation, not end it for memory. Blocks past 256 MiB
// stand for the machine's limit here (fed inputs have at most 4096
// elements), so a few large tensors stay within the fuzzer's 2 GB. A buffer
// gets a null block; a container's growth gets std::bad_alloc from the
// allocation limit's operator new, as outside the sanitizer.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    general::ProgramDesc program;
    Scope scope;
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    if (HasWhile(program)) return 0;
    LightPredictor predictor(bytes, true);
    fuzzing::FeedRunInputs(program, data, size, &predictor);
    predictor.program()->Run();
  } catch (const std::exception&) {
  }
  return 0;
}
