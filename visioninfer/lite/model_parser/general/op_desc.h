#pragma once
// One operator of a block: its type, arguments (parameter name to variable
// names) and typed attributes. Attribute values are never converted: an INT
// cannot be read as a LONG.

#include <map>
#include <string>
#include <vector>

#include "visioninfer/lite/core/any.h"
#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::lite::general {

// The attribute type recorded for each storable value type.
template <typename T>
struct OpAttrTypeOf;
template <>
struct OpAttrTypeOf<int32_t> {
  static constexpr OpAttrType value = OpAttrType::INT;
};
template <>
struct OpAttrTypeOf<float> {
  static constexpr OpAttrType value = OpAttrType::FLOAT;
};
template <>
struct OpAttrTypeOf<std::string> {
  static constexpr OpAttrType value = OpAttrType::STRING;
};
template <>
struct OpAttrTypeOf<std::vector<int32_t>> {
  static constexpr OpAttrType value = OpAttrType::INTS;
};
template <>
struct OpAttrTypeOf<std::vector<float>> {
  static constexpr OpAttrType value = OpAttrType::FLOATS;
};
template <>
struct OpAttrTypeOf<std::vector<std::string>> {
  static constexpr OpAttrType value = OpAttrType::STRINGS;
};
template <>
struct OpAttrTypeOf<bool> {
  static constexpr OpAttrType value = OpAttrType::BOOLEAN;
};
template <>
struct OpAttrTypeOf<int64_t> {
  static constexpr OpAttrType value = OpAttrType::LONG;
};
template <>
struct OpAttrTypeOf<std::vector<int64_t>> {
  static constexpr OpAttrType value = OpAttrType::LONGS;
};

class OpDesc : public OpDescAPI {
 public:
  using VarMap = std::map<std::string, std::vector<std::string>>;

  std::string Type() const override { return type_; }
  void SetType(const std::string& type) override { type_ = type; }
  // Throws when the operator has no such input (output) parameter.
  std::vector<std::string> Input(const std::string& param) const override;
  std::vector<std::string> InputArgumentNames() const override;
  std::vector<std::string> Output(const std::string& param) const override;
  std::vector<std::string> OutputArgumentNames() const override;
  void SetInput(const std::string& param, const std::vector<std::string>& args) override {
    inputs_[param] = args;
  }
  void SetOutput(const std::string& param, const std::vector<std::string>& args) override {
    outputs_[param] = args;
  }
  bool HasInput(const std::string& param) const { return inputs_.count(param) > 0; }
  bool HasOutput(const std::string& param) const { return outputs_.count(param) > 0; }

  bool HasAttr(const std::string& name) const override { return attrs_.count(name) > 0; }
  // Throws when no type is recorded for the name.
  OpAttrType GetAttrType(const std::string& name) const override;
  std::vector<std::string> AttrNames() const override;

  template <typename T>
  void SetAttr(const std::string& name, const T& value) {
    attr_types_[name] = OpAttrTypeOf<T>::value;
    attrs_[name].set<T>(value);
  }
  // Throws unless the name holds a value of exactly this type.
  template <typename T>
  T GetAttr(const std::string& name) const {
    auto it = attrs_.find(name);
    Check(it != attrs_.end());
    auto type = attr_types_.find(name);
    Check(type != attr_types_.end() && type->second == OpAttrTypeOf<T>::value);
    return it->second.get<T>();
  }

  // Variables read (written), parameters in ascending name order; duplicates stay.
  std::vector<std::string> input_vars() const;
  std::vector<std::string> output_vars() const;

  const VarMap& inputs() const { return inputs_; }
  const VarMap& outputs() const { return outputs_; }
  const std::map<std::string, Any>& attrs() const { return attrs_; }
  const std::map<std::string, OpAttrType>& attr_types() const { return attr_types_; }

 private:
  std::string type_;
  VarMap inputs_;
  VarMap outputs_;
  std::map<std::string, Any> attrs_;
  std::map<std::string, OpAttrType> attr_types_;
};

}  // namespace varsok::lite::general
