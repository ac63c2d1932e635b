/*
 * Holds one variable's properties as plain values behind VarDescAPI, so that code handling a
 * program need not know its encoding. The setters store what they get without checking it, and the
 * getters return copies, so changing a returned shape leaves the variable as it was.
 */
#pragma once
// One variable of a block, independent of the encoding it came from.

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::lite::general {

class VarDesc : public VarDescAPI {
 public:
  VarDesc() = default;
  explicit VarDesc(std::string name) : name_(std::move(name)) {}

  std::string Name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  VarDataType GetType() const override { return type_; }
  void SetType(VarDataType type) override { type_ = type; }
  bool Persistable() const override { return persistable_; }
  void SetPersistable(bool persistable) override { persistable_ = persistable; }
  std::vector<int64_t> GetShape() const override { return shape_; }
  void SetShape(const std::vector<int64_t>& dims) override { shape_ = dims; }
  // Meaningful for LOD_TENSOR variables only.
  VarDataType GetDataType() const { return data_type_; }
  void SetDataType(VarDataType data_type) { data_type_ = data_type; }

 private:
  std::string name_;
  // Both types start as BOOL, so an unset type cannot be told from one set to BOOL.
  VarDataType type_{VarDataType::BOOL};
  VarDataType data_type_{VarDataType::BOOL};
  bool persistable_{false};
  std::vector<int64_t> shape_;
};

}  // namespace varsok::lite::general
