#pragma once
// Touch packets as a box writes them, for the reverse-control and the touch
// control tests.
#include <cstdint>
#include <cstring>
#include <vector>

namespace casting::testing {

inline void putFloat(std::vector<uint8_t>& out, float f) {
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  out.insert(out.end(), b, b + 4);
}

// `fingers` base records (x, y, action), all at the same place.
inline std::vector<uint8_t> basePacket(float x, float y, int8_t action, int fingers = 1) {
  std::vector<uint8_t> out{0x7F, 0x7F, 0, static_cast<uint8_t>(11 * fingers)};
  for (int i = 0; i < fingers; ++i) {
    putFloat(out, x);
    putFloat(out, y);
    out.insert(out.end(), {static_cast<uint8_t>(action), 0, static_cast<uint8_t>(i)});
  }
  return out;
}

inline std::vector<uint8_t> eventPacket(float x, float y, int8_t eventType, int fingers = 1) {
  std::vector<uint8_t> out{0x7F, 0x7F, 1, static_cast<uint8_t>(9 * fingers)};
  for (int i = 0; i < fingers; ++i) {
    putFloat(out, x);
    putFloat(out, y);
    out.push_back(static_cast<uint8_t>(eventType));
  }
  return out;
}

inline std::vector<uint8_t> zoomPacket(float scale) {
  std::vector<uint8_t> out{0x7F, 0x7F, 2, 12};
  putFloat(out, 0.5f);
  putFloat(out, 0.5f);
  putFloat(out, scale);
  return out;
}

// One 40-byte packet of the touch control channel: cmd, x, y, dx, dy,
// reserved, fid, dg, dd, little-endian.
inline std::vector<uint8_t> touchControlPacket(uint32_t cmd, float x = 0, float y = 0,
                                               int64_t fid = 0, float dg = 0, float dd = 0) {
  std::vector<uint8_t> out(40);
  std::memcpy(out.data(), &cmd, 4);
  std::memcpy(out.data() + 4, &x, 4);
  std::memcpy(out.data() + 8, &y, 4);
  std::memcpy(out.data() + 24, &fid, 8);
  std::memcpy(out.data() + 32, &dg, 4);
  std::memcpy(out.data() + 36, &dd, 4);
  return out;
}

}  // namespace casting::testing
