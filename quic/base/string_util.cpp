#include "quic/base/string_util.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "quic/base/lazy_instance.h"
#include "quic/base/logging.h"

namespace base {
namespace {

template <typename Char>
Char ToLowerChar(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + ('a' - 'A')) : c;
}
template <typename Char>
Char ToUpperChar(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - ('a' - 'A')) : c;
}

template <typename Str, typename Piece>
Str ToLowerT(Piece str) {
  Str ret;
  ret.reserve(str.size());
  for (size_t i = 0; i < str.size(); ++i) ret.push_back(ToLowerChar(str[i]));
  return ret;
}
template <typename Str, typename Piece>
Str ToUpperT(Piece str) {
  Str ret;
  ret.reserve(str.size());
  for (size_t i = 0; i < str.size(); ++i) ret.push_back(ToUpperChar(str[i]));
  return ret;
}

// The 8-bit form compares signed bytes, the 16-bit form unsigned units.
template <typename Piece, typename Cmp>
int CompareCaseInsensitiveT(Piece a, Piece b) {
  size_t i = 0;
  while (i < a.length() && i < b.length()) {
    Cmp lower_a = static_cast<Cmp>(ToLowerChar(a[i]));
    Cmp lower_b = static_cast<Cmp>(ToLowerChar(b[i]));
    if (lower_a < lower_b) return -1;
    if (lower_a > lower_b) return 1;
    ++i;
  }
  if (a.length() == b.length()) return 0;
  return a.length() < b.length() ? -1 : 1;
}

template <typename Piece>
bool LowerCaseEqualsT(Piece str, StringPiece lowercase) {
  if (str.size() != lowercase.size()) return false;
  for (size_t i = 0; i < str.size(); ++i) {
    if (ToLowerChar(str[i]) != static_cast<typename Piece::value_type>(lowercase[i])) return false;
  }
  return true;
}

template <typename Piece>
bool StartsWithT(Piece str, Piece search_for, CompareCase case_sensitivity) {
  if (search_for.size() > str.size()) return false;
  Piece source = str.substr(0, search_for.size());
  switch (case_sensitivity) {
    case CompareCase::SENSITIVE:
      return source == search_for;
    case CompareCase::INSENSITIVE_ASCII:
      return EqualsCaseInsensitiveASCII(source, search_for);
  }
  QUIC_NOTREACHED();
  return false;
}

template <typename Piece>
bool EndsWithT(Piece str, Piece search_for, CompareCase case_sensitivity) {
  if (search_for.size() > str.size()) return false;
  Piece source = str.substr(str.size() - search_for.size(), search_for.size());
  switch (case_sensitivity) {
    case CompareCase::SENSITIVE:
      return source == search_for;
    case CompareCase::INSENSITIVE_ASCII:
      return EqualsCaseInsensitiveASCII(source, search_for);
  }
  QUIC_NOTREACHED();
  return false;
}

template <typename Char>
bool DoIsStringASCII(const Char* characters, size_t length) {
  // Test the top bit of every unit, a machine word at a time in the aligned middle.
  constexpr uint64_t kMask = sizeof(Char) == 1   ? 0x8080808080808080ULL
                             : sizeof(Char) == 2 ? 0xFF80FF80FF80FF80ULL
                                                 : 0xFFFFFF80FFFFFF80ULL;
  const Char* p = characters;
  const Char* end = characters + length;
  uint64_t all = 0;
  while (p < end && reinterpret_cast<uintptr_t>(p) % sizeof(uint64_t) != 0) {
    all |= static_cast<uint64_t>(*p++);
  }
  if (all & kMask) return false;
  while (end - p >= static_cast<ptrdiff_t>(sizeof(uint64_t) / sizeof(Char))) {
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    if (word & kMask) return false;
    p += sizeof(uint64_t) / sizeof(Char);
  }
  all = 0;
  while (p < end) all |= static_cast<uint64_t>(*p++);
  return (all & kMask) == 0;
}

template <typename Str, typename Piece>
bool ReplaceCharsT(const Str& input, Piece replace_chars, const Str& replace_with, Str* output) {
  bool removed = false;
  size_t replace_length = replace_with.length();
  *output = input;
  size_t found = Piece(*output).find_first_of(replace_chars);
  while (found != Piece::npos) {
    removed = true;
    output->replace(found, 1, replace_with);
    found = Piece(*output).find_first_of(replace_chars, found + replace_length);
  }
  return removed;
}

