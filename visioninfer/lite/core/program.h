#pragma once
// The runtime program: one block of a program description turned into
// instructions, each an attached operator with its chosen kernel and
// execution context, run in order. It writes itself back into a description,
// recording each operator's kernel in the attribute "__@kernel_type_attr@__".

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/type_system.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite {

inline constexpr const char* kKernelTypeAttr = "__@kernel_type_attr@__";

class Instruction {
 public:
  Instruction(std::shared_ptr<OpLite> op, std::unique_ptr<KernelBase>&& kernel);

  // Checks the shapes once, skips a run-once operator after its first run,
  // infers shapes and launches the kernel.
  void Run();

  const OpLite* op() const { return op_.get(); }
  OpLite* mutable_op() { return op_.get(); }
  const KernelBase* kernel() const { return kernel_.get(); }
  KernelBase* mutable_kernel() { return kernel_.get(); }
  bool is_feed_fetch_op() const { return is_feed_fetch_op_; }
  bool has_run() const { return has_run_; }

  friend std::ostream& operator<<(std::ostream& os, const Instruction& other);

 private:
  std::shared_ptr<OpLite> op_;
  std::unique_ptr<KernelBase> kernel_;
  bool is_feed_fetch_op_{false};
  bool first_epoch_{true};
  bool has_run_{false};
};

class RuntimeProgram {
 public:
  // Builds the instructions of one block. Throws for a missing description,
  // block or operator, an operator without a creator or without any kernel,
  // and an OpenCL kernel when OpenCL is not usable.
  RuntimeProgram(std::shared_ptr<general::ProgramDesc> program_desc, Scope* exec_scope,
                 int block_idx = 0);

  // Every instruction of block 0 in order, except feed and fetch.
  void Run();
  // Rewrites the description's variables and operators from the instructions.
  void SaveToProgram(std::shared_ptr<general::ProgramDesc> program_desc);

  const std::vector<std::vector<Instruction>>& instructions() const { return instructions_; }
  std::vector<Instruction>& mutable_instructions(int block_idx = 0) {
    return instructions_[static_cast<size_t>(block_idx)];
  }
  Scope* exec_scope() { return exec_scope_; }

 private:
  std::vector<std::vector<Instruction>> instructions_;
  Scope* exec_scope_{nullptr};
};

// Prepares a root scope's variables from a description and creates the
// operators of every block, without kernels.
class Program {
 public:
  explicit Program(std::shared_ptr<Scope> root_scope) : scope_(std::move(root_scope)) {}

  void Build(const std::shared_ptr<general::ProgramDesc>& program_desc);
  void PrepareWorkspace(const std::shared_ptr<general::ProgramDesc>& program_desc,
                        const std::vector<std::string>& vars_to_clone = {});

  const std::map<std::string, const Type*>& var_type_map() const { return var_type_map_; }
  const std::vector<std::string>& tmp_vars() const { return tmp_vars_; }
  const std::vector<std::string>& weights() const { return weights_; }
  const std::vector<std::vector<std::shared_ptr<OpLite>>>& ops() const { return ops_; }
  Scope* exec_scope() { return exec_scope_; }

 private:
  std::map<std::string, const Type*> var_type_map_;
  std::vector<std::string> tmp_vars_;
  std::vector<std::string> weights_;
  std::vector<std::vector<std::shared_ptr<OpLite>>> ops_;
  std::shared_ptr<Scope> scope_;
  Scope* exec_scope_{nullptr};
};

}  // namespace varsok::lite
