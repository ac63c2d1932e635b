#pragma once
// CRC-32 of ISO-HDLC (reflected 0x04C11DB7, initial and final all ones): zlib's
// crc32, which guards a sample of the frame parts.
#include <cstddef>
#include <cstdint>

namespace qemedia::proto {

// 0 for an empty or absent range. Safe from any thread.
uint32_t crc32(const uint8_t* data, size_t length);

}  // namespace qemedia::proto
