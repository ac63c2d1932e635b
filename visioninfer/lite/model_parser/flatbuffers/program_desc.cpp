/*
 * Converts programs between FlatBuffers bytes and editable object records. Loading verifies the
 * bytes, checks the alignment of 64-bit lists, unpacks everything into records, then builds
 * wrappers that borrow them. Edits go straight to the records, and the finished buffer shows them
 * only after the next SyncBuffer, which packs the whole tree from the leaves up. Blocks and
 * programs own lists of wrappers parallel to their record lists, so each change of a list made
 * here is followed at once by a sync. Type numbers pass through ConvertVarType in both directions
 * because stored and engine numbering differ.
 */
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/flatbuffers/keyed_list.h"

namespace varsok::lite::fbs {
namespace {

using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

// Scalars equal to their default are left out and every list of a packed record is
// written, even empty, so what one engine writes another reads field for field.
Offset<proto::VarType_::TensorDesc> PackTensor(FlatBufferBuilder& fbb,
                                               const proto::VarType_::TensorDescT& t) {
  // The builder cannot nest objects: strings, vectors and child tables must be finished before the
  // table that refers to them is started. Every Pack function therefore creates its children first
  // and its own table last.
  auto dims = fbb.CreateVector(t.dims);
  return proto::VarType_::CreateTensorDesc(fbb, t.data_type, dims);
}

// T is an owning pointer to a tensor record. A null one gives offset 0, which leaves the field out
// of the parent table, so an absent tensor stays distinct from a tensor with empty dims.
template <typename T>
Offset<proto::VarType_::TensorDesc> PackOptionalTensor(FlatBufferBuilder& fbb, const T& t) {
  return t ? PackTensor(fbb, *t) : 0;
}

// The tensor may be absent while lod_level is still kept, since the level belongs to this record
// and not to the tensor.
Offset<proto::VarType_::LoDTensorDesc> PackLoDTensor(FlatBufferBuilder& fbb,
                                                     const proto::VarType_::LoDTensorDescT& t) {
  auto tensor = PackOptionalTensor(fbb, t.tensor);
  return proto::VarType_::CreateLoDTensorDesc(fbb, tensor, t.lod_level);
}

// Packs each kind of description that is present, whatever t.type says, so a record carrying
// several of them loses none in a load and save.
Offset<proto::VarType> PackVarType(FlatBufferBuilder& fbb, const proto::VarTypeT& t) {
  auto selected_rows = PackOptionalTensor(fbb, t.selected_rows);
  auto lod_tensor = t.lod_tensor ? PackLoDTensor(fbb, *t.lod_tensor) : 0;
  Offset<proto::VarType_::LoDTensorArrayDesc> tensor_array = 0;
  if (t.tensor_array) {
    auto tensor = PackOptionalTensor(fbb, t.tensor_array->tensor);
    tensor_array =
        proto::VarType_::CreateLoDTensorArrayDesc(fbb, tensor, t.tensor_array->lod_level);
  }
  Offset<proto::VarType_::ReaderDesc> reader = 0;
  if (t.reader) {
    // The item tables are all built before the vector of their offsets, as a vector under
    // construction cannot be interrupted by another object.
    std::vector<Offset<proto::VarType_::LoDTensorDesc>> items;
    for (const auto& item : t.reader->lod_tensor) items.push_back(PackLoDTensor(fbb, *item));
    reader = proto::VarType_::CreateReaderDesc(fbb, fbb.CreateVector(items));
  }
  Offset<proto::VarType_::Tuple> tuple = 0;
  if (t.tuple) {
    // The record holds enum values while the buffer's list holds 32-bit integers, so the elements
    // are copied into a list of the stored width first.
    std::vector<int32_t> types(t.tuple->element_type.begin(), t.tuple->element_type.end());
    tuple = proto::VarType_::CreateTuple(fbb, fbb.CreateVector(types));
  }
  return proto::CreateVarType(fbb, t.type, selected_rows, lod_tensor, tensor_array, reader, tuple);
}

Offset<proto::VarDesc> PackVar(FlatBufferBuilder& fbb, const proto::VarDescT& v) {
  auto name = fbb.CreateString(v.name);
  // A variable without a type is written without one. Records that a VarDesc has wrapped have one
  // by then, because InitType fills it in.
  auto type = v.type ? PackVarType(fbb, *v.type) : 0;
  return proto::CreateVarDesc(fbb, name, type, v.persistable, v.need_check_feed);
}

// Keeps the order of the records, so a list sorted by parameter in memory is still sorted in the
// buffer, as the key search of a later reader needs.
Offset<flatbuffers::Vector<Offset<proto::OpDesc_::Var>>> PackArguments(
    FlatBufferBuilder& fbb, const std::vector<std::unique_ptr<proto::OpDesc_::VarT>>& vars) {
  std::vector<Offset<proto::OpDesc_::Var>> items;
  for (const auto& v : vars) {
    auto parameter = fbb.CreateString(v->parameter);
    auto arguments = fbb.CreateVectorOfStrings(v->arguments);
    items.push_back(proto::OpDesc_::CreateVar(fbb, parameter, arguments));
  }
  return fbb.CreateVector(items);
}

// Writes the members for all attribute types and not just the one a.type selects. An attribute
// holding only an int thus also carries empty lists, and the reader relies on the type to know
// which member counts.
Offset<proto::OpDesc_::Attr> PackAttr(FlatBufferBuilder& fbb, const proto::OpDesc_::AttrT& a) {
  auto name = fbb.CreateString(a.name);
  // Every empty text of the buffer shares one string.
  auto s = a.s.empty() ? fbb.CreateSharedString("") : fbb.CreateString(a.s);
  auto ints = fbb.CreateVector(a.ints);
  auto floats = fbb.CreateVector(a.floats);
  auto strings = fbb.CreateVectorOfStrings(a.strings);
  // A vector of bool has no contiguous array of elements to hand to the builder, so each flag is
  // widened to one byte: true, false, true becomes 1, 0, 1.
  std::vector<uint8_t> bool_bytes(a.bools.begin(), a.bools.end());
  auto bools = fbb.CreateVector(bool_bytes);
  auto blocks_idx = fbb.CreateVector(a.blocks_idx);
  auto longs = fbb.CreateVector(a.longs);
  return proto::OpDesc_::CreateAttr(fbb, name, a.type, a.i, a.f, s, ints, floats, strings, a.b,
                                    bools, a.block_idx, a.l, blocks_idx, longs);
}

// Attributes keep their record order, which has to be ascending by name for HasAttr, GetAttr and
// GetAttrType to find them after a reload.
Offset<proto::OpDesc> PackOp(FlatBufferBuilder& fbb, const proto::OpDescT& op) {
  auto type = fbb.CreateString(op.type);
  auto inputs = PackArguments(fbb, op.inputs);
  auto outputs = PackArguments(fbb, op.outputs);
  std::vector<Offset<proto::OpDesc_::Attr>> items;
  for (const auto& a : op.attrs) items.push_back(PackAttr(fbb, *a));
  auto attrs = fbb.CreateVector(items);
  return proto::CreateOpDesc(fbb, type, inputs, outputs, attrs, op.is_target);
}

// Variables and operators go out in list order, so the indices accepted by GetVar and GetOp mean
// the same entries after a reload.
Offset<proto::BlockDesc> PackBlock(FlatBufferBuilder& fbb, const proto::BlockDescT& b) {
  std::vector<Offset<proto::VarDesc>> vars;
  for (const auto& v : b.vars) vars.push_back(PackVar(fbb, *v));
  auto var_list = fbb.CreateVector(vars);
  std::vector<Offset<proto::OpDesc>> ops;
  for (const auto& op : b.ops) ops.push_back(PackOp(fbb, *op));
  auto op_list = fbb.CreateVector(ops);
  return proto::CreateBlockDesc(fbb, b.idx, b.parent_idx, var_list, op_list, b.forward_block_idx);
}

Offset<proto::OpVersionMap> PackOpVersionMap(FlatBufferBuilder& fbb,
                                             const proto::OpVersionMapT& map) {
  std::vector<Offset<proto::OpVersionMap_::OpVersionPair>> pairs;
  for (const auto& p : map.pair) {
    auto name = fbb.CreateString(p->op_name);
    // A pair without a version record is written with its name alone, and stays distinguishable
    // from one whose version is the default.
    auto version = p->op_version ? proto::CreateOpVersion(fbb, p->op_version->version) : 0;
    pairs.push_back(proto::OpVersionMap_::CreateOpVersionPair(fbb, name, version));
  }
  return proto::CreateOpVersionMap(fbb, fbb.CreateVector(pairs));
}

// With three entries, 0 to 2 pass and -1 or 3 fail. The pointer is borrowed; it survives growth of
// the list, because the list moves only its owning pointers and not the records, and it ends when
// the record is removed.
template <typename T>
T* At(const std::vector<std::unique_ptr<T>>& list, int32_t i) {
  Check(i >= 0 && static_cast<size_t>(i) < list.size());
  return list[static_cast<size_t>(i)].get();
}

// New wrapper positions are made, surplus ones dropped from the back, and a
// wrapper whose record moved is rebuilt; one whose record stayed survives.
template <typename Wrapper, typename Record>
void SyncWrappers(std::vector<std::unique_ptr<Wrapper>>* wrappers,
                  const std::vector<std::unique_ptr<Record>>& records) {
  // Growing adds null wrappers, which the loop then builds. With two wrappers and three records,
  // the first two are kept if their records are the same and only the third is made.
  wrappers->resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    auto& w = (*wrappers)[i];
    // Identity is judged by address alone. A sync must therefore follow each removal before new
    // records are added, or a new record at a freed address would pass for the old one and keep
    // its stale wrapper.
    if (!w || w->raw_desc() != records[i].get()) w = std::make_unique<Wrapper>(records[i].get());
  }
}

// The verifier checks a list's length field but not that 64-bit elements are
// 8-byte aligned; a forged buffer could otherwise make every read of them a
// misaligned load. Builders do not align empty lists.
bool Aligned(const flatbuffers::Vector<int64_t>* list) {
  // Tests the real address of the elements, which gives the same answer as the offset within the
  // buffer only because Unpack makes the buffer's start 8-byte aligned.
  return list == nullptr || list->size() == 0 ||
         reinterpret_cast<uintptr_t>(list->Data()) % alignof(int64_t) == 0;
}

bool Aligned(const proto::VarType_::TensorDesc* tensor) {
  return tensor == nullptr || Aligned(tensor->dims());
}

// Visits the dims of every tensor a variable type can hold and the longs of every attribute. It
// follows offsets without bounds checks, so it may run only after the verifier has passed, and it
// must run before unpacking reads the elements. A new 64-bit list in the schema needs a step here.
bool LongListsAligned(const proto::ProgramDesc& program) {
  // Absent tables and lists pass at each level, since there is nothing in them to misread.
  if (program.blocks() == nullptr) return true;
  for (const auto* block : *program.blocks()) {
    if (block->vars() != nullptr) {
      for (const auto* var : *block->vars()) {
        const auto* type = var->type();
        if (type == nullptr) continue;
        if (!Aligned(type->selected_rows())) return false;
        if (type->lod_tensor() && !Aligned(type->lod_tensor()->tensor())) return false;
        if (type->tensor_array() && !Aligned(type->tensor_array()->tensor())) return false;
        if (type->reader() && type->reader()->lod_tensor()) {
          for (const auto* item : *type->reader()->lod_tensor()) {
            if (!Aligned(item->tensor())) return false;
          }
        }
      }
    }
    if (block->ops() == nullptr) continue;
    for (const auto* op : *block->ops()) {
      if (op->attrs() == nullptr) continue;
      for (const auto* attr : *op->attrs()) {
        if (!Aligned(attr->longs())) return false;
      }
    }
  }
  return true;
}

}  // namespace

