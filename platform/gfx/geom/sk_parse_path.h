#pragma once
// SVG path data to and from paths.
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_path.h"

class SkParsePath {
 public:
  enum class PathEncoding { Absolute, Relative };
  // Parses SVG path data ("M10 10L20 20z" and every other command). On any syntax error the
  // result is false and *path is left as it was.
  static bool FromSVGString(const char str[], SkPath* path);
  // Absolute commands M, L, Q, C and Z, numbers in their shortest exact form; conics become
  // quads. Relative encoding is not offered: everything that reads our output takes absolute.
  static SkString ToSVGString(const SkPath& path, PathEncoding = PathEncoding::Absolute);
};
