/*
 * Clears a Model before loading and after failure; the attribute map is replaced, since loading
 * dereferences it.
 */
#include "seqinfer/core/model.h"

namespace zur_eredi::mobile {

void Model::reset() {
  instance_created = false;
  instance_option = false;
  empty_buffer_count = 0;
  inputs.clear();
  outputs.clear();
  operators.clear();
  tensors.clear();
  buffers.clear();
  attributes = std::make_unique<AttributeMap>();
}

}  // namespace zur_eredi::mobile