// Maps stored numbers to engine ones: 0 to 6 stay, 7 to 15 become 10 to 18, 17 and 18 become 19
// and 20, and 19 to 21 fill the gap at 7 to 9. For example, stored 20 gives 8. The number 16 and
// anything beyond 21 or below 0 fails.
VarDataType ConvertVarType(int32_t stored) {
  if (stored >= 0 && stored <= 6) return static_cast<VarDataType>(stored);
  if (stored >= 7 && stored <= 15) return static_cast<VarDataType>(stored + 3);
  if (stored == 17 || stored == 18) return static_cast<VarDataType>(stored + 2);
  if (stored >= 19 && stored <= 21) return static_cast<VarDataType>(stored - 12);
  CheckFailed();
}

// The exact inverse of the function above, range by range, so a value survives a round trip:
// engine 8 gives stored 20, which reads back as 8. A change to one function needs the matching
// change in the other.
int32_t ConvertVarType(VarDataType type) {
  const auto v = static_cast<int32_t>(type);
  if (v >= 0 && v <= 6) return v;
  if (v >= 7 && v <= 9) return v + 12;
  if (v >= 10 && v <= 18) return v - 3;
  if (v == 19 || v == 20) return v - 2;
  CheckFailed();
}

// Wrapping can alter the record, as InitType adds a missing type. The null check has to come first
// because InitType dereferences the record.
VarDesc::VarDesc(proto::VarDescT* desc) : desc_(desc) {
  Check(desc != nullptr);
  InitType();
}

