/*
 * Turns one block of a program description into instructions, runs them, writes them back into a
 * description, and prepares the scopes and operators of a whole program. The RuntimeProgram
 * constructor creates and attaches each operator, picks its kernel and gives it a context; Run
 * walks the result, and SaveToProgram records the chosen kernels so that a later construction can
 * pick them again. Program works without kernels: PrepareWorkspace creates the execution scope
 * that Build attaches operators to, so it has to come first.
 */
#include "visioninfer/lite/core/program.h"

#include <algorithm>
#include <optional>
#include <set>

#include "visioninfer/lite/backends/opencl/cl_runtime.h"
#include "visioninfer/lite/backends/opencl/cl_wrapper.h"
#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/host_target.h"
#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite {
namespace {

bool OpenCLUsable() {
  auto& wrapper = CLWrapper::Global();
  if (!wrapper.library_found_ || !wrapper.entry_points_resolved_) return false;
  return CLRuntime::Global()->OpenCLAvaliableForDevice(false);
}

// Operators of these types are handed the whole program description before they are attached, both
// by the RuntimeProgram constructor and by Program::Build.
bool HoldsProgram(const std::string& type) {
  return type == "while" || type == "conditional_block" || type == "subgraph";
}

// An empty result means the type has no tensor precision here. Callers then leave the variable out
// of their maps, and InputsFit lets a variable it cannot find pass.
std::optional<PrecisionType> PrecisionOfVarType(VarDataType type) {
  switch (type) {
    case VarDataType::BOOL:
      return PrecisionType::kBool;
    case VarDataType::INT16:
      return PrecisionType::kInt16;
    case VarDataType::INT32:
      return PrecisionType::kInt32;
    case VarDataType::INT64:
      return PrecisionType::kInt64;
    case VarDataType::FP16:
      return PrecisionType::kFP16;
    case VarDataType::FP32:
      return PrecisionType::kFloat;
    case VarDataType::UINT8:
      return PrecisionType::kUInt8;
    case VarDataType::INT8:
      return PrecisionType::kInt8;
    default:
      return std::nullopt;
  }
}

std::optional<VarDataType> VarTypeOfPrecision(PrecisionType precision) {
  switch (precision) {
    case PrecisionType::kFloat:
      return VarDataType::FP32;
    case PrecisionType::kInt8:
      return VarDataType::INT8;
    case PrecisionType::kInt32:
      return VarDataType::INT32;
    case PrecisionType::kFP16:
      return VarDataType::FP16;
    case PrecisionType::kBool:
      return VarDataType::BOOL;
    case PrecisionType::kInt64:
      return VarDataType::INT64;
    case PrecisionType::kInt16:
      return VarDataType::INT16;
    default:
      return std::nullopt;
  }
}

bool IsFeedFetch(const std::string& name) { return name == "feed" || name == "fetch"; }

// True when every input the definition names fits the precision the kernel
// declares for that argument. Arguments the kernel leaves open (any, unknown
// or never declared) and variables of no tensor precision fit everything.
bool InputsFit(const KernelBase& kernel, const general::OpDesc& op_desc,
               const std::map<std::string, PrecisionType>& var_precisions) {
  for (const auto& arg : op_desc.InputArgumentNames()) {
    const Type* decl = nullptr;
    try {
      decl = kernel.GetInputDeclType(arg);
    } catch (const std::exception&) {
      // A throw means the kernel never declared this argument, so the argument cannot rule the
      // kernel out.
      continue;
    }
    if (decl == nullptr) continue;
    const PrecisionType wanted = decl->precision();
    if (wanted == PrecisionType::kAny || wanted == PrecisionType::kUnk) continue;
    for (const auto& var : op_desc.Input(arg)) {
      auto it = var_precisions.find(var);
      if (it != var_precisions.end() && it->second != wanted) return false;
    }
  }
  return true;
}

// Several kernels may share one place and differ only in the precisions of
// their arguments (arg_max over each element type, gather over each index
// width): take the first whose inputs fit the declared variables, else the
// first of the place.
std::unique_ptr<KernelBase> PickByArgumentTypes(
    std::vector<std::unique_ptr<KernelBase>>& kernels, const general::OpDesc& op_desc,
    const std::map<std::string, PrecisionType>& var_precisions) {
  for (auto& kernel : kernels) {
    if (InputsFit(*kernel, op_desc, var_precisions)) return std::move(kernel);
  }
  // The list must not be empty, since front() on an empty vector is undefined; the caller checks
  // that. The picked kernel is moved out and leaves a null pointer in its slot, so the list should
  // not be used afterwards.
  return std::move(kernels.front());
}

// A host kernel reads and writes its tensors through their data pointers, and
// a device tensor's points at a handle: a program that hands one over without
// copying it to the host first (a kernel pinned to each side of a variable)
// would have the kernel read or write past that handle. Every argument that
// names a variable holding tensors is checked, inputs and outputs alike (an
// output's target decides where the kernel's own allocation goes).
void CheckHostArguments(OpLite& op) {
  const OpInfo* info = op.op_info();
  Check(info != nullptr && op.scope() != nullptr);
  // Names the scope cannot find and variables of other types are passed over. In a tensor list
  // each element is checked, so one device tensor among them refuses the run.
  const auto check_vars = [&](const std::vector<std::string>& names) {
    for (const auto& name : names) {
      const Variable* var = op.scope()->FindVar(name);
      if (var == nullptr) continue;
      if (var->IsType<TensorLite>()) {
        Check(IsHostResident(var->Get<TensorLite>()));
      } else if (var->IsType<std::vector<TensorLite>>()) {
        for (const auto& t : var->Get<std::vector<TensorLite>>()) Check(IsHostResident(t));
      }
    }
  };
  for (const auto& arg : info->InputArgumentNames()) check_vars(info->Input(arg));
  for (const auto& arg : info->OutputArgumentNames()) check_vars(info->Output(arg));
}

// An OpenCL kernel reads its inputs and writes its outputs as memory objects
// of their own (an image is either read or written by one kernel), and an
// output's new image or buffer replaces the memory an input still points to:
// a model that names one variable as both is refused.
void CheckDistinctArguments(const OpLite& op) {
  const OpInfo* info = op.op_info();
  Check(info != nullptr);
  // The input names are gathered before an output is tested, so an overlap is found whichever
  // arguments it lies in: inputs {x, y} with output x throws.
  std::set<std::string> inputs;
  for (const auto& arg : info->InputArgumentNames()) {
    for (const auto& name : info->Input(arg)) inputs.insert(name);
  }
  for (const auto& arg : info->OutputArgumentNames()) {
    for (const auto& name : info->Output(arg)) Check(inputs.count(name) == 0);
  }
}

}  // namespace

