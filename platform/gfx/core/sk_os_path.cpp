/*
 * Joins and splits path text without looking at the file system; null arguments count as empty.
 */
#include "platform/gfx/core/sk_os_path.h"

#include <cstring>

SkString SkOSPath::Join(const char* rootPath, const char* relativePath) {
  SkString result(rootPath ? rootPath : "");
  // "a" and "a/" both join with "b" to "a/b", while an empty root adds no separator.
  if (!result.isEmpty() && !result.endsWith(SEPARATOR)) result.append("/");
  result.append(relativePath ? relativePath : "");
  return result;
}

SkString SkOSPath::Basename(const char* fullPath) {
  if (!fullPath) return SkString();
  const char* last = std::strrchr(fullPath, SEPARATOR);
  return SkString(last ? last + 1 : fullPath);
}

SkString SkOSPath::Dirname(const char* fullPath) {
  if (!fullPath) return SkString();
  const char* last = std::strrchr(fullPath, SEPARATOR);
  if (!last) return SkString();
  // For "/a" the length is 0, so the result is empty.
  return SkString(fullPath, size_t(last - fullPath));
}
