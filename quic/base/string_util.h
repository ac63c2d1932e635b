// String utilities of the base layer, in 8-bit and 16-bit forms.
#ifndef QUIC_BASE_STRING_UTIL_H_
#define QUIC_BASE_STRING_UTIL_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "quic/base/string16.h"
#include "quic/base/string_piece.h"

namespace base {

enum class CompareCase { SENSITIVE = 0, INSENSITIVE_ASCII = 1 };

enum TrimPositions { TRIM_NONE = 0, TRIM_LEADING = 1, TRIM_TRAILING = 2, TRIM_ALL = 3 };

std::string ToLowerASCII(StringPiece str);
string16 ToLowerASCII(StringPiece16 str);
std::string ToUpperASCII(StringPiece str);
string16 ToUpperASCII(StringPiece16 str);

int CompareCaseInsensitiveASCII(StringPiece a, StringPiece b);
int CompareCaseInsensitiveASCII(StringPiece16 a, StringPiece16 b);
bool EqualsCaseInsensitiveASCII(StringPiece a, StringPiece b);
bool EqualsCaseInsensitiveASCII(StringPiece16 a, StringPiece16 b);
bool LowerCaseEqualsASCII(StringPiece str, StringPiece lowercase_ascii);
bool LowerCaseEqualsASCII(StringPiece16 str, StringPiece lowercase_ascii);
bool EqualsASCII(StringPiece16 str, StringPiece ascii);

bool StartsWith(StringPiece str, StringPiece search_for, CompareCase case_sensitivity);
bool StartsWith(StringPiece16 str, StringPiece16 search_for, CompareCase case_sensitivity);
bool EndsWith(StringPiece str, StringPiece search_for, CompareCase case_sensitivity);
bool EndsWith(StringPiece16 str, StringPiece16 search_for, CompareCase case_sensitivity);

bool IsStringASCII(StringPiece str);
bool IsStringASCII(StringPiece16 str);
bool IsStringASCII(const std::wstring& str);

bool ContainsOnlyChars(StringPiece input, StringPiece characters);
bool ContainsOnlyChars(StringPiece16 input, StringPiece16 characters);

bool ReplaceChars(const std::string& input, StringPiece replace_chars,
                  const std::string& replace_with, std::string* output);
bool ReplaceChars(const string16& input, StringPiece16 replace_chars, const string16& replace_with,
                  string16* output);
bool RemoveChars(const std::string& input, StringPiece remove_chars, std::string* output);
bool RemoveChars(const string16& input, StringPiece16 remove_chars, string16* output);

bool TrimString(const std::string& input, StringPiece trim_chars, std::string* output);
bool TrimString(const string16& input, StringPiece16 trim_chars, string16* output);
StringPiece TrimString(StringPiece input, StringPiece trim_chars, TrimPositions positions);
StringPiece16 TrimString(StringPiece16 input, StringPiece16 trim_chars, TrimPositions positions);

void ReplaceFirstSubstringAfterOffset(std::string* str, size_t start_offset, StringPiece find_this,
                                      StringPiece replace_with);
void ReplaceFirstSubstringAfterOffset(string16* str, size_t start_offset, StringPiece16 find_this,
                                      StringPiece16 replace_with);
void ReplaceSubstringsAfterOffset(std::string* str, size_t start_offset, StringPiece find_this,
                                  StringPiece replace_with);
void ReplaceSubstringsAfterOffset(string16* str, size_t start_offset, StringPiece16 find_this,
                                  StringPiece16 replace_with);

std::string JoinString(const std::vector<std::string>& parts, StringPiece separator);
string16 JoinString(const std::vector<string16>& parts, StringPiece16 separator);
std::string JoinString(const std::vector<StringPiece>& parts, StringPiece separator);
string16 JoinString(const std::vector<StringPiece16>& parts, StringPiece16 separator);
std::string JoinString(std::initializer_list<StringPiece> parts, StringPiece separator);
string16 JoinString(std::initializer_list<StringPiece16> parts, StringPiece16 separator);

std::string ReplaceStringPlaceholders(StringPiece format_string,
                                      const std::vector<std::string>& subst,
                                      std::vector<size_t>* offsets);
string16 ReplaceStringPlaceholders(const string16& format_string,
                                   const std::vector<string16>& subst,
                                   std::vector<size_t>* offsets);
string16 ReplaceStringPlaceholders(const string16& format_string, const string16& a,
                                   size_t* offset);

char* WriteInto(std::string* str, size_t length_with_null);
char16* WriteInto(string16* str, size_t length_with_null);

size_t strlcpy(char* dst, const char* src, size_t dst_size);
size_t wcslcpy(wchar_t* dst, const wchar_t* src, size_t dst_size);

const std::string& EmptyString();
const string16& EmptyString16();

bool IsWprintfFormatPortable(const wchar_t* format);

}  // namespace base

#endif  // QUIC_BASE_STRING_UTIL_H_