Instruction::Instruction(std::shared_ptr<OpLite> op, std::unique_ptr<KernelBase>&& kernel)
    : op_(std::move(op)), kernel_(std::move(kernel)) {
  // Reads op_ and not op, which is empty after the move in the initializer list. A null operator
  // is accepted here and refused by Run.
  const std::string& type = op_ ? op_->op_type() : std::string();
  is_feed_fetch_op_ = type == "feed" || type == "fetch";
}

void Instruction::Run() {
  Check(op_ != nullptr && kernel_ != nullptr);
  if (first_epoch_) {
    first_epoch_ = false;
    Check(op_->CheckShape());
  }
  // has_run_ is set only after Launch returns, so a run-once operator whose launch threw is tried
  // again on the next Run.
  if (op_->run_once() && has_run_) return;
  // A kernel must not run on outputs whose shapes were not inferred.
  Check(op_->InferShape());
  if (IsHostTarget(kernel_->target())) CheckHostArguments(*op_);
  if (kernel_->target() == TargetType::kOpenCL) CheckDistinctArguments(*op_);
  kernel_->Launch();
  has_run_ = true;
}

std::ostream& operator<<(std::ostream& os, const Instruction& other) {
  return os << other.kernel_->summary() << "\t(" << other.kernel_->doc() << ")";
}