template <typename Str, typename Piece>
TrimPositions TrimStringT(const Str& input, Piece trim_chars, TrimPositions positions,
                          Str* output) {
  Piece in(input);
  const size_t last_char = input.length() - 1;
  const size_t first_good = (positions & TRIM_LEADING) ? in.find_first_not_of(trim_chars) : 0;
  const size_t last_good =
      (positions & TRIM_TRAILING) ? in.find_last_not_of(trim_chars) : last_char;
  if (input.empty() || first_good == Piece::npos || last_good == Piece::npos) {
    bool input_was_empty = input.empty();
    output->clear();
    return input_was_empty ? TRIM_NONE : positions;
  }
  *output = input.substr(first_good, last_good - first_good + 1);
  return static_cast<TrimPositions>((first_good == 0 ? TRIM_NONE : TRIM_LEADING) |
                                    (last_good == last_char ? TRIM_NONE : TRIM_TRAILING));
}

template <typename Piece>
Piece TrimStringPieceT(Piece input, Piece trim_chars, TrimPositions positions) {
  size_t begin = (positions & TRIM_LEADING) ? input.find_first_not_of(trim_chars) : 0;
  size_t end = (positions & TRIM_TRAILING) ? input.find_last_not_of(trim_chars) + 1 : input.size();
  if (begin == Piece::npos) return input.substr(input.size(), 0);
  if (end < begin) end = begin;
  return input.substr(begin, end - begin);
}

// Replaces the non-overlapping matches found scanning left to right from the
// offset; inserted text is never searched again.
template <typename Str, typename Piece>
void DoReplaceMatchesAfterOffset(Str* str, size_t initial_offset, Piece find_this,
                                 Piece replace_with, bool replace_all) {
  if (find_this.empty()) {
    QUIC_DCHECK(!find_this.empty());
    if (!replace_all && initial_offset <= str->size())
      str->insert(initial_offset, replace_with.data(), replace_with.size());
    return;
  }
  size_t first_match = Piece(*str).find(find_this, initial_offset);
  if (first_match == Piece::npos) return;
  const size_t find_length = find_this.length();
  if (!replace_all) {
    str->replace(first_match, find_length, replace_with.data(), replace_with.size());
    return;
  }
  Str result;
  result.reserve(str->size());
  result.append(str->data(), first_match);
  size_t match = first_match;
  while (match != Piece::npos) {
    result.append(replace_with.data(), replace_with.size());
    size_t read = match + find_length;
    match = Piece(*str).find(find_this, read);
    size_t segment_end = match == Piece::npos ? str->size() : match;
    result.append(str->data() + read, segment_end - read);
  }
  str->swap(result);
}

template <typename Str, typename Piece, typename List>
Str JoinStringT(const List& parts, Piece sep) {
  if (parts.size() == 0) return Str();
  size_t total_size = (parts.size() - 1) * sep.size();
  for (const auto& part : parts) total_size += Piece(part).size();
  Str result;
  result.reserve(total_size);
  auto iter = parts.begin();
  Piece(*iter).AppendToString(&result);
  for (++iter; iter != parts.end(); ++iter) {
    sep.AppendToString(&result);
    Piece(*iter).AppendToString(&result);
  }
  QUIC_DCHECK_EQ(total_size, result.size());
  return result;
}

template <typename Str, typename Piece>
Str DoReplaceStringPlaceholders(Piece format_string, const std::vector<Str>& subst,
                                std::vector<size_t>* offsets) {
  size_t substitutions = subst.size();
  QUIC_DCHECK_LT(substitutions, 10U);
  size_t sub_length = 0;
  for (const auto& cur : subst) sub_length += cur.length();
  Str formatted;
  formatted.reserve(format_string.length() + sub_length);
  std::vector<std::pair<size_t, size_t>> r_offsets;  // (placeholder index, offset)
  for (auto i = format_string.begin(); i != format_string.end(); ++i) {
    if ('$' == *i) {
      if (i + 1 != format_string.end()) {
        ++i;
        if ('$' == *i) {
          while (i != format_string.end() && '$' == *i) {
            formatted.push_back('$');
            ++i;
          }
          --i;
        } else {
          if (*i < '1' || *i > '9') {
            if constexpr (sizeof(*i) == 1) {
              QUIC_LOG(ERROR) << "Invalid placeholder: $" << static_cast<char>(*i);
            } else {
              QUIC_LOG(ERROR) << "Invalid placeholder: $" << static_cast<int>(*i);
            }
            continue;
          }
          size_t index = static_cast<size_t>(*i - '1');
          if (offsets) {
            std::pair<size_t, size_t> entry(index, formatted.size());
            r_offsets.insert(
                std::lower_bound(r_offsets.begin(), r_offsets.end(), entry,
                                 [](const auto& a, const auto& b) { return a.first < b.first; }),
                entry);
          }
          if (index < substitutions) formatted.append(subst.at(index));
        }
      }
    } else {
      formatted.push_back(*i);
    }
  }
  if (offsets) {
    for (const auto& cur : r_offsets) offsets->push_back(cur.second);
  }
  return formatted;
}

