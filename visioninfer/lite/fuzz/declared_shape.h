#pragma once
// The shape a fuzzed model declares for one of block 0's variables, made safe
// to allocate: unknown or non-positive extents become 1 and the whole stays
// within kMaxElements.

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace varsok::lite::fuzzing
