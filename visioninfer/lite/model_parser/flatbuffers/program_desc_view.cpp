#include "visioninfer/lite/model_parser/flatbuffers/program_desc_view.h"

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/flatbuffers/verified_root.h"

namespace varsok::lite::fbs {

BlockDescView::BlockDescView(const proto::BlockDesc* desc) : desc_(desc) {
  Check(desc != nullptr);
}

int32_t BlockDescView::Idx() const { return desc_->idx(); }
int32_t BlockDescView::ParentIdx() const { return desc_->parent_idx(); }
size_t BlockDescView::VarsSize() const { return desc_->vars() ? desc_->vars()->size() : 0; }
size_t BlockDescView::OpsSize() const { return desc_->ops() ? desc_->ops()->size() : 0; }
int32_t BlockDescView::ForwardBlockIdx() const { return desc_->forward_block_idx(); }

ProgramDescView::ProgramDescView(const model_parser::Buffer* buffer)
    : desc_((Check(buffer != nullptr),
             VerifiedRoot<proto::ProgramDesc>(buffer->data(), buffer->size()))) {
  if (desc_->blocks() == nullptr) return;
  blocks_.reserve(desc_->blocks()->size());
  for (const auto* block : *desc_->blocks()) blocks_.emplace_back(block);
}

size_t ProgramDescView::BlocksSize() const { return blocks_.size(); }
bool ProgramDescView::HasVersion() const { return desc_->version() != nullptr; }

int64_t ProgramDescView::Version() const {
  return desc_->version() ? desc_->version()->version() : -1;
}

template <>
const proto::BlockDesc* ProgramDescView::GetBlock<proto::BlockDesc>(int32_t i) const {
  Check(i >= 0 && static_cast<size_t>(i) < blocks_.size());
  return desc_->blocks()->Get(static_cast<flatbuffers::uoffset_t>(i));
}

template <>
const BlockDescView* ProgramDescView::GetBlock<BlockDescView>(int32_t i) const {
  Check(i >= 0 && static_cast<size_t>(i) < blocks_.size());
  return &blocks_[static_cast<size_t>(i)];
}

const proto::OpVersionMap* ProgramDescView::GetOpVersionMap() const { CheckFailed(); }

}  // namespace varsok::lite::fbs
