#pragma once
// Accessors of a FlatBuffers program over its object-API records. A program
// unpacks its buffer into records once (verified first, so a forged buffer
// fails instead of being read out of bounds) and packs them back with
// SyncBuffer; the block, variable and operator wrappers borrow the records.
// Each operator keeps its inputs, outputs and attributes sorted by key, as
// readers find them by lower-bound search.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace flatbuffers {
class DetachedBuffer;
}

namespace varsok::lite::fbs::proto {
struct ProgramDescT;
struct BlockDescT;
struct VarDescT;
struct VarTypeT;
struct OpDescT;
}  // namespace varsok::lite::fbs::proto

namespace varsok::lite::model_parser {
class Buffer;
}

namespace varsok::lite::fbs {

// Stored type numbers (0-21 without 16) to engine values and back; fail outside.
VarDataType ConvertVarType(int32_t stored);
int32_t ConvertVarType(VarDataType type);

class VarDesc : public VarDescAPI {
 public:
  // Fails on a null record; a record without a type gets a BOOL one holding an
  // empty LoD tensor description.
  explicit VarDesc(proto::VarDescT* desc);

  std::string Name() const override;
  void SetName(std::string name) override;
  VarDataType GetType() const override;
  void SetType(VarDataType type) override;
  bool Persistable() const override;
  void SetPersistable(bool persistable) override;
  // The LoD tensor's dims; fail when the type has no LoD tensor or tensor.
  std::vector<int64_t> GetShape() const override;
  void SetShape(const std::vector<int64_t>& dims) override;
  VarDataType GetDataType() const;
  void SetDataType(VarDataType type);

  proto::VarDescT* raw_desc() const { return desc_; }

 private:
  void InitType();

  proto::VarDescT* desc_;
  proto::VarTypeT* type_{nullptr};
};

class OpDesc : public OpDescAPI {
 public:
  explicit OpDesc(proto::OpDescT* desc);

  std::string Type() const override;
  void SetType(const std::string& type) override;
  // Fail when no entry has the parameter.
  std::vector<std::string> Input(const std::string& param) const override;
  std::vector<std::string> Output(const std::string& param) const override;
  std::vector<std::string> InputArgumentNames() const override;
  std::vector<std::string> OutputArgumentNames() const override;
  // Inserts before an entry of the same parameter, which then no longer answers.
  void SetInput(const std::string& param, const std::vector<std::string>& args) override;
  void SetOutput(const std::string& param, const std::vector<std::string>& args) override;
  bool HasAttr(const std::string& name) const override;
  OpAttrType GetAttrType(const std::string& name) const override;
  std::vector<std::string> AttrNames() const override;

  // T: int32_t, int16_t (a BLOCK index), float, bool, int64_t, std::string and
  // vectors of int32_t, float, int64_t, std::string. A block index outside 16
  // bits fails rather than wrapping to another block.
  template <typename T>
  T GetAttr(const std::string& name) const;
  template <typename T>
  void SetAttr(const std::string& name, const T& value);

  proto::OpDescT* raw_desc() const { return desc_; }

 private:
  proto::OpDescT* desc_;
};

class BlockDesc : public BlockDescAPI {
 public:
  explicit BlockDesc(proto::BlockDescT* desc);
  ~BlockDesc() override;

  int32_t Idx() const override;
  void SetIdx(int32_t idx) override;
  int32_t ParentIdx() const override;
  void SetParentIdx(int32_t idx) override;
  int32_t ForwardBlockIdx() const override;
  void SetForwardBlockIdx(int32_t idx) override;
  size_t VarsSize() const override;
  void ClearVars() override;
  size_t OpsSize() const override;
  void ClearOps() override;
  // Fail unless 0 <= i < size.
  proto::VarDescT* GetVar(int32_t i);
  proto::VarDescT* AddVar();
  proto::OpDescT* GetOp(int32_t i);
  proto::OpDescT* AddOp();

  proto::BlockDescT* raw_desc() const { return desc_; }

 private:
  void SyncVars();
  void SyncOps();

  proto::BlockDescT* desc_;
  std::vector<std::unique_ptr<VarDesc>> vars_;
  std::vector<std::unique_ptr<OpDesc>> ops_;
};

class ProgramDesc : public ProgramDescAPI {
 public:
  ProgramDesc();
  // Verifies and unpacks the bytes; the buffer is not kept.
  explicit ProgramDesc(const model_parser::Buffer& buffer);
  ProgramDesc(const void* data, size_t size);
  ~ProgramDesc() override;

  size_t BlocksSize() const override;
  bool HasVersion() const override;
  // -1 without a version record.
  int64_t Version() const override;
  void SetVersion(int64_t version) override;
  // An operator version map is carried through but never reported.
  bool HasOpVersionMap() const override { return false; }
  void ClearBlocks() override;

  proto::BlockDescT* GetBlock(int32_t i);
  proto::BlockDescT* AddBlock();
  // This format offers no operator versions; always fails.
  [[noreturn]] void* GetOpVersionMap();

  // Packs the records into the finished buffer, replacing the previous one.
  void SyncBuffer();
  const uint8_t* data() const;
  size_t buf_size() const;

 private:
  void Unpack(const void* data, size_t size);
  void SyncBlocks();

  std::unique_ptr<flatbuffers::DetachedBuffer> buf_;
  std::unique_ptr<proto::ProgramDescT> desc_;
  std::vector<std::unique_ptr<BlockDesc>> blocks_;
};

}  // namespace varsok::lite::fbs
