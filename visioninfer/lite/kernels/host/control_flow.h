#pragma once
// What the while and conditional_block kernels share: the condition byte, the
// sub-block's program, and the refusal of a block that runs itself.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "visioninfer/lite/core/program.h"

namespace varsok::lite::kernels::host {

// Any non-zero first byte is true; a condition that never received memory
// is refused rather than read.
inline bool ReadCondition(const TensorLite* condition) {
  Check(condition != nullptr && condition->IsInitialized() && condition->memory_size() >= 1);
  return *static_cast<const unsigned char*>(condition->raw_data()) != 0;
}

// A block that runs itself, directly or through another block, would recurse
// without end (and two such ops in one block, exponentially): while a
// sub-block runs on this thread, running it again from inside is refused.
class RunningBlock {
 public:
  RunningBlock(const general::ProgramDesc* desc, int32_t block) : key_(desc, block) {
    Check(std::find(running_.begin(), running_.end(), key_) == running_.end());
    running_.push_back(key_);
  }
  ~RunningBlock() { running_.pop_back(); }
  RunningBlock(const RunningBlock&) = delete;
  RunningBlock& operator=(const RunningBlock&) = delete;

 private:
  std::pair<const general::ProgramDesc*, int32_t> key_;
  static inline thread_local std::vector<std::pair<const general::ProgramDesc*, int32_t>> running_;
};

// Builds a new program of the sub-block; the one held before is kept when
// building fails.
inline void BuildSubBlock(const std::shared_ptr<const general::ProgramDesc>& desc, Scope* scope,
                          int32_t block, std::unique_ptr<RuntimeProgram>* program) {
  Check(desc != nullptr && scope != nullptr);
  auto built = std::make_unique<RuntimeProgram>(std::const_pointer_cast<general::ProgramDesc>(desc),
                                                scope, block);
  *program = std::move(built);
}

}  // namespace varsok::lite::kernels::host
