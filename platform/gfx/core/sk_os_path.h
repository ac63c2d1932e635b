#pragma once
// Path joining and splitting with "/" as the separator.
#include "platform/gfx/core/sk_string.h"

class SkOSPath {
 public:
  static constexpr char SEPARATOR = '/';
  // rootPath + "/" + relativePath, without doubling a trailing separator.
  static SkString Join(const char* rootPath, const char* relativePath);
  // The part after the last separator (the whole path when there is none).
  static SkString Basename(const char* fullPath);
  // The part before the last separator; empty when there is none.
  static SkString Dirname(const char* fullPath);
};
