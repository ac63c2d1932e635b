// 16-bit strings of the base layer and their unit functions.
#ifndef QUIC_BASE_STRING16_H_
#define QUIC_BASE_STRING16_H_

#include <cstddef>
#include <string>

namespace base {

using char16 = char16_t;

int c16memcmp(const char16* s1, const char16* s2, size_t n);
size_t c16len(const char16* s);
const char16* c16memchr(const char16* s, char16 c, size_t n);
char16* c16memmove(char16* s1, const char16* s2, size_t n);
char16* c16memcpy(char16* s1, const char16* s2, size_t n);
char16* c16memset(char16* s, char16 c, size_t n);

// char16_t is an unsigned 16-bit unit, so the standard traits compare the
// units as unsigned values just as the unit functions do.
using string16 = std::u16string;

}  // namespace base

#endif  // QUIC_BASE_STRING16_H_
