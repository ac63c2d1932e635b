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
#include <type_traits>
#include <vector>

#include "visioninfer/lite/api/light_api.h"
#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/fuzz/declared_shape.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

using namespace varsok::lite;
using fuzzing::DeclaredShape;

namespace {

// The input's declared type: -3 to 3 for numbers, a pattern of both for bools.
template <typename T>
void Fill(TensorLite* input) {
  T* values = input->mutable_data<T>();
  for (int64_t j = 0; j < input->numel(); ++j) {
    if constexpr (std::is_same_v<T, bool>) {
      values[j] = j % 5 != 2;
    } else {
      values[j] = static_cast<T>(j % 7) - 3;
    }
  }
}

// Input i's LoD comes from the eight bytes that end 8·i bytes before the
// end: the first byte's low bits give the offset count (none leaves the
// input without LoD), its top bit makes them cumulative (non-decreasing);
// every offset is capped to the input's rows.
void FeedLod(const uint8_t* data, size_t size, size_t i, TensorLite* input) {
  constexpr size_t kWindow = 8;
  if (input->dims().empty() || size < kWindow * (i + 1)) return;
  const uint8_t* window = data + size - kWindow * (i + 1);
  const size_t count = window[0] % kWindow;
  if (count == 0) return;
  const bool cumulative = (window[0] & 0x80) != 0;
  const uint64_t rows = static_cast<uint64_t>(input->dims()[0]);
  std::vector<uint64_t> offsets;
  uint64_t at = 0;
  for (size_t k = 1; k <= count; ++k) {
    const uint64_t v = cumulative ? at + window[k] % 4 : window[k];
    at = v < rows ? v : rows;
    offsets.push_back(at);
  }
  input->set_lod({offsets});
}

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    general::ProgramDesc program;
    Scope scope;
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    if (HasWhile(program)) return 0;
    LightPredictor predictor(bytes, true);
    const auto names = predictor.GetInputNames();
    for (size_t i = 0; i < names.size(); ++i) {
      TensorLite* input = predictor.GetInput(i);
      input->Resize(DeclaredShape(program, names[i]));
      const auto* var = fuzzing::DeclaredVar(program, names[i]);
      switch (var != nullptr ? var->GetDataType() : VarDataType::FP32) {
        case VarDataType::BOOL:
          Fill<bool>(input);
          break;
        case VarDataType::INT32:
          Fill<int32_t>(input);
          break;
        case VarDataType::INT64:
          Fill<int64_t>(input);
          break;
        default:
          Fill<float>(input);
      }
      FeedLod(data, size, i, input);
    }
    predictor.program()->Run();
  } catch (const std::exception&) {
  }
  return 0;
}
