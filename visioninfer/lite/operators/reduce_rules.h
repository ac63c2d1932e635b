#pragma once
// The shape rules the reductions share. A listed dimension counts from the end
// when negative; a dimension listed twice is reduced once; the output keeps
// X's LoD unless the first dimension is reduced.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"
#include "visioninfer/lite/core/tensor.h"
#include "visioninfer/lite/operators/attach_helpers.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::operators {

// The listed dimensions counted from the front and sorted; nullopt when one
// lies outside [0, rank).
inline std::optional<std::vector<int32_t>> NormalisedDims(std::vector<int32_t> dim, size_t rank) {
  const auto r = static_cast<int64_t>(rank);
  for (auto& d : dim) {
    const int64_t a = d < 0 ? int64_t{d} + r : d;
    if (a < 0 || a >= r) return std::nullopt;
    d = static_cast<int32_t>(a);
  }
  std::sort(dim.begin(), dim.end());
  return dim;
}

// Every dimension reduced: all kept as 1, or the one-entry shape [1].
inline std::vector<int64_t> FullReduction(size_t rank, bool keep_dim) {
  return keep_dim ? std::vector<int64_t>(rank, 1) : std::vector<int64_t>{1};
}

// X's dimensions with the listed ones (sorted, in range) set to 1 or dropped.
inline std::vector<int64_t> ReducedDims(const DDimLite& x, const std::vector<int32_t>& sorted,
                                        bool keep_dim) {
  std::vector<int64_t> out;
  for (size_t i = 0; i < x.size(); ++i) {
    const bool listed = std::binary_search(sorted.begin(), sorted.end(), static_cast<int32_t>(i));
    if (!listed) {
      out.push_back(x[static_cast<int>(i)]);
    } else if (keep_dim) {
      out.push_back(1);
    }
  }
  return out;
}

// After a partial reduction: the sequences survive unless dimension 0 went.
inline void KeepSequencesUnlessFirstReduced(const TensorLite& x, TensorLite* out,
                                            const std::vector<int32_t>& sorted) {
  if (!sorted.empty() && sorted.front() != 0 && out != &x) out->set_lod(x.lod());
}

// "reduce_all" and "reduce_max": bound, and every listed dimension inside X.
inline bool ReducibleAsListed(const ReduceParam& r) {
  return r.X && r.Out && NormalisedDims(r.dim, r.X->dims().size()).has_value();
}

// "reduce_all" and "reduce_max": an empty list reduces every dimension. False,
// changing nothing, for a listed dimension outside X: X's rank may have
// changed since the check.
inline bool InferReducedAsListed(const ReduceParam& r) {
  const DDimLite& x = r.X->dims();
  const auto sorted = NormalisedDims(r.dim, x.size());
  if (!sorted) return false;
  if (sorted->empty()) {
    r.Out->Resize(FullReduction(x.size(), r.keep_dim));
    return true;
  }
  r.Out->Resize(ReducedDims(x, *sorted, r.keep_dim));
  KeepSequencesUnlessFirstReduced(*r.X, r.Out, *sorted);
  return true;
}

// "reduce_all" and "reduce_max": "dim" and "keep_dim" (when present) decide,
// the model's "reduce_all" flag is not read. The type name is the text.
template <bool kXReadOnly>
class ReduceAsListedOp : public OpLite {
 public:
  explicit ReduceAsListedOp(const std::string& type) : OpLite(type) {}
  bool CheckShape() const override { return ReducibleAsListed(record_); }
  bool InferShapeImpl() const override { return InferReducedAsListed(record_); }
  std::string DebugString() const override { return op_type(); }
  void AttachKernel(KernelBase* kernel) override { kernel->SetParam<ReduceParam>(record_); }

  bool AttachImpl(const general::OpDesc& desc, Scope* scope) override {
    if constexpr (kXReadOnly) {
      record_.X = FirstReadOnlyInput(desc, scope, "X");
    } else {
      record_.X = FirstInput(desc, scope, "X");
    }
    record_.Out = FirstOutput(desc, scope, "Out");
    record_.dim = desc.GetAttr<std::vector<int32_t>>("dim");
    record_.keep_dim = desc.HasAttr("keep_dim") ? desc.GetAttr<bool>("keep_dim") : false;
    Check(record_.X && record_.Out);
    return true;
  }

 private:
  ReduceParam record_;
};

}  // namespace varsok::lite::operators
