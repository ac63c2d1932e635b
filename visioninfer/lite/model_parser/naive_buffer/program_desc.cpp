/*
 * Gives access to a program record and its block records: version numbers, block indices, and the
 * lists of blocks, variables and operators. Both classes store a pointer to an existing record and
 * copy nothing, so changes go straight into the underlying tree. Element getters and adders return
 * raw records, and a caller descends by wrapping a block record in BlockDesc.
 */
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"

namespace varsok::lite::naive_buffer {

using detail::Check;

// The null test here lets the other methods use desc_ without checking it again.
ProgramDesc::ProgramDesc(proto::ProgramDesc* desc) : desc_(desc) { Check(desc != nullptr); }

size_t ProgramDesc::BlocksSize() const { return GetBlockListBuilder().size(); }

int64_t ProgramDesc::Version() const { return desc_->GetField<Int64Builder>("version").data(); }

void ProgramDesc::SetVersion(int64_t version) {
  desc_->GetMutableField<Int64Builder>("version")->set(version);
}

void ProgramDesc::ClearBlocks() { GetMutableBlockListBuilder()->Clear(); }

// Goes through the mutable list because the caller may edit the block it gets, so it is not
// available on a const ProgramDesc; const readers use GetBlockListBuilder.
proto::BlockDesc* ProgramDesc::GetBlock(size_t i) { return GetMutableBlockListBuilder()->GetMutable(i); }

// Only appends the record. Its idx is not derived from its position, so the caller sets that and
// the parent index through BlockDesc.
proto::BlockDesc* ProgramDesc::AddBlock() { return GetMutableBlockListBuilder()->AddNew(); }

const ListBuilder<proto::BlockDesc>& ProgramDesc::GetBlockListBuilder() const {
  return desc_->GetField<ListBuilder<proto::BlockDesc>>("blocks");
}

ListBuilder<proto::BlockDesc>* ProgramDesc::GetMutableBlockListBuilder() {
  return desc_->GetMutableField<ListBuilder<proto::BlockDesc>>("blocks");
}

BlockDesc::BlockDesc(proto::BlockDesc* desc) : desc_(desc) { Check(desc != nullptr); }

int32_t BlockDesc::Idx() const { return desc_->GetField<Int32Builder>("idx").data(); }

void BlockDesc::SetIdx(int32_t idx) { desc_->GetMutableField<Int32Builder>("idx")->set(idx); }

int32_t BlockDesc::ParentIdx() const { return desc_->GetField<Int32Builder>("parent_idx").data(); }

void BlockDesc::SetParentIdx(int32_t idx) {
  desc_->GetMutableField<Int32Builder>("parent_idx")->set(idx);
}

int32_t BlockDesc::ForwardBlockIdx() const {
  return desc_->GetField<Int32Builder>("forward_block_idx").data();
}

void BlockDesc::SetForwardBlockIdx(int32_t idx) {
  desc_->GetMutableField<Int32Builder>("forward_block_idx")->set(idx);
}

size_t BlockDesc::VarsSize() const { return GetVarListBuilder().size(); }

void BlockDesc::ClearVars() { GetMutableVarListBuilder()->Clear(); }

// The index is passed on without a range test of its own; valid positions run from 0 to VarsSize()
// - 1.
proto::VarDesc* BlockDesc::GetVar(size_t i) { return GetMutableVarListBuilder()->GetMutable(i); }

proto::VarDesc* BlockDesc::AddVar() { return GetMutableVarListBuilder()->AddNew(); }

const ListBuilder<proto::VarDesc>& BlockDesc::GetVarListBuilder() const {
  return desc_->GetField<ListBuilder<proto::VarDesc>>("vars");
}

ListBuilder<proto::VarDesc>* BlockDesc::GetMutableVarListBuilder() {
  return desc_->GetMutableField<ListBuilder<proto::VarDesc>>("vars");
}

size_t BlockDesc::OpsSize() const { return GetOpListBuilder().size(); }

void BlockDesc::ClearOps() { GetMutableOpListBuilder()->Clear(); }

proto::OpDesc* BlockDesc::GetOp(size_t i) { return GetMutableOpListBuilder()->GetMutable(i); }

proto::OpDesc* BlockDesc::AddOp() { return GetMutableOpListBuilder()->AddNew(); }

// The field key and element type must agree with the mutable version below, since both address the
// same list.
const ListBuilder<proto::OpDesc>& BlockDesc::GetOpListBuilder() const {
  return desc_->GetField<ListBuilder<proto::OpDesc>>("ops");
}

ListBuilder<proto::OpDesc>* BlockDesc::GetMutableOpListBuilder() {
  return desc_->GetMutableField<ListBuilder<proto::OpDesc>>("ops");
}

}  // namespace varsok::lite::naive_buffer
