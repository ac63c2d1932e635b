/*
 * Reads and edits one operator record whose fields are looked up by string key: its type, its
 * input and output argument lists, and its attributes. The file-local helpers do the list work, so
 * the input and output methods differ only in the field key they pass. Attributes go through two
 * searches: SetAttr uses one that adds a missing entry, GetAttr and GetAttrType use one that fails
 * on it. The object holds just a pointer to the record, so edits land directly in that record,
 * which must outlive the object.
 */
#include "visioninfer/lite/model_parser/naive_buffer/op_desc.h"

#include <limits>

namespace varsok::lite::naive_buffer {
namespace {

using detail::Check;
using VarList = ListBuilder<proto::OpDesc::Var>;
using AttrList = ListBuilder<proto::OpDesc::Attr>;

// Hands back a reference into the record, not a copy; the callers here compare it or copy it
// straight away, before the record can change.
const std::string& Str(const StructBuilder& record, const std::string& field) {
  return record.GetField<StringBuilder>(field).data();
}

std::vector<std::string> Strings(const proto::StringListBuilder& list) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < list.size(); ++i) out.push_back(list.Get(i).data());
  return out;
}

// Copies out the arguments of the first match. A parameter that is present without arguments gives
// an empty vector, while an absent one fails, so the two cases stay distinct.
std::vector<std::string> GetArguments(const VarList& vars, const std::string& param) {
  for (uint64_t i = 0; i < vars.size(); ++i) {
    const auto& var = vars.Get(i);
    if (Str(var, "parameter") == param) {
      return Strings(var.GetField<proto::StringListBuilder>("arguments"));
    }
  }
  // No return follows, so this relies on CheckFailed not coming back to the caller.
  detail::CheckFailed();
}

// Collects the parameter names, not the arguments bound to them: an element with parameter "X" and
// arguments "a" and "b" contributes just "X". Repeated parameters are kept, in list order.
std::vector<std::string> GetArgumentNames(const VarList& vars) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < vars.size(); ++i) out.push_back(Str(vars.Get(i), "parameter"));
  return out;
}

void SetArgument(VarList* vars, const std::string& param, const std::vector<std::string>& args) {
  proto::OpDesc::Var* target = nullptr;
  // Testing target in the condition ends the search at the first match, so a later duplicate of
  // the parameter is left untouched.
  for (uint64_t i = 0; i < vars->size() && !target; ++i) {
    if (Str(vars->Get(i), "parameter") == param) target = vars->GetMutable(i);
  }
  if (!target) {
    target = vars->AddNew();
    target->GetMutableField<StringBuilder>("parameter")->set(param);
  }
  auto* list = target->GetMutableField<proto::StringListBuilder>("arguments");
  // A reused element still holds its old arguments. Without this, setting {c} over {a, b} would
  // give {a, b, c}.
  list->Clear();
  for (const auto& arg : args) list->AddNew()->set(arg);
}

// B must be the element builder the field really uses, and V a type its set accepts. An empty
// vector leaves an empty list, not the previous values.
template <typename B, typename V>
void SetList(proto::OpDesc::Attr* attr, const std::string& field, const std::vector<V>& values) {
  auto* list = attr->GetMutableField<ListBuilder<B>>(field);
  list->Clear();
  for (const auto& v : values) list->AddNew()->set(v);
}

}  // namespace

OpDesc::OpDesc(proto::OpDesc* desc) : desc_(desc) { Check(desc != nullptr); }

std::string OpDesc::Type() const { return Str(*desc_, "type"); }

void OpDesc::SetType(const std::string& type) {
  desc_->GetMutableField<StringBuilder>("type")->set(type);
}

std::vector<std::string> OpDesc::Input(const std::string& param) const {
  return GetArguments(desc_->GetField<VarList>("inputs"), param);
}

std::vector<std::string> OpDesc::Output(const std::string& param) const {
  return GetArguments(desc_->GetField<VarList>("outputs"), param);
}

std::vector<std::string> OpDesc::InputArgumentNames() const {
  return GetArgumentNames(desc_->GetField<VarList>("inputs"));
}

std::vector<std::string> OpDesc::OutputArgumentNames() const {
  return GetArgumentNames(desc_->GetField<VarList>("outputs"));
}

void OpDesc::SetInput(const std::string& param, const std::vector<std::string>& args) {
  SetArgument(desc_->GetMutableField<VarList>("inputs"), param, args);
}

void OpDesc::SetOutput(const std::string& param, const std::vector<std::string>& args) {
  SetArgument(desc_->GetMutableField<VarList>("outputs"), param, args);
}

bool OpDesc::HasAttr(const std::string& name) const {
  const auto& attrs = desc_->GetField<AttrList>("attrs");
  for (uint64_t i = 0; i < attrs.size(); ++i) {
    if (Str(attrs.Get(i), "name") == name) return true;
  }
  return false;
}

OpAttrType OpDesc::GetAttrType(const std::string& name) const {
  const auto type = GetFindAttr(name).GetField<proto::AttrTypeBuilder>("type").data();
  // The test depends on INT and LONGS bounding the accepted enumerators; a type added outside that
  // span fails here until the range is widened.
  Check(type >= OpAttrType::INT && type <= OpAttrType::LONGS);
  return type;
}

std::vector<std::string> OpDesc::AttrNames() const {
  const auto& attrs = desc_->GetField<AttrList>("attrs");
  std::vector<std::string> out;
  for (uint64_t i = 0; i < attrs.size(); ++i) out.push_back(Str(attrs.Get(i), "name"));
  return out;
}

