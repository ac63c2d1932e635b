#pragma once
// UTF-8 decoding and encoding. Malformed input yields -1 and never reads past the end.
#include <cstddef>
#include <cstdint>

using SkUnichar = int32_t;

namespace SkUTF {
// Decodes the code point at *ptr and advances *ptr past it; -1 for a malformed or truncated
// sequence (*ptr is then left where it was).
SkUnichar NextUTF8(const char** ptr, const char* end);
// Writes uni as UTF-8 into utf8 (at least 4 bytes) and returns the byte count; 0 for an
// invalid code point.
size_t ToUTF8(SkUnichar uni, char utf8[4]);
// The number of code points in the text, or -1 when it is not valid UTF-8.
int CountUTF8(const char* utf8, size_t byteLength);
}  // namespace SkUTF
