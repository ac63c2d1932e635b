/*
 * Moves tensors between a scope and parameter records, and those records to and from files or
 * memory. ParamDesc wraps one record and ties its raw bytes to the declared element type. On
 * saving, SetParamInfoNaive fills a record that merely views the tensor's memory, so the tensor
 * must stay unchanged until the record's Save has run. On loading, the table is read first, the
 * record is decoded from it, and GetParamInfoNaive checks the shape against the byte count before
 * copying into the scope. The combined routines repeat this over a list of records, guided by the
 * persistable variables of block 0.
 */
#include "visioninfer/lite/model_parser/naive_buffer/param_desc.h"

#include <cstring>
#include <limits>
#include <set>

#include "visioninfer/lite/core/scope.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/model_parser/general/block_desc.h"
#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/model_parser/general/var_desc.h"

namespace varsok::lite::naive_buffer {

using detail::Check;

namespace {

// Compile-time map from C++ element type to stored tag, which Data and SetData use to reject a T
// of the wrong kind. It has to cover the same types as IsParamDataType and the instantiations
// below.
template <typename T>
constexpr VarDataType DataTypeOf() {
  if constexpr (std::is_same_v<T, int16_t>) return VarDataType::INT16;
  if constexpr (std::is_same_v<T, int32_t>) return VarDataType::INT32;
  if constexpr (std::is_same_v<T, int64_t>) return VarDataType::INT64;
  if constexpr (std::is_same_v<T, float>) return VarDataType::FP32;
  if constexpr (std::is_same_v<T, double>) return VarDataType::FP64;
  if constexpr (std::is_same_v<T, uint8_t>) return VarDataType::UINT8;
  if constexpr (std::is_same_v<T, int8_t>) return VarDataType::INT8;
}

using LoDList = ListBuilder<ListBuilder<UInt64Builder>>;

}  // namespace

bool IsParamDataType(VarDataType type) {
  switch (type) {
    case VarDataType::INT16:
    case VarDataType::INT32:
    case VarDataType::INT64:
    case VarDataType::FP32:
    case VarDataType::FP64:
    case VarDataType::UINT8:
    case VarDataType::INT8:
      return true;
    default:
      return false;
  }
}

ParamDesc::ParamDesc(proto::ParamDesc* desc) : desc_(desc) { Check(desc != nullptr); }

std::string ParamDesc::Name() const { return desc_->GetField<StringBuilder>("name").data(); }

void ParamDesc::SetName(const std::string& name) {
  desc_->GetMutableField<StringBuilder>("name")->set(name);
}

// The field key chooses which version is read; ModelVersion and TensorVersion are thin wrappers
// that pass theirs.
uint32_t ParamDesc::Version(const std::string& field) const {
  return desc_->GetField<UInt32Builder>(field).data();
}

void ParamDesc::SetVersion(const std::string& field, uint32_t version) {
  desc_->GetMutableField<UInt32Builder>(field)->set(version);
}

uint64_t ParamDesc::LoDLevel() const { return desc_->GetField<UInt64Builder>("lod_level").data(); }

void ParamDesc::SetLoDLevel(uint64_t level) {
  desc_->GetMutableField<UInt64Builder>("lod_level")->set(level);
}

// Rebuilds the nested vectors level by level; a list holding one level of 0, 2, 5 gives {{0, 2,
// 5}}. The result comes from the list alone and does not consult LoDLevel.
std::vector<std::vector<uint64_t>> ParamDesc::LoD() const {
  const auto& levels = desc_->GetField<LoDList>("lod");
  std::vector<std::vector<uint64_t>> out;
  for (uint64_t i = 0; i < levels.size(); ++i) out.push_back(RepeatedToVector(levels.Get(i)));
  return out;
}

// Replaces all levels but does not touch "lod_level", so a caller changing the depth must call
// SetLoDLevel too, as SetParamInfoNaive does.
void ParamDesc::SetLoD(const std::vector<std::vector<uint64_t>>& lod) {
  auto* levels = desc_->GetMutableField<LoDList>("lod");
  levels->Clear();
  for (const auto& level : lod) {
    auto* list = levels->AddNew();
    for (uint64_t v : level) list->AddNew()->set(v);
  }
}

const proto::TensorDesc& ParamDesc::GetTensorDesc() const {
  return desc_->GetField<proto::TensorDesc>("tensor_desc");
}

proto::TensorDesc* ParamDesc::GetMutableTensorDesc() {
  return desc_->GetMutableField<proto::TensorDesc>("tensor_desc");
}

VarDataType ParamDesc::GetDataType() const {
  const VarDataType type = GetTensorDesc().GetField<proto::VarDataTypeBuilder>("data_type").data();
  // The tag may come from a loaded file, so it is tested on reading as well as in SetDataType. The
  // switches further down count on this when their default branch stands for one remaining type.
  Check(IsParamDataType(type));
  return type;
}

void ParamDesc::SetDataType(VarDataType type) {
  Check(IsParamDataType(type));
  GetMutableTensorDesc()->GetMutableField<proto::VarDataTypeBuilder>("data_type")->set(type);
}

std::vector<int64_t> ParamDesc::Dim() const {
  return RepeatedToVector(GetTensorDesc().GetField<ListBuilder<Int64Builder>>("dims"));
}

void ParamDesc::SetDim(const std::vector<int64_t>& dims) {
  auto* list = GetMutableTensorDesc()->GetMutableField<ListBuilder<Int64Builder>>("dims");
  list->Clear();
  for (int64_t d : dims) list->AddNew()->set(d);
}

const char* ParamDesc::RawData() const {
  return desc_->GetField<PrimaryListBuilder<char>>("data").data();
}

uint64_t ParamDesc::RawDataSize() const {
  return static_cast<uint64_t>(desc_->GetField<PrimaryListBuilder<char>>("data").size());
}

// Copies the bytes into a properly typed vector, so the blob itself need not be aligned for T.
// With FP32, 12 bytes give 3 floats, while 10 bytes fail because 10 % 4 is 2.
template <typename T>
std::vector<T> ParamDesc::Data() const {
  Check(GetDataType() == DataTypeOf<T>());
  const uint64_t bytes = RawDataSize();
  Check(bytes % sizeof(T) == 0);
  std::vector<T> out(bytes / sizeof(T));
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (bytes) std::memcpy(out.data(), RawData(), bytes);
  return out;
}

// The data type must be set beforehand, since T is compared with it. A null pointer fails even
// when count is 0.
template <typename T>
void ParamDesc::SetData(const T* data, size_t count) {
  Check(GetDataType() == DataTypeOf<T>());
  Check(data != nullptr);
  // Keeps count * sizeof(T) from wrapping in 64 bits, which would record a blob far shorter than
  // the caller's array.
  Check(count <= std::numeric_limits<uint64_t>::max() / sizeof(T));
  desc_->GetMutableField<PrimaryListBuilder<char>>("data")->set(
      reinterpret_cast<const char*>(data), count * sizeof(T));
}

#define VISIONINFER_NB_PARAM(T)                                       \
  template std::vector<T> ParamDesc::Data<T>() const;                \
  template void ParamDesc::SetData<T>(const T* data, size_t count);
VISIONINFER_NB_PARAM(int16_t)
VISIONINFER_NB_PARAM(int32_t)
VISIONINFER_NB_PARAM(int64_t)
VISIONINFER_NB_PARAM(float)
VISIONINFER_NB_PARAM(double)
VISIONINFER_NB_PARAM(uint8_t)
VISIONINFER_NB_PARAM(int8_t)
#undef VISIONINFER_NB_PARAM

}  // namespace varsok::lite::naive_buffer

