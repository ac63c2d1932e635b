/*
 * Reads and writes one protobuf variable message in place, translating between the engine's type
 * numbers and the message's. The shape and element type of a single tensor go through two lookups,
 * one const and one mutable, that choose the submessage from the stored kind, so SetType has to
 * come before the setters that depend on it. Reader variables keep a list of entries instead, and
 * their vector setters resize that list before filling it. Unmet conditions end in Check or
 * CheckFailed.
 */
#include "visioninfer/lite/model_parser/pb/var_desc.h"


#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite::pb {
namespace {

namespace proto = framework::proto;

// The message numbers kinds LOD_TENSOR..READER 7..15, the engine 10..18.
constexpr int kKindOffset = 3;

// An absent type reads as 0, the number of BOOL. No kind has that number, so range checks and
// switches on the result refuse an untyped variable without a separate presence test.
int StoredKind(const proto::VarDesc& desc) { return desc.has_type() ? desc.type().type() : 0; }

// The presence checks of every tensor description lookup.
void CheckTyped(const proto::VarDesc& desc) {
  // Both levels are tested because the outer type message can exist while the kind inside it is
  // unset.
  Check(desc.has_type() && desc.type().has_type());
}

// Allocated once and never deleted, so the returned reference stays valid even while other static
// objects are destroyed.
const proto::VarType_TensorDesc& EmptyTensorDesc() {
  static const proto::VarType_TensorDesc* empty = new proto::VarType_TensorDesc();
  return *empty;
}

}  // namespace

VarDesc::VarDesc(proto::VarDesc* desc) : desc_(desc) { Check(desc != nullptr); }

std::string VarDesc::Name() const { return desc_->name(); }

void VarDesc::SetName(std::string name) { desc_->set_name(std::move(name)); }

VarDataType VarDesc::GetType() const {
  const int kind = StoredKind(*desc_);
  // Checked before the shift, so the cast yields only LOD_TENSOR to READER; a stored 7 becomes the
  // engine's 10.
  Check(kind >= proto::VarType_Type_LOD_TENSOR && kind <= proto::VarType_Type_READER);
  return static_cast<VarDataType>(kind + kKindOffset);
}

void VarDesc::SetType(VarDataType type) {
  Check(type >= VarDataType::LOD_TENSOR && type <= VarDataType::READER);
  // Only the kind number changes. Submessages filled under an earlier kind are not cleared here.
  desc_->mutable_type()->set_type(
      static_cast<proto::VarType_Type>(static_cast<int>(type) - kKindOffset));
}

bool VarDesc::Persistable() const { return desc_->persistable(); }

void VarDesc::SetPersistable(bool persistable) { desc_->set_persistable(persistable); }

const proto::VarType_TensorDesc& VarDesc::tensor_desc() const {
  CheckTyped(*desc_);
  const auto& type = desc_->type();
  switch (type.type()) {
    case proto::VarType_Type_LOD_TENSOR:
      return type.lod_tensor().tensor();
    case proto::VarType_Type_LOD_TENSOR_ARRAY:
      return type.tensor_array().tensor();
    case proto::VarType_Type_SELECTED_ROWS:
      // Selected rows are a tensor description themselves, with no wrapper around it, which is why
      // they have a shape but no LoD level.
      return type.selected_rows();
    default:
      return EmptyTensorDesc();
  }
}

// Unlike the const lookup, this creates a missing submessage and fails for kinds without a
// description. Handing out the shared empty one would let a write to one variable show up in
// others.
proto::VarType_TensorDesc* VarDesc::mutable_tensor_desc() {
  CheckTyped(*desc_);
  auto* type = desc_->mutable_type();
  switch (type->type()) {
    case proto::VarType_Type_LOD_TENSOR:
      return type->mutable_lod_tensor()->mutable_tensor();
    case proto::VarType_Type_LOD_TENSOR_ARRAY:
      return type->mutable_tensor_array()->mutable_tensor();
    case proto::VarType_Type_SELECTED_ROWS:
      return type->mutable_selected_rows();
    default:
      CheckFailed();
  }
}

std::vector<int64_t> VarDesc::GetShape() const {
  const auto& dims = tensor_desc().dims();
  return {dims.begin(), dims.end()};
}

void VarDesc::SetShape(const std::vector<int64_t>& dims) {
  auto* desc = mutable_tensor_desc();
  desc->clear_dims();
  for (int64_t d : dims) desc->add_dims(d);
}

void VarDesc::SetDataType(VarDataType type) {
  const int value = static_cast<int>(type);
  // LOD_TENSOR is 10 in the engine, so 0 to 9 pass and the index stays inside the ten-entry table
  // below.
  Check(value >= 0 && value < static_cast<int>(VarDataType::LOD_TENSOR));
  // Indexed by the engine's number, so the order of the entries must follow the engine's enum:
  // index 5 gives FP32 and index 7 gives SIZE_T.
  static constexpr proto::VarType_Type kStored[] = {
      proto::VarType_Type_BOOL,  proto::VarType_Type_INT16,  proto::VarType_Type_INT32,
      proto::VarType_Type_INT64, proto::VarType_Type_FP16,   proto::VarType_Type_FP32,
      proto::VarType_Type_FP64,  proto::VarType_Type_SIZE_T, proto::VarType_Type_UINT8,
      proto::VarType_Type_INT8};
  mutable_tensor_desc()->set_data_type(kStored[value]);
}

