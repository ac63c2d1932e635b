#pragma once
// What the two pyramid-level operators bind alike: the optional "RoisNum"
// input and the optional "MultiLevelRoIsNum" output list.

#include <vector>

#include "visioninfer/lite/operators/attach_helpers.h"

namespace varsok::lite::operators {

// Bound for writing when the description names it and the scope has the
// variable; an empty name list counts as absent. Otherwise left as it was.
inline void BindRoisNum(const general::OpDesc& desc, Scope* scope, TensorLite** field) {
  if (!InputPresent(desc, "RoisNum")) return;
  if (TensorLite* t = OptionalInput(desc, scope, "RoisNum")) *field = t;
}

// Every name, for writing, when the description has the output; otherwise
// the list is left as it was.
inline void BindLevelRoIsNum(const general::OpDesc& desc, Scope* scope,
                             std::vector<TensorLite*>* list) {
  if (desc.HasOutput("MultiLevelRoIsNum")) *list = EveryOutput(desc, scope, "MultiLevelRoIsNum");
}

}  // namespace varsok::lite::operators
