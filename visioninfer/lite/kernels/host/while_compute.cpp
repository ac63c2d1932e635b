// "while": the sub-block runs in the op's own scope for as long as the
// condition, read again before every iteration, holds true.
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/kernels/host/control_flow.h"
#include "visioninfer/lite/kernels/host/host_kernel.h"
#include "visioninfer/lite/operators/extra_op_params.h"

namespace varsok::lite {
namespace kernels::host {

class WhileCompute
    : public KernelLite<TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny> {
 public:
  void PrepareForRun() override {
    auto& p = Param<operators::WhileParam>();
    BuildSubBlock(p.program, p.scope, p.sub_block, &program_);
  }

  // The body ends the loop by writing false into the condition; there is
  // no iteration limit.
  void Run() override {
    auto& p = Param<operators::WhileParam>();
    Check(program_ != nullptr);
    const RunningBlock running(p.program.get(), p.sub_block);
    while (ReadCondition(p.Condition)) program_->Run();
  }

 private:
  std::unique_ptr<RuntimeProgram> program_;
};

}  // namespace kernels::host

namespace {

const bool kWhileArgs = kernels::host::RegisterHostArgs(
    "while/def", PrecisionType::kAny, DataLayoutType::kAny,
    {{"X", true, PrecisionType::kAny, DataLayoutType::kAny, -1, true},
     {"Condition", true, PrecisionType::kBool, DataLayoutType::kAny, -1},
     {"Out", false, PrecisionType::kAny, DataLayoutType::kAny, -1, true},
     {"StepScopes", false, PrecisionType::kAny, DataLayoutType::kAny, -1}});

}  // namespace

static KernelRegistrar whilekHostkAnykAnydef_kernel_registry(
    "while", TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny,
    kernels::host::HostCreator<kernels::host::WhileCompute>("while"));

VISIONINFER_HOST_ANCHOR(while, "while,kHost,kAny,kAny,def")

}  // namespace varsok::lite
