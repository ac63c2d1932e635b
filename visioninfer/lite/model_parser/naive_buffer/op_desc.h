#pragma once
// Accessor of one naive-buffer operator. Lookups by parameter or attribute name
// take the first match in list order. Attribute values are read from the field
// of the requested type without looking at the stored type.

#include <map>

#include "visioninfer/lite/model_parser/naive_buffer/records.h"

namespace varsok::lite::naive_buffer {

class OpDesc : public OpDescAPI {
 public:
  explicit OpDesc(proto::OpDesc* desc);

  std::string Type() const override;
  void SetType(const std::string& type) override;
  // Fail when no argument element has the parameter.
  std::vector<std::string> Input(const std::string& param) const override;
  std::vector<std::string> Output(const std::string& param) const override;
  std::vector<std::string> InputArgumentNames() const override;
  std::vector<std::string> OutputArgumentNames() const override;
  // Replaces the argument list of an existing parameter.
  void SetInput(const std::string& param, const std::vector<std::string>& args) override;
  void SetOutput(const std::string& param, const std::vector<std::string>& args) override;

  bool HasAttr(const std::string& name) const override;
  OpAttrType GetAttrType(const std::string& name) const override;
  std::vector<std::string> AttrNames() const override;

  // T: int32_t, float, std::string, bool, int64_t and vectors of int32_t, float,
  // std::string, int64_t. Setting keeps the other fields of an existing attribute.
  template <typename T>
  void SetAttr(const std::string& name, const T& value);
  // Also int16_t, the block index of a BLOCK attribute; one that does not fit
  // 16 bits fails rather than wrapping to another block.
  template <typename T>
  T GetAttr(const std::string& name) const;

 private:
  proto::OpDesc::Attr* FindAttr(const std::string& name);
  const proto::OpDesc::Attr& GetFindAttr(const std::string& name) const;

  proto::OpDesc* desc_;
};

class OpVersionMap : public OpVersionMapAPI {
 public:
  std::map<std::string, int32_t> GetOpVersionMap() const override { return versions_; }
  // Throws std::out_of_range for an absent name.
  int32_t GetOpVersionByName(const std::string& name) const override { return versions_.at(name); }
  void SetOpVersionMap(const std::map<std::string, int32_t>& versions) override {
    versions_ = versions;
  }
  void AddOpVersion(const std::string& name, int32_t version) override {
    versions_[name] = version;
  }

 private:
  std::map<std::string, int32_t> versions_;
};

}  // namespace varsok::lite::naive_buffer