RuntimeProgram::RuntimeProgram(std::shared_ptr<general::ProgramDesc> program_desc,
                               Scope* exec_scope, int block_idx)
    : exec_scope_(exec_scope) {
  const bool opencl = OpenCLUsable();
  auto program_cl = std::make_unique<KernelContext>();
  if (opencl) program_cl->As<OpenCLContext>().InitOnce();

  Check(program_desc != nullptr);
  Check(program_desc->BlocksSize() > 0);
  Check(block_idx >= 0 && static_cast<size_t>(block_idx) < program_desc->BlocksSize());
  auto* block = program_desc->GetBlock<general::BlockDesc>(block_idx);
  // One list is kept whichever block was chosen: block 2 of the description still fills
  // instructions_[0], the list that Run walks.
  instructions_.resize(1);

  std::map<std::string, PrecisionType> var_precisions;
  for (size_t v = 0; v < block->VarsSize(); ++v) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(v));
    // A tensor array or other variable gets no entry and so fits every kernel in InputsFit.
    if (var->GetType() != VarDataType::LOD_TENSOR) continue;
    if (auto precision = PrecisionOfVarType(var->GetDataType())) {
      var_precisions[var->Name()] = *precision;
    }
  }

  for (size_t i = 0; i < block->OpsSize(); ++i) {
    auto* op_desc = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
    Check(op_desc != nullptr);
    const std::string op_type = op_desc->Type();
    auto op = OpLiteFactory::Global().Create(op_type);
    if (HoldsProgram(op_type)) op->SetProgramDesc(program_desc);
    // A false attach keeps the operator with what it bound; its shape check
    // at the first run decides.
    op->Attach(*op_desc, exec_scope_);

    std::unique_ptr<KernelBase> picked;
    // A recorded kernel type fixes the choice. Kernels are created for the parsed place alone, and
    // the first with the recorded alias is taken; the alias tells apart kernels that share a
    // place. If none has it, the build throws instead of falling back to another kernel.
    if (op_desc->HasAttr(kKernelTypeAttr)) {
      std::string parsed_type;
      std::string alias;
      Place place(TargetType::kUnk, PrecisionType::kUnk, DataLayoutType::kUnk, 0);
      KernelBase::ParseKernelType(op_desc->GetAttr<std::string>(kKernelTypeAttr), &parsed_type,
                                  &alias, &place);
      auto kernels = op->CreateKernels({place});
      Check(!kernels.empty());
      for (auto& kernel : kernels) {
        if (kernel->alias() == alias) {
          picked = std::move(kernel);
          break;
        }
      }
      Check(picked != nullptr);
    } else {
      // Without a recorded type only float NCHW kernels for x86 and host are requested. OpenCL is
      // not among these places, so such a kernel has to be named through the attribute.
      auto kernels = op->CreateKernels(
          {Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 0),
           Place(TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 0)});
      // Every instruction needs a kernel; an operator without one cannot run.
      Check(!kernels.empty());
      picked = PickByArgumentTypes(kernels, *op_desc, var_precisions);
    }

    if (picked->target() == TargetType::kOpenCL) {
      Check(opencl);
      auto ctx = std::make_unique<KernelContext>();
      // Each OpenCL kernel owns its context object but takes the shared state from program_cl,
      // which was initialised once above and is dropped when the constructor ends.
      program_cl->As<OpenCLContext>().CopySharedTo(&ctx->As<OpenCLContext>());
      picked->SetContext(std::move(ctx));
    } else {
      picked->SetContext(ContextScheduler::Global().NewContext(picked->target(), 0));
    }
    instructions_[0].emplace_back(std::move(op), std::move(picked));
  }
}

void RuntimeProgram::Run() {
  for (auto& inst : instructions_[0]) {
    // Feed and fetch stay in the list, so SaveToProgram still writes them out, but they are not
    // launched here.
    if (inst.is_feed_fetch_op()) continue;
    inst.Run();
  }
}

