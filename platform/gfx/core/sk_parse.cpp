/*
 * Reads numbers, colours and flags from text. The Find functions that return a pointer give the
 * place just after what they read, or null on failure, so calls can be chained along one string,
 * as FindScalars does with FindScalar. Output pointers may be null when only the syntax or the end
 * position matters.
 */
#include "platform/gfx/core/sk_parse.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// NUL must not count, or skipWhitespace would run past the end of the string. Where char is
// signed, the test above 0 also keeps out the bytes of non-ASCII UTF-8 text.
bool isWhitespace(char c) { return c > 0 && c <= ' '; }

const char* skipWhitespace(const char* s) {
  while (isWhitespace(*s)) ++s;
  return s;
}

// Made once and kept for the life of the process. Numbers are read with it because the user's
// locale may use a comma as its decimal point, which would turn "1.5" into 1.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A lower-case keyword with its opaque ARGB value. The table must stay in byte order when entries
// are added, as FindNamedColor searches it by halves.
struct NamedColor {
  const char* name;
  SkColor color;
};

// The CSS colour keywords, sorted for binary search.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xFFF0F8FF}, {"antiquewhite", 0xFFFAEBD7}, {"aqua", 0xFF00FFFF},
    {"aquamarine", 0xFF7FFFD4}, {"azure", 0xFFF0FFFF}, {"beige", 0xFFF5F5DC},
    {"bisque", 0xFFFFE4C4}, {"black", 0xFF000000}, {"blanchedalmond", 0xFFFFEBCD},
    {"blue", 0xFF0000FF}, {"blueviolet", 0xFF8A2BE2}, {"brown", 0xFFA52A2A},
    {"burlywood", 0xFFDEB887}, {"cadetblue", 0xFF5F9EA0}, {"chartreuse", 0xFF7FFF00},
    {"chocolate", 0xFFD2691E}, {"coral", 0xFFFF7F50}, {"cornflowerblue", 0xFF6495ED},
    {"cornsilk", 0xFFFFF8DC}, {"crimson", 0xFFDC143C}, {"cyan", 0xFF00FFFF},
    {"darkblue", 0xFF00008B}, {"darkcyan", 0xFF008B8B}, {"darkgoldenrod", 0xFFB8860B},
    {"darkgray", 0xFFA9A9A9}, {"darkgreen", 0xFF006400}, {"darkgrey", 0xFFA9A9A9},
    {"darkkhaki", 0xFFBDB76B}, {"darkmagenta", 0xFF8B008B}, {"darkolivegreen", 0xFF556B2F},
    {"darkorange", 0xFFFF8C00}, {"darkorchid", 0xFF9932CC}, {"darkred", 0xFF8B0000},
    {"darksalmon", 0xFFE9967A}, {"darkseagreen", 0xFF8FBC8F}, {"darkslateblue", 0xFF483D8B},
    {"darkslategray", 0xFF2F4F4F}, {"darkslategrey", 0xFF2F4F4F}, {"darkturquoise", 0xFF00CED1},
    {"darkviolet", 0xFF9400D3}, {"deeppink", 0xFFFF1493}, {"deepskyblue", 0xFF00BFFF},
    {"dimgray", 0xFF696969}, {"dimgrey", 0xFF696969}, {"dodgerblue", 0xFF1E90FF},
    {"firebrick", 0xFFB22222}, {"floralwhite", 0xFFFFFAF0}, {"forestgreen", 0xFF228B22},
    {"fuchsia", 0xFFFF00FF}, {"gainsboro", 0xFFDCDCDC}, {"ghostwhite", 0xFFF8F8FF},
    {"gold", 0xFFFFD700}, {"goldenrod", 0xFFDAA520}, {"gray", 0xFF808080},
    {"green", 0xFF008000}, {"greenyellow", 0xFFADFF2F}, {"grey", 0xFF808080},
    {"honeydew", 0xFFF0FFF0}, {"hotpink", 0xFFFF69B4}, {"indianred", 0xFFCD5C5C},
    {"indigo", 0xFF4B0082}, {"ivory", 0xFFFFFFF0}, {"khaki", 0xFFF0E68C},
    {"lavender", 0xFFE6E6FA}, {"lavenderblush", 0xFFFFF0F5}, {"lawngreen", 0xFF7CFC00},
    {"lemonchiffon", 0xFFFFFACD}, {"lightblue", 0xFFADD8E6}, {"lightcoral", 0xFFF08080},
    {"lightcyan", 0xFFE0FFFF}, {"lightgoldenrodyellow", 0xFFFAFAD2}, {"lightgray", 0xFFD3D3D3},
    {"lightgreen", 0xFF90EE90}, {"lightgrey", 0xFFD3D3D3}, {"lightpink", 0xFFFFB6C1},
    {"lightsalmon", 0xFFFFA07A}, {"lightseagreen", 0xFF20B2AA}, {"lightskyblue", 0xFF87CEFA},
    {"lightslategray", 0xFF778899}, {"lightslategrey", 0xFF778899},
    {"lightsteelblue", 0xFFB0C4DE}, {"lightyellow", 0xFFFFFFE0}, {"lime", 0xFF00FF00},
    {"limegreen", 0xFF32CD32}, {"linen", 0xFFFAF0E6}, {"magenta", 0xFFFF00FF},
    {"maroon", 0xFF800000}, {"mediumaquamarine", 0xFF66CDAA}, {"mediumblue", 0xFF0000CD},
    {"mediumorchid", 0xFFBA55D3}, {"mediumpurple", 0xFF9370DB}, {"mediumseagreen", 0xFF3CB371},
    {"mediumslateblue", 0xFF7B68EE}, {"mediumspringgreen", 0xFF00FA9A},
    {"mediumturquoise", 0xFF48D1CC}, {"mediumvioletred", 0xFFC71585},
    {"midnightblue", 0xFF191970}, {"mintcream", 0xFFF5FFFA}, {"mistyrose", 0xFFFFE4E1},
    {"moccasin", 0xFFFFE4B5}, {"navajowhite", 0xFFFFDEAD}, {"navy", 0xFF000080},
    {"oldlace", 0xFFFDF5E6}, {"olive", 0xFF808000}, {"olivedrab", 0xFF6B8E23},
    {"orange", 0xFFFFA500}, {"orangered", 0xFFFF4500}, {"orchid", 0xFFDA70D6},
    {"palegoldenrod", 0xFFEEE8AA}, {"palegreen", 0xFF98FB98}, {"paleturquoise", 0xFFAFEEEE},
    {"palevioletred", 0xFFDB7093}, {"papayawhip", 0xFFFFEFD5}, {"peachpuff", 0xFFFFDAB9},
    {"peru", 0xFFCD853F}, {"pink", 0xFFFFC0CB}, {"plum", 0xFFDDA0DD},
    {"powderblue", 0xFFB0E0E6}, {"purple", 0xFF800080}, {"rebeccapurple", 0xFF663399},
    {"red", 0xFFFF0000}, {"rosybrown", 0xFFBC8F8F}, {"royalblue", 0xFF4169E1},
    {"saddlebrown", 0xFF8B4513}, {"salmon", 0xFFFA8072}, {"sandybrown", 0xFFF4A460},
    {"seagreen", 0xFF2E8B57}, {"seashell", 0xFFFFF5EE}, {"sienna", 0xFFA0522D},
    {"silver", 0xFFC0C0C0}, {"skyblue", 0xFF87CEEB}, {"slateblue", 0xFF6A5ACD},
    {"slategray", 0xFF708090}, {"slategrey", 0xFF708090}, {"snow", 0xFFFFFAFA},
    {"springgreen", 0xFF00FF7F}, {"steelblue", 0xFF4682B4}, {"tan", 0xFFD2B48C},
    {"teal", 0xFF008080}, {"thistle", 0xFFD8BFD8}, {"tomato", 0xFFFF6347},
    {"turquoise", 0xFF40E0D0}, {"violet", 0xFFEE82EE}, {"wheat", 0xFFF5DEB3},
    {"white", 0xFFFFFFFF}, {"whitesmoke", 0xFFF5F5F5}, {"yellow", 0xFFFFFF00},
    {"yellowgreen", 0xFF9ACD32},
};

}  // namespace

