// A fixed block inside a connection where its alarms and their delegates live.
// Objects never leave it; a full arena falls back to the heap.
#ifndef QUIC_CORE_QUIC_ONE_BLOCK_ARENA_H_
#define QUIC_CORE_QUIC_ONE_BLOCK_ARENA_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "quic/base/logging.h"
#include "quic/core/quic_arena_scoped_ptr.h"

namespace net {

// Hands out slots by moving one offset forward. Nothing gives a slot back, so the block suits
// objects that live as long as its owner.
template <uint32_t ArenaSize>
class QuicOneBlockArena {
  static constexpr uint32_t kMaxAlign = 8;

 public:
  QuicOneBlockArena() : offset_(0) {}
  QuicOneBlockArena(const QuicOneBlockArena&) = delete;
  QuicOneBlockArena& operator=(const QuicOneBlockArena&) = delete;

  template <typename T, typename... Args>
  QuicArenaScopedPtr<T> New(Args&&... args) {
    static_assert(alignof(T) <= kMaxAlign, "objects must fit the arena's alignment");
    const uint32_t size = AlignedSize<T>();
    // Comparing with the remainder avoids an overflowing sum, and the first test keeps the
    // subtraction from wrapping. With 1000 of 1024 bytes used, a 24-byte object still fits and a
    // 25-byte one, rounded to 32, goes to the heap.
    if (offset_ > ArenaSize || size > ArenaSize - offset_) {
      QUIC_LOG(FATAL) << "Ran out of space in QuicOneBlockArena at " << this << ", max size was "
                      << ArenaSize << ", failing request was " << sizeof(T) << ", end of arena was "
                      << offset_;
      return QuicArenaScopedPtr<T>(new T(std::forward<Args>(args)...));
    }
    void* buf = &storage_[offset_];
    new (buf) T(std::forward<Args>(args)...);
    // Moves after construction, so a constructor that throws leaves the slot free.
    offset_ += size;
    return QuicArenaScopedPtr<T>(buf, QuicArenaScopedPtr<T>::ConstructFrom::kArena);
  }

  uint32_t used() const { return offset_; }

 private:
  template <typename T>
  static constexpr uint32_t AlignedSize() {
    // Rounds up to a multiple of 8, for instance 13 to 16, which keeps each later offset aligned.
    return static_cast<uint32_t>(((sizeof(T) + (kMaxAlign - 1)) / kMaxAlign) * kMaxAlign);
  }

  alignas(kMaxAlign) char storage_[ArenaSize];
  uint32_t offset_;
};

using QuicConnectionArena = QuicOneBlockArena<1024>;

}  // namespace net

#endif  // QUIC_CORE_QUIC_ONE_BLOCK_ARENA_H_
