#pragma once
// The process-wide configuration values the element model reads, and the holder that makes
// one instance of a type on first use.
#include <string>

template <typename T>
class Singleton {
 public:
  // Made on first use; construction is thread-safe.
  static T* instance() {
    static T value;
    return &value;
  }
};

namespace rodezi {
struct ConfigAttrs {
  float PickShapeMargin = 8;  // picking tolerance in canvas units
  bool DebugPickShape = false;
  std::string EditorCursorColor = "#3377FF";
  int EditorWidth = 400;
};
}  // namespace rodezi
