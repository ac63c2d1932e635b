// "conditional_block": the sub-block runs once or not at all, on a scalar
// condition or on whether every input holds data.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/control_flow.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {
namespace kernels::host {

// Runs a sub-block at most once per Run. PrepareForRun builds the block's program into program_,
// and Run applies the test that is_scalar_condition selects. PrepareForRun has to come first,
// since Run refuses a null program_.
class ConditionalBlockCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void PrepareForRun() override {
    auto& p = Param<operators::ConditionalBlockParam>();
    BuildSubBlock(p.program_desc, p.exec_scope, p.sub_block, &program_);
  }

  void Run() override {
    auto& p = Param<operators::ConditionalBlockParam>();
    Check(program_ != nullptr);
    // With an empty input list the loop below never clears this, so the block runs.
    bool run = true;
    if (p.is_scalar_condition) {
      run = ReadCondition(p.cond);
    } else {
      // A tensor of shape [0] still counts as present.
      for (const TensorLite* input : p.inputs) {
        if (input == nullptr || !input->IsInitialized() || input->dims().empty()) {
          run = false;
          break;
        }
      }
    }
    // A skipped block leaves the outputs as they were; nothing here clears or resizes them.
    if (!run) return;
    // Must stay alive until program_->Run() returns, because its destructor removes the block from
    // the thread's running list, also when Run throws. The key pairs the program with the block
    // index, so nesting a different block is still allowed.
    const RunningBlock running(p.program_desc.get(), p.sub_block);
    program_->Run();
  }

 private:
  std::unique_ptr<RuntimeProgram> program_;
};

}  // namespace kernels::host

namespace {

const bool kConditionalBlockArgs = kernels::host::RegisterHostArgs(
    "conditional_block/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"Input", true, PrecisionType::kAny, DataLayoutType::kAny, -1, true},
     {"Cond", true, PrecisionType::kBool, DataLayoutType::kAny, -1},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, -1, true},
     {"Scope", false, PrecisionType::kAny, DataLayoutType::kAny, -1}});

}  // namespace

static KernelRegistrar conditional_blockkHostkAnykAnydef_kernel_registry(
    "conditional_block", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::ConditionalBlockCompute>("conditional_block"));

VISIONINFER_HOST_ANCHOR(conditional_block, "conditional_block,kHost,kAny,kAny,def")

}  // namespace varsok::lite
