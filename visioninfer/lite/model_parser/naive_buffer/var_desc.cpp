/*
 * Reads and writes the name, kind and persistable flag of one naive-buffer variable record through
 * a pointer it does not own, so the record must outlive the accessor. Each accessor finds its
 * field by a string key and a builder type, and both have to match the record's layout. The kind
 * sits one level deeper, in a nested record.
 */
#include "visioninfer/lite/model_parser/naive_buffer/var_desc.h"

namespace varsok::lite::naive_buffer {
namespace {

// A plain range test, so it relies on the kinds being numbered without foreign values between
// LOD_TENSOR and READER.
bool IsVariableKind(VarDataType type) {
  return type >= VarDataType::LOD_TENSOR && type <= VarDataType::READER;
}

}  // namespace

using detail::Check;

VarDesc::VarDesc(proto::VarDesc* desc) : desc_(desc) { Check(desc != nullptr); }

std::string VarDesc::Name() const { return desc_->GetField<StringBuilder>("name").data(); }

void VarDesc::SetName(std::string name) {
  desc_->GetMutableField<StringBuilder>("name")->set(std::move(name));
}

const proto::VarType& VarDesc::GetVarType() const {
  return desc_->GetField<proto::VarType>("type");
}

proto::VarType* VarDesc::GetMutableVarType() {
  return desc_->GetMutableField<proto::VarType>("type");
}

VarDataType VarDesc::GetType() const {
  const VarDataType type = GetVarType().GetField<proto::VarDataTypeBuilder>("type").data();
  Check(IsVariableKind(type));
  return type;
}

void VarDesc::SetType(VarDataType type) {
  Check(IsVariableKind(type));
  GetMutableVarType()->GetMutableField<proto::VarDataTypeBuilder>("type")->set(type);
}

bool VarDesc::Persistable() const { return desc_->GetField<BoolBuilder>("persistable").data(); }

void VarDesc::SetPersistable(bool persistable) {
  desc_->GetMutableField<BoolBuilder>("persistable")->set(persistable);
}

std::vector<int64_t> VarDesc::GetShape() const { detail::CheckFailed(); }

}  // namespace varsok::lite::naive_buffer
