/*
 * Implements a view of 8-bit or 16-bit text, a pointer and a length that own nothing: comparing,
 * copying out, searching and slicing. Searches return an index from the start of the view, or
 * npos. An empty view may hold a null pointer, so code here checks lengths before it reads or
 * calls memory functions. Set searches fill a table with BuildTable and ask Member about each
 * unit, while sets of one unit go to the single-unit searches.
 */
#include "quic/base/string_piece.h"

#include <algorithm>
#include <ostream>

#include "quic/base/logging.h"

namespace base {

template <typename S>
BasicStringPiece<S>::BasicStringPiece(const typename S::const_iterator& begin,
                                      const typename S::const_iterator& end) {
  QUIC_DCHECK(begin <= end) << "StringPiece iterators swapped or invalid.";
  length_ = begin < end ? static_cast<size_type>(end - begin) : 0;
  // begin may be dereferenced only when the range has an element, so an empty range yields a null
  // pointer.
  ptr_ = length_ > 0 ? &*begin : nullptr;
}

// Counts units up to the terminator, so s must be non-null and terminated.
template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::Length(const value_type* s) {
  if constexpr (sizeof(value_type) == 1) {
    return std::strlen(s);
  } else {
    return c16len(s);
  }
}

// Compares the common prefix first and lets length decide a tie, so "ab" sorts before "abc". Only
// the sign of the result has meaning, since memcmp may return any magnitude.
template <typename S>
int BasicStringPiece<S>::compare(const BasicStringPiece& x) const {
  size_type n = std::min(length_, x.length_);
  int r = 0;
  if (n > 0) {
    if constexpr (sizeof(value_type) == 1) {
      r = std::memcmp(ptr_, x.ptr_, n);
    } else {
      r = c16memcmp(ptr_, x.ptr_, n);
    }
  }
  if (r == 0) {
    if (length_ < x.length_)
      r = -1;
    else if (length_ > x.length_)
      r = 1;
  }
  return r;
}

template <typename S>
void BasicStringPiece<S>::CopyToString(S* target) const {
  // An empty view may have no valid pointer to pass to assign.
  if (empty())
    target->clear();
  else
    target->assign(ptr_, length_);
}

template <typename S>
void BasicStringPiece<S>::AppendToString(S* target) const {
  if (!empty()) target->append(ptr_, length_);
}

// Copies at most n units and adds no terminator: on "hello" with n 10 and pos 3 it writes "lo" and
// returns 2. pos must not exceed the length.
template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::copy(value_type* buf, size_type n,
                                                                  size_type pos) const {
  size_type ret = std::min(length_ - pos, n);
  if (ret > 0) std::copy(ptr_ + pos, ptr_ + pos + ret, buf);
  return ret;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find(const BasicStringPiece& s,
                                                                  size_type pos) const {
  if (pos > length_) return npos;
  // An empty needle matches at pos itself, even when pos equals the length.
  if (s.length_ == 0) return pos;
  if (s.length_ > length_) return npos;
  // The last start tried is the one where s still fits, so the comparison never reads past the
  // end.
  for (size_type i = pos; i + s.length_ <= length_; ++i) {
    if (std::equal(s.ptr_, s.ptr_ + s.length_, ptr_ + i)) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find(value_type c,
                                                                  size_type pos) const {
  if (pos >= length_) return npos;
  for (size_type i = pos; i < length_; ++i) {
    if (ptr_[i] == c) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::rfind(const BasicStringPiece& s,
                                                                   size_type pos) const {
  if (length_ < s.length_) return npos;
  if (s.length_ == 0) return std::min(length_, pos);
  // pos limits where a match may start, not where it ends. In "abcabc", looking for "abc" with pos
  // npos starts at 3 and finds 3; with pos 2 it finds 0.
  size_type start = std::min(pos, length_ - s.length_);
  // Counting from start + 1 with the decrement inside the test visits start first and 0 last,
  // without an unsigned index having to go below zero.
  for (size_type i = start + 1; i-- > 0;) {
    if (std::equal(s.ptr_, s.ptr_ + s.length_, ptr_ + i)) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::rfind(value_type c,
                                                                   size_type pos) const {
  // Must come first, because length_ - 1 would wrap around on an empty view.
  if (length_ == 0) return npos;
  // The minimum is taken before adding 1, since npos + 1 would wrap to 0 and skip the whole
  // search.
  for (size_type i = std::min(pos, length_ - 1) + 1; i-- > 0;) {
    if (ptr_[i] == c) return i;
  }
  return npos;
}

// 8-bit sets use a 256-entry membership table, 16-bit sets a linear scan.
template <typename S>
bool BasicStringPiece<S>::Member(const BasicStringPiece& set, value_type c,
                                 const bool* table) const {
  if constexpr (sizeof(value_type) == 1) {
    (void)set;
    // The cast keeps a negative char from indexing before the table.
    return table[static_cast<unsigned char>(c)];
  } else {
    (void)table;
    for (size_type i = 0; i < set.length_; ++i) {
      if (set.ptr_[i] == c) return true;
    }
    return false;
  }
}

namespace {
// Fills the table only for 8-bit units; for 16-bit ones it stays uninitialized, which is fine
// because Member doesn't read it there.
template <typename Piece>
void BuildTable(const Piece& set, bool* table) {
  if constexpr (sizeof(typename Piece::value_type) == 1) {
    std::fill(table, table + 256, false);
    for (size_t i = 0; i < set.size(); ++i) table[static_cast<unsigned char>(set[i])] = true;
  }
}
}  // namespace

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find_first_of(
    const BasicStringPiece& s, size_type pos) const {
  // No unit belongs to an empty set, so nothing can be found.
  if (length_ == 0 || s.length_ == 0) return npos;
  if (s.length_ == 1) return find(s.ptr_[0], pos);
  if (pos >= length_) return npos;
  bool table[256];
  BuildTable(s, table);
  for (size_type i = pos; i < length_; ++i) {
    if (Member(s, ptr_[i], table)) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find_first_not_of(
    const BasicStringPiece& s, size_type pos) const {
  if (length_ == 0) return npos;
  if (pos >= length_) return npos;
  // Every unit lies outside an empty set, so the first one looked at is the answer.
  if (s.length_ == 0) return pos;
  if (s.length_ == 1) return find_first_not_of(s.ptr_[0], pos);
  bool table[256];
  BuildTable(s, table);
  // With the set " \t", the text " \tabc" gives 2, the start of the text after leading blanks.
  for (size_type i = pos; i < length_; ++i) {
    if (!Member(s, ptr_[i], table)) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find_first_not_of(
    value_type c, size_type pos) const {
  if (pos >= length_) return npos;
  for (size_type i = pos; i < length_; ++i) {
    if (ptr_[i] != c) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find_last_of(const BasicStringPiece& s,
                                                                          size_type pos) const {
  if (length_ == 0 || s.length_ == 0) return npos;
  if (s.length_ == 1) return rfind(s.ptr_[0], pos);
  bool table[256];
  BuildTable(s, table);
  // Walks backwards from pos or the last unit, whichever is lower: with the set "/." the text
  // "a/b.c" gives 3.
  for (size_type i = std::min(pos, length_ - 1) + 1; i-- > 0;) {
    if (Member(s, ptr_[i], table)) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find_last_not_of(
    const BasicStringPiece& s, size_type pos) const {
  if (length_ == 0) return npos;
  size_type start = std::min(pos, length_ - 1);
  // The backward counterpart of the empty-set case in find_first_not_of: the starting unit already
  // qualifies.
  if (s.length_ == 0) return start;
  if (s.length_ == 1) return find_last_not_of(s.ptr_[0], pos);
  bool table[256];
  BuildTable(s, table);
  // Useful for trimming: "abc  " with the set " \t" gives 2, the last unit to keep; a text made
  // only of set units gives npos.
  for (size_type i = start + 1; i-- > 0;) {
    if (!Member(s, ptr_[i], table)) return i;
  }
  return npos;
}

template <typename S>
typename BasicStringPiece<S>::size_type BasicStringPiece<S>::find_last_not_of(value_type c,
                                                                              size_type pos) const {
  if (length_ == 0) return npos;
  for (size_type i = std::min(pos, length_ - 1) + 1; i-- > 0;) {
    if (ptr_[i] != c) return i;
  }
  return npos;
}

template <typename S>
BasicStringPiece<S> BasicStringPiece<S>::substr(size_type pos, size_type n) const {
  // pos is clamped before n, so the subtraction below can't wrap. On "hello", substr(3, 10)
  // becomes pos 3, n 2 and yields "lo"; a pos past the end yields an empty view. The result points
  // into the same memory and must not outlive it.
  if (pos > length_) pos = length_;
  if (n > length_ - pos) n = length_ - pos;
  return BasicStringPiece(ptr_ + pos, n);
}

// The member bodies live in this source file, so other code can link only against the string types
// instantiated here. These lines must follow the definitions, since only members already defined
// are instantiated.
template class BasicStringPiece<std::string>;
template class BasicStringPiece<string16>;

bool operator==(const StringPiece& x, const StringPiece& y) {
  if (x.size() != y.size()) return false;
  // The size test keeps possibly null pointers of empty views away from memcmp.
  return x.size() == 0 || std::memcmp(x.data(), y.data(), x.size()) == 0;
}

bool operator==(const StringPiece16& x, const StringPiece16& y) {
  if (x.size() != y.size()) return false;
  return x.size() == 0 || c16memcmp(x.data(), y.data(), x.size()) == 0;
}

std::ostream& operator<<(std::ostream& o, const StringPiece& piece) {
  // write outputs exactly size() bytes, embedded zeros included, and ignores the stream's width
  // and fill settings.
  o.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  return o;
}

}  // namespace base
