// Stand-in for the core value types until the transport core provides them;
// same names and values, so the switch is an include change.
#ifndef QUIC_CRYPTO_CORE_TYPES_SHIM_H_
#define QUIC_CRYPTO_CORE_TYPES_SHIM_H_

#include <cstddef>
#include <cstdint>

using QuicTag = uint32_t;
using QuicPacketNumber = uint64_t;

// The first character lands in the lowest byte, so 'C','2','5','5' gives 0x35353243. The casts
// through uint8_t stop a negative char from sign-extending over the other bytes.
constexpr QuicTag MakeQuicTag(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

enum class Perspective { IS_SERVER = 0, IS_CLIENT = 1 };

enum QuicVersion {
  QUIC_VERSION_UNSUPPORTED = 0,
  QUIC_VERSION_35 = 35,
  QUIC_VERSION_36 = 36,
  QUIC_VERSION_37 = 37,
  QUIC_VERSION_38 = 38,
  QUIC_VERSION_39 = 39,
  QUIC_VERSION_40 = 40,
};

class QuicWallTime {
 public:
  // Time is kept in microseconds, so the product wraps for inputs above roughly 1.8e13 seconds.
  static QuicWallTime FromUNIXSeconds(uint64_t seconds) { return QuicWallTime(seconds * 1000000); }
  // Division drops any part of a second.
  uint64_t ToUNIXSeconds() const { return microseconds_ / 1000000; }

 private:
  explicit QuicWallTime(uint64_t microseconds) : microseconds_(microseconds) {}
  uint64_t microseconds_;
};

class QuicRandom {
 public:
  // Virtual so that an implementation can be deleted through this interface.
  virtual ~QuicRandom() = default;
  virtual void RandBytes(void* data, size_t len) = 0;
  virtual uint64_t RandUint64() = 0;
  virtual void Reseed(const void* additional_entropy, size_t entropy_len) = 0;
};

#endif  // QUIC_CRYPTO_CORE_TYPES_SHIM_H_
