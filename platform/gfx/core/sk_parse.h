#pragma once
// Scanners for numbers, integers, hexadecimal digits and colour names. Each skips leading
// whitespace (any byte from 1 to 32), returns the position after what it read, and returns
// null without writing when nothing could be read. Numbers are read in the C locale whatever
// the process locale is; a number that is not finite as a float ("nan", "inf", 1e39) is not
// read.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/core/sk_types.h"

class SkParse {
 public:
  static const char* FindScalar(const char str[], SkScalar* value);
  // Reads up to count numbers, each optionally preceded by whitespace or a comma.
  static const char* FindScalars(const char str[], SkScalar value[], int count);
  static const char* FindS32(const char str[], int32_t* value);
  // At most 8 digits; a 9th digit makes the read fail.
  static const char* FindHex(const char str[], uint32_t* value);
  // name must be exactly one lowercase CSS colour name of len bytes (len 0 means up to the
  // NUL); returns name + len on a match. The colour is opaque.
  static const char* FindNamedColor(const char* name, size_t len, SkColor* color);
  static bool FindBool(const char str[], bool* value);
  static int Count(const char str[]);
};
