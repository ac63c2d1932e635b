// An owning pointer to an object either on the heap or inside an arena; the
// lowest address bit records which.
#ifndef QUIC_CORE_QUIC_ARENA_SCOPED_PTR_H_
#define QUIC_CORE_QUIC_ARENA_SCOPED_PTR_H_

#include <cstdint>
#include <utility>

#include "quic/base/logging.h"

namespace net {

template <typename T>
class QuicArenaScopedPtr {
  static_assert(alignof(T*) > 1, "objects must be at least 2-byte aligned");

 public:
  QuicArenaScopedPtr() : value_(nullptr) {}
  explicit QuicArenaScopedPtr(T* value) : QuicArenaScopedPtr(value, ConstructFrom::kHeap) {}
  QuicArenaScopedPtr(QuicArenaScopedPtr&& other) noexcept : value_(other.value_) {
    other.value_ = nullptr;
  }
  // The held address carries the arena tag, so convert the untagged pointer and tag the result;
  // converting the odd address itself is undefined.
  template <typename U>
  QuicArenaScopedPtr(QuicArenaScopedPtr<U>&& other) noexcept
      : value_(Tag(static_cast<T*>(other.get()), other.is_from_arena())) {
    other.value_ = nullptr;
  }
  ~QuicArenaScopedPtr() { reset(); }

  QuicArenaScopedPtr& operator=(QuicArenaScopedPtr&& other) noexcept {
    swap(other);
    other.reset();
    return *this;
  }
  template <typename U>
  QuicArenaScopedPtr& operator=(QuicArenaScopedPtr<U>&& other) noexcept {
    QuicArenaScopedPtr<T> converted(std::move(other));
    swap(converted);
    return *this;
  }
  QuicArenaScopedPtr(const QuicArenaScopedPtr&) = delete;
  QuicArenaScopedPtr& operator=(const QuicArenaScopedPtr&) = delete;

  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  T* get() const {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(value_) & ~kFromArenaMask);
  }
  bool is_from_arena() const { return (reinterpret_cast<uintptr_t>(value_) & kFromArenaMask) != 0; }
  void swap(QuicArenaScopedPtr& other) { std::swap(value_, other.value_); }

  // Destroys the held object and takes `value` as a heap object.
  void reset(T* value = nullptr) {
    if (value_ != nullptr) {
      if (is_from_arena()) {
        get()->~T();
      } else {
        delete value_;
      }
    }
    QUIC_DCHECK_EQ(0u, reinterpret_cast<uintptr_t>(value) & kFromArenaMask);
    value_ = value;
  }

  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator!=(std::nullptr_t) const { return get() != nullptr; }

 private:
  template <typename U>
  friend class QuicArenaScopedPtr;
  template <uint32_t ArenaSize>
  friend class QuicOneBlockArena;

  enum class ConstructFrom { kHeap, kArena };
  static constexpr uintptr_t kFromArenaMask = 0x1;

  QuicArenaScopedPtr(void* value, ConstructFrom from) : value_(static_cast<T*>(value)) {
    QUIC_DCHECK_EQ(0u, reinterpret_cast<uintptr_t>(value_) & kFromArenaMask);
    value_ = Tag(value_, from == ConstructFrom::kArena);
  }

  static T* Tag(T* value, bool from_arena) {
    if (!from_arena) return value;
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(value) | kFromArenaMask);
  }

  T* value_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_ARENA_SCOPED_PTR_H_
