#pragma once
// Accessors of a naive-buffer program and its blocks over the records of
// records.h, so that the format converters read and write them like any other
// encoding. They borrow the records; the records' table outlives them.

#include "visioninfer/lite/model_parser/naive_buffer/records.h"

namespace varsok::lite::naive_buffer {

class ProgramDesc : public ProgramDescAPI {
 public:
  // Fails on a null record.
  explicit ProgramDesc(proto::ProgramDesc* desc);

  size_t BlocksSize() const override;
  bool HasVersion() const override { return true; }
  int64_t Version() const override;
  void SetVersion(int64_t version) override;
  // This format carries no operator versions.
  bool HasOpVersionMap() const override { return false; }
  void* GetOpVersionMap() { return nullptr; }
  void ClearBlocks() override;

  // Fails unless i < BlocksSize().
  proto::BlockDesc* GetBlock(size_t i);
  proto::BlockDesc* AddBlock();
  const ListBuilder<proto::BlockDesc>& GetBlockListBuilder() const;
  ListBuilder<proto::BlockDesc>* GetMutableBlockListBuilder();

 private:
  proto::ProgramDesc* desc_;
};

class BlockDesc : public BlockDescAPI {
 public:
  explicit BlockDesc(proto::BlockDesc* desc);

  int32_t Idx() const override;
  void SetIdx(int32_t idx) override;
  int32_t ParentIdx() const override;
  void SetParentIdx(int32_t idx) override;
  int32_t ForwardBlockIdx() const override;
  void SetForwardBlockIdx(int32_t idx) override;

  size_t VarsSize() const override;
  void ClearVars() override;
  proto::VarDesc* GetVar(size_t i);
  proto::VarDesc* AddVar();
  const ListBuilder<proto::VarDesc>& GetVarListBuilder() const;
  ListBuilder<proto::VarDesc>* GetMutableVarListBuilder();

  size_t OpsSize() const override;
  void ClearOps() override;
  proto::OpDesc* GetOp(size_t i);
  proto::OpDesc* AddOp();
  const ListBuilder<proto::OpDesc>& GetOpListBuilder() const;
  ListBuilder<proto::OpDesc>* GetMutableOpListBuilder();

 private:
  proto::BlockDesc* desc_;
};

}  // namespace varsok::lite::naive_buffer
