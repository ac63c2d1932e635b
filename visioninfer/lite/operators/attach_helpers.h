#pragma once
// What the operators' attach steps share: binding a record's tensors to the
// scope's variables by the first name of an argument, and reading the int8
// scales and the fused activation that several operators carry.

#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite::operators {

// The first name of an argument's list; a list that names nothing fails.
inline std::string FirstName(const std::vector<std::string>& names) {
  Check(!names.empty());
  return names.front();
}

// The variable of the first name of an argument; fails for an absent argument,
// an empty list or a name the scope lacks.
inline Variable* FirstVariable(Scope* scope, const std::vector<std::string>& names) {
  Check(scope != nullptr);
  Variable* var = scope->FindVar(FirstName(names));
  Check(var != nullptr);
  return var;
}

// Taken for writing: an empty variable is given a new tensor; one holding
// anything else fails.
inline TensorLite* FirstInput(const general::OpDesc& desc, Scope* scope, const std::string& arg) {
  return FirstVariable(scope, desc.Input(arg))->GetMutable<TensorLite>();
}

inline TensorLite* FirstOutput(const general::OpDesc& desc, Scope* scope, const std::string& arg) {
  return FirstVariable(scope, desc.Output(arg))->GetMutable<TensorLite>();
}

// Read-only: the variable must already hold a tensor.
inline const TensorLite* FirstReadOnlyInput(const general::OpDesc& desc, Scope* scope,
                                            const std::string& arg) {
  return &FirstVariable(scope, desc.Input(arg))->Get<TensorLite>();
}

// An optional input: null when the argument is absent, lists no name, or
// names a variable the scope lacks. Taken for writing.
inline TensorLite* OptionalInput(const general::OpDesc& desc, Scope* scope,
                                 const std::string& arg) {
  if (!InputPresent(desc, arg)) return nullptr;
  Variable* var = scope->FindVar(desc.Input(arg).front());
  return var == nullptr ? nullptr : var->GetMutable<TensorLite>();
}

// As OptionalInput, but a variable that exists must already hold a tensor.
inline const TensorLite* OptionalReadOnlyInput(const general::OpDesc& desc, Scope* scope,
                                               const std::string& arg) {
  if (!InputPresent(desc, arg)) return nullptr;
  Variable* var = scope->FindVar(desc.Input(arg).front());
  return var == nullptr ? nullptr : &var->Get<TensorLite>();
}

// A required argument bound leniently: null when the scope lacks the variable
// of its first name. Taken for writing.
inline TensorLite* LenientWritable(Scope* scope, const std::vector<std::string>& names) {
  Check(scope != nullptr);
  Variable* var = scope->FindVar(FirstName(names));
  return var == nullptr ? nullptr : var->GetMutable<TensorLite>();
}

// As LenientWritable, but a variable that exists must already hold a tensor.
inline const TensorLite* LenientReadOnly(Scope* scope, const std::vector<std::string>& names) {
  Check(scope != nullptr);
  Variable* var = scope->FindVar(FirstName(names));
  return var == nullptr ? nullptr : &var->Get<TensorLite>();
}

inline TensorLite* LenientInput(const general::OpDesc& desc, Scope* scope, const std::string& arg) {
  return LenientWritable(scope, desc.Input(arg));
}

inline const TensorLite* LenientReadOnlyInput(const general::OpDesc& desc, Scope* scope,
                                              const std::string& arg) {
  return LenientReadOnly(scope, desc.Input(arg));
}

inline TensorLite* LenientOutput(const general::OpDesc& desc, Scope* scope,
                                 const std::string& arg) {
  return LenientWritable(scope, desc.Output(arg));
}

// The tensors of the first names of several required arguments, in order,
// each strict and taken for writing. The caller hands over every name list,
// so a missing argument fails before anything is bound.
inline std::vector<TensorLite*> FirstTensors(Scope* scope,
                                             const std::vector<std::vector<std::string>>& lists) {
  std::vector<TensorLite*> tensors;
  for (const auto& names : lists) {
    tensors.push_back(FirstVariable(scope, names)->GetMutable<TensorLite>());
  }
  return tensors;
}

// An optional argument bound strictly: null when absent or listing no name;
// a named variable the scope lacks fails. Taken for writing.
inline TensorLite* OptionalStrictInput(const general::OpDesc& desc, Scope* scope,
                                       const std::string& arg) {
  if (!InputPresent(desc, arg)) return nullptr;
  return FirstVariable(scope, desc.Input(arg))->GetMutable<TensorLite>();
}

