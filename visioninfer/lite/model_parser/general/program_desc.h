#pragma once
// A model's program, independent of the encoding it was stored in: blocks of
// variables and operators, a version and the operator versions.

#include <vector>

#include "visioninfer/lite/model_parser/general/block_desc.h"
#include "visioninfer/lite/model_parser/general/op_version_map.h"

namespace varsok::lite::general {

class ProgramDesc : public ProgramDescAPI {
 public:
  size_t BlocksSize() const override { return blocks_.size(); }
  // This description always carries a version.
  bool HasVersion() const override { return true; }
  int64_t Version() const override { return version_; }
  void SetVersion(int64_t version) override { version_ = version; }
  bool HasOpVersionMap() const override { return !op_version_map_.empty(); }
  void ClearBlocks() override { blocks_.clear(); }

  // Throws for a negative index or one past the end; pointers stay valid
  // until the next add or clear.
  template <typename T>
  T* GetBlock(int32_t idx);
  template <typename T>
  const T* GetBlock(int32_t idx) const;
  template <typename T>
  T* AddBlock();
  template <typename T>
  T* GetOpVersionMap();
  void SetOpVersionMap(const std::map<std::string, int32_t>& op_version_map) {
    op_version_map_.SetOpVersionMap(op_version_map);
  }

 private:
  int64_t version_{0};
  OpVersionMap op_version_map_;
  std::vector<BlockDesc> blocks_;
};

template <>
BlockDesc* ProgramDesc::GetBlock<BlockDesc>(int32_t idx);
template <>
const BlockDesc* ProgramDesc::GetBlock<BlockDesc>(int32_t idx) const;
template <>
BlockDesc* ProgramDesc::AddBlock<BlockDesc>();
template <>
OpVersionMap* ProgramDesc::GetOpVersionMap<OpVersionMap>();

}  // namespace varsok::lite::general
