// Entries indexed by consecutive packet numbers; numbers may be skipped (absent
// entries fill the gap) but never inserted out of order.
#ifndef QUIC_CORE_CONGESTION_CONTROL_PACKET_NUMBER_INDEXED_QUEUE_H_
#define QUIC_CORE_CONGESTION_CONTROL_PACKET_NUMBER_INDEXED_QUEUE_H_

#include <deque>
#include <utility>

#include "quic/base/logging.h"
#include "quic/core/quic_types.h"

namespace net {

// Maps packet numbers to values through a deque, where the slot index is the number minus
// `first_packet_`, so lookup needs no search. Numbers skipped on insertion get absent slots, and
// removal marks a slot absent instead of closing the gap. The front slot is kept present whenever
// the queue is not empty, which is why removing the front entry also drops the absent slots behind
// it. Memory thus follows the span between first and last number, not the count of present
// entries.
template <typename T>
class PacketNumberIndexedQueue {
 public:
  PacketNumberIndexedQueue() : number_of_present_entries_(0), first_packet_(0) {}

  // Null when the number has no present entry.
  T* GetEntry(QuicPacketNumber packet_number) {
    EntryWrapper* entry = GetEntryWrapper(packet_number);
    return entry == nullptr ? nullptr : &entry->entry;
  }
  const T* GetEntry(QuicPacketNumber packet_number) const {
    const EntryWrapper* entry = GetEntryWrapper(packet_number);
    return entry == nullptr ? nullptr : &entry->entry;
  }

  template <typename... Args>
  bool Emplace(QuicPacketNumber packet_number, Args&&... args) {
    if (IsEmpty()) {
      // Removing the last present entry also empties the deque and resets the first number, so
      // both checks hold whenever the count is zero.
      QUIC_DCHECK(entries_.empty());
      QUIC_DCHECK_EQ(0u, first_packet_);
      entries_.clear();
      entries_.emplace_back(std::forward<Args>(args)...);
      number_of_present_entries_ = 1;
      first_packet_ = packet_number;
      return true;
    }
    // Duplicates and older numbers are refused and leave the queue unchanged, even if the number
    // is a gap or was removed.
    if (packet_number <= last_packet()) return false;
    const size_t offset = static_cast<size_t>(packet_number - first_packet_);
    // Fills the gap with absent slots. With only packet 5 stored, adding 8 gives offset 3, the
    // deque grows from 1 to 3 slots for 5, 6 and 7, and 8 lands at index 3.
    if (offset > entries_.size()) entries_.resize(offset);
    ++number_of_present_entries_;
    entries_.emplace_back(std::forward<Args>(args)...);
    QUIC_DCHECK_EQ(packet_number, last_packet());
    return true;
  }

  // Returns false for a number that is absent, already removed or out of range, so the count drops
  // once per entry.
  bool Remove(QuicPacketNumber packet_number) {
    EntryWrapper* entry = GetEntryWrapper(packet_number);
    if (entry == nullptr) return false;
    entry->present = false;
    --number_of_present_entries_;
    // A removal in the middle keeps its slot, and the value in it, until the front reaches it.
    // With 5, 6 and 7 stored, removing 6 leaves three slots; removing 5 then drops two and makes 7
    // the first.
    if (packet_number == first_packet_) Cleanup();
    return true;
  }

  bool IsEmpty() const { return number_of_present_entries_ == 0; }
  size_t number_of_present_entries() const { return number_of_present_entries_; }
  size_t entry_slots_used() const { return entries_.size(); }
  QuicPacketNumber first_packet() const { return first_packet_; }
  // Number of the last slot, which may itself have been removed while earlier entries remain; zero
  // when empty.
  QuicPacketNumber last_packet() const {
    return IsEmpty() ? 0 : first_packet_ + entries_.size() - 1;
  }

 private:
  struct EntryWrapper {
    // Used for gap slots, so T must be default constructible.
    EntryWrapper() : entry(), present(false) {}
    template <typename... Args>
    explicit EntryWrapper(Args&&... args) : entry(std::forward<Args>(args)...), present(true) {}
    T entry;
    bool present;
  };

  void Cleanup() {
    while (!entries_.empty() && !entries_.front().present) {
      entries_.pop_front();
      ++first_packet_;
    }
    // Zero is the first number of an empty queue, as Emplace expects.
    if (entries_.empty()) first_packet_ = 0;
  }

  EntryWrapper* GetEntryWrapper(QuicPacketNumber packet_number) {
    return const_cast<EntryWrapper*>(
        static_cast<const PacketNumberIndexedQueue*>(this)->GetEntryWrapper(packet_number));
  }
  const EntryWrapper* GetEntryWrapper(QuicPacketNumber packet_number) const {
    // Tested before the subtraction, which would otherwise wrap around for numbers below the
    // first.
    if (packet_number < first_packet_) return nullptr;
    const QuicPacketNumber offset = packet_number - first_packet_;
    if (offset >= entries_.size()) return nullptr;
    const EntryWrapper* entry = &entries_[static_cast<size_t>(offset)];
    return entry->present ? entry : nullptr;
  }

  std::deque<EntryWrapper> entries_;
  size_t number_of_present_entries_;
  QuicPacketNumber first_packet_;
};

}  // namespace net

#endif  // QUIC_CORE_CONGESTION_CONTROL_PACKET_NUMBER_INDEXED_QUEUE_H_