// Find or create: an absent attribute is appended with only its name set, and SetAttr then
// supplies type and value. Because a lookup here can change the record, reads go through
// GetFindAttr.
proto::OpDesc::Attr* OpDesc::FindAttr(const std::string& name) {
  auto* attrs = desc_->GetMutableField<AttrList>("attrs");
  for (uint64_t i = 0; i < attrs->size(); ++i) {
    if (Str(attrs->Get(i), "name") == name) return attrs->GetMutable(i);
  }
  auto* attr = attrs->AddNew();
  attr->GetMutableField<StringBuilder>("name")->set(name);
  return attr;
}

// Const search that fails on a missing name, so an optional attribute needs a HasAttr test first.
const proto::OpDesc::Attr& OpDesc::GetFindAttr(const std::string& name) const {
  const auto& attrs = desc_->GetField<AttrList>("attrs");
  for (uint64_t i = 0; i < attrs.size(); ++i) {
    if (Str(attrs.Get(i), "name") == name) return attrs.Get(i);
  }
  detail::CheckFailed();
}

// T selects one branch at compile time, which writes the type tag and the matching value field
// together; GetAttrType can then tell a reader which T to request. Setting an int64_t over an INT
// attribute of 3 moves the tag to LONG and leaves 3 behind in "i".
template <typename T>
void OpDesc::SetAttr(const std::string& name, const T& value) {
  proto::OpDesc::Attr* attr = FindAttr(name);
  auto set_type = [attr](OpAttrType type) {
    attr->GetMutableField<proto::AttrTypeBuilder>("type")->set(type);
  };
  if constexpr (std::is_same_v<T, int32_t>) {
    set_type(OpAttrType::INT);
    attr->GetMutableField<Int32Builder>("i")->set(value);
  } else if constexpr (std::is_same_v<T, float>) {
    set_type(OpAttrType::FLOAT);
    attr->GetMutableField<Float32Builder>("f")->set(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    set_type(OpAttrType::STRING);
    attr->GetMutableField<StringBuilder>("s")->set(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    set_type(OpAttrType::BOOLEAN);
    attr->GetMutableField<BoolBuilder>("b")->set(value);
  } else if constexpr (std::is_same_v<T, int64_t>) {
    set_type(OpAttrType::LONG);
    attr->GetMutableField<Int64Builder>("l")->set(value);
  } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
    set_type(OpAttrType::INTS);
    SetList<Int32Builder>(attr, "ints", value);
  } else if constexpr (std::is_same_v<T, std::vector<float>>) {
    set_type(OpAttrType::FLOATS);
    SetList<Float32Builder>(attr, "floats", value);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    set_type(OpAttrType::STRINGS);
    SetList<StringBuilder>(attr, "strings", value);
  } else {
    // Reached for T that matched no branch above, so an unsupported type stops the build instead
    // of being stored under the wrong tag.
    static_assert(std::is_same_v<T, std::vector<int64_t>>, "unsupported attribute type");
    set_type(OpAttrType::LONGS);
    SetList<Int64Builder>(attr, "longs", value);
  }
}

template <typename T>
T OpDesc::GetAttr(const std::string& name) const {
  const proto::OpDesc::Attr& attr = GetFindAttr(name);
  if constexpr (std::is_same_v<T, int32_t>) {
    return attr.GetField<Int32Builder>("i").data();
  } else if constexpr (std::is_same_v<T, int16_t>) {
    const int32_t block = attr.GetField<Int32Builder>("block_idx").data();
    // The field is 32 bits wide but the result is 16: 32767 passes and 32768 fails. A bare cast
    // would turn 40000 into -25536.
    Check(block >= std::numeric_limits<int16_t>::min() &&
          block <= std::numeric_limits<int16_t>::max());
    return static_cast<int16_t>(block);
  } else if constexpr (std::is_same_v<T, float>) {
    return attr.GetField<Float32Builder>("f").data();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return attr.GetField<StringBuilder>("s").data();
  } else if constexpr (std::is_same_v<T, bool>) {
    return attr.GetField<BoolBuilder>("b").data();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return attr.GetField<Int64Builder>("l").data();
  } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
    return RepeatedToVector(attr.GetField<ListBuilder<Int32Builder>>("ints"));
  } else if constexpr (std::is_same_v<T, std::vector<float>>) {
    return RepeatedToVector(attr.GetField<ListBuilder<Float32Builder>>("floats"));
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return Strings(attr.GetField<proto::StringListBuilder>("strings"));
  } else {
    static_assert(std::is_same_v<T, std::vector<int64_t>>, "unsupported attribute type");
    return RepeatedToVector(attr.GetField<ListBuilder<Int64Builder>>("longs"));
  }
}

// The template bodies live in this source file, so each supported T has to be instantiated here
// for other sources to link. A new type needs a branch in both templates and a line below. int16_t
// is instantiated apart from the macro because SetAttr has no branch for it.
#define VISIONINFER_NB_ATTR(T)                                       \
  template void OpDesc::SetAttr<T>(const std::string&, const T&); \
  template T OpDesc::GetAttr<T>(const std::string&) const;
VISIONINFER_NB_ATTR(int32_t)
VISIONINFER_NB_ATTR(float)
VISIONINFER_NB_ATTR(std::string)
VISIONINFER_NB_ATTR(bool)
VISIONINFER_NB_ATTR(int64_t)
VISIONINFER_NB_ATTR(std::vector<int32_t>)
VISIONINFER_NB_ATTR(std::vector<float>)
VISIONINFER_NB_ATTR(std::vector<std::string>)
VISIONINFER_NB_ATTR(std::vector<int64_t>)
#undef VISIONINFER_NB_ATTR
template int16_t OpDesc::GetAttr<int16_t>(const std::string&) const;

}  // namespace varsok::lite::naive_buffer
