/*
 * Converts UTF-16 text to UTF-8, copies it out of package entries, and counts, walks, trims and
 * splits it. A character is one code unit, or two when the first is a high surrogate and another
 * unit follows; counting, indexing and the iteration helper share that rule, so their character
 * indices agree. The helper keeps its own copy of the text, and its index, unit position, pair
 * flag and current character must change together. Trimming and splitting work on plain units.
 */
#include "rezizodivi/ocr_engine/util/u16util.h"

#include <cstring>

#include "rezizodivi/ocr_engine/util/mem_line.h"

namespace u16util {
namespace {

bool isHigh(char16_t u) { return (u & 0xFC00) == 0xD800; }
bool isLow(char16_t u) { return (u & 0xFC00) == 0xDC00; }

void appendThree(std::string& out, unsigned u) {
  out.push_back(char(0xE0 | u >> 12));
  out.push_back(char(0x80 | (u >> 6 & 0x3F)));
  out.push_back(char(0x80 | (u & 0x3F)));
}

}  // namespace

std::string utf16le_to_utf8(const std::u16string& s) {
  std::string out;
  if (s.empty()) return out;
  size_t i = s[0] == 0xFEFF ? 1 : 0;
  // Three bytes per unit is the upper bound: a surrogate pair takes four bytes for two units.
  out.reserve((s.size() - i) * 3);
  for (; i < s.size(); ++i) {
    const unsigned u = s[i];
    if (u < 0x80) {
      out.push_back(char(u));
    } else if (u < 0x800) {
      out.push_back(char(0xC0 | u >> 6));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else if (isHigh(char16_t(u)) && i + 1 < s.size() && isLow(s[i + 1])) {
      const unsigned v = s[++i];
      // For D83D DE00 this is (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
      const unsigned cp = ((u - 0xD800) << 10 | (v - 0xDC00)) + 0x10000;
      out.push_back(char(0xF0 | cp >> 18));
      out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(char(0x80 | (v & 0x3F)));
    } else {
      // Lone surrogates too: a high one without its low half is written as it stands.
      appendThree(out, u);
    }
  }
  return out;
}

std::u16string utf16le_entry_text(const char* block, long length) {
  // At least the mark and one more unit are needed; an odd last byte is ignored, so 7 bytes give 2
  // units.
  if (block == nullptr || length / 2 < 2) return {};
  std::u16string units(size_t(length / 2 - 1), u'\0');
  std::memcpy(units.data(), block + 2, units.size() * sizeof(char16_t));
  return units;
}

int u16char_count(const std::u16string& s) {
  int n = 0;
  // A high surrogate in last place steps past the end but still counts once.
  for (size_t i = 0; i < s.size(); i += isHigh(s[i]) ? 2 : 1) ++n;
  return n;
}

std::u16string u16char_at(const std::u16string& s, int n) {
  if (n < 0) return {};
  int index = 0;
  for (size_t i = 0; i < s.size(); ++index) {
    const size_t width = isHigh(s[i]) && i + 1 < s.size() ? 2 : 1;
    if (index == n) return s.substr(i, width);
    i += width;
  }
  return {};
}

int u16char_to_codepoint(const std::u16string& s) {
  if (s.empty()) return -1;
  if (isHigh(s[0]) && s.size() > 1) return ((int(s[0]) - 0xD800) << 10 | (int(s[1]) - 0xDC00)) + 0x10000;
  return s[0];
}

UTF16LEIterationHelper::UTF16LEIterationHelper(const std::u16string& s) : text(s), count(u16char_count(s)) { seek(0); }

void UTF16LEIterationHelper::seek(int n) {
  index = 0;
  current.clear();
  size_t d = 0;
  const size_t size = text.size();
  for (; d < size; ++index) {
    // Set before the break, so that it describes the character stopped at. A negative or too large
    // n runs to the end, leaving index at the character count and current empty.
    pair = d + 1 < size && isHigh(text[d]);
    if (index == n) break;
    d += pair ? 2 : 1;
  }
  if (d >= size) {
    position = int(size);
    pair = false;
    return;
  }
  position = int(d);
  current = text.substr(d, pair ? 2 : 1);
}

void UTF16LEIterationHelper::next() {
  ++index;
  position += pair ? 2 : 1;
  pair = false;
  current.clear();
  if (size_t(position) >= text.size()) return;
  current.push_back(text[size_t(position)]);
  if (isHigh(text[size_t(position)]) && size_t(position) + 1 < text.size()) {
    pair = true;
    current.push_back(text[size_t(position) + 1]);
  }
}

int trim(std::u16string& s, const std::u16string& chars) {
  if (chars.empty() || s.empty()) return 0;
  const size_t first = s.find_first_not_of(chars);
  if (first == std::u16string::npos) {
    s.clear();
    return 0;
  }
  // The tail goes first so that `first` still points at the right unit.
  s.erase(s.find_last_not_of(chars) + 1);
  s.erase(0, first);
  return 0;
}

int read_mem_line(const char16_t*& cursor, long& remaining, char16_t* dst, int capacity) {
  return ocr_engine::read_line_units(cursor, remaining, dst, capacity) ? 1 : 0;
}

bool split_string(const std::u16string& s, const std::u16string& sep, std::vector<std::u16string>* out) {
  if (s.empty() || sep.empty() || out == nullptr) return false;
  out->clear();
  // The added separator closes the last piece like the others: "a,b" gives "a" and "b", "a," gives
  // "a" and an empty piece.
  const std::u16string text = s + sep;
  size_t from = 0;
  for (size_t at; (at = text.find(sep, from)) != std::u16string::npos; from = at + sep.size())
    out->push_back(text.substr(from, at - from));
  return true;
}

}  // namespace u16util
