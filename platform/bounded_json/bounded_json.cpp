#include "platform/bounded_json/bounded_json.h"

namespace bounded_json {
namespace {

// Calls `visit` with each byte of `text` outside strings (a string's opening quote included)
// until it returns false.
template <class Visit>
void forEachOutsideStrings(std::string_view text, Visit visit) {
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
    if (c == '"') inString = true;
    if (!visit(c)) return;
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

int nestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  forEachOutsideStrings(text, [&](char c) {
    switch (c) {
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          if (deepest > limit) return false;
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
    return true;
  });
  return deepest;
}

size_t elementCount(std::string_view text, size_t limit) {
  // Elements after the first of a container follow a comma; the first is whatever follows an
  // opening bracket other than its closer.
  size_t count = 1;
  bool opened = false;
  forEachOutsideStrings(text, [&](char c) {
    if (isSpace(c)) return true;
    if (opened) {
      opened = false;
      if (c != ']' && c != '}') ++count;
    }
    if (c == ',') ++count;
    if (c == '[' || c == '{') opened = true;
    return count <= limit;
  });
  return count;
}

bool withinBounds(std::string_view text, size_t max_bytes, int max_depth, size_t max_elements) {
  return text.size() <= max_bytes && nestingDepth(text, max_depth) <= max_depth &&
         (max_elements == kAnyCount || elementCount(text, max_elements) <= max_elements);
}

}  // namespace bounded_json
