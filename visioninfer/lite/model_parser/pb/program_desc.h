#pragma once
// Adapters of a protobuf program, its blocks and its operator versions. The
// messages are borrowed; getters answer the writable message at an index.

#include <cstdint>
#include <map>
#include <string>

#include "visioninfer/lite/model_parser/base/desc_apis.h"

namespace varsok::framework::proto {
class BlockDesc;
class OpDesc;
class OpVersionMap;
class ProgramDesc;
class VarDesc;
}  // namespace varsok::framework::proto

namespace varsok::lite::pb {

class BlockDesc : public BlockDescAPI {
 public:
  explicit BlockDesc(framework::proto::BlockDesc* desc);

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
  framework::proto::VarDesc* GetVar(int32_t i);
  framework::proto::VarDesc* AddVar();
  framework::proto::OpDesc* GetOp(int32_t i);
  framework::proto::OpDesc* AddOp();

 private:
  framework::proto::BlockDesc* desc_;
};

class ProgramDesc : public ProgramDescAPI {
 public:
  explicit ProgramDesc(framework::proto::ProgramDesc* desc);

  size_t BlocksSize() const override;
  bool HasVersion() const override;
  int64_t Version() const override;
  void SetVersion(int64_t version) override;
  bool HasOpVersionMap() const override;
  void ClearBlocks() override;

  framework::proto::BlockDesc* GetBlock(int32_t i);
  framework::proto::BlockDesc* AddBlock();
  // Created when absent.
  framework::proto::OpVersionMap* GetOpVersionMap();

 private:
  framework::proto::ProgramDesc* desc_;
};

class OpVersionMap : public OpVersionMapAPI {
 public:
  explicit OpVersionMap(framework::proto::OpVersionMap* desc);

  // The last of several pairs of one name wins here...
  std::map<std::string, int32_t> GetOpVersionMap() const override;
  // ...and the first here; -1 when absent.
  int32_t GetOpVersionByName(const std::string& name) const override;
  void SetOpVersionMap(const std::map<std::string, int32_t>& versions) override;
  // Always appends, even when the name is already there.
  void AddOpVersion(const std::string& name, int32_t version) override;

 private:
  framework::proto::OpVersionMap* desc_;
};

}  // namespace varsok::lite::pb
