/*
 * Wraps a protobuf program, its blocks and its operator version list, forwarding each call to a
 * message the caller keeps alive. Navigation goes downwards: a program hands out block messages,
 * and a block hands out variable and operator messages, which the caller wraps in turn. Changes
 * made through those pointers land directly in the program.
 */
#include "visioninfer/lite/model_parser/pb/program_desc.h"


#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite::pb {
namespace {

namespace proto = framework::proto;

// Checks the index itself so that a bad one fails in every build; protobuf's own bounds check may
// exist only in debug builds. With three elements, 0 to 2 pass.
template <typename T>
T* At(google::protobuf::RepeatedPtrField<T>* list, int32_t i) {
  Check(i >= 0 && i < list->size());
  return list->Mutable(i);
}

}  // namespace

BlockDesc::BlockDesc(proto::BlockDesc* desc) : desc_(desc) { Check(desc != nullptr); }

int32_t BlockDesc::Idx() const { return desc_->idx(); }
void BlockDesc::SetIdx(int32_t idx) { desc_->set_idx(idx); }
int32_t BlockDesc::ParentIdx() const { return desc_->parent_idx(); }
void BlockDesc::SetParentIdx(int32_t idx) { desc_->set_parent_idx(idx); }
int32_t BlockDesc::ForwardBlockIdx() const { return desc_->forward_block_idx(); }
void BlockDesc::SetForwardBlockIdx(int32_t idx) { desc_->set_forward_block_idx(idx); }
size_t BlockDesc::VarsSize() const { return static_cast<size_t>(desc_->vars_size()); }
// Pointers obtained earlier from GetVar or AddVar must not be used after this.
void BlockDesc::ClearVars() { desc_->clear_vars(); }
size_t BlockDesc::OpsSize() const { return static_cast<size_t>(desc_->ops_size()); }
void BlockDesc::ClearOps() { desc_->clear_ops(); }
proto::VarDesc* BlockDesc::GetVar(int32_t i) { return At(desc_->mutable_vars(), i); }
proto::VarDesc* BlockDesc::AddVar() { return desc_->add_vars(); }
proto::OpDesc* BlockDesc::GetOp(int32_t i) { return At(desc_->mutable_ops(), i); }
proto::OpDesc* BlockDesc::AddOp() { return desc_->add_ops(); }

ProgramDesc::ProgramDesc(proto::ProgramDesc* desc) : desc_(desc) { Check(desc != nullptr); }

size_t ProgramDesc::BlocksSize() const { return static_cast<size_t>(desc_->blocks_size()); }
bool ProgramDesc::HasVersion() const { return desc_->has_version(); }
int64_t ProgramDesc::Version() const { return desc_->version().version(); }
void ProgramDesc::SetVersion(int64_t version) { desc_->mutable_version()->set_version(version); }
bool ProgramDesc::HasOpVersionMap() const { return desc_->has_op_version_map(); }
void ProgramDesc::ClearBlocks() { desc_->clear_blocks(); }
proto::BlockDesc* ProgramDesc::GetBlock(int32_t i) { return At(desc_->mutable_blocks(), i); }
proto::BlockDesc* ProgramDesc::AddBlock() { return desc_->add_blocks(); }
// Asking for the map makes HasOpVersionMap true from then on, so test for presence first.
proto::OpVersionMap* ProgramDesc::GetOpVersionMap() { return desc_->mutable_op_version_map(); }

OpVersionMap::OpVersionMap(proto::OpVersionMap* desc) : desc_(desc) { Check(desc != nullptr); }

std::map<std::string, int32_t> OpVersionMap::GetOpVersionMap() const {
  std::map<std::string, int32_t> out;
  // Assignment overwrites: the pairs (conv, 1), (conv, 2) give conv = 2, while GetOpVersionByName
  // answers 1.
  for (const auto& pair : desc_->pair()) out[pair.op_name()] = pair.op_version().version();
  return out;
}

int32_t OpVersionMap::GetOpVersionByName(const std::string& name) const {
  for (const auto& pair : desc_->pair()) {
    if (pair.op_name() == name) return pair.op_version().version();
  }
  return -1;
}

void OpVersionMap::SetOpVersionMap(const std::map<std::string, int32_t>& versions) {
  // Without the clear, old pairs would stay in front and win in GetOpVersionByName. The source map
  // has unique keys, so afterwards both lookups agree.
  desc_->clear_pair();
  for (const auto& [name, version] : versions) AddOpVersion(name, version);
}

void OpVersionMap::AddOpVersion(const std::string& name, int32_t version) {
  auto* pair = desc_->add_pair();
  pair->set_op_name(name);
  pair->mutable_op_version()->set_version(version);
}

}  // namespace varsok::lite::pb
