#pragma once
// Parameters in the naive buffer: the accessor of one parameter record and the
// routines that move tensors between a scope and per-variable files or the
// combined parameters (a count, then the records back to back).

#include <string>
#include <vector>

#include "visioninfer/lite/model_parser/naive_buffer/records.h"

namespace varsok::lite {
class Scope;
namespace general {
class ProgramDesc;
}
}  // namespace varsok::lite

namespace varsok::lite::naive_buffer {

// Element types a parameter may hold: INT16, INT32, INT64, FP32, FP64, UINT8, INT8.
bool IsParamDataType(VarDataType type);

class ParamDesc {
 public:
  explicit ParamDesc(proto::ParamDesc* desc);

  std::string Name() const;
  void SetName(const std::string& name);
  uint32_t Version(const std::string& field) const;
  void SetVersion(const std::string& field, uint32_t version);
  uint32_t ModelVersion() const { return Version("model_version"); }
  void SetModelVersion(uint32_t version) { SetVersion("model_version", version); }
  uint32_t TensorVersion() const { return Version("tensor_version"); }
  void SetTensorVersion(uint32_t version) { SetVersion("tensor_version", version); }
  uint64_t LoDLevel() const;
  void SetLoDLevel(uint64_t level);
  std::vector<std::vector<uint64_t>> LoD() const;
  void SetLoD(const std::vector<std::vector<uint64_t>>& lod);
  const proto::TensorDesc& GetTensorDesc() const;
  proto::TensorDesc* GetMutableTensorDesc();
  // Fails unless IsParamDataType.
  VarDataType GetDataType() const;
  void SetDataType(VarDataType type);
  std::vector<int64_t> Dim() const;
  void SetDim(const std::vector<int64_t>& dims);

  // The blob's bytes, held in the record's table.
  const char* RawData() const;
  uint64_t RawDataSize() const;
  // T must be the element type of GetDataType(); a blob that is not a whole number
  // of elements fails.
  template <typename T>
  std::vector<T> Data() const;
  // Views the caller's elements, which must stay unchanged until the record is saved.
  template <typename T>
  void SetData(const T* data, size_t count);
  template <typename T>
  void SetData(const std::vector<T>& data) {
    SetData(data.data(), data.size());
  }

 private:
  proto::ParamDesc* desc_;
};

}  // namespace varsok::lite::naive_buffer

namespace varsok::lite {

void SetParamInfoNaive(naive_buffer::ParamDesc* param, const Scope& scope,
                       const std::string& var_name);
// Requires data bytes = element count x width before anything is allocated.
void GetParamInfoNaive(const naive_buffer::ParamDesc& param, Scope* scope,
                       const std::string& var_name);
void SaveParamNaive(const std::string& path, const Scope& scope, const std::string& var_name);
// Appends to the file; "feed", "fetch", non-persistable and repeated variables of
// block 0 get no record.
void SaveCombinedParamsNaive(const std::string& path, const Scope& scope,
                             const general::ProgramDesc& program);
void LoadParamNaive(const std::string& path, Scope* scope, const std::string& var_name);
// `path` holds the model's bytes instead when `from_memory`. Fails unless every
// persistable variable of block 0 but "feed" and "fetch" was loaded.
void LoadCombinedParamsNaive(const std::string& path, uint64_t offset, Scope* scope,
                             const general::ProgramDesc& program, bool from_memory);

}  // namespace varsok::lite
