#pragma once
// One block of a program: its variables and its operators in execution order.

#include <vector>

#include "visioninfer/lite/model_parser/general/op_desc.h"
#include "visioninfer/lite/model_parser/general/var_desc.h"

namespace varsok::lite::general {

class BlockDesc : public BlockDescAPI {
 public:
  int32_t Idx() const override { return idx_; }
  void SetIdx(int32_t idx) override { idx_ = idx; }
  int32_t ParentIdx() const override { return parent_idx_; }
  void SetParentIdx(int32_t idx) override { parent_idx_ = idx; }
  size_t VarsSize() const override { return vars_.size(); }
  size_t OpsSize() const override { return ops_.size(); }
  void ClearVars() override { vars_.clear(); }
  void ClearOps() override { ops_.clear(); }
  int32_t ForwardBlockIdx() const override { return forward_block_idx_; }
  void SetForwardBlockIdx(int32_t idx) override { forward_block_idx_ = idx; }

  // The element at a position; throws for a negative index or one past the end.
  // Returned pointers stay valid until the next add or clear.
  template <typename T>
  T* GetVar(int32_t idx);
  template <typename T>
  const T* GetVar(int32_t idx) const;
  template <typename T>
  T* AddVar();
  template <typename T>
  T* GetOp(int32_t idx);
  template <typename T>
  const T* GetOp(int32_t idx) const;
  template <typename T>
  T* AddOp();

 private:
  int32_t idx_{0};
  int32_t parent_idx_{0};
  std::vector<OpDesc> ops_;
  std::vector<VarDesc> vars_;
  int32_t forward_block_idx_{0};
};

template <>
VarDesc* BlockDesc::GetVar<VarDesc>(int32_t idx);
template <>
const VarDesc* BlockDesc::GetVar<VarDesc>(int32_t idx) const;
template <>
VarDesc* BlockDesc::AddVar<VarDesc>();
template <>
OpDesc* BlockDesc::GetOp<OpDesc>(int32_t idx);
template <>
const OpDesc* BlockDesc::GetOp<OpDesc>(int32_t idx) const;
template <>
OpDesc* BlockDesc::AddOp<OpDesc>();

}  // namespace varsok::lite::general
