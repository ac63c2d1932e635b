#pragma once
// Adapter of one protobuf operator message. Attribute values are read from the
// field of the requested type, whatever the stored type says.

#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::framework::proto {
class OpDesc;
}  // namespace varsok::framework::proto

namespace varsok::lite::pb {

class OpDesc : public OpDescAPI {
 public:
  explicit OpDesc(framework::proto::OpDesc* desc);

  std::string Type() const override;
  void SetType(const std::string& type) override;
  // Fail when the operator has no such parameter.
  std::vector<std::string> Input(const std::string& param) const override;
  std::vector<std::string> Output(const std::string& param) const override;
  std::vector<std::string> InputArgumentNames() const override;
  std::vector<std::string> OutputArgumentNames() const override;
  void SetInput(const std::string& param, const std::vector<std::string>& args) override;
  void SetOutput(const std::string& param, const std::vector<std::string>& args) override;

  bool HasAttr(const std::string& name) const override;
  OpAttrType GetAttrType(const std::string& name) const override;
  std::vector<std::string> AttrNames() const override;

  // T: int32_t, float, bool, int64_t, std::string and vectors of int32_t, float,
  // std::string, int64_t. A string is stored up to its first zero byte.
  template <typename T>
  void SetAttr(const std::string& name, const T& value);
  // Also int16_t, a BLOCK attribute's index; one that does not fit 16 bits fails
  // rather than wrapping to another block. An absent name fails.
  template <typename T>
  T GetAttr(const std::string& name) const;

 private:
  framework::proto::OpDesc* desc_;
};

}  // namespace varsok::lite::pb
