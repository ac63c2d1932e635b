/*
 * Finds attributes by name and reads bools out of int32 attributes.
 */
#include "seqinfer/core/attribute.h"

#include "seqinfer/core/error_reporter.h"

namespace zur_eredi::mobile {

const AttributeBase* AttributeMap::get_attribute(const std::string& name) const {
  for (const auto& a : _attributes)
    if (a->name == name) return a.get();
  return nullptr;
}

bool AttributeMap::get_single_attribute(const std::string& name, bool def) const {
  const AttributeBase* attribute = get_attribute(name);
  // Only an absent name yields def; a wrong type or a value such as 2 gives false even when def is
  // true.
  if (!attribute) return def;
  KESTO_CHECK(AttributeHelper<int32_t>::value == attribute->type, false);
  const int32_t val = static_cast<const Attribute<int32_t>*>(attribute)->value;
  KESTO_CHECK(val == 0 || val == 1, false);
  return val == 1;
}

}  // namespace zur_eredi::mobile
