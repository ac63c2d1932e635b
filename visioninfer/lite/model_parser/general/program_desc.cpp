/*
 * Defines the typed accessors that the block and program headers declare as specializations.
 * Indexed reads share one bounds check, and adds append a default element and return its address
 * for the caller to fill in.
 */
#include "visioninfer/lite/model_parser/general/program_desc.h"

namespace varsok::lite::general {
namespace {

// When V is const the result points to const, so one helper serves both overloads. An index equal
// to the size fails.
template <typename V>
auto* At(V& items, int32_t idx) {
  Check(idx >= 0 && static_cast<size_t>(idx) < items.size());
  return &items[static_cast<size_t>(idx)];
}

}  // namespace

template <>
VarDesc* BlockDesc::GetVar<VarDesc>(int32_t idx) {
  return At(vars_, idx);
}
template <>
const VarDesc* BlockDesc::GetVar<VarDesc>(int32_t idx) const {
  return At(vars_, idx);
}
template <>
VarDesc* BlockDesc::AddVar<VarDesc>() {
  return &vars_.emplace_back();
}
template <>
OpDesc* BlockDesc::GetOp<OpDesc>(int32_t idx) {
  return At(ops_, idx);
}
template <>
const OpDesc* BlockDesc::GetOp<OpDesc>(int32_t idx) const {
  return At(ops_, idx);
}
template <>
OpDesc* BlockDesc::AddOp<OpDesc>() {
  // Growth may move the elements, so operator pointers obtained earlier must not be used after
  // this.
  return &ops_.emplace_back();
}

template <>
BlockDesc* ProgramDesc::GetBlock<BlockDesc>(int32_t idx) {
  return At(blocks_, idx);
}
template <>
const BlockDesc* ProgramDesc::GetBlock<BlockDesc>(int32_t idx) const {
  return At(blocks_, idx);
}
template <>
BlockDesc* ProgramDesc::AddBlock<BlockDesc>() {
  return &blocks_.emplace_back();
}
template <>
OpVersionMap* ProgramDesc::GetOpVersionMap<OpVersionMap>() {
  return &op_version_map_;
}

}  // namespace varsok::lite::general
