/*
 * Reads a serialized program in place: nothing is unpacked, and the views hold raw table pointers
 * into the caller's buffer. Constructing a program view verifies the bytes once, then builds a
 * view for each block, and each block does the same for its variables and operators, so later
 * calls trust that one verification. Index lookups check their range before touching a list, and
 * attributes are found by binary search, which relies on the list being sorted by name. The buffer
 * is not owned here, so it must outlive the views and the pointers they return.
 */
#include "visioninfer/lite/model_parser/flatbuffers/program_desc_view.h"

#include <cstring>
#include <type_traits>

#include "visioninfer/lite/core/place.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/flatbuffers/verified_root.h"

namespace varsok::lite::fbs {

namespace {

// The first attribute whose name is not below `name` in NUL-terminated byte
// order; it must carry that name.
const proto::OpDesc_::Attr* FindAttr(const proto::OpDesc& op, const char* name) {
  const auto* attrs = op.attrs();
  Check(attrs != nullptr && name != nullptr);
  auto below = [name](const proto::OpDesc_::Attr* attr) {
    Check(attr->name() != nullptr);
    return std::strcmp(attr->name()->c_str(), name) < 0;
  };
  // Entries before first are below the name, and first + count is either the list's end or an
  // entry already found not below it. For names a, c, e and a search for c, the probes are c, then
  // a, and first ends at 1. Of equal names the earliest wins.
  flatbuffers::uoffset_t first = 0;
  flatbuffers::uoffset_t count = attrs->size();
  while (count > 0) {
    const flatbuffers::uoffset_t half = count / 2;
    if (below(attrs->Get(first + half))) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  // The size test must come first: first equals the size when every name is below. Otherwise this
  // entry was probed above, so its name is known not to be null.
  Check(first < attrs->size() && std::strcmp(attrs->Get(first)->name()->c_str(), name) == 0);
  return attrs->Get(first);
}

template <typename T>
const T* At(const std::vector<T>& list, int32_t i) {
  // The sign is tested before the cast, since -1 as size_t would be a huge number.
  Check(i >= 0 && static_cast<size_t>(i) < list.size());
  return &list[static_cast<size_t>(i)];
}

}  // namespace

VarDescView::VarDescView(const proto::VarDesc* desc) : desc_(desc) { Check(desc != nullptr); }

OpDescView::OpDescView(const proto::OpDesc* desc) : desc_(desc) { Check(desc != nullptr); }

template <typename T>
typename AttrViewOf<T>::type OpDescView::GetAttr(const char* name) const {
  // T alone picks the member that is read; the type recorded in the attribute is not consulted, so
  // the caller has to know it.
  const proto::OpDesc_::Attr* attr = FindAttr(*desc_, name);
  if constexpr (std::is_same_v<T, int32_t>) {
    return attr->i();
  } else if constexpr (std::is_same_v<T, int16_t>) {
    // As the record accessors: the low 16 bits, sign-extended.
    return static_cast<int16_t>(attr->block_idx());
  } else if constexpr (std::is_same_v<T, float>) {
    return attr->f();
  } else if constexpr (std::is_same_v<T, bool>) {
    return attr->b();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return attr->l();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return attr->s() ? attr->s()->str() : std::string();
  } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
    return attr->ints();
  } else if constexpr (std::is_same_v<T, std::vector<float>>) {
    return attr->floats();
  } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
    return attr->longs();
  } else {
    static_assert(std::is_same_v<T, std::vector<std::string>>, "unsupported attribute type");
    return attr->strings();
  }
}

// The header only declares GetAttr, so other source files can link against just the types
// instantiated here.
#define VISIONINFER_FBS_VIEW_ATTR(T) \
  template AttrViewOf<T>::type OpDescView::GetAttr<T>(const char* name) const;
VISIONINFER_FBS_VIEW_ATTR(int32_t)
VISIONINFER_FBS_VIEW_ATTR(int16_t)
VISIONINFER_FBS_VIEW_ATTR(float)
VISIONINFER_FBS_VIEW_ATTR(bool)
VISIONINFER_FBS_VIEW_ATTR(int64_t)
VISIONINFER_FBS_VIEW_ATTR(std::string)
VISIONINFER_FBS_VIEW_ATTR(std::vector<int32_t>)
VISIONINFER_FBS_VIEW_ATTR(std::vector<float>)
VISIONINFER_FBS_VIEW_ATTR(std::vector<int64_t>)
VISIONINFER_FBS_VIEW_ATTR(std::vector<std::string>)
#undef VISIONINFER_FBS_VIEW_ATTR

BlockDescView::BlockDescView(const proto::BlockDesc* desc) : desc_(desc) {
  Check(desc != nullptr);
  // An absent list leaves the vector empty, which agrees with the size of 0 reported for it.
  if (desc_->vars() != nullptr) {
    for (const auto* var : *desc_->vars()) vars_.emplace_back(var);
  }
  if (desc_->ops() != nullptr) {
    for (const auto* op : *desc_->ops()) ops_.emplace_back(op);
  }
}

template <>
const proto::VarDesc* BlockDescView::GetVar<proto::VarDesc>(int32_t i) const {
  return At(vars_, i)->raw_desc();
}
template <>
const VarDescView* BlockDescView::GetVar<VarDescView>(int32_t i) const {
  return At(vars_, i);
}
template <>
const proto::OpDesc* BlockDescView::GetOp<proto::OpDesc>(int32_t i) const {
  return At(ops_, i)->raw_desc();
}
template <>
const OpDescView* BlockDescView::GetOp<OpDescView>(int32_t i) const {
  return At(ops_, i);
}

int32_t BlockDescView::Idx() const { return desc_->idx(); }
int32_t BlockDescView::ParentIdx() const { return desc_->parent_idx(); }
size_t BlockDescView::VarsSize() const { return desc_->vars() ? desc_->vars()->size() : 0; }
size_t BlockDescView::OpsSize() const { return desc_->ops() ? desc_->ops()->size() : 0; }
int32_t BlockDescView::ForwardBlockIdx() const { return desc_->forward_block_idx(); }

// The comma expression runs the null check before the buffer is dereferenced, which a check in the
// constructor's body would be too late to do.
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
  // A passing range check also proves that the block list is present, because blocks_ stays empty
  // without one.
  return desc_->blocks()->Get(static_cast<flatbuffers::uoffset_t>(i));
}

template <>
const BlockDescView* ProgramDescView::GetBlock<BlockDescView>(int32_t i) const {
  Check(i >= 0 && static_cast<size_t>(i) < blocks_.size());
  return &blocks_[static_cast<size_t>(i)];
}

const proto::OpVersionMap* ProgramDescView::GetOpVersionMap() const { CheckFailed(); }

}  // namespace varsok::lite::fbs
