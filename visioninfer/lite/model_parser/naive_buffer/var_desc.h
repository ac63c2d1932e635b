#pragma once
// Accessor of one naive-buffer variable. The record keeps no shape or element
// type: parameters carry theirs in their own records.

#include "visioninfer/lite/model_parser/naive_buffer/records.h"

namespace varsok::lite::naive_buffer {

class VarDesc : public VarDescAPI {
 public:
  explicit VarDesc(proto::VarDesc* desc);

  std::string Name() const override;
  void SetName(std::string name) override;
  const proto::VarType& GetVarType() const;
  proto::VarType* GetMutableVarType();
  // The variable's kind, LOD_TENSOR to READER; anything else fails.
  VarDataType GetType() const override;
  void SetType(VarDataType type) override;
  bool Persistable() const override;
  void SetPersistable(bool persistable) override;
  // Always fails: the record holds no shape, and a silent empty one would read as a scalar.
  std::vector<int64_t> GetShape() const override;
  void SetShape(const std::vector<int64_t>&) override {}
  void SetDataType(VarDataType) {}

 private:
  proto::VarDesc* desc_;
};

}  // namespace varsok::lite::naive_buffer
