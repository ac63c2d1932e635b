#pragma once
// Read-only views of a FlatBuffers program that read a verified buffer in
// place, beside the record-based ProgramDesc that the loaders use. The bytes
// must stay unchanged for as long as a view is used.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::lite::fbs::proto {
struct ProgramDesc;
struct BlockDesc;
struct OpVersionMap;
}  // namespace varsok::lite::fbs::proto

namespace varsok::lite::model_parser {
class Buffer;
}

namespace varsok::lite::fbs {

class BlockDescView : public BlockDescReadAPI {
 public:
  // Fails on a null table.
  explicit BlockDescView(const proto::BlockDesc* desc);

  int32_t Idx() const override;
  int32_t ParentIdx() const override;
  size_t VarsSize() const override;
  size_t OpsSize() const override;
  // -1 when the table leaves it out.
  int32_t ForwardBlockIdx() const override;

  const proto::BlockDesc* raw_desc() const { return desc_; }

 private:
  const proto::BlockDesc* desc_;
};

class ProgramDescView : public ProgramDescReadAPI {
 public:
  // Verifies the buffer's bytes as a program and builds one block view per
  // block; fails on a null buffer or bytes that do not verify.
  explicit ProgramDescView(const model_parser::Buffer* buffer);

  size_t BlocksSize() const override;
  bool HasVersion() const override;
  // -1 without a version table, as ProgramDesc answers.
  int64_t Version() const override;
  // This format offers no operator versions.
  bool HasOpVersionMap() const override { return false; }

  // The table, or the view, of block i, the block list being the program
  // table's first field; fails unless 0 <= i < BlocksSize().
  template <typename T>
  const T* GetBlock(int32_t i) const;
  // Always fails, as HasOpVersionMap says.
  [[noreturn]] const proto::OpVersionMap* GetOpVersionMap() const;

 private:
  const proto::ProgramDesc* desc_;
  std::vector<BlockDescView> blocks_;
};

template <>
const proto::BlockDesc* ProgramDescView::GetBlock<proto::BlockDesc>(int32_t i) const;
template <>
const BlockDescView* ProgramDescView::GetBlock<BlockDescView>(int32_t i) const;

}  // namespace varsok::lite::fbs
