#pragma once
// What the lookup-table operators share: the bindings of "W", "Ids" and "Out"
// and the output shape, Ids' with its last dimension replaced by (or, for
// the second generation, followed by) the row width. Ids without dimensions
// have no last one to replace and are refused.

#include <string>

#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite::operators {

// The row width of a table, its dimension 1. Only the first run is checked,
// so a later table without that dimension fails here.
inline int64_t TableWidth(const TensorLite& w) {
  Check(w.dims().size() >= 2);
  return w.dims()[1];
}

// Out for ids of `ids` dimensions and rows of `width` values; the LoD of the
// ids goes with them. Fails for ids without a last dimension to replace.
inline void LookupOutput(const TensorLite& ids, TensorLite* out, int64_t width, bool append) {
  std::vector<int64_t> dims = ids.dims().data();
  if (append) {
    dims.push_back(width);
  } else {
    Check(!dims.empty());
    dims.back() = width;
  }
  out->Resize(dims);
  if (out != &ids) out->set_lod(ids.lod());
}

// The table and ids read-only, Out for writing; a variable the scope lacks
// binds nothing and the check refuses it.
inline void BindLookup(const general::OpDesc& desc, Scope* scope, LookupTableParam* record) {
  const std::string w = FirstName(desc.Input("W"));
  const std::string ids = FirstName(desc.Input("Ids"));
  const std::string out = FirstName(desc.Output("Out"));
  auto read = [&](const std::string& name) -> const TensorLite* {
    Variable* var = scope->FindVar(name);
    return var == nullptr ? nullptr : &var->Get<TensorLite>();
  };
  record->W = read(w);
  record->Ids = read(ids);
  Variable* var = scope->FindVar(out);
  record->Out = var == nullptr ? nullptr : var->GetMutable<TensorLite>();
  record->padding_idx = desc.GetAttr<int64_t>("padding_idx");
}

}  // namespace varsok::lite::operators
