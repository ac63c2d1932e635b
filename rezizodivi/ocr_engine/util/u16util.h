#pragma once
// UTF-16 text as the recogniser holds it. A character starts at a code unit and spans the next
// one too when it is a high surrogate; lone low surrogates are characters of one unit. Nothing
// here reports errors: out-of-range requests give empty strings or -1.
#include <string>
#include <vector>

namespace u16util {

// The text of a UTF-16 little-endian package entry: its units after the first (the byte-order
// mark, not looked at), copied out since an entry may sit at any byte offset.
std::u16string utf16le_entry_text(const char* block, long length);

// A leading byte-order mark is dropped.
std::string utf16le_to_utf8(const std::u16string& s);
int u16char_count(const std::u16string& s);
// The n-th character (from 0), or empty.
std::u16string u16char_at(const std::u16string& s, int n);
// The code point of the first character; -1 for an empty text.
int u16char_to_codepoint(const std::u16string& s);

// Walks a text character by character: read u16char() until it is empty, calling next().
class UTF16LEIterationHelper {
 public:
  explicit UTF16LEIterationHelper(const std::u16string& s);
  void seek(int n);
  void next();
  std::u16string u16char() const { return current; }
  int tell() const { return index; }
  int char_count() const { return count; }

 private:
  std::u16string text;
  std::u16string current;
  int count = 0;
  int index = 0;
  int position = 0;
  bool pair = false;
};

// Removes from both ends every unit that occurs in `chars`; always 0.
int trim(std::u16string& s, const std::u16string& chars);
// Copies the next line (up to and including a line feed or a 0 unit, at most capacity - 1
// units) to dst with a 0 after it and advances past it; 1 when a line was taken, 0 at the end.
// A capacity below 2 could take nothing and would never reach the end, so it gives 0.
int read_mem_line(const char16_t*& cursor, long& remaining, char16_t* dst, int capacity);
// The pieces of s between the separators, empty ones included; false (out untouched) for an
// empty s or separator or a null out.
bool split_string(const std::u16string& s, const std::u16string& sep, std::vector<std::u16string>* out);

}  // namespace u16util
