/*
 * Gives typed access to one protobuf operator message that the caller keeps alive. Inputs and
 * outputs are lists of named parameters, each with its arguments, and share one set of helpers;
 * attributes are a list searched by name. Searches are linear and stop at the first match. Setters
 * update that match or append a new entry, so repeated sets of one name do not pile up, while
 * getters fail on an unknown name.
 */
#include "visioninfer/lite/model_parser/pb/op_desc.h"

#include <cstring>
#include <limits>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite::pb {
namespace {

namespace proto = framework::proto;
using Vars = google::protobuf::RepeatedPtrField<proto::OpDesc_Var>;


// Copies the arguments out, so the result stays valid when the message changes. A parameter that
// is present with no arguments gives an empty vector; only an absent one fails.
std::vector<std::string> Arguments(const Vars& vars, const std::string& param) {
  for (const auto& var : vars) {
    if (var.parameter() == param) return {var.arguments().begin(), var.arguments().end()};
  }
  CheckFailed();
}

std::vector<std::string> Parameters(const Vars& vars) {
  std::vector<std::string> out;
  for (const auto& var : vars) out.push_back(var.parameter());
  return out;
}

// Replaces the whole argument list instead of adding to it: setting "X" to {a, b} and then to {c}
// leaves one parameter "X" with {c}. An empty `args` still creates the parameter, so a later read
// of it succeeds.
void SetArguments(Vars* vars, const std::string& param, const std::vector<std::string>& args) {
  proto::OpDesc_Var* target = nullptr;
  for (auto& var : *vars) {
    if (var.parameter() == param) {
      target = &var;
      break;
    }
  }
  if (!target) {
    target = vars->Add();
    target->set_parameter(param);
  }
  target->clear_arguments();
  for (const auto& arg : args) target->add_arguments(arg);
}

// Finds or creates: a missing name is appended with only its name set, and the caller must fill in
// the type and value. Read-only lookups go through GetFindAttr instead, which never adds an entry.
proto::OpDesc_Attr* FindAttr(proto::OpDesc* desc, const std::string& name) {
  for (auto& attr : *desc->mutable_attrs()) {
    if (attr.name() == name) return &attr;
  }
  auto* attr = desc->add_attrs();
  attr->set_name(name);
  return attr;
}

// The position of the first attribute of that name, or -1.
int GetFindAttr(const proto::OpDesc& desc, const std::string& name) {
  for (int i = 0; i < desc.attrs_size(); ++i) {
    if (desc.attrs(i).name() == name) return i;
  }
  return -1;
}

// Works for both numeric and string fields, since Add() on either kind of repeated field returns a
// pointer to the new element. Clearing first makes it a replacement.
template <typename Field, typename V>
void Refill(Field* field, const std::vector<V>& values) {
  field->Clear();
  for (const auto& v : values) *field->Add() = v;
}

}  // namespace

OpDesc::OpDesc(proto::OpDesc* desc) : desc_(desc) { Check(desc != nullptr); }

std::string OpDesc::Type() const { return desc_->type(); }

void OpDesc::SetType(const std::string& type) { desc_->set_type(type); }

std::vector<std::string> OpDesc::Input(const std::string& param) const {
  return Arguments(desc_->inputs(), param);
}

std::vector<std::string> OpDesc::Output(const std::string& param) const {
  return Arguments(desc_->outputs(), param);
}

// Returns the parameter names, the keys that Input accepts, and not the arguments stored under
// them.
std::vector<std::string> OpDesc::InputArgumentNames() const { return Parameters(desc_->inputs()); }

std::vector<std::string> OpDesc::OutputArgumentNames() const {
  return Parameters(desc_->outputs());
}

void OpDesc::SetInput(const std::string& param, const std::vector<std::string>& args) {
  SetArguments(desc_->mutable_inputs(), param, args);
}

void OpDesc::SetOutput(const std::string& param, const std::vector<std::string>& args) {
  SetArguments(desc_->mutable_outputs(), param, args);
}

bool OpDesc::HasAttr(const std::string& name) const { return GetFindAttr(*desc_, name) >= 0; }