// Fills in only a type that is missing altogether; an existing type is left as it is, even without
// a LoD tensor. The cached type_ points into the record, so desc_->type must not be replaced while
// this wrapper is in use.
void VarDesc::InitType() {
  if (!desc_->type) {
    desc_->type = std::make_unique<proto::VarTypeT>();
    desc_->type->lod_tensor = std::make_unique<proto::VarType_::LoDTensorDescT>();
    desc_->type->lod_tensor->tensor = std::make_unique<proto::VarType_::TensorDescT>();
  }
  type_ = desc_->type.get();
}

std::string VarDesc::Name() const { return desc_->name; }
void VarDesc::SetName(std::string name) { desc_->name = std::move(name); }
VarDataType VarDesc::GetType() const { return ConvertVarType(type_->type); }
void VarDesc::SetType(VarDataType type) {
  // Converted to the stored numbering before the cast, since the enum of the record uses stored
  // numbers: engine 7 is kept as 19.
  type_->type = static_cast<proto::VarType_::Type>(ConvertVarType(type));
}
bool VarDesc::Persistable() const { return desc_->persistable; }
void VarDesc::SetPersistable(bool persistable) { desc_->persistable = persistable; }

namespace {
// A type that arrived with, say, only selected rows fails here, so the shape and data type
// accessors never create a tensor on their own.
proto::VarType_::TensorDescT* LoDTensorOf(const proto::VarTypeT* type) {
  Check(type->lod_tensor && type->lod_tensor->tensor);
  return type->lod_tensor->tensor.get();
}
}  // namespace

