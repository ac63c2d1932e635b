// Every operator definition reads its attributes and its inputs' shapes from
// the model: load a single-file model from any bytes, give each of block 0's
// tensors that the model did not fill its declared shape (and data of its
// declared type), then attach each operation, check it and infer its shapes.
// Each step may refuse; nothing may read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/fuzz/declared_shape.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/model_parser.h"

namespace {

using namespace varsok::lite;

// Small values, so that sizes read from a tensor stay small too.
template <typename T>
void Fill(TensorLite* tensor) {
  T* values = tensor->mutable_data<T>();
  for (int64_t j = 0; j < tensor->numel(); ++j) values[j] = static_cast<T>(j % 7 + 1);
}

void Declare(const general::ProgramDesc& program, Scope* scope) {
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (var->GetType() != VarDataType::LOD_TENSOR) continue;
    Variable* slot = scope->Var(var->Name());
    if (slot->IsType<TensorLite>() && slot->Get<TensorLite>().IsInitialized()) continue;
    auto* tensor = slot->GetMutable<TensorLite>();
    tensor->Resize(fuzzing::DeclaredShape(program, var->Name()));
    switch (var->GetDataType()) {
      case VarDataType::INT32:
        Fill<int32_t>(tensor);
        break;
      case VarDataType::INT64:
        Fill<int64_t>(tensor);
        break;
      default:
        Fill<float>(tensor);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  general::ProgramDesc program;
  Scope scope;
  try {
    LoadModelNaiveFromMemory(bytes, &scope, &program);
    if (program.BlocksSize() == 0) return 0;
    Declare(program, &scope);
  } catch (const std::exception&) {
    return 0;
  }
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->OpsSize(); ++i) {
    try {
      const auto* desc = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
      auto op = OpLiteFactory::Global().Create(desc->Type());
      if (op->Attach(*desc, &scope) && op->CheckShape()) op->InferShape();
    } catch (const std::exception&) {
    }
  }
  return 0;
}
