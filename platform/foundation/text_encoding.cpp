/*
 * Converts a whole UTF-8 string in one iconv pass into a buffer sized for the worst case, then
 * trims it.
 */
#include "platform/foundation/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace foundation {

std::optional<std::string> utf8ToGb18030(std::string_view utf8) {
  iconv_t cd = iconv_open("GB18030", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // GB 18030 takes at most four bytes per character, UTF-8 at least one.
  out.resize(utf8.size() * 4 + 4);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  bool ok = r != static_cast<size_t>(-1) && inLeft == 0;
  // A call without input flushes whatever the converter still holds, so it must come before the
  // close.
  if (ok) ok = iconv(cd, nullptr, nullptr, &dst, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  // For "ab" the buffer has 12 bytes and 10 are left, so 2 remain.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace foundation