template <typename Str>
typename Str::value_type* WriteIntoT(Str* str, size_t length_with_null) {
  QUIC_DCHECK_GT(length_with_null, 1u);
  str->reserve(length_with_null);
  str->resize(length_with_null - 1);
  return &((*str)[0]);
}

template <typename Char>
size_t lcpyT(Char* dst, const Char* src, size_t dst_size) {
  for (size_t i = 0; i < dst_size; ++i) {
    if ((dst[i] = src[i]) == 0) return i;
  }
  if (dst_size != 0) dst[dst_size - 1] = 0;
  size_t len = dst_size;
  while (src[len]) ++len;
  return len;
}

struct EmptyStrings {
  const std::string s;
  const string16 s16;
};

}  // namespace

std::string ToLowerASCII(StringPiece str) { return ToLowerT<std::string>(str); }
string16 ToLowerASCII(StringPiece16 str) { return ToLowerT<string16>(str); }
std::string ToUpperASCII(StringPiece str) { return ToUpperT<std::string>(str); }
string16 ToUpperASCII(StringPiece16 str) { return ToUpperT<string16>(str); }

int CompareCaseInsensitiveASCII(StringPiece a, StringPiece b) {
  return CompareCaseInsensitiveT<StringPiece, signed char>(a, b);
}
int CompareCaseInsensitiveASCII(StringPiece16 a, StringPiece16 b) {
  return CompareCaseInsensitiveT<StringPiece16, char16>(a, b);
}
bool EqualsCaseInsensitiveASCII(StringPiece a, StringPiece b) {
  return a.length() == b.length() && CompareCaseInsensitiveASCII(a, b) == 0;
}
bool EqualsCaseInsensitiveASCII(StringPiece16 a, StringPiece16 b) {
  return a.length() == b.length() && CompareCaseInsensitiveASCII(a, b) == 0;
}
bool LowerCaseEqualsASCII(StringPiece str, StringPiece lowercase_ascii) {
  return LowerCaseEqualsT(str, lowercase_ascii);
}
bool LowerCaseEqualsASCII(StringPiece16 str, StringPiece lowercase_ascii) {
  return LowerCaseEqualsT(str, lowercase_ascii);
}
bool EqualsASCII(StringPiece16 str, StringPiece ascii) {
  if (str.length() != ascii.length()) return false;
  for (size_t i = 0; i < str.length(); ++i) {
    if (str[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

bool StartsWith(StringPiece str, StringPiece search_for, CompareCase c) {
  return StartsWithT(str, search_for, c);
}
bool StartsWith(StringPiece16 str, StringPiece16 search_for, CompareCase c) {
  return StartsWithT(str, search_for, c);
}
bool EndsWith(StringPiece str, StringPiece search_for, CompareCase c) {
  return EndsWithT(str, search_for, c);
}
bool EndsWith(StringPiece16 str, StringPiece16 search_for, CompareCase c) {
  return EndsWithT(str, search_for, c);
}

bool IsStringASCII(StringPiece str) { return DoIsStringASCII(str.data(), str.length()); }
bool IsStringASCII(StringPiece16 str) { return DoIsStringASCII(str.data(), str.length()); }
bool IsStringASCII(const std::wstring& str) {
  return DoIsStringASCII(reinterpret_cast<const uint32_t*>(str.data()), str.length());
}

bool ContainsOnlyChars(StringPiece input, StringPiece characters) {
  return input.find_first_not_of(characters) == StringPiece::npos;
}
bool ContainsOnlyChars(StringPiece16 input, StringPiece16 characters) {
  return input.find_first_not_of(characters) == StringPiece16::npos;
}

bool ReplaceChars(const std::string& input, StringPiece replace_chars,
                  const std::string& replace_with, std::string* output) {
  return ReplaceCharsT(input, replace_chars, replace_with, output);
}
bool ReplaceChars(const string16& input, StringPiece16 replace_chars, const string16& replace_with,
                  string16* output) {
  return ReplaceCharsT(input, replace_chars, replace_with, output);
}
bool RemoveChars(const std::string& input, StringPiece remove_chars, std::string* output) {
  return ReplaceCharsT(input, remove_chars, std::string(), output);
}
bool RemoveChars(const string16& input, StringPiece16 remove_chars, string16* output) {
  return ReplaceCharsT(input, remove_chars, string16(), output);
}

bool TrimString(const std::string& input, StringPiece trim_chars, std::string* output) {
  return TrimStringT(input, trim_chars, TRIM_ALL, output) != TRIM_NONE;
}
bool TrimString(const string16& input, StringPiece16 trim_chars, string16* output) {
  return TrimStringT(input, trim_chars, TRIM_ALL, output) != TRIM_NONE;
}
StringPiece TrimString(StringPiece input, StringPiece trim_chars, TrimPositions positions) {
  return TrimStringPieceT(input, trim_chars, positions);
}
StringPiece16 TrimString(StringPiece16 input, StringPiece16 trim_chars, TrimPositions positions) {
  return TrimStringPieceT(input, trim_chars, positions);
}

void ReplaceFirstSubstringAfterOffset(std::string* str, size_t start_offset, StringPiece find_this,
                                      StringPiece replace_with) {
  DoReplaceMatchesAfterOffset(str, start_offset, find_this, replace_with, false);
}
void ReplaceFirstSubstringAfterOffset(string16* str, size_t start_offset, StringPiece16 find_this,
                                      StringPiece16 replace_with) {
  DoReplaceMatchesAfterOffset(str, start_offset, find_this, replace_with, false);
}
void ReplaceSubstringsAfterOffset(std::string* str, size_t start_offset, StringPiece find_this,
                                  StringPiece replace_with) {
  DoReplaceMatchesAfterOffset(str, start_offset, find_this, replace_with, true);
}
void ReplaceSubstringsAfterOffset(string16* str, size_t start_offset, StringPiece16 find_this,
                                  StringPiece16 replace_with) {
  DoReplaceMatchesAfterOffset(str, start_offset, find_this, replace_with, true);
}

std::string JoinString(const std::vector<std::string>& parts, StringPiece separator) {
  return JoinStringT<std::string>(parts, separator);
}
string16 JoinString(const std::vector<string16>& parts, StringPiece16 separator) {
  return JoinStringT<string16>(parts, separator);
}
std::string JoinString(const std::vector<StringPiece>& parts, StringPiece separator) {
  return JoinStringT<std::string>(parts, separator);
}
string16 JoinString(const std::vector<StringPiece16>& parts, StringPiece16 separator) {
  return JoinStringT<string16>(parts, separator);
}
std::string JoinString(std::initializer_list<StringPiece> parts, StringPiece separator) {
  return JoinStringT<std::string>(parts, separator);
}
string16 JoinString(std::initializer_list<StringPiece16> parts, StringPiece16 separator) {
  return JoinStringT<string16>(parts, separator);
}

std::string ReplaceStringPlaceholders(StringPiece format_string,
                                      const std::vector<std::string>& subst,
                                      std::vector<size_t>* offsets) {
  return DoReplaceStringPlaceholders(format_string, subst, offsets);
}
string16 ReplaceStringPlaceholders(const string16& format_string,
                                   const std::vector<string16>& subst,
                                   std::vector<size_t>* offsets) {
  return DoReplaceStringPlaceholders(StringPiece16(format_string), subst, offsets);
}
string16 ReplaceStringPlaceholders(const string16& format_string, const string16& a,
                                   size_t* offset) {
  std::vector<size_t> offsets;
  std::vector<string16> subst = {a};
  string16 result = ReplaceStringPlaceholders(format_string, subst, &offsets);
  QUIC_DCHECK_EQ(1U, offsets.size());
  if (offset && !offsets.empty()) *offset = offsets[0];
  return result;
}

char* WriteInto(std::string* str, size_t length_with_null) {
  return WriteIntoT(str, length_with_null);
}
char16* WriteInto(string16* str, size_t length_with_null) {
  return WriteIntoT(str, length_with_null);
}

size_t strlcpy(char* dst, const char* src, size_t dst_size) { return lcpyT(dst, src, dst_size); }
size_t wcslcpy(wchar_t* dst, const wchar_t* src, size_t dst_size) {
  return lcpyT(dst, src, dst_size);
}

namespace {
std::atomic<uintptr_t> g_empty_strings_state{0};
}  // namespace

const std::string& EmptyString() {
  return GetOrCreateLazyPointer<EmptyStrings>(&g_empty_strings_state)->s;
}
const string16& EmptyString16() {
  return GetOrCreateLazyPointer<EmptyStrings>(&g_empty_strings_state)->s16;
}

bool IsWprintfFormatPortable(const wchar_t* format) {
  for (const wchar_t* position = format; *position != L'\0'; ++position) {
    if (*position == L'%') {
      bool in_specification = true;
      bool modifier_l = false;
      while (in_specification) {
        if (*(++position) == L'\0') return true;
        if (*position == L'l') {
          modifier_l = true;
        } else if (((*position == L's' || *position == L'c') && !modifier_l) || *position == L'S' ||
                   *position == L'C' || *position == L'F' || *position == L'D' ||
                   *position == L'O' || *position == L'U') {
          return false;
        }
        if (std::wcschr(L"diouxXeEfgGaAcspn%", *position)) in_specification = false;
      }
    }
  }
  return true;
}

}  // namespace base