inline TensorLite* OptionalStrictOutput(const general::OpDesc& desc, Scope* scope,
                                        const std::string& arg) {
  if (!desc.HasOutput(arg) || desc.Output(arg).empty()) return nullptr;
  return FirstVariable(scope, desc.Output(arg))->GetMutable<TensorLite>();
}

// Every name of an argument in order, each strict and taken for writing; the
// argument must exist, its list may be empty.
inline std::vector<TensorLite*> EveryVariable(Scope* scope, const std::vector<std::string>& names) {
  Check(scope != nullptr);
  std::vector<TensorLite*> tensors;
  for (const auto& name : names) {
    Variable* var = scope->FindVar(name);
    Check(var != nullptr);
    tensors.push_back(var->GetMutable<TensorLite>());
  }
  return tensors;
}

inline std::vector<TensorLite*> EveryInput(const general::OpDesc& desc, Scope* scope,
                                           const std::string& arg) {
  return EveryVariable(scope, desc.Input(arg));
}

inline std::vector<TensorLite*> EveryOutput(const general::OpDesc& desc, Scope* scope,
                                            const std::string& arg) {
  return EveryVariable(scope, desc.Output(arg));
}

// Every name of an argument in order into `list`, emptied first, each
// read-only: the variable must exist and hold a tensor already. A failure
// part-way leaves the tensors bound so far.
inline void BindEveryReadOnlyInput(const general::OpDesc& desc, Scope* scope,
                                   const std::string& arg, std::vector<const TensorLite*>& list) {
  list.clear();
  for (const auto& name : desc.Input(arg)) {
    list.push_back(&FirstVariable(scope, {name})->Get<TensorLite>());
  }
}

inline std::vector<const TensorLite*> EveryReadOnlyInput(const general::OpDesc& desc, Scope* scope,
                                                         const std::string& arg) {
  std::vector<const TensorLite*> tensors;
  BindEveryReadOnlyInput(desc, scope, arg, tensors);
  return tensors;
}

// The first value of a scale attribute; a present but empty list is malformed.
inline float FirstScale(const std::vector<float>& scales) {
  Check(!scales.empty());
  return scales.front();
}

// Only when the operator's copy of its description carries "enable_int8",
// whatever its value: the flag, then "Input0_scale", the weight's scale
// attribute and the output's, each when present.
inline void ReadQuantScales(const general::OpDesc& desc, const std::string& weight_scale,
                            const std::string& output_scale, QuantScales* scales) {
  const auto* info = dynamic_cast<const OpInfo*>(&desc);
  if (info == nullptr || !info->HasAttr("enable_int8")) return;
  scales->enable_int8 = info->GetAttr<bool>("enable_int8");
  if (info->HasInputScale("Input0_scale", true)) {
    scales->input_scale = FirstScale(info->GetInputScale("Input0_scale", true));
  }
  if (info->HasInputScale(weight_scale, true)) {
    scales->weight_scale = info->GetInputScale(weight_scale, true);
  }
  if (info->HasOutputScale(output_scale, true)) {
    scales->output_scale = FirstScale(info->GetOutputScale(output_scale, true));
  }
}

// "is_test", written as an integer (true unless 0) or as a bool.
inline bool IsTestAttr(const general::OpDesc& desc) {
  switch (desc.GetAttrType("is_test")) {
    case OpAttrType::INT:
      return desc.GetAttr<int32_t>("is_test") != 0;
    case OpAttrType::BOOLEAN:
      return desc.GetAttr<bool>("is_test");
    default:
      CheckFailed();
  }
}

// "activation_type", when present, of the operators that fuse relu, relu6 or
// leaky_relu: relu sets the flag, the other two read "alpha"; any other name fails.
inline void ReadFusedReluFamily(const general::OpDesc& desc, std::string* activation_type,
                                bool* fuse_relu, float* alpha) {
  if (!desc.HasAttr("activation_type")) return;
  *activation_type = desc.GetAttr<std::string>("activation_type");
  if (*activation_type == "relu") {
    *fuse_relu = true;
  } else if (*activation_type == "relu6" || *activation_type == "leaky_relu") {
    *alpha = desc.GetAttr<float>("alpha");
  } else {
    CheckFailed();
  }
}

}  // namespace varsok::lite::operators
