#include "visioninfer/lite/core/op_lite.h"

#include <optional>
#include <set>

#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite {
namespace {

std::vector<std::string> Names(const general::OpDesc::VarMap& args) {
  std::vector<std::string> names;
  for (const auto& [arg, vars] : args) names.insert(names.end(), vars.begin(), vars.end());
  return names;
}

const std::string* ArgnameOf(const general::OpDesc::VarMap& args, const std::string& value) {
  for (const auto& [arg, vars] : args) {
    for (const auto& var : vars) {
      if (var == value) return &arg;
    }
  }
  return nullptr;
}

bool IndexOf(const general::OpDesc::VarMap& args, const std::string& value, int* out) {
  const std::string* arg = ArgnameOf(args, value);
  if (arg == nullptr) return false;
  const auto& vars = args.at(*arg);
  for (size_t i = 0; i < vars.size(); ++i) {
    if (vars[i] == value) {
      *out = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// argument + index + "_scale" of a listed variable; nullopt when unlisted.
std::optional<std::string> ScaleName(const general::OpDesc::VarMap& args,
                                     const std::string& value) {
  const std::string* arg = ArgnameOf(args, value);
  if (arg == nullptr) return std::nullopt;
  int index = 0;
  IndexOf(args, value, &index);
  return *arg + std::to_string(index) + "_scale";
}

bool SameLod(const LoD& a, const LoD& b) { return a == b; }

}  // namespace

std::vector<std::string> OpInfo::input_names() const { return Names(inputs()); }

std::vector<std::string> OpInfo::output_names() const { return Names(outputs()); }

bool OpInfo::GetInputArgname(const std::string& value_name, std::string* out) const {
  const std::string* arg = ArgnameOf(inputs(), value_name);
  if (arg == nullptr) return false;
  *out = *arg;
  return true;
}

bool OpInfo::GetOutputArgname(const std::string& value_name, std::string* out) const {
  const std::string* arg = ArgnameOf(outputs(), value_name);
  if (arg == nullptr) return false;
  *out = *arg;
  return true;
}

bool OpInfo::GetInputIndex(const std::string& input_name, int* out) const {
  return IndexOf(inputs(), input_name, out);
}

bool OpInfo::GetOutputIndex(const std::string& output_name, int* out) const {
  return IndexOf(outputs(), output_name, out);
}

bool OpInfo::HasInputScale(const std::string& name, bool is_scale_name) const {
  if (is_scale_name) return HasAttr(name);
  auto scale = ScaleName(inputs(), name);
  return scale.has_value() && HasAttr(*scale);
}

bool OpInfo::HasOutputScale(const std::string& name, bool is_scale_name) const {
  if (is_scale_name) return HasAttr(name);
  auto scale = ScaleName(outputs(), name);
  return scale.has_value() && HasAttr(*scale);
}

void OpInfo::SetInputScale(const std::string& name, const std::vector<float>& scale,
                           bool is_scale_name) {
  if (is_scale_name) return SetAttr<std::vector<float>>(name, scale);
  auto attr = ScaleName(inputs(), name);
  Check(attr.has_value());
  Check(!scale.empty());
  SetAttr<std::vector<float>>(*attr, scale);
}

void OpInfo::SetOutputScale(const std::string& name, const std::vector<float>& scale,
                            bool is_scale_name) {
  if (is_scale_name) return SetAttr<std::vector<float>>(name, scale);
  auto attr = ScaleName(outputs(), name);
  Check(attr.has_value());
  Check(!scale.empty());
  SetAttr<std::vector<float>>(*attr, scale);
}

std::vector<float> OpInfo::GetInputScale(const std::string& name, bool is_scale_name) const {
  if (is_scale_name) return GetAttr<std::vector<float>>(name);
  auto attr = ScaleName(inputs(), name);
  Check(attr.has_value());
  return GetAttr<std::vector<float>>(*attr);
}

std::vector<float> OpInfo::GetOutputScale(const std::string& name, bool is_scale_name) const {
  if (is_scale_name) return GetAttr<std::vector<float>>(name);
  auto attr = ScaleName(outputs(), name);
  Check(attr.has_value());
  return GetAttr<std::vector<float>>(*attr);
}

OpLite::~OpLite() = default;

bool OpLite::Attach(const general::OpDesc& opdesc, Scope* scope) {
  Check(scope != nullptr);
  scope_ = scope;
  op_info_ = std::make_unique<OpInfo>(opdesc);
  return AttachImpl(*op_info_, scope);
}

bool OpLite::AttachInput(const general::OpDesc& op_desc, Scope* scope,
                         const std::string& input_name, bool is_dispensable,
                         TensorLite** input_var) {
  const bool present = op_desc.HasInput(input_name) && !op_desc.Input(input_name).empty();
  if (!present) {
    Check(is_dispensable);
    return true;
  }
  *input_var = GetMutableTensor(scope, op_desc.Input(input_name).front());
  return true;
}

bool OpLite::AttachOutput(const general::OpDesc& op_desc, Scope* scope,
                          const std::string& output_name, bool is_dispensable,
                          TensorLite** output_var) {
  const bool present = op_desc.HasOutput(output_name) && !op_desc.Output(output_name).empty();
  if (!present) {
    Check(is_dispensable);
    return true;
  }
  *output_var = GetMutableTensor(scope, op_desc.Output(output_name).front());
  return true;
}

const TensorLite* OpLite::GetTensor(Scope* scope, const std::string& name) const {
  return GetVar<TensorLite>(scope, name);
}

TensorLite* OpLite::GetMutableTensor(Scope* scope, const std::string& name) const {
  return GetMutableVar<TensorLite>(scope, name);
}

std::vector<std::unique_ptr<KernelBase>> OpLite::CreateKernels(const std::vector<Place>& places,
                                                               const std::string& kernel_type) {
  Check(!op_type_.empty());
  std::vector<std::unique_ptr<KernelBase>> kernels;
  auto create_for = [&](const Place& place) {
    for (auto& kernel :
         KernelFactory::Global().Create(op_type_, place.target, place.precision, place.layout)) {
      AttachKernel(kernel.get());
      kernels.push_back(std::move(kernel));
    }
  };
  if (!kernel_type.empty()) {
    std::string op_type;
    std::string alias;
    Place place;
    KernelBase::ParseKernelType(kernel_type, &op_type, &alias, &place);
    create_for(place);
    Check(!kernels.empty());
    return kernels;
  }
  std::set<Place> expanded;
  for (const Place& p : places) {
    expanded.insert(p);
    expanded.insert(Place(p.target, p.precision, DataLayoutType::kAny, 0));
    expanded.insert(Place(p.target, PrecisionType::kAny, p.layout, 0));
    expanded.insert(Place(p.target, PrecisionType::kAny, DataLayoutType::kAny, 0));
  }
  for (const Place& place : expanded) create_for(place);
  return kernels;
}

void OpLite::StaticPickKernel(const std::vector<Place>& valid_targets) {
  auto kernels = CreateKernels(valid_targets);
  kernel_.reset();
  if (!kernels.empty()) kernel_ = std::move(kernels.front());
}

bool OpLite::InferShape() {
  if (param_ != nullptr && param_->input_tensor_ptrs() != nullptr &&
      param_->output_tensor_ptrs() != nullptr) {
    return InferShapeWithCache();
  }
  return InferShapeImpl();
}

bool OpLite::InferShapeWithCache() {
  const auto& inputs = *param_->input_tensor_ptrs();
  auto& outputs = *param_->output_tensor_ptrs();
  bool cached = shapes_recorded_ && last_input_shapes_.size() == inputs.size();
  for (size_t i = 0; cached && i < inputs.size(); ++i) {
    cached = inputs[i]->dims() == last_input_shapes_[i] &&
             SameLod(inputs[i]->lod(), last_input_lods_[i]);
  }
  if (cached && last_output_shapes_.size() == outputs.size()) {
    for (size_t i = 0; i < outputs.size(); ++i) {
      outputs[i]->Resize(last_output_shapes_[i]);
      outputs[i]->set_lod(last_output_lods_[i]);
    }
    return true;
  }
  // A failed inference is reported and leaves the cache unfilled, so the
  // next call infers again instead of reusing outputs that were never shaped.
  if (!InferShapeImpl()) {
    shapes_recorded_ = false;
    return false;
  }
  last_output_shapes_.clear();
  last_output_lods_.clear();
  for (const TensorLite* out : outputs) {
    last_output_shapes_.push_back(out->dims());
    last_output_lods_.push_back(out->lod());
  }
  last_input_shapes_.clear();
  last_input_lods_.clear();
  for (const TensorLite* in : inputs) {
    last_input_shapes_.push_back(in->dims());
    last_input_lods_.push_back(in->lod());
  }
  shapes_recorded_ = true;
  return true;
}

bool OpLite::Run() {
  Check(kernel_ != nullptr);
  kernel_->Launch();
  return true;
}

}  // namespace varsok::lite
