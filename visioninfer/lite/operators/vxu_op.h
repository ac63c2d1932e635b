#pragma once
// What the accelerator's fused operator definitions share: the record held by
// value and copied to the kernel, and the presence test of their attach.

#include <string>

#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/vxu_op_params.h"

namespace varsok::lite::operators {

template <typename Record>
class VXUOp : public OpLite {
 public:
  explicit VXUOp(const std::string& type) : OpLite(type) {}
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<Record>(record_); }

 protected:
  Record record_;
};

// The scope holds a variable of the argument's first name; binds nothing.
inline void RequireInputVariable(const general::OpDesc& desc, Scope* scope,
                                 const std::string& arg) {
  FirstVariable(scope, desc.Input(arg));
}

inline void RequireOutputVariable(const general::OpDesc& desc, Scope* scope,
                                  const std::string& arg) {
  FirstVariable(scope, desc.Output(arg));
}

// Out takes X's LoD, unless both are the same tensor.
inline void ShareLoD(const TensorLite& from, TensorLite* to) {
  if (to != &from) to->set_lod(from.lod());
}

// The optional "has_input_max": when true, the scope must hold "InputMax".
inline TensorLite* InputMaxWhenFlagged(const general::OpDesc& desc, Scope* scope,
                                       TensorLite* earlier) {
  if (!desc.HasAttr("has_input_max") || !desc.GetAttr<bool>("has_input_max")) return earlier;
  return FirstInput(desc, scope, "InputMax");
}

}  // namespace varsok::lite::operators
