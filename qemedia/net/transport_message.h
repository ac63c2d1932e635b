#pragma once
// Messages on the TCP connection to the media server: a 40-byte header of
// little-endian 32-bit words (version 0x00010000, magic "1VMI", flags, full,
// packed and wire lengths, reserved, the sender's flag word, reserved) and
// `wire length` payload bytes. Flags bits 0-2 give the kind (0 client hello,
// 1 server hello, 2 client key, 3 server key, 7 data), bit 3 AES, bit 4 zlib,
// bit 5 a data message not to deliver.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qemedia::net {

using Bytes = std::vector<uint8_t>;

constexpr size_t kTransportHeaderSize = 40;
constexpr uint32_t kTransportVersion = 0x00010000;
constexpr uint32_t kTransportMagic = 0x494D5631;
// The largest wire payload a data message may have: it must fit the decode buffers.
constexpr uint32_t kMaxWireLength = 0x4FFFF;
constexpr size_t kDecodeBufferSize = 0x50000;

enum MessageKind : uint32_t {
  kClientHello = 0,
  kServerHello = 1,
  kClientKey = 2,
  kServerKey = 3,
  kData = 7,
};
constexpr uint32_t kFlagEncrypted = 0x08;
constexpr uint32_t kFlagCompressed = 0x10;
constexpr uint32_t kFlagNotDelivered = 0x20;

struct TransportHeader {
  uint32_t version = kTransportVersion;
  uint32_t magic = kTransportMagic;
  uint32_t flags = 0;
  uint32_t fullLength = 0;
  uint32_t packedLength = 0;
  uint32_t wireLength = 0;
  uint32_t reserved = 0;
  uint32_t flagWord = 0;

  uint32_t kind() const { return flags & 7; }
  void write(uint8_t* out) const;  // 40 bytes, the last 8 zero
  // Needs kTransportHeaderSize bytes.
  static TransportHeader read(const uint8_t* in);
};

// A message of the given flags whose three lengths are the payload's.
Bytes buildMessage(uint32_t flags, const uint8_t* payload, size_t length);

// The data message the plug-in sends: flags 7, plain, never compressed.
inline Bytes buildData(const uint8_t* packet, size_t length) {
  return buildMessage(kData, packet, length);
}

}  // namespace qemedia::net