const char* SkParse::FindScalar(const char str[], SkScalar* value) {
  if (!str) return nullptr;
  str = skipWhitespace(str);
  char* stop = nullptr;
  double v = strtod_l(str, &stop, cLocale());
  // strtod leaves stop at the start when it finds no number.
  if (!stop || stop == str) return nullptr;
  // "nan", "inf" and numbers beyond float's range are no coordinates: taken, they would be
  // drawn as nothing and written back as "nan" or "inf".
  const SkScalar f = static_cast<SkScalar>(v);
  // The test is made on the narrowed value because 1e39 is finite as a double but not as a float.
  // The output is written only after it, so a refused number leaves *value unchanged.
  if (!std::isfinite(f)) return nullptr;
  if (value) *value = f;
  return stop;
}

// Reads exactly count numbers separated by blanks, a comma or both, as in "1, 2 3". If a later
// number fails the result is null, but the earlier ones have already been stored.
const char* SkParse::FindScalars(const char str[], SkScalar value[], int count) {
  for (int i = 0; i < count; ++i) {
    // Catches a null input as well as the null that a failed FindScalar left in the previous
    // round.
    if (!str) return nullptr;
    str = skipWhitespace(str);
    // Only one comma is skipped, so "1,,2" fails at the second one.
    if (*str == ',') str = skipWhitespace(str + 1);
    str = FindScalar(str, value ? value + i : nullptr);
  }
  return str;
}

