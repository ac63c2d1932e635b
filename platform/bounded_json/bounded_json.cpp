#include "platform/bounded_json/bounded_json.h"

namespace bounded_json {

int nestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return deepest;
        }
        break;
      case ']':
      case '}':
        // An unbalanced closer makes the text invalid; the parser refuses it.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

bool withinBounds(std::string_view text, size_t max_bytes, int max_depth) {
  return text.size() <= max_bytes && nestingDepth(text, max_depth) <= max_depth;
}

}  // namespace bounded_json
