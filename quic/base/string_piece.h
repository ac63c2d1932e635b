// A non-owning view of 8-bit or 16-bit text; the viewed text must outlive it.
#ifndef QUIC_BASE_STRING_PIECE_H_
#define QUIC_BASE_STRING_PIECE_H_

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>

#include "quic/base/string16.h"

namespace base {

template <typename STRING_TYPE>
class BasicStringPiece {
 public:
  using value_type = typename STRING_TYPE::value_type;
  using size_type = size_t;
  using const_pointer = const value_type*;
  using const_iterator = const value_type*;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  static constexpr size_type npos = static_cast<size_type>(-1);

  constexpr BasicStringPiece() : ptr_(nullptr), length_(0) {}
  BasicStringPiece(const value_type* str) : ptr_(str), length_(str ? Length(str) : 0) {}
  BasicStringPiece(const STRING_TYPE& str) : ptr_(str.data()), length_(str.size()) {}
  constexpr BasicStringPiece(const value_type* offset, size_type len)
      : ptr_(offset), length_(len) {}
  BasicStringPiece(const typename STRING_TYPE::const_iterator& begin,
                   const typename STRING_TYPE::const_iterator& end);

  const value_type* data() const { return ptr_; }
  size_type size() const { return length_; }
  size_type length() const { return length_; }
  bool empty() const { return length_ == 0; }
  size_type max_size() const { return length_; }
  size_type capacity() const { return length_; }

  void clear() {
    ptr_ = nullptr;
    length_ = 0;
  }
  void set(const value_type* data, size_type len) {
    ptr_ = data;
    length_ = len;
  }
  void set(const value_type* str) {
    ptr_ = str;
    length_ = str ? Length(str) : 0;
  }

  value_type operator[](size_type i) const { return ptr_[i]; }
  value_type front() const { return ptr_[0]; }
  value_type back() const { return ptr_[length_ - 1]; }
  void remove_prefix(size_type n) {
    ptr_ += n;
    length_ -= n;
  }
  void remove_suffix(size_type n) { length_ -= n; }

  int compare(const BasicStringPiece& x) const;
  STRING_TYPE as_string() const { return empty() ? STRING_TYPE() : STRING_TYPE(ptr_, length_); }
  explicit operator STRING_TYPE() const { return as_string(); }
  void CopyToString(STRING_TYPE* target) const;
  void AppendToString(STRING_TYPE* target) const;
  size_type copy(value_type* buf, size_type n, size_type pos = 0) const;

  bool starts_with(const BasicStringPiece& x) const {
    return length_ >= x.length_ && BasicStringPiece(ptr_, x.length_).compare(x) == 0;
  }
  bool ends_with(const BasicStringPiece& x) const {
    return length_ >= x.length_ &&
           BasicStringPiece(ptr_ + (length_ - x.length_), x.length_).compare(x) == 0;
  }

  const_iterator begin() const { return ptr_; }
  const_iterator end() const { return ptr_ + length_; }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  size_type find(const BasicStringPiece& s, size_type pos = 0) const;
  size_type find(value_type c, size_type pos = 0) const;
  size_type rfind(const BasicStringPiece& s, size_type pos = npos) const;
  size_type rfind(value_type c, size_type pos = npos) const;
  size_type find_first_of(const BasicStringPiece& s, size_type pos = 0) const;
  size_type find_first_of(value_type c, size_type pos = 0) const { return find(c, pos); }
  size_type find_first_not_of(const BasicStringPiece& s, size_type pos = 0) const;
  size_type find_first_not_of(value_type c, size_type pos = 0) const;
  size_type find_last_of(const BasicStringPiece& s, size_type pos = npos) const;
  size_type find_last_of(value_type c, size_type pos = npos) const { return rfind(c, pos); }
  size_type find_last_not_of(const BasicStringPiece& s, size_type pos = npos) const;
  size_type find_last_not_of(value_type c, size_type pos = npos) const;
  BasicStringPiece substr(size_type pos, size_type n = npos) const;

 private:
  static size_type Length(const value_type* s);
  bool Member(const BasicStringPiece& set, value_type c, const bool* table) const;

  const value_type* ptr_;
  size_type length_;
};

using StringPiece = BasicStringPiece<std::string>;
using StringPiece16 = BasicStringPiece<string16>;

extern template class BasicStringPiece<std::string>;
extern template class BasicStringPiece<string16>;

bool operator==(const StringPiece& x, const StringPiece& y);
inline bool operator!=(const StringPiece& x, const StringPiece& y) { return !(x == y); }
inline bool operator<(const StringPiece& x, const StringPiece& y) { return x.compare(y) < 0; }
bool operator==(const StringPiece16& x, const StringPiece16& y);
inline bool operator!=(const StringPiece16& x, const StringPiece16& y) { return !(x == y); }
std::ostream& operator<<(std::ostream& o, const StringPiece& piece);

}  // namespace base

#endif  // QUIC_BASE_STRING_PIECE_H_
