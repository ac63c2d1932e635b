#pragma once
// Lock-free stacks of the utility kit. TAtomicStack links elements through
// their `next` member and is changed only by compare-and-swap; it suits many
// producers and one consumer that takes the whole chain. TAtomicStack2 also
// lets many threads pop single elements, so its head carries a generation
// count against reuse of a popped element (ABA).
#include <atomic>
#include <cstdint>

inline void CAMemoryBarrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }

template <class T>
class TAtomicStack {
 public:
  void push_atomic(T* item) {
    T* head = mHead.load(std::memory_order_seq_cst);
    do {
      item->next() = head;
    } while (!mHead.compare_exchange_weak(head, item, std::memory_order_seq_cst));
  }
  // For a stack no other thread can see yet.
  void push_NA(T* item) {
    item->next() = mHead.load(std::memory_order_relaxed);
    mHead.store(item, std::memory_order_relaxed);
  }
  T* pop_atomic() {
    T* head = mHead.load(std::memory_order_seq_cst);
    while (head && !mHead.compare_exchange_weak(head, head->next(), std::memory_order_seq_cst)) {
    }
    if (head) head->next() = nullptr;
    return head;
  }
  // The whole chain, newest first; the stack is left empty.
  T* pop_all() { return mHead.exchange(nullptr, std::memory_order_seq_cst); }
  // The whole chain, oldest first.
  T* pop_all_reversed() {
    T* chain = pop_all();
    T* reversed = nullptr;
    while (chain) {
      T* next = chain->next();
      chain->next() = reversed;
      reversed = chain;
      chain = next;
    }
    return reversed;
  }
  bool empty() const { return mHead.load() == nullptr; }

 private:
  std::atomic<T*> mHead{nullptr};
};

template <class T>
class TAtomicStack2 {
 public:
  void push_atomic(T* item) {
    uint64_t head = mHead.load(std::memory_order_seq_cst);
    uint64_t next;
    do {
      item->next() = pointer(head);
      next = pack(item, generation(head) + 1);
    } while (!mHead.compare_exchange_weak(head, next, std::memory_order_seq_cst));
  }
  void push_NA(T* item) { push_atomic(item); }
  T* pop_atomic() {
    uint64_t head = mHead.load(std::memory_order_seq_cst);
    for (;;) {
      T* item = pointer(head);
      if (!item) return nullptr;
      uint64_t next = pack(item->next(), generation(head) + 1);
      if (mHead.compare_exchange_weak(head, next, std::memory_order_seq_cst)) {
        item->next() = nullptr;
        return item;
      }
    }
  }

 private:
  // x86-64 user addresses use 48 bits; the top 16 hold the generation.
  static constexpr uint64_t kPointerMask = (uint64_t(1) << 48) - 1;
  static T* pointer(uint64_t v) { return reinterpret_cast<T*>(v & kPointerMask); }
  static uint64_t generation(uint64_t v) { return v >> 48; }
  static uint64_t pack(T* p, uint64_t gen) {
    return (reinterpret_cast<uint64_t>(p) & kPointerMask) | (gen << 48);
  }

  std::atomic<uint64_t> mHead{0};
};
