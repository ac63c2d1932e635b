/*
 * Builds, packs and reads FlatBuffers parameter records. The writing classes edit unpacked records
 * and turn them into bytes only in SyncBuffer, while the views check a finished buffer once and
 * then read from it without copying it first. Both sides share one packed form for sequence
 * offsets, made by PackLoD and taken apart by UnpackLoD. Pointers handed out by the views point
 * into the buffer and last no longer than it does.
 */
#include "visioninfer/lite/model_parser/flatbuffers/param_desc.h"

#include <cstring>
#include <limits>

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/param_generated.h"
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"
#include "visioninfer/lite/model_parser/flatbuffers/verified_root.h"

namespace varsok::lite::fbs {
namespace {

using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

// Scalars at their default are left out; the lists and the name are always
// written, so a reader never meets an absent dim or data.
Offset<proto::ParamDesc> PackParam(FlatBufferBuilder& fbb, const proto::ParamDescT& p) {
  // An offset of zero stands for an absent field, so a record without a version is written without
  // that table.
  Offset<proto::ParamDesc_::VersionDesc> version = 0;
  if (p.version) {
    version = proto::ParamDesc_::CreateVersionDesc(fbb, p.version->version,
                                                   p.version->model_version);
  }
  // FlatBuffers does not allow a string, vector or table to be started while another table is
  // under construction, so every child is finished before the table that refers to it.
  auto name = fbb.CreateString(p.name);
  Offset<void> variable = 0;
  if (const auto* t = p.variable.AsLoDTensorDesc()) {
    auto lod = fbb.CreateVector(t->lod);
    auto dim = fbb.CreateVector(t->dim);
    auto data = fbb.CreateVector(t->data);
    variable =
        proto::ParamDesc_::CreateLoDTensorDesc(fbb, t->lod_level, lod, dim, t->data_type, data)
            .Union();
  }
  return proto::CreateParamDesc(fbb, version, name, p.variable.type, variable);
}

// Flattens the levels into one list, each preceded by its length: {{0, 2, 5}, {0, 1}} becomes {3,
// 0, 2, 5, 2, 0, 1}. The number of levels is not in the list and must be stored beside it.
std::vector<int64_t> PackLoD(const std::vector<std::vector<uint64_t>>& lod) {
  std::vector<int64_t> packed;
  for (const auto& level : lod) {
    packed.push_back(static_cast<int64_t>(level.size()));
    for (uint64_t offset : level) {
      // The stored elements are signed; a larger offset would turn negative in the cast and be
      // refused when read.
      Check(offset <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
      packed.push_back(static_cast<int64_t>(offset));
    }
  }
  return packed;
}

// `levels` lists, each its length then its offsets, filling `packed` exactly.
template <typename List>
std::vector<std::vector<uint64_t>> UnpackLoD(int32_t levels, const List& packed, size_t size) {
  Check(levels >= 0);
  std::vector<std::vector<uint64_t>> lod;
  size_t at = 0;
  for (int32_t l = 0; l < levels; ++l) {
    Check(at < size);
    const int64_t length = packed[at++];
    // Compares with what is left instead of adding to `at`, so a huge length cannot overflow the
    // test, and the reserve below stays bounded by the list. For {3, 0, 2, 5, 2, 0, 1} the first
    // length 3 is tested against 6, the second, 2, against 2.
    Check(length >= 0 && static_cast<uint64_t>(length) <= size - at);
    std::vector<uint64_t> level;
    level.reserve(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
      const int64_t offset = packed[at++];
      Check(offset >= 0);
      level.push_back(static_cast<uint64_t>(offset));
    }
    lod.push_back(std::move(level));
  }
  // Elements left over after the last level mean that the level count and the list disagree.
  Check(at == size);
  return lod;
}

}  // namespace

ParamDesc::ParamDesc() : owned_(true), desc_(new proto::ParamDescT) { Init(); }

// Leaves owned_ at false, so the destructor does not delete a borrowed record, which must outlive
// this object.
ParamDesc::ParamDesc(proto::ParamDescT* desc) : desc_(desc) {
  Check(desc != nullptr);
  Init();
}

// Caches the tensor inside the variable so that the accessors need no lookup. Replacing the
// variable through raw_desc() would leave tensor_ dangling; changing the tensor's fields is fine.
void ParamDesc::Init() {
  if (desc_->variable.type == proto::ParamDesc_::VariableDesc_NONE) {
    desc_->variable.Set(proto::ParamDesc_::LoDTensorDescT());
  }
  tensor_ = desc_->variable.AsLoDTensorDesc();
  Check(tensor_ != nullptr);
}

ParamDesc::~ParamDesc() {
  if (owned_) delete desc_;
}

std::string ParamDesc::Name() const { return desc_->name; }
void ParamDesc::SetName(const std::string& name) { desc_->name = name; }
std::vector<int64_t> ParamDesc::Dim() const { return tensor_->dim; }
void ParamDesc::SetDim(const std::vector<int64_t>& dims) { tensor_->dim = dims; }
std::vector<std::vector<uint64_t>> ParamDesc::LoD() const {
  return UnpackLoD(tensor_->lod_level, tensor_->lod, tensor_->lod.size());
}

void ParamDesc::SetLoD(const std::vector<std::vector<uint64_t>>& lod) {
  Check(lod.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
  // PackLoD checks the offsets before either field changes, and both fields are then set together
  // because LoD() needs them to agree.
  tensor_->lod = PackLoD(lod);
  tensor_->lod_level = static_cast<int32_t>(lod.size());
}

VarDataType ParamDesc::GetDataType() const { return ConvertVarType(tensor_->data_type); }
void ParamDesc::SetDataType(VarDataType type) {
  tensor_->data_type = static_cast<proto::VarType_::Type>(ConvertVarType(type));
}
const void* ParamDesc::GetData() const { return tensor_->data.data(); }
size_t ParamDesc::byte_size() const { return tensor_->data.size(); }

// The old bytes are overwritten before the copy, so `data` must not point into this record's own
// data. Null is accepted only with a size of zero.
void ParamDesc::SetData(const void* data, size_t byte_size) {
  tensor_->data.assign(byte_size, 0);
  if (byte_size) {
    Check(data != nullptr);
    TargetCopy(TargetType::kHost, tensor_->data.data(), data, byte_size);
  }
}

// Takes a snapshot: later setter calls do not reach data() until this runs again, and running it
// again frees the bytes that an earlier data() returned.
void ParamDesc::SyncBuffer() {
  FlatBufferBuilder fbb(1024);
  fbb.Finish(PackParam(fbb, *desc_));
  buf_ = std::make_unique<flatbuffers::DetachedBuffer>(fbb.Release());
}

// Null, with buf_size() zero, until the first SyncBuffer.
const uint8_t* ParamDesc::data() const { return buf_ ? buf_->data() : nullptr; }
size_t ParamDesc::buf_size() const { return buf_ ? buf_->size() : 0; }

CombinedParamsDesc::CombinedParamsDesc() : desc_(std::make_unique<proto::CombinedParamsDescT>()) {}
CombinedParamsDesc::~CombinedParamsDesc() = default;

const ParamDescReadAPI* CombinedParamsDesc::GetParamDesc(size_t i) const {
  return params_[i].get();
}

size_t CombinedParamsDesc::GetParamsSize() const { return desc_->params.size(); }

// The returned writer stays valid when more parameters are added, since records and wrappers are
// held by pointer and SyncParams keeps a wrapper whose record is unchanged.
ParamDescWriteAPI* CombinedParamsDesc::AddParamDesc() {
  desc_->params.push_back(std::make_unique<proto::ParamDescT>());
  SyncParams();
  return params_.back().get();
}

// Brings the wrappers in line with the records, one for one by position, and rebuilds only those
// that are new or point at another record.
void CombinedParamsDesc::SyncParams() {
  params_.resize(desc_->params.size());
  for (size_t i = 0; i < params_.size(); ++i) {
    if (!params_[i] || params_[i]->raw_desc() != desc_->params[i].get()) {
      params_[i] = std::make_unique<ParamDesc>(desc_->params[i].get());
    }
  }
}

void CombinedParamsDesc::SyncBuffer() {
  FlatBufferBuilder fbb(1024);
  std::vector<Offset<proto::ParamDesc>> params;
  // All records go into one builder, because offsets have meaning only within the buffer they were
  // made in.
  for (const auto& p : desc_->params) params.push_back(PackParam(fbb, *p));
  auto list = fbb.CreateVector(params);
  fbb.Finish(proto::CreateCombinedParamsDesc(fbb, list));
  buf_ = std::make_unique<flatbuffers::DetachedBuffer>(fbb.Release());
}

const uint8_t* CombinedParamsDesc::data() const { return buf_ ? buf_->data() : nullptr; }
size_t CombinedParamsDesc::buf_size() const { return buf_ ? buf_->size() : 0; }

ParamDescView::ParamDescView(const proto::ParamDesc* desc) : desc_(desc) { Init(); }

// The comma expression checks the pointer before the next operand dereferences it; a check in the
// constructor body would come too late.
ParamDescView::ParamDescView(const model_parser::Buffer* buffer)
    : desc_((Check(buffer != nullptr),
             VerifiedRoot<proto::ParamDesc>(buffer->data(), buffer->size()))) {
  Init();
}

// Settles once what the getters rely on: the variable is a dense tensor and its data list exists,
// even if empty. The dimension and offset lists may still be absent, and Dim() and LoD() deal with
// that themselves.
void ParamDescView::Init() {
  Check(desc_ != nullptr);
  Check(desc_->variable_type() == proto::ParamDesc_::VariableDesc_LoDTensorDesc);
  tensor_ = desc_->variable_as_LoDTensorDesc();
  Check(tensor_ != nullptr && tensor_->data() != nullptr);
  // The verifier leaves 64-bit list elements unaligned; reads of them must not
  // be. Builders do not align empty lists.
  for (const auto* list : {tensor_->lod(), tensor_->dim()}) {
    Check(list == nullptr || list->size() == 0 ||
          reinterpret_cast<uintptr_t>(list->Data()) % alignof(int64_t) == 0);
  }
}

std::string ParamDescView::Name() const {
  Check(desc_->name() != nullptr);
  // By its length: a name may hold NUL bytes, and cut there it would be
  // another parameter's name.
  return desc_->name()->str();
}

std::vector<int64_t> ParamDescView::Dim() const {
  Check(tensor_->dim() != nullptr);
  return {tensor_->dim()->begin(), tensor_->dim()->end()};
}

std::vector<std::vector<uint64_t>> ParamDescView::LoD() const {
  const auto* packed = tensor_->lod();
  // An absent list is accepted as no sequence data, but only if the level count agrees.
  if (packed == nullptr) {
    Check(tensor_->lod_level() == 0);
    return {};
  }
  return UnpackLoD(tensor_->lod_level(), *packed, packed->size());
}

VarDataType ParamDescView::GetDataType() const {
  return ConvertVarType(static_cast<int32_t>(tensor_->data_type()));
}

const void* ParamDescView::GetData() const { return tensor_->data()->data(); }
size_t ParamDescView::byte_size() const { return tensor_->data()->size(); }

// The buffer is stored before the views are made, as they keep pointers into its bytes. The views
// are created here and never added to later, so pointers from GetParamDesc last as long as this
// object.
CombinedParamsDescView::CombinedParamsDescView(std::unique_ptr<model_parser::Buffer> buffer)
    : buffer_(std::move(buffer)) {
  Check(buffer_ != nullptr && buffer_->data() != nullptr);
  const auto* root = VerifiedRoot<proto::CombinedParamsDesc>(buffer_->data(), buffer_->size());
  Check(root->params() != nullptr);
  params_.reserve(root->params()->size());
  for (const auto* p : *root->params()) params_.emplace_back(p);
}

CombinedParamsDescView::~CombinedParamsDescView() = default;

const ParamDescReadAPI* CombinedParamsDescView::GetParamDesc(size_t i) const {
  Check(i < params_.size());
  return &params_[i];
}

}  // namespace varsok::lite::fbs