namespace varsok::lite {



namespace {

// Element width of a parameter type; `IsParamDataType` types only.
size_t ElementWidth(VarDataType type) {
  // The default answers 1 for UINT8 and INT8, but also for a type that is no parameter type, so
  // the caller must have validated the type already.
  switch (type) {
    case VarDataType::INT16:
      return 2;
    case VarDataType::INT32:
    case VarDataType::FP32:
      return 4;
    case VarDataType::INT64:
    case VarDataType::FP64:
      return 8;
    default:
      return 1;
  }
}

// Expects the tensor to be resized already: the element count decoded from the blob must equal
// numel before anything is copied.
template <typename T>
void FillTensor(const naive_buffer::ParamDesc& param, TensorLite* tensor) {
  const std::vector<T> values = param.Data<T>();
  T* dst = tensor->mutable_data<T>();
  Check(dst != nullptr);
  Check(values.size() == static_cast<size_t>(tensor->numel()));
  if (!values.empty()) std::memcpy(dst, values.data(), values.size() * sizeof(T));
}

// Points the record at the tensor's own memory without copying. The sign test comes before the
// cast, as a negative count would become a huge size_t.
template <typename T>
void ViewTensor(naive_buffer::ParamDesc* param, const TensorLite& tensor) {
  const int64_t count = tensor.numel();
  Check(count >= 0);
  param->SetData(static_cast<const T*>(tensor.raw_data()), static_cast<size_t>(count));
}

bool SkippedName(const std::string& name) { return name == "feed" || name == "fetch"; }

}  // namespace

void SetParamInfoNaive(naive_buffer::ParamDesc* param, const Scope& scope,
                       const std::string& var_name) {
  Check(param != nullptr);
  Variable* var = scope.FindVar(var_name);
  // A missing variable, or one that holds something other than a tensor, fails before the record
  // is touched.
  Check(var != nullptr && var->IsType<TensorLite>());
  const TensorLite& tensor = var->Get<TensorLite>();
  param->SetName(var_name);
  param->SetModelVersion(0);
  param->SetTensorVersion(0);
  param->SetLoDLevel(tensor.lod().size());
  param->SetLoD(tensor.lod());
  VarDataType type;
  // Maps the in-memory precision to the stored tag. Just these five can be written; another
  // precision fails instead of being saved under a wrong type.
  switch (tensor.precision()) {
    case PrecisionType::kFloat:
      type = VarDataType::FP32;
      break;
    case PrecisionType::kInt8:
      type = VarDataType::INT8;
      break;
    case PrecisionType::kInt16:
      type = VarDataType::INT16;
      break;
    case PrecisionType::kInt32:
      type = VarDataType::INT32;
      break;
    case PrecisionType::kInt64:
      type = VarDataType::INT64;
      break;
    default:
      naive_buffer::detail::CheckFailed();
  }
  // Must precede ViewTensor, because SetData compares its T with the type stored here.
  param->SetDataType(type);
  param->SetDim(tensor.dims().data());
  // The element count must match what the tensor holds, or the view reads past it.
  Check(static_cast<uint64_t>(tensor.numel()) * ElementWidth(type) <= tensor.memory_size());
  // The mapping above yields five types, so the default can only be INT64.
  switch (type) {
    case VarDataType::FP32:
      ViewTensor<float>(param, tensor);
      break;
    case VarDataType::INT8:
      ViewTensor<int8_t>(param, tensor);
      break;
    case VarDataType::INT16:
      ViewTensor<int16_t>(param, tensor);
      break;
    case VarDataType::INT32:
      ViewTensor<int32_t>(param, tensor);
      break;
    default:
      ViewTensor<int64_t>(param, tensor);
      break;
  }
}

// Restores one tensor from a decoded record. The values are copied, so the tensor does not depend
// on the record's table afterwards.
void GetParamInfoNaive(const naive_buffer::ParamDesc& param, Scope* scope,
                       const std::string& var_name) {
  Check(scope != nullptr);
  Check(param.Name() == var_name);
  auto* tensor = scope->Var(var_name)->GetMutable<TensorLite>();
  // Accepts the one tensor version that SetParamInfoNaive writes; the model version is not
  // examined here.
  Check(param.TensorVersion() == 0);
  const VarDataType type = param.GetDataType();
  const std::vector<int64_t> dims = param.Dim();
  // Bytes must be exactly dims x width, checked before any allocation so a forged
  // shape cannot make the loader allocate what the file does not hold.
  uint64_t bytes = ElementWidth(type);
  // Multiplies the width by each dimension, testing for overflow before the step: FP32 with dims
  // {2, 3} goes 4, 8, 24. A zero dimension makes the total 0 and is let through first, which also
  // avoids dividing by zero.
  for (int64_t d : dims) {
    Check(d >= 0);
    Check(d == 0 || bytes <= std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(d));
    bytes *= static_cast<uint64_t>(d);
  }
  Check(bytes == param.RawDataSize());
  tensor->set_lod(param.LoD());
  // Has to come before FillTensor, which takes the destination and the expected element count from
  // the tensor's shape.
  tensor->Resize(dims);
  switch (type) {
    case VarDataType::INT16:
      FillTensor<int16_t>(param, tensor);
      break;
    case VarDataType::INT32:
      FillTensor<int32_t>(param, tensor);
      break;
    case VarDataType::INT64:
      FillTensor<int64_t>(param, tensor);
      break;
    case VarDataType::FP32:
      FillTensor<float>(param, tensor);
      break;
    case VarDataType::FP64:
      FillTensor<double>(param, tensor);
      break;
    case VarDataType::UINT8:
      FillTensor<uint8_t>(param, tensor);
      break;
    default:
      FillTensor<int8_t>(param, tensor);
      break;
  }
  tensor->set_persistable(true);
}

void SaveParamNaive(const std::string& path, const Scope& scope, const std::string& var_name) {
  naive_buffer::BinaryTable table;
  naive_buffer::proto::ParamDesc record(&table);
  naive_buffer::ParamDesc param(&record);
  SetParamInfoNaive(&param, scope, var_name);
  // Encodes the record into the table; SaveToFile writes what the table holds, so it has to
  // follow.
  record.Save();
  table.SaveToFile(path);
}

void SaveCombinedParamsNaive(const std::string& path, const Scope& scope,
                             const general::ProgramDesc& program) {
  naive_buffer::BinaryTable table;
  naive_buffer::proto::CombinedParamsDesc list(&table);
  std::set<std::string> written;
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    const std::string name = var->Name();
    // Repeats are skipped by name, so a variable declared twice in the block gets one record.
    if (SkippedName(name) || !var->Persistable() || written.count(name)) continue;
    naive_buffer::ParamDesc param(list.AddNew());
    SetParamInfoNaive(&param, scope, name);
    written.insert(name);
  }
  // The records still view tensors in the scope up to this point, so the whole list is encoded in
  // one go after the loop and then appended to the file.
  list.Save();
  table.AppendToFile(path);
}