std::vector<int64_t> VarDesc::GetShape() const { return LoDTensorOf(type_)->dims; }
void VarDesc::SetShape(const std::vector<int64_t>& dims) { LoDTensorOf(type_)->dims = dims; }
VarDataType VarDesc::GetDataType() const { return ConvertVarType(LoDTensorOf(type_)->data_type); }
void VarDesc::SetDataType(VarDataType type) {
  LoDTensorOf(type_)->data_type = static_cast<proto::VarType_::Type>(ConvertVarType(type));
}

OpDesc::OpDesc(proto::OpDescT* desc) : desc_(desc) { Check(desc != nullptr); }

std::string OpDesc::Type() const { return desc_->type; }
void OpDesc::SetType(const std::string& type) { desc_->type = type; }

namespace {

// Key extractors for the sorted lists. Searching and inserting in one list must use the same
// extractor, or the order kept by one would mislead the other.
const std::string& ParameterKey(const proto::OpDesc_::VarT& v) { return v.parameter; }
const std::string& NameKey(const proto::OpDesc_::AttrT& a) { return a.name; }

// Gives one key per record in stored order, so a parameter that was set twice is listed twice.
std::vector<std::string> ParameterNames(const std::vector<std::unique_ptr<proto::OpDesc_::VarT>>& l) {
  std::vector<std::string> out;
  for (const auto& v : l) out.push_back(v->parameter);
  return out;
}

void InsertArguments(std::vector<std::unique_ptr<proto::OpDesc_::VarT>>* list,
                     const std::string& param, const std::vector<std::string>& args) {
  auto record = std::make_unique<proto::OpDesc_::VarT>();
  record->parameter = param;
  record->arguments = args;
  // The key is passed separately from the record because ownership of the record moves into the
  // list in the same call.
  InsertPair(param, std::move(record), list, ParameterKey);
}

}  // namespace

