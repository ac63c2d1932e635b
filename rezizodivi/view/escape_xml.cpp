/*
 * Converts between plain and XML-escaped text with one table read in both directions. Both methods
 * walk the text by code points and, at malformed UTF-8, stop and keep what they have written so
 * far. Blanks and line breaks are escaped too, so "a b" becomes "a&#x0020;b".
 */
#include "rezizodivi/view/escape_xml.h"

#include <cstring>

#include "platform/gfx/core/sk_utf.h"

const EscapeXML::Entity EscapeXML::entity[9] = {
    {"&amp;", 5, '&'},      {"&lt;", 4, '<'},       {"&gt;", 4, '>'},
    {"&quot;", 6, '"'},     {"&apos;", 6, '\''},    {"&#x000A;", 8, '\n'},
    {"&#x0020;", 8, ' '},   {"&#x0009;", 8, '\t'},  {"&#x000D;", 8, '\r'},
};

namespace {
const EscapeXML::Entity* entityOf(SkUnichar c) {
  for (const auto& e : EscapeXML::entity)
    if (SkUnichar(e.character) == c) return &e;
  return nullptr;
}

void appendUtf8(SkString& out, SkUnichar c) {
  char buf[4];
  size_t n = SkUTF::ToUTF8(c, buf);
  out.append(buf, n);
}
}  // namespace

void EscapeXML::toEscapeMarkup(const char* text, int length, SkString& out) {
  if (!text || length <= 0) return;
  const char* p = text;
  const char* end = text + length;
  while (p < end) {
    SkUnichar c = SkUTF::NextUTF8(&p, end);
    if (c < 0) return;
    if (c == 0) continue;
    if (const Entity* e = entityOf(c))
      out.append(e->text, e->length);
    else
      appendUtf8(out, c);
  }
}

SkString EscapeXML::fromEscapeMarkup(const SkString& text) {
  SkString out;
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    SkUnichar c = SkUTF::NextUTF8(&p, end);
    if (c < 0) break;
    if (c != '&') {
      appendUtf8(out, c);
      continue;
    }
    size_t left = size_t(end - p);
    for (const auto& e : entity) {
      // p already stands behind the "&", so for "&lt;" the three bytes "lt;" are compared. Without
      // a match the text after the "&" is copied as ordinary characters: "&foo;" gives "foo;".
      size_t rest = e.length - 1;  // without its own "&"
      if (rest <= left && std::memcmp(p, e.text + 1, rest) == 0) {
        out.append(&e.character, 1);
        p += rest;
        break;
      }
    }
  }
  return out;
}