// The file must hold a record stored under var_name itself; GetParamInfoNaive compares the names
// and fails on a difference.
void LoadParamNaive(const std::string& path, Scope* scope, const std::string& var_name) {
  naive_buffer::BinaryTable table;
  table.LoadFromFile(path, 0, 0);
  naive_buffer::proto::ParamDesc record(&table);
  record.Load();
  GetParamInfoNaive(naive_buffer::ParamDesc(&record), scope, var_name);
}

void LoadCombinedParamsNaive(const std::string& path, uint64_t offset, Scope* scope,
                             const general::ProgramDesc& program, bool from_memory) {
  naive_buffer::BinaryTable table;
  if (from_memory) {
    // Guards the subtraction below, which would wrap for an offset past the end. An offset equal
    // to the size passes and leaves zero bytes to read.
    Check(offset <= path.size());
    table.LoadFromMemory(path.data() + offset, path.size() - offset);
  } else {
    table.LoadFromFile(path, offset, 0);
  }
  naive_buffer::proto::CombinedParamsDesc list(&table);
  list.Load();
  std::set<std::string> loaded;
  // The records decide what enters the scope: each is stored under its own name, even if the
  // program does not mention it.
  for (uint64_t i = 0; i < list.size(); ++i) {
    naive_buffer::ParamDesc param(list.GetMutable(i));
    const std::string name = param.Name();
    GetParamInfoNaive(param, scope, name);
    loaded.insert(name);
  }
  // The reverse check: a persistable variable that had no record fails here, after the records
  // found have already been placed in the scope.
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  for (size_t i = 0; i < block->VarsSize(); ++i) {
    const auto* var = block->GetVar<general::VarDesc>(static_cast<int32_t>(i));
    if (SkippedName(var->Name()) || !var->Persistable()) continue;
    Check(loaded.count(var->Name()) > 0);
  }
}

}  // namespace varsok::lite