// Reads an optional minus and decimal digits, and stops at the first other character: "12px" gives
// 12 and points at "px". A leading plus is refused.
const char* SkParse::FindS32(const char str[], int32_t* value) {
  if (!str) return nullptr;
  str = skipWhitespace(str);
  bool negative = false;
  if (*str == '-') {
    negative = true;
    ++str;
  }
  if (*str < '0' || *str > '9') return nullptr;
  // Unsigned arithmetic: digits beyond 32 bits wrap instead of being undefined.
  uint32_t n = 0;
  while (*str >= '0' && *str <= '9') n = n * 10 + uint32_t(*str++ - '0');
  // Negating as unsigned also covers the lowest value: for "-2147483648", n is 0x80000000 and
  // stays so, which is that number as int32_t.
  if (negative) n = 0u - n;
  if (value) *value = static_cast<int32_t>(n);
  return str;
}

// Reads bare digits with no prefix, so "0x1F" gives 0 and stops at the "x".
const char* SkParse::FindHex(const char str[], uint32_t* value) {
  if (!str) return nullptr;
  str = skipWhitespace(str);
  if (hexValue(*str) < 0) return nullptr;
  uint32_t n = 0;
  int digits = 0;
  for (int d; (d = hexValue(*str)) >= 0; ++str) {
    // Eight digits fill the 32 bits. A ninth makes the whole number invalid, even when the first
    // ones are zeros.
    if (++digits > 8) return nullptr;
    n = (n << 4) | uint32_t(d);
  }
  if (value) *value = n;
  return str;
}

// Looks up exactly len characters, or the whole text when len is 0. The match is case-sensitive,
// so "Red" is not found.
const char* SkParse::FindNamedColor(const char* name, size_t len, SkColor* color) {
  if (!name) return nullptr;
  if (len == 0) len = std::strlen(name);
  std::string_view key(name, len);
  const auto* end = std::end(kNamedColors);
  const auto* it = std::lower_bound(std::begin(kNamedColors), end, key,
                                    [](const NamedColor& c, std::string_view k) { return c.name < k; });
  // lower_bound gives the first entry not less than the key, which need not be equal: "blu" lands
  // on "blue" and is refused here.
  if (it == end || it->name != key) return nullptr;
  if (color) *color = it->color;
  return name + len;
}

// Compares the whole text, so " yes" or "TRUE" is no match. str must not be null, and *value keeps
// its old content when nothing matches.
bool SkParse::FindBool(const char str[], bool* value) {
  static const char* const kYes[] = {"yes", "1", "true"};
  static const char* const kNo[] = {"no", "0", "false"};
  for (const char* y : kYes)
    if (std::strcmp(str, y) == 0) {
      if (value) *value = true;
      return true;
    }
  for (const char* n : kNo)
    if (std::strcmp(str, n) == 0) {
      if (value) *value = false;
      return true;
    }
  return false;
}

// Counts items without checking that they are numbers, which lets a caller size an array first.
// "1, 2 3" gives 3, and a comma at the end adds none, so "1," gives 1. str must not be null.
int SkParse::Count(const char str[]) {
  int count = 0;
  for (;;) {
    str = skipWhitespace(str);
    if (*str == '\0') break;
    while (*str && !isWhitespace(*str) && *str != ',') ++str;
    ++count;
    // Takes the comma that directly follows an item, so that it does not start the next one.
    if (*str == ',') ++str;
  }
  return count;
}