// Rebuilds a block from its instructions: the old variables are copied aside, the block is
// emptied, then each instruction adds the variables it names and its operator. A variable that no
// instruction names is dropped.
void RuntimeProgram::SaveToProgram(std::shared_ptr<general::ProgramDesc> program_desc) {
  Check(program_desc != nullptr);
  // Counted before the loop because a subgraph can append blocks below, and those have no
  // instruction list. The constructor makes a single list, so the description may hold only one
  // block on entry.
  const size_t blocks = program_desc->BlocksSize();
  Check(blocks > 0 && blocks <= instructions_.size());
  for (size_t b = 0; b < blocks; ++b) {
    auto* block = program_desc->GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
    std::map<std::string, general::VarDesc> old_vars;
    for (size_t v = 0; v < block->VarsSize(); ++v) {
      const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(v));
      old_vars.emplace(var->Name(), *var);
    }
    block->ClearVars();
    block->ClearOps();
    std::set<std::string> added;
    for (auto& inst : instructions_[b]) {
      OpLite* op = inst.mutable_op();
      KernelBase* kernel = inst.mutable_kernel();
      const OpInfo* info = op->op_info();
      auto input_names = info->input_names();
      auto names = input_names;
      auto output_names = info->output_names();
      names.insert(names.end(), output_names.begin(), output_names.end());
      std::sort(names.begin(), names.end());
      // unique drops only equal neighbours, hence the sort before it: inputs {x, w} with output x
      // become {w, x}.
      names.erase(std::unique(names.begin(), names.end()), names.end());
      for (const auto& name : names) {
        if (added.count(name) > 0) continue;
        auto* var = block->AddVar<general::VarDesc>();
        var->SetName(name);
        auto old = old_vars.find(name);
        // Where the old description knows the variable, its entry wins over what the kernel
        // declares or the live tensor holds.
        if (old != old_vars.end()) {
          var->SetType(old->second.GetType());
          var->SetPersistable(old->second.Persistable());
          if (!IsFeedFetch(name)) {
            var->SetShape(old->second.GetShape());
            var->SetDataType(old->second.GetDataType());
          }
        } else {
          std::string arg;
          const Type* decl = nullptr;
          // A variable new to the description gets its kind from the kernel's declaration. The
          // name is sought among the inputs first and must be an output otherwise.
          if (info->GetInputArgname(name, &arg)) {
            decl = kernel->GetInputDeclType(arg);
          } else {
            Check(info->GetOutputArgname(name, &arg));
            decl = kernel->GetOutputDeclType(arg);
          }
          if (decl->IsTensor()) {
            var->SetType(VarDataType::LOD_TENSOR);
            // The declaration only tells that this is a tensor. Shape, precision and persistence
            // come from the live tensor, so the scope must hold it.
            Variable* scope_var = op->scope()->FindVar(name);
            Check(scope_var != nullptr);
            const TensorLite* tensor = scope_var->GetMutable<TensorLite>();
            var->SetPersistable(tensor->persistable());
            if (!IsFeedFetch(name)) {
              var->SetShape(tensor->dims().Vectorize());
              if (auto type = VarTypeOfPrecision(tensor->precision())) var->SetDataType(*type);
            }
          } else if (decl->IsTensorList()) {
            var->SetType(VarDataType::LOD_TENSOR_ARRAY);
            var->SetPersistable(false);
          } else {
            CheckFailed();
          }
        }
        added.insert(name);
      }
      auto* op_desc = block->AddOp<general::OpDesc>();
      *op_desc = *info;
      // Set after the copy, so that it replaces a kernel type carried over from the operator's
      // info.
      op_desc->SetAttr<std::string>(
          kKernelTypeAttr,
          KernelBase::SerializeKernelType(kernel->op_type(), kernel->alias(), kernel->place()));

      // A subgraph with sub_block 0 has its body in the first block of its own description. That
      // body is appended to program_desc and the operator pointed at it: if program_desc had one
      // block, the new index is 1. Other indexes are left as they are.
      if (op->op_type() == "subgraph" && op_desc->HasAttr("sub_block") &&
          op_desc->GetAttr<int32_t>("sub_block") == 0) {
        auto own = op->GetProgramDesc();
        Check(own != nullptr && own->BlocksSize() > 0);
        // A copy, because own may be the very description that grows below, and growing may move
        // the block a reference would point to.
        const general::BlockDesc sub = *own->GetBlock<general::BlockDesc>(0);
        // The position outlives a move of the block, while op_desc may not; with three operators
        // written so far it is 2.
        const auto op_index = static_cast<int32_t>(block->OpsSize() - 1);
        *program_desc->AddBlock<general::BlockDesc>() = sub;
        op->SetProgramDesc(program_desc);
        // Adding a block may have moved this one.
        block = program_desc->GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
        op_desc = block->GetOp<general::OpDesc>(op_index);
        op_desc->SetAttr<int32_t>("sub_block",
                                  static_cast<int32_t>(program_desc->BlocksSize() - 1));
        // The live operator still holds the old index, so it is attached again with the new one
        // and then given its kernel once more.
        op->Attach(*op_desc, op->scope());
        op->AttachKernel(kernel);
      }
    }
  }
}