VarDataType VarDesc::GetDataType() const {
  CheckTyped(*desc_);
  // A tensor array reports BOOL here even if SetDataType stored another type in its description.
  if (desc_->type().type() != proto::VarType_Type_LOD_TENSOR) return VarDataType::BOOL;
  const int stored = tensor_desc().data_type();
  // BOOL to FP64 have the same numbers on both sides, so a stored 5 is FP32 without a table. The
  // element types after them are mapped one by one, and a stored kind number fails.
  if (stored >= 0 && stored <= proto::VarType_Type_FP64) return static_cast<VarDataType>(stored);
  switch (stored) {
    case proto::VarType_Type_SIZE_T:
      return VarDataType::SIZE_T;
    case proto::VarType_Type_UINT8:
      return VarDataType::UINT8;
    case proto::VarType_Type_INT8:
      return VarDataType::INT8;
    default:
      CheckFailed();
  }
}

int32_t VarDesc::GetLoDLevel() const {
  switch (StoredKind(*desc_)) {
    case proto::VarType_Type_LOD_TENSOR:
      return desc_->type().lod_tensor().lod_level();
    case proto::VarType_Type_LOD_TENSOR_ARRAY:
      return desc_->type().tensor_array().lod_level();
    // Untyped variables and selected rows end up here too.
    default:
      CheckFailed();
  }
}

void VarDesc::SetLoDLevel(int32_t level) {
  switch (StoredKind(*desc_)) {
    case proto::VarType_Type_LOD_TENSOR:
      desc_->mutable_type()->mutable_lod_tensor()->set_lod_level(level);
      break;
    case proto::VarType_Type_LOD_TENSOR_ARRAY:
      desc_->mutable_type()->mutable_tensor_array()->set_lod_level(level);
      break;
    default:
      CheckFailed();
  }
}

void VarDesc::CheckReader() const { Check(StoredKind(*desc_) == proto::VarType_Type_READER); }

size_t VarDesc::GetTensorDescNum() const {
  CheckReader();
  return static_cast<size_t>(desc_->type().reader().lod_tensor_size());
}

void VarDesc::SetTensorDescNum(size_t num) {
  CheckReader();
  auto* list = desc_->mutable_type()->mutable_reader()->mutable_lod_tensor();
  // Clears even when the count already matches, so a direct call always empties the entries. The
  // vector setters compare the counts first to avoid that.
  list->Clear();
  for (size_t i = 0; i < num; ++i) list->Add();
}

// The pointers lead into the message's own entries, so they must be fetched after any resize;
// clearing the list makes them unusable. A missing tensor is created on the way.
std::vector<proto::VarType_TensorDesc*> VarDesc::mutable_tensor_descs() {
  CheckTyped(*desc_);
  CheckReader();
  std::vector<proto::VarType_TensorDesc*> out;
  for (auto& entry : *desc_->mutable_type()->mutable_reader()->mutable_lod_tensor()) {
    out.push_back(entry.mutable_tensor());
  }
  return out;
}

std::vector<std::vector<int64_t>> VarDesc::GetShapes() const {
  CheckTyped(*desc_);
  CheckReader();
  std::vector<std::vector<int64_t>> out;
  for (const auto& entry : desc_->type().reader().lod_tensor()) {
    // Each entry adds one shape, an empty one if it has no dimensions, so positions match those of
    // GetDataTypes and GetLoDLevels.
    out.emplace_back(entry.tensor().dims().begin(), entry.tensor().dims().end());
  }
  return out;
}

void VarDesc::SetShapes(const std::vector<std::vector<int64_t>>& shapes) {
  CheckReader();
  // With an equal count the types and levels already set survive. Going from two shapes to three
  // resets them, so they have to be set again afterwards.
  if (GetTensorDescNum() != shapes.size()) SetTensorDescNum(shapes.size());
  auto descs = mutable_tensor_descs();
  for (size_t i = 0; i < shapes.size(); ++i) {
    descs[i]->clear_dims();
    for (int64_t d : shapes[i]) descs[i]->add_dims(d);
  }
}

std::vector<int32_t> VarDesc::GetDataTypes() const {
  CheckTyped(*desc_);
  CheckReader();
  std::vector<int32_t> out;
  for (const auto& entry : desc_->type().reader().lod_tensor()) {
    out.push_back(entry.tensor().data_type());
  }
  return out;
}

void VarDesc::SetDataTypes(const std::vector<int32_t>& types) {
  CheckReader();
  // Stored as given; a value outside the enum would be unserialisable, so refuse it.
  for (int32_t t : types) Check(proto::VarType_Type_IsValid(t));
  // Runs after the whole input has been validated, so a refused value leaves the list as it was.
  if (GetTensorDescNum() != types.size()) SetTensorDescNum(types.size());
  auto descs = mutable_tensor_descs();
  for (size_t i = 0; i < types.size(); ++i) {
    descs[i]->set_data_type(static_cast<proto::VarType_Type>(types[i]));
  }
}

std::vector<int32_t> VarDesc::GetLoDLevels() const {
  CheckReader();
  std::vector<int32_t> out;
  for (const auto& entry : desc_->type().reader().lod_tensor()) out.push_back(entry.lod_level());
  return out;
}

void VarDesc::SetLoDLevels(const std::vector<int32_t>& levels) {
  CheckReader();
  if (GetTensorDescNum() != levels.size()) SetTensorDescNum(levels.size());
  auto* list = desc_->mutable_type()->mutable_reader()->mutable_lod_tensor();
  // The level sits on the entry beside its tensor, so this goes through the entries and not
  // through mutable_tensor_descs.
  for (size_t i = 0; i < levels.size(); ++i) list->Mutable(static_cast<int>(i))->set_lod_level(levels[i]);
}

}  // namespace varsok::lite::pb
