// A single-file model's attributes reach memory through shape inference and the
// kernels: build the program from any bytes, feed every input the shape its
// variable declares (unknown extents 1, at most 4096 elements), and run it.
// Loading, building or running may fail; nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    general::ProgramDesc program;
    Scope scope;
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    LightPredictor predictor(bytes, true);
    const auto names = predictor.GetInputNames();
    for (size_t i = 0; i < names.size(); ++i) {
      TensorLite* input = predictor.GetInput(i);
      input->Resize(DeclaredShape(program, names[i]));
      float* values = input->mutable_data<float>();
      for (int64_t j = 0; j < input->numel(); ++j) values[j] = static_cast<float>(j % 7) - 3;
    }
    predictor.program()->Run();
  } catch (const std::exception&) {
  }
  return 0;
}
