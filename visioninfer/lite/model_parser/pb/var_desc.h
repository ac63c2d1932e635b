#pragma once
// Adapter of one protobuf variable message. Where a variable keeps its tensor
// description depends on its kind: the LoD tensor's, the tensor array's or the
// selected rows' own; readers keep one per entry. The message is borrowed.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::framework::proto {
class VarDesc;
class VarType_TensorDesc;
}  // namespace varsok::framework::proto

namespace varsok::lite::pb {

class VarDesc : public VarDescAPI {
 public:
  // Fails on a null message.
  explicit VarDesc(framework::proto::VarDesc* desc);

  std::string Name() const override;
  void SetName(std::string name) override;
  // LOD_TENSOR to READER; anything else fails.
  VarDataType GetType() const override;
  void SetType(VarDataType type) override;
  bool Persistable() const override;
  void SetPersistable(bool persistable) override;
  // Empty for kinds without a description; setting on those fails.
  std::vector<int64_t> GetShape() const override;
  void SetShape(const std::vector<int64_t>& dims) override;

  // Element type of a LOD_TENSOR; BOOL for every other kind.
  VarDataType GetDataType() const;
  void SetDataType(VarDataType type);
  // LOD_TENSOR and LOD_TENSOR_ARRAY only.
  int32_t GetLoDLevel() const;
  void SetLoDLevel(int32_t level);

  // READER only. Resizing the entry list empties every entry.
  size_t GetTensorDescNum() const;
  void SetTensorDescNum(size_t num);
  std::vector<std::vector<int64_t>> GetShapes() const;
  void SetShapes(const std::vector<std::vector<int64_t>>& shapes);
  // Element types as stored, in the message's own numbering.
  std::vector<int32_t> GetDataTypes() const;
  void SetDataTypes(const std::vector<int32_t>& types);
  std::vector<int32_t> GetLoDLevels() const;
  void SetLoDLevels(const std::vector<int32_t>& levels);

 private:
  const framework::proto::VarType_TensorDesc& tensor_desc() const;
  framework::proto::VarType_TensorDesc* mutable_tensor_desc();
  std::vector<framework::proto::VarType_TensorDesc*> mutable_tensor_descs();
  void CheckReader() const;

  framework::proto::VarDesc* desc_;
};

}  // namespace varsok::lite::pb
