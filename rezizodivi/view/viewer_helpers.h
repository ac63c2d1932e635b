#pragma once
// Small checks the viewer's parts share.
#include <cmath>
#include <string>

#include "platform/gfx/geom/sk_matrix.h"

namespace viewer {

inline bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

inline bool isFinite(const SkMatrix& m) {
  for (int i = 0; i < 9; ++i)
    if (!std::isfinite(m[i])) return false;
  return true;
}

}  // namespace viewer