// Relies on the list being sorted by parameter. Records unpacked from a buffer keep their stored
// order and are not sorted on loading. The result is a copy, so changing it leaves the operator
// alone.
std::vector<std::string> OpDesc::Input(const std::string& param) const {
  return (*GetKeyIterator(param, desc_->inputs, ParameterKey))->arguments;
}
std::vector<std::string> OpDesc::Output(const std::string& param) const {
  return (*GetKeyIterator(param, desc_->outputs, ParameterKey))->arguments;
}
std::vector<std::string> OpDesc::InputArgumentNames() const { return ParameterNames(desc_->inputs); }
std::vector<std::string> OpDesc::OutputArgumentNames() const {
  return ParameterNames(desc_->outputs);
}
void OpDesc::SetInput(const std::string& param, const std::vector<std::string>& args) {
  InsertArguments(&desc_->inputs, param, args);
}
void OpDesc::SetOutput(const std::string& param, const std::vector<std::string>& args) {
  InsertArguments(&desc_->outputs, param, args);
}
bool OpDesc::HasAttr(const std::string& name) const { return HasKey(name, desc_->attrs, NameKey); }

OpAttrType OpDesc::GetAttrType(const std::string& name) const {
  // The stored number is checked before the cast, so a number outside 0 to 11 fails instead of
  // becoming an engine value that has no meaning.
  const auto type = static_cast<int32_t>((*GetKeyIterator(name, desc_->attrs, NameKey))->type);
  Check(type >= 0 && type <= 11);
  return static_cast<OpAttrType>(type);
}

std::vector<std::string> OpDesc::AttrNames() const {
  std::vector<std::string> out;
  for (const auto& a : desc_->attrs) out.push_back(a->name);
  return out;
}

namespace {

// Ties a C++ type to the record member that holds it and to the type mark stored beside it. The
// general template has no body, so using GetAttr or SetAttr with a type not listed below does not
// compile in this file.
template <typename T>
struct AttrMember;
#define VISIONINFER_FBS_ATTR(T, member, attr_type)                             \
  template <>                                                                  \
  struct AttrMember<T> {                                                       \
    static constexpr proto::AttrType kType = proto::AttrType_##attr_type;      \
    static T Get(const proto::OpDesc_::AttrT& a) { return a.member; }          \
    static void Set(proto::OpDesc_::AttrT* a, const T& v) { a->member = v; }   \
  };
VISIONINFER_FBS_ATTR(int32_t, i, INT)
VISIONINFER_FBS_ATTR(float, f, FLOAT)
VISIONINFER_FBS_ATTR(bool, b, BOOLEAN)
VISIONINFER_FBS_ATTR(int64_t, l, LONG)
VISIONINFER_FBS_ATTR(std::string, s, STRING)
VISIONINFER_FBS_ATTR(std::vector<int32_t>, ints, INTS)
VISIONINFER_FBS_ATTR(std::vector<float>, floats, FLOATS)
VISIONINFER_FBS_ATTR(std::vector<int64_t>, longs, LONGS)
VISIONINFER_FBS_ATTR(std::vector<std::string>, strings, STRINGS)
#undef VISIONINFER_FBS_ATTR

template <>
struct AttrMember<int16_t> {
  // The C++ type alone selects the kind: an int16_t is marked BLOCK and kept in block_idx, while
  // an int32_t is marked INT and kept in i.
  static constexpr proto::AttrType kType = proto::AttrType_BLOCK;
  // The low 16 bits, sign-extended: the field is 32 bits wide, the index 16.
  static int16_t Get(const proto::OpDesc_::AttrT& a) { return static_cast<int16_t>(a.block_idx); }
  static void Set(proto::OpDesc_::AttrT* a, int16_t v) { a->block_idx = v; }
};

}  // namespace

// Reads the member belonging to T without comparing the recorded type, so T has to agree with
// GetAttrType. An attribute set as float but read as int32_t yields the untouched i and not a
// converted number.
template <typename T>
T OpDesc::GetAttr(const std::string& name) const {
  return AttrMember<T>::Get(**GetKeyIterator(name, desc_->attrs, NameKey));
}