OpAttrType OpDesc::GetAttrType(const std::string& name) const {
  // The index is checked before use because a missing name comes back as -1.
  const int i = GetFindAttr(*desc_, name);
  Check(i >= 0);
  // A type number past the last attribute kind names nothing this engine reads.
  const int type = desc_->attrs(i).type();
  Check(type >= 0 && type <= static_cast<int>(OpAttrType::LONGS));
  // The cast goes by number, so OpAttrType must number its kinds as the protobuf enum does.
  return static_cast<OpAttrType>(type);
}

std::vector<std::string> OpDesc::AttrNames() const {
  std::vector<std::string> out;
  for (const auto& attr : desc_->attrs()) out.push_back(attr.name());
  return out;
}

// T picks both the stored type number and the value field at compile time, and the two must stay
// paired in every branch: GetAttrType reports the number, while GetAttr reads the field. Vectors
// replace the earlier contents.
template <typename T>
void OpDesc::SetAttr(const std::string& name, const T& value) {
  proto::OpDesc_Attr* attr = FindAttr(desc_, name);
  if constexpr (std::is_same_v<T, int32_t>) {
    attr->set_type(proto::INT);
    attr->set_i(value);
  } else if constexpr (std::is_same_v<T, float>) {
    attr->set_type(proto::FLOAT);
    attr->set_f(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    attr->set_type(proto::STRING);
    attr->set_s(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    attr->set_type(proto::BOOLEAN);
    attr->set_b(value);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    attr->set_type(proto::LONG);
    attr->set_l(value);
  } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
    attr->set_type(proto::INTS);
    Refill(attr->mutable_ints(), value);
  } else if constexpr (std::is_same_v<T, std::vector<float>>) {
    attr->set_type(proto::FLOATS);
    Refill(attr->mutable_floats(), value);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    attr->set_type(proto::STRINGS);
    Refill(attr->mutable_strings(), value);
  } else {
    static_assert(std::is_same_v<T, std::vector<int64_t>>, "unsupported attribute type");
    attr->set_type(proto::LONGS);
    Refill(attr->mutable_longs(), value);
  }
}

// Each branch must read the same field that SetAttr writes for that T. The int16_t branch has no
// counterpart there, as block indices are only read through this class.
template <typename T>
T OpDesc::GetAttr(const std::string& name) const {
  const int i = GetFindAttr(*desc_, name);
  Check(i >= 0);
  const proto::OpDesc_Attr& attr = desc_->attrs(i);
  if constexpr (std::is_same_v<T, int32_t>) {
    return attr.i();
  } else if constexpr (std::is_same_v<T, int16_t>) {
    // An index of 40000 is above 32767 and fails here; the bare cast would turn it into -25536.
    Check(attr.block_idx() >= std::numeric_limits<int16_t>::min() &&
          attr.block_idx() <= std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(attr.block_idx());
  } else if constexpr (std::is_same_v<T, float>) {
    return attr.f();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return attr.s();
  } else if constexpr (std::is_same_v<T, bool>) {
    return attr.b();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return attr.l();
  } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
    return {attr.ints().begin(), attr.ints().end()};
  } else if constexpr (std::is_same_v<T, std::vector<float>>) {
    return {attr.floats().begin(), attr.floats().end()};
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return {attr.strings().begin(), attr.strings().end()};
  } else {
    static_assert(std::is_same_v<T, std::vector<int64_t>>, "unsupported attribute type");
    return {attr.longs().begin(), attr.longs().end()};
  }
}

// The template bodies live in this source file, so other sources can link only against the types
// instantiated here. A new attribute type needs a branch in SetAttr and in GetAttr as well as a
// line below.
#define VISIONINFER_PB_ATTR(T)                                    \
  template void OpDesc::SetAttr<T>(const std::string&, const T&); \
  template T OpDesc::GetAttr<T>(const std::string&) const;
VISIONINFER_PB_ATTR(int32_t)
VISIONINFER_PB_ATTR(float)
VISIONINFER_PB_ATTR(std::string)
VISIONINFER_PB_ATTR(bool)
VISIONINFER_PB_ATTR(int64_t)
VISIONINFER_PB_ATTR(std::vector<int32_t>)
VISIONINFER_PB_ATTR(std::vector<float>)
VISIONINFER_PB_ATTR(std::vector<std::string>)
VISIONINFER_PB_ATTR(std::vector<int64_t>)
#undef VISIONINFER_PB_ATTR
template int16_t OpDesc::GetAttr<int16_t>(const std::string&) const;

}  // namespace varsok::lite::pb
