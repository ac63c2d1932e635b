#pragma once
// The mirrored ring buffer kit: the buffer's memory is mapped twice back to
// back (a memfd mapped at two adjacent addresses), so byte k and byte
// k + length are the same memory and any copy of up to one length that starts
// inside the first mapping is contiguous.
#include <atomic>
#include <cstdint>

struct TPCircularBuffer {
  void* buffer;
  uint32_t length;
  uint32_t tail;
  uint32_t head;
  std::atomic<int32_t> fillCount;
  bool atomic;
};

// Rounds length up to whole pages; false (record zeroed) after three failed tries.
bool TPCircularBufferInit(TPCircularBuffer* buffer, uint32_t length);
// Unmaps both halves and zeroes the record; a zeroed record is left alone.
void TPCircularBufferCleanup(TPCircularBuffer* buffer);
