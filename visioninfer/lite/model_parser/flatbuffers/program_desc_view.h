#pragma once
// Read-only views of a FlatBuffers program that read a verified buffer in
// place, beside the record-based ProgramDesc that the loaders use. The bytes
// must stay unchanged for as long as a view is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace flatbuffers {
template <typename T>
class Vector;
template <typename T>
struct Offset;
struct String;
}  // namespace flatbuffers

namespace varsok::lite::fbs::proto {
struct ProgramDesc;
struct BlockDesc;
struct VarDesc;
struct OpDesc;
struct OpVersionMap;
}  // namespace varsok::lite::fbs::proto

namespace varsok::lite::model_parser {
class Buffer;
}

namespace varsok::lite::fbs {

// A variable table read in place.
class VarDescView {
 public:
  // Fails on a null table.
  explicit VarDescView(const proto::VarDesc* desc);
  const proto::VarDesc* raw_desc() const { return desc_; }

 private:
  const proto::VarDesc* desc_;
};

// What OpDescView::GetAttr gives for a value type: scalars and text by value,
// lists as the list inside the buffer (null when the field is absent).
template <typename T>
struct AttrViewOf {
  using type = T;
};
template <>
struct AttrViewOf<std::vector<int32_t>> {
  using type = const flatbuffers::Vector<int32_t>*;
};
template <>
struct AttrViewOf<std::vector<float>> {
  using type = const flatbuffers::Vector<float>*;
};
template <>
struct AttrViewOf<std::vector<int64_t>> {
  using type = const flatbuffers::Vector<int64_t>*;
};
template <>
struct AttrViewOf<std::vector<std::string>> {
  using type = const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>*;
};

// An operator table read in place.
class OpDescView {
 public:
  // Fails on a null table.
  explicit OpDescView(const proto::OpDesc* desc);
  // The attribute's member for T, found by lower-bound search on the sorted
  // attribute list; absent scalars give their default and absent text is empty.
  // Fails when the attribute is not there or the operator has no attributes.
  template <typename T>
  typename AttrViewOf<T>::type GetAttr(const char* name) const;
  template <typename T>
  typename AttrViewOf<T>::type GetAttr(const std::string& name) const {
    return GetAttr<T>(name.c_str());
  }
  const proto::OpDesc* raw_desc() const { return desc_; }

 private:
  const proto::OpDesc* desc_;
};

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
  // The table, or the view, of variable or operator i; fail unless
  // 0 <= i < VarsSize() or OpsSize().
  template <typename T>
  const T* GetVar(int32_t i) const;
  template <typename T>
  const T* GetOp(int32_t i) const;
  const proto::BlockDesc* raw_desc() const { return desc_; }

 private:
  const proto::BlockDesc* desc_;
  std::vector<VarDescView> vars_;
  std::vector<OpDescView> ops_;
};

template <>
const proto::VarDesc* BlockDescView::GetVar<proto::VarDesc>(int32_t i) const;
template <>
const VarDescView* BlockDescView::GetVar<VarDescView>(int32_t i) const;
template <>
const proto::OpDesc* BlockDescView::GetOp<proto::OpDesc>(int32_t i) const;
template <>
const OpDescView* BlockDescView::GetOp<OpDescView>(int32_t i) const;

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
