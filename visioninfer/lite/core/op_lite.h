#pragma once
// The base of every operator: binds it to its description and the scope that
// holds its variables, creates its candidate kernels, infers output shapes
// (skipped while input shapes and sequence offsets stay the same) and runs
// its kernel.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/op_params.h"
#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite {

// Marker base of what the operator registry creates.
class Registry {};

// The operator's own copy of its description, with queries from variable
// names back to their arguments and the per-argument quantisation scales.
class OpInfo : public general::OpDesc {
 public:
  OpInfo() = default;
  explicit OpInfo(const general::OpDesc& desc) : general::OpDesc(desc) {}

  // Every variable of every argument, arguments in name order; duplicates stay.
  std::vector<std::string> input_names() const;
  std::vector<std::string> output_names() const;
  // The first argument (in name order) listing the variable; false when none does.
  bool GetInputArgname(const std::string& value_name, std::string* out) const;
  bool GetOutputArgname(const std::string& value_name, std::string* out) const;
  bool GetInputIndex(const std::string& input_name, int* out) const;
  bool GetOutputIndex(const std::string& output_name, int* out) const;

  // A scale lives in the FLOATS attribute argument + index + "_scale"
  // (Input0_scale); with is_scale_name the name is that attribute itself.
  bool HasInputScale(const std::string& name, bool is_scale_name = false) const;
  bool HasOutputScale(const std::string& name, bool is_scale_name = false) const;
  void SetInputScale(const std::string& name, const std::vector<float>& scale,
                     bool is_scale_name = false);
  void SetOutputScale(const std::string& name, const std::vector<float>& scale,
                      bool is_scale_name = false);
  std::vector<float> GetInputScale(const std::string& name, bool is_scale_name = false) const;
  std::vector<float> GetOutputScale(const std::string& name, bool is_scale_name = false) const;
};

class OpLite : public Registry {
 public:
  OpLite() = default;
  explicit OpLite(const std::string& type) : op_type_(type) {}
  virtual ~OpLite();

  virtual bool CheckShape() const { return true; }
  virtual bool InferShapeImpl() const { return true; }
  // With a parameter record that lists its tensors, infers through the shape
  // cache; otherwise InferShapeImpl. false when the inference fails; the
  // runtime program then stops the run.
  virtual bool InferShape();
  // Launches the kernel; throws without one.
  virtual bool Run();
  virtual bool run_once() const { return false; }
  virtual std::string DebugString() const = 0;
  virtual std::string SerializedOpInfo() const { return "N/A"; }
  // Gives the kernel a copy of the parameter record.
  virtual void AttachKernel(KernelBase* kernel) = 0;
  virtual bool AttachImpl(const general::OpDesc& opdesc, Scope* scope) = 0;
  // Keeps the first kernel that the valid places yield.
  virtual void StaticPickKernel(const std::vector<Place>& valid_targets);
  // Control-flow operators hold the whole program for their sub-blocks.
  virtual void SetProgramDesc(std::shared_ptr<general::ProgramDesc>) {}
  virtual std::shared_ptr<general::ProgramDesc> GetProgramDesc() const { return nullptr; }

  // Stores the scope and a copy of the description, then AttachImpl on that copy.
  bool Attach(const general::OpDesc& opdesc, Scope* scope);
  // Kernels for the places and their kAny widenings, in place order; with a
  // kernel type text only those registered for exactly its place.
  std::vector<std::unique_ptr<KernelBase>> CreateKernels(const std::vector<Place>& places,
                                                         const std::string& kernel_type = "");

  const std::string& op_type() const { return op_type_; }
  Scope* scope() { return scope_; }
  const OpInfo* op_info() const { return op_info_.get(); }
  OpInfo* mutable_op_info() { return op_info_.get(); }
  KernelBase* kernel() { return kernel_.get(); }
  const std::vector<Place>& valid_places() const { return valid_places_; }
  void SetValidPlaces(const std::vector<Place>& places) { valid_places_ = places; }
  const Place& kernel_place() const { return kernel_place_; }

 protected:
  // Binds the first variable of an argument; an absent or empty argument is
  // an error unless dispensable, and then leaves *out untouched.
  bool AttachInput(const general::OpDesc& op_desc, Scope* scope, const std::string& input_name,
                   bool is_dispensable, TensorLite** input_var);
  bool AttachOutput(const general::OpDesc& op_desc, Scope* scope, const std::string& output_name,
                    bool is_dispensable, TensorLite** output_var);
  // The variable must exist and hold a tensor.
  const TensorLite* GetTensor(Scope* scope, const std::string& name) const;
  // The variable must exist; an empty one becomes a tensor.
  TensorLite* GetMutableTensor(Scope* scope, const std::string& name) const;
  template <typename T>
  const T* GetVar(Scope* scope, const std::string& name) const;
  template <typename T>
  T* GetMutableVar(Scope* scope, const std::string& name) const;

  bool InferShapeWithCache();

  Scope* scope_{nullptr};
  std::unique_ptr<KernelBase> kernel_;
  std::string op_type_;
  std::vector<Place> valid_places_;
  Place kernel_place_{TargetType::kHost, PrecisionType::kFloat, DataLayoutType::kNCHW, 0};
  std::unique_ptr<OpInfo> op_info_;
  std::vector<DDimLite> last_input_shapes_;
  std::vector<LoD> last_input_lods_;
  std::vector<DDimLite> last_output_shapes_;
  std::vector<LoD> last_output_lods_;
  bool shapes_recorded_{false};
  operators::ParamBase* param_{nullptr};
};

template <typename T>
const T* OpLite::GetVar(Scope* scope, const std::string& name) const {
  Variable* var = scope->FindVar(name);
  Check(var != nullptr);
  return &var->Get<T>();
}

template <typename T>
T* OpLite::GetMutableVar(Scope* scope, const std::string& name) const {
  Variable* var = scope->FindVar(name);
  Check(var != nullptr);
  return var->GetMutable<T>();
}

}  // namespace varsok::lite
