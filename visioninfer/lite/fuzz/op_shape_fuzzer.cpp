// Every operator definition reads its attributes and its inputs' shapes from
// the model: load a single-file model from any bytes, give each of block 0's
// tensors that the model did not fill its declared shape (and data of its
// declared type) and every tensor two sequences, then attach each operation,
// check it and infer its shapes.
// Each step may refuse; nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/fuzz/declared_shape.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

using namespace varsok::lite;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto program = std::make_shared<general::ProgramDesc>();
  Scope scope;
  try {
    LoadModelNaiveFromMemory(bytes, &scope, program.get());
    if (program->BlocksSize() == 0) return 0;
    fuzzing::DeclareTensors(*program, &scope);
  } catch (const std::exception&) {
    return 0;
  }
  const auto* block = program->GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->OpsSize(); ++i) {
    try {
      const auto* desc = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
      auto op = OpLiteFactory::Global().Create(desc->Type());
      // Sub-graphs and conditional blocks attach only with their program.
      op->SetProgramDesc(program);
      if (op->Attach(*desc, &scope) && op->CheckShape()) op->InferShape();
    } catch (const std::exception&) {
    }
  }
  return 0;
}