// Fills ops_ with one list per block, in block order. A second call throws once ops_ is filled.
void Program::Build(const std::shared_ptr<general::ProgramDesc>& program_desc) {
  Check(ops_.empty());
  Check(program_desc != nullptr && program_desc->BlocksSize() > 0);
  ops_.resize(program_desc->BlocksSize());
  for (size_t b = 0; b < program_desc->BlocksSize(); ++b) {
    auto* block = program_desc->GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
    for (size_t i = 0; i < block->OpsSize(); ++i) {
      auto* op_desc = block->GetOp<general::OpDesc>(static_cast<int32_t>(i));
      auto op = OpLiteFactory::Global().Create(op_desc->Type());
      if (HoldsProgram(op_desc->Type())) op->SetProgramDesc(program_desc);
      op->Attach(*op_desc, exec_scope_);
      ops_[b].push_back(std::move(op));
    }
  }
}

// Sets up two levels: the root scope holds feed, fetch and the persistable variables, and the
// execution scope below it holds the rest. The type map and name lists are filled on the way. A
// second call throws because exec_scope_ is already set.
void Program::PrepareWorkspace(const std::shared_ptr<general::ProgramDesc>& program_desc,
                               const std::vector<std::string>& vars_to_clone) {
  Check(exec_scope_ == nullptr);
  Check(scope_ != nullptr);
  exec_scope_ = &scope_->NewScope();
  // Made in the root before the description is walked, so a feed or fetch variable named there
  // resolves to these lists and gets no second one.
  scope_->Var("feed")->GetMutable<std::vector<TensorLite>>();
  scope_->Var("fetch")->GetMutable<std::vector<TensorLite>>();
  tmp_vars_.push_back("feed");
  tmp_vars_.push_back("fetch");
  Check(program_desc != nullptr && program_desc->BlocksSize() > 0);
  for (size_t b = 0; b < program_desc->BlocksSize(); ++b) {
    auto* block = program_desc->GetBlock<general::BlockDesc>(static_cast<int32_t>(b));
    for (size_t v = 0; v < block->VarsSize(); ++v) {
      const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(v));
      const std::string name = var->Name();
      if (var->GetType() == VarDataType::LOD_TENSOR) {
        if (auto precision = PrecisionOfVarType(var->GetDataType())) {
          var_type_map_[name] =
              Type::GetTensorTy(TargetType::kUnk, *precision, DataLayoutType::kUnk, 0);
        }
      } else if (var->GetType() == VarDataType::LOD_TENSOR_ARRAY) {
        var_type_map_[name] =
            Type::GetTensorListTy(TargetType::kUnk, PrecisionType::kUnk, DataLayoutType::kUnk, 0);
      }
      if (var->Persistable()) {
        if (IsFeedFetch(name)) continue;
        weights_.push_back(name);
        scope_->Var(name);
      } else {
        tmp_vars_.push_back(name);
        // Var searches the parents first, so a name the root already holds gives that variable and
        // no local one.
        Variable* created = exec_scope_->Var(name);
        if (var->GetType() == VarDataType::LOD_TENSOR) {
          auto* tensor = created->GetMutable<TensorLite>();
          // A tensor that already has dimensions keeps them, so among blocks sharing a name the
          // first non-empty shape stays.
          if (tensor->dims().empty() && !var->GetShape().empty()) tensor->Resize(var->GetShape());
        }
      }
    }
  }
  for (const auto& name : vars_to_clone) {
    Variable* root_var = scope_->FindVar(name);
    Check(root_var != nullptr);
    // LocalVar is needed here: Var would find the root variable, and the tensor would be copied
    // onto itself.
    exec_scope_->LocalVar(name)->GetMutable<TensorLite>()->CopyDataFrom(
        root_var->Get<TensorLite>());
  }
}

}  // namespace varsok::lite
