#pragma once
// "io_copy" and "layout": move a tensor between host memory and a device, or
// between memory layouts; the copy is the kernel's. The "_once" twins run on
// the first run of a program only.

#include <string>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// Input "Input", output "Out", optional integer "process_type".
template <typename Param>
class CopyOpBase : public OpLite {
 public:
  explicit CopyOpBase(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return param_.x && param_.y; }
  bool Run() override { return OpLite::Run(); }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<Param>(param_); }
  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    Check(scope != nullptr);
    param_.x = GetTensor(scope, FirstName(desc.Input("Input")));
    param_.y = GetMutableTensor(scope, FirstName(desc.Output("Out")));
    if (desc.HasAttr("process_type")) param_.process_type = desc.GetAttr<int32_t>("process_type");
    return true;
  }

 protected:
  Param param_;
};

class IoCopyOp : public CopyOpBase<IoCopyParam> {
 public:
  using CopyOpBase::CopyOpBase;
  // The output takes the input's dims, LoD, precision and persistable flag.
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "io_copy_op"; }
};

class IoCopyOnceOp : public IoCopyOp {
 public:
  using IoCopyOp::IoCopyOp;
  bool run_once() const override { return true; }
  std::string DebugString() const override { return "io_copy_once_op"; }
};

class LayoutOp : public CopyOpBase<LayoutParam> {
 public:
  using CopyOpBase::CopyOpBase;
  // The output takes the input's dims and LoD; precision is the kernel's.
  bool InferShapeImpl() const override;
  std::string DebugString() const override { return "layout_op"; }
};

class LayoutOnceOp : public LayoutOp {
 public:
  using LayoutOp::LayoutOp;
  bool run_once() const override { return true; }
  std::string DebugString() const override { return "layout_once_op"; }
};

}  // namespace varsok::lite::operators
