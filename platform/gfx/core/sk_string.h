/*
 * SkString wraps a std::string, which stores its length, so embedded NULs survive in copies,
 * comparisons and size(). Calls given a char pointer without a length stop at the first NUL. Some
 * of them turn a null pointer into empty text; the rest hand it straight to std::string and need a
 * real string.
 */
#pragma once
// A byte string with the value semantics the graphics code expects (copies are independent).
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

class SkString {
 public:
  SkString() = default;
  // Makes len NUL bytes, ready to be filled through writable_str().
  explicit SkString(size_t len) : s_(len, '\0') {}
  explicit SkString(const char* text) : s_(text ? text : "") {}
  // A null text gives an empty string whatever len is.
  SkString(const char* text, size_t len) : s_(text ? std::string(text, len) : std::string()) {}
  explicit SkString(std::string_view text) : s_(text) {}
  explicit SkString(std::string text) : s_(std::move(text)) {}

  bool isEmpty() const { return s_.empty(); }
  size_t size() const { return s_.size(); }
  const char* c_str() const { return s_.c_str(); }
  const char* data() const { return s_.data(); }
  // Writes must stay within size() bytes, and the pointer may dangle once the string grows.
  char* writable_str() { return s_.data(); }
  char operator[](size_t n) const { return s_[n]; }

  bool equals(const SkString& o) const { return s_ == o.s_; }
  bool equals(const char* text) const { return s_ == (text ? text : ""); }
  bool startsWith(const char* prefix) const { return s_.starts_with(prefix); }
  // The empty check comes first because front() on an empty string is undefined.
  bool startsWith(char c) const { return !s_.empty() && s_.front() == c; }
  bool endsWith(const char* suffix) const { return s_.ends_with(suffix); }
  bool endsWith(char c) const { return !s_.empty() && s_.back() == c; }
  // Returns the byte offset of the first match, so "ll" in "hello" gives 2, or -1 when there is
  // none.
  int find(const char* sub) const {
    size_t at = s_.find(sub);
    return at == std::string::npos ? -1 : int(at);
  }

  void reset() { s_.clear(); }
  void resize(size_t len) { s_.resize(len); }
  void set(const char* text) { s_ = text ? text : ""; }
  void set(const char* text, size_t len) { s_.assign(text, len); }
  void set(const SkString& o) { s_ = o.s_; }
  void append(const char* text) { s_ += text; }
  void append(const char* text, size_t len) { s_.append(text, len); }
  void append(const SkString& o) { s_ += o.s_; }
  void appendUnichar(int32_t uni);
  void appendS32(int32_t v) { s_ += std::to_string(v); }
  void appendScalar(float v);
  // The implicit this is argument 1, so the format is argument 2 and its values start at 3.
  void appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void appendVAList(const char* format, va_list args);
  void prepend(const char* text) { s_.insert(0, text); }
  // An offset past the end is clamped, which turns the insert into an append.
  void insert(size_t offset, const char* text) { s_.insert(std::min(offset, s_.size()), text); }
  // A length past the end is cut short, but an offset greater than size() makes erase throw.
  void remove(size_t offset, size_t length) { s_.erase(offset, length); }
  void swap(SkString& o) { s_.swap(o.s_); }

  const std::string& str() const { return s_; }
  bool operator==(const SkString& o) const { return s_ == o.s_; }
  bool operator!=(const SkString& o) const { return s_ != o.s_; }
  bool operator<(const SkString& o) const { return s_ < o.s_; }

 private:
  std::string s_;
};

SkString SkStringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline bool SkStrStartsWith(const char* string, const char* prefix) {
  return std::string_view(string).starts_with(prefix);
}
inline bool SkStrEndsWith(const char* string, const char* suffix) {
  return std::string_view(string).ends_with(suffix);
}
inline bool SkStrEndsWith(const char* string, char suffix) {
  std::string_view s(string);
  return !s.empty() && s.back() == suffix;
}