template <typename T>
void OpDesc::SetAttr(const std::string& name, const T& value) {
  // Starts from a fresh record instead of editing an existing one, so members of other types hold
  // their defaults. An older record of the same name stays in the list behind the new one and is
  // still listed by AttrNames and packed.
  auto record = std::make_unique<proto::OpDesc_::AttrT>();
  AttrMember<T>::Set(record.get(), value);
  record->type = AttrMember<T>::kType;
  record->name = name;
  InsertPair(name, std::move(record), &desc_->attrs, NameKey);
}

// The template bodies are visible only in this file, so other files can link only to the types
// instantiated here. A further type needs both an AttrMember and an entry in this list.
#define VISIONINFER_FBS_ATTR_INSTANCE(T)                            \
  template T OpDesc::GetAttr<T>(const std::string& name) const; \
  template void OpDesc::SetAttr<T>(const std::string& name, const T& value);
VISIONINFER_FBS_ATTR_INSTANCE(int32_t)
VISIONINFER_FBS_ATTR_INSTANCE(int16_t)
VISIONINFER_FBS_ATTR_INSTANCE(float)
VISIONINFER_FBS_ATTR_INSTANCE(bool)
VISIONINFER_FBS_ATTR_INSTANCE(int64_t)
VISIONINFER_FBS_ATTR_INSTANCE(std::string)
VISIONINFER_FBS_ATTR_INSTANCE(std::vector<int32_t>)
VISIONINFER_FBS_ATTR_INSTANCE(std::vector<float>)
VISIONINFER_FBS_ATTR_INSTANCE(std::vector<int64_t>)
VISIONINFER_FBS_ATTR_INSTANCE(std::vector<std::string>)
#undef VISIONINFER_FBS_ATTR_INSTANCE

BlockDesc::BlockDesc(proto::BlockDescT* desc) : desc_(desc) {
  Check(desc != nullptr);
  // Builds wrappers for the records already in the block. As a side effect, each variable without
  // a type receives its default one.
  SyncVars();
  SyncOps();
}

BlockDesc::~BlockDesc() = default;

int32_t BlockDesc::Idx() const { return desc_->idx; }
void BlockDesc::SetIdx(int32_t idx) { desc_->idx = idx; }
int32_t BlockDesc::ParentIdx() const { return desc_->parent_idx; }
void BlockDesc::SetParentIdx(int32_t idx) { desc_->parent_idx = idx; }
int32_t BlockDesc::ForwardBlockIdx() const { return desc_->forward_block_idx; }
void BlockDesc::SetForwardBlockIdx(int32_t idx) { desc_->forward_block_idx = idx; }
size_t BlockDesc::VarsSize() const { return desc_->vars.size(); }
size_t BlockDesc::OpsSize() const { return desc_->ops.size(); }

// Ends every pointer obtained from GetVar or AddVar. The wrappers briefly outlive their records,
// but the sync shrinks the list to nothing without looking into them.
void BlockDesc::ClearVars() {
  desc_->vars.clear();
  SyncVars();
}

void BlockDesc::ClearOps() {
  desc_->ops.clear();
  SyncOps();
}

proto::VarDescT* BlockDesc::GetVar(int32_t i) { return At(desc_->vars, i); }
proto::OpDescT* BlockDesc::GetOp(int32_t i) { return At(desc_->ops, i); }

proto::VarDescT* BlockDesc::AddVar() {
  desc_->vars.push_back(std::make_unique<proto::VarDescT>());
  // Syncing before the return means that the caller gets a record whose type is already in place.
  SyncVars();
  return desc_->vars.back().get();
}

// The new operator has an empty type name and no arguments or attributes. The block keeps
// ownership, and the pointer stays good until ClearOps.
proto::OpDescT* BlockDesc::AddOp() {
  desc_->ops.push_back(std::make_unique<proto::OpDescT>());
  SyncOps();
  return desc_->ops.back().get();
}

void BlockDesc::SyncVars() { SyncWrappers(&vars_, desc_->vars); }
void BlockDesc::SyncOps() { SyncWrappers(&ops_, desc_->ops); }

ProgramDesc::ProgramDesc() : desc_(std::make_unique<proto::ProgramDescT>()) {}

