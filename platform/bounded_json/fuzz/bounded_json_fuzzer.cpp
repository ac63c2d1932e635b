// Any bytes: no value parsed from a text is nested deeper, or holds more elements, than the
// counts on the text (which may count more: the parser stops at a NUL byte), and what passes
// the bounds serialises again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/bounded_json/bounded_json.h"

namespace {

// The value's nesting, walked without recursion.
int depthOf(const nlohmann::json& root) {
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    const auto [value, depth] = stack.back();
    stack.pop_back();
    if (!value->is_structured()) continue;
    if (depth + 1 > deepest) deepest = depth + 1;
    for (const auto& child : *value) stack.emplace_back(&child, depth + 1);
  }
  return deepest;
}

// The value's elements: itself and everything it holds.
size_t elementsOf(const nlohmann::json& root) {
  size_t count = 0;
  std::vector<const nlohmann::json*> stack{&root};
  while (!stack.empty()) {
    const nlohmann::json* value = stack.back();
    stack.pop_back();
    ++count;
    if (!value->is_structured()) continue;
    for (const auto& child : *value) stack.push_back(&child);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json value = bounded_json::parse(text, 4096, 16);
  if (value.is_discarded()) return 0;
  if (depthOf(value) > bounded_json::nestingDepth(text, 16)) std::abort();
  if (elementsOf(value) > bounded_json::elementCount(text, bounded_json::kAnyCount)) std::abort();
  (void)value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
