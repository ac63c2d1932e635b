#pragma once
// The shape a fuzzed model declares for one of block 0's variables, made safe
// to allocate: unknown or non-positive extents become 1 and the whole stays
// within kMaxElements; and the tensors of those shapes.

#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite::fuzzing {

constexpr int64_t kMaxElements = 4096;

// The declared variable of that name in block 0, or null.
inline const general::VarDesc* DeclaredVar(const general::ProgramDesc& program,
                                           const std::string& name) {
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (var->Name() == name) return var;
  }
  return nullptr;
}

// {1} for a variable the block does not declare.
inline std::vector<int64_t> DeclaredShape(const general::ProgramDesc& program,
                                          const std::string& name) {
  const general::VarDesc* var = DeclaredVar(program, name);
  if (var == nullptr) return {1};
  std::vector<int64_t> shape = var->GetShape();
  int64_t count = 1;
  for (auto& d : shape) {
    if (d < 1) d = 1;
    if (d > kMaxElements / count) d = 1;
    count *= d;
  }
  return shape;
}

// Small values, so that sizes read from a tensor stay small too.
template <typename T>
void FillSmall(TensorLite* tensor) {
  T* values = tensor->mutable_data<T>();
  for (int64_t j = 0; j < tensor->numel(); ++j) values[j] = static_cast<T>(j % 7 + 1);
}

// Cuts dimension 0 into two sequences, [0, d0 / 2) and [d0 / 2, d0): a
// single-file model keeps no LoD, and the sequence operators need one.
inline void TwoSequences(TensorLite* tensor) {
  if (!tensor->lod().empty() || tensor->dims().empty() || tensor->dims()[0] < 1) return;
  const auto rows = static_cast<uint64_t>(tensor->dims()[0]);
  tensor->set_lod({{0, rows / 2, rows}});
}

// Gives each of block 0's tensors that the model did not fill its declared
// shape and data of its declared type, and every tensor two sequences;
// tensor arrays get two empty tensors.
inline void DeclareTensors(const general::ProgramDesc& program, Scope* scope) {
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (var->GetType() == VarDataType::LOD_TENSOR_ARRAY) {
      scope->Var(var->Name())->GetMutable<std::vector<TensorLite>>()->resize(2);
      continue;
    }
    if (var->GetType() != VarDataType::LOD_TENSOR) continue;
    Variable* slot = scope->Var(var->Name());
    if (slot->IsType<TensorLite>() && slot->Get<TensorLite>().IsInitialized()) {
      TwoSequences(slot->GetMutable<TensorLite>());
      continue;
    }
    auto* tensor = slot->GetMutable<TensorLite>();
    tensor->Resize(DeclaredShape(program, var->Name()));
    switch (var->GetDataType()) {
      case VarDataType::INT32:
        FillSmall<int32_t>(tensor);
        break;
      case VarDataType::INT64:
        FillSmall<int64_t>(tensor);
        break;
      default:
        FillSmall<float>(tensor);
    }
    TwoSequences(tensor);
  }
}

}  // namespace varsok::lite::fuzzing