// Delegates to the default constructor first, so that desc_ exists when Unpack fills it.
ProgramDesc::ProgramDesc(const model_parser::Buffer& buffer) : ProgramDesc() {
  Unpack(buffer.data(), buffer.size());
}

ProgramDesc::ProgramDesc(const void* data, size_t size) : ProgramDesc() { Unpack(data, size); }

// Defined here, where the record and buffer types are complete, as the header only declares them
// and the owning pointers need full types to delete. Members go in reverse order of declaration,
// so the wrappers are destroyed before the records they borrow.
ProgramDesc::~ProgramDesc() = default;

void ProgramDesc::Unpack(const void* data, size_t size) {
  Check(data != nullptr);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Alignment is verified relative to the buffer's start, so the start itself
  // must be aligned.
  std::vector<uint64_t> aligned;
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint64_t) != 0) {
    // Rounds up to whole 8-byte words: 13 bytes take two words. The copy needs to last only for
    // this call, because unpacking copies everything into the records.
    aligned.resize((size + 7) / 8);
    std::memcpy(aligned.data(), bytes, size);
    bytes = reinterpret_cast<const uint8_t*>(aligned.data());
  }
  // The same limits as the parameter sections: depth 64, at most a million tables.
  flatbuffers::Verifier verifier(bytes, size, 64, 1000000, true);
  // The size test comes first, so input of four bytes or fewer fails without being verified. The
  // null argument means that no file identifier is required.
  Check(size > 4 && verifier.VerifyBuffer<proto::ProgramDesc>(nullptr));
  const proto::ProgramDesc* root = proto::GetProgramDesc(bytes);
  Check(LongListsAligned(*root));
  // Runs only after both checks, as it follows every offset and reads every element. Blocks are
  // synced afterwards because the wrappers need the finished records.
  root->UnPackTo(desc_.get());
  SyncBlocks();
}

size_t ProgramDesc::BlocksSize() const { return desc_->blocks.size(); }
bool ProgramDesc::HasVersion() const { return desc_->version != nullptr; }
// A stored version may itself be -1, so only HasVersion tells a missing record from that value.
int64_t ProgramDesc::Version() const { return desc_->version ? desc_->version->version : -1; }

void ProgramDesc::SetVersion(int64_t version) {
  if (!desc_->version) desc_->version = std::make_unique<proto::VersionT>();
  desc_->version->version = version;
}

void ProgramDesc::ClearBlocks() {
  desc_->blocks.clear();
  SyncBlocks();
}

proto::BlockDescT* ProgramDesc::GetBlock(int32_t i) { return At(desc_->blocks, i); }

// The block's idx is not derived from its position; the caller sets it and the parent index
// through a wrapper or the record.
proto::BlockDescT* ProgramDesc::AddBlock() {
  desc_->blocks.push_back(std::make_unique<proto::BlockDescT>());
  SyncBlocks();
  return desc_->blocks.back().get();
}

void* ProgramDesc::GetOpVersionMap() { CheckFailed(); }

void ProgramDesc::SyncBlocks() { SyncWrappers(&blocks_, desc_->blocks); }

void ProgramDesc::SyncBuffer() {
  // 1024 is just the starting capacity; the builder grows as needed.
  FlatBufferBuilder fbb(1024);
  std::vector<Offset<proto::BlockDesc>> blocks;
  for (const auto& b : desc_->blocks) blocks.push_back(PackBlock(fbb, *b));
  auto block_list = fbb.CreateVector(blocks);
  auto version = desc_->version ? proto::CreateVersion(fbb, desc_->version->version) : 0;
  auto op_versions = desc_->op_version_map ? PackOpVersionMap(fbb, *desc_->op_version_map) : 0;
  fbb.Finish(proto::CreateProgramDesc(fbb, block_list, version, op_versions));
  // The old buffer is freed here, so pointers from an earlier data() call end with each
  // SyncBuffer.
  buf_ = std::make_unique<flatbuffers::DetachedBuffer>(fbb.Release());
}

// Null, with a size of 0, until the first SyncBuffer, even for a program loaded from bytes, since
// loading does not keep its input.
const uint8_t* ProgramDesc::data() const { return buf_ ? buf_->data() : nullptr; }
size_t ProgramDesc::buf_size() const { return buf_ ? buf_->size() : 0; }

}  // namespace varsok::lite::fbs
