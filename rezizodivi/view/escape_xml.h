#pragma once
// The one entity table with which the rezizodivi escapes text it writes into XML attribute
// values (nicknames in ids and modifiers, text box content) and reads it back.
#include <cstddef>

#include "platform/gfx/core/sk_string.h"

class EscapeXML {
 public:
  struct Entity {
    const char* text;
    size_t length;
    char character;
  };
  static const Entity entity[9];

  // Appends the escaped text; stops at the end or at the first invalid UTF-8 sequence, and
  // drops code point 0.
  static void toEscapeMarkup(const char* text, int length, SkString& out);
  // Entities of the table become their characters; any other "&" is dropped.
  static SkString fromEscapeMarkup(const SkString& text);
};
