#pragma once
// Small DNG files for the tests, written from the TIFF 6.0 and DNG 1.4 formats: one
// uncompressed strip of 16-bit linear RGB samples ("LinearRaw"), an identity colour matrix and
// a neutral white balance, so that the developed picture keeps dark and light where they were.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gfxtest {

// rgb(x, y) gives the 16-bit red, green and blue samples of a pixel.
inline std::string dngFile(int width, int height,
                           const std::function<std::array<uint16_t, 3>(int, int)>& rgb) {
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::string value;  // little-endian bytes
  };
  auto u16 = [](std::initializer_list<uint16_t> v) {
    std::string s;
    for (uint16_t x : v) s += {char(x & 0xFF), char(x >> 8)};
    return s;
  };
  auto u32 = [](std::initializer_list<uint32_t> v) {
    std::string s;
    for (uint32_t x : v)
      s += {char(x & 0xFF), char(x >> 8 & 0xFF), char(x >> 16 & 0xFF), char(x >> 24)};
    return s;
  };
  enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };
  const uint32_t stripBytes = uint32_t(width) * uint32_t(height) * 6;
  std::vector<Entry> entries = {
      {254, kLong, 1, u32({0})},
      {256, kLong, 1, u32({uint32_t(width)})},
      {257, kLong, 1, u32({uint32_t(height)})},
      {258, kShort, 3, u16({16, 16, 16})},
      {259, kShort, 1, u16({1, 0})},
      {262, kShort, 1, u16({34892, 0})},
      {271, kAscii, 9, std::string("Velacord", 9)},
      {272, kAscii, 5, std::string("Test", 5)},
      {273, kLong, 1, u32({0})},  // the strip's offset, set below
      {274, kShort, 1, u16({1, 0})},
      {277, kShort, 1, u16({3, 0})},
      {278, kLong, 1, u32({uint32_t(height)})},
      {279, kLong, 1, u32({stripBytes})},
      {284, kShort, 1, u16({1, 0})},
      {50706, kByte, 4, std::string("\x01\x04\x00\x00", 4)},
      {50707, kByte, 4, std::string("\x01\x01\x00\x00", 4)},
      {50708, kAscii, 14, std::string("Velacord Test", 14)},
      {50717, kLong, 1, u32({65535})},
      {50721, kSRational, 9, u32({1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1})},
      {50728, kRational, 3, u32({1, 1, 1, 1, 1, 1})},
      {50778, kShort, 1, u16({21, 0})},
  };
  // Header, directory, the values that do not fit in an entry, then the strip.
  const uint32_t directory = 8;
  const uint32_t directorySize = 2 + uint32_t(entries.size()) * 12 + 4;
  std::string values;
  std::string dir = u16({uint16_t(entries.size())});
  std::vector<size_t> outside;
  for (const Entry& e : entries) {
    std::string value = e.value;
    dir += u16({e.tag, e.type}) + u32({e.count});
    if (value.size() <= 4) {
      value.resize(4, '\0');
      dir += value;
    } else {
      dir += u32({directory + directorySize + uint32_t(values.size())});
      values += value;
      if (values.size() % 2) values += '\0';
    }
  }
  dir += u32({0});
  const uint32_t strip = directory + directorySize + uint32_t(values.size());
  // StripOffsets is the ninth entry: its value sits after the tag, type and count.
  const std::string offset = u32({strip});
  dir.replace(2 + 8 * 12 + 8, 4, offset);
  std::string file = std::string("II*\0", 4) + u32({directory}) + dir + values;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto p = rgb(x, y);
      file += u16({p[0], p[1], p[2]});
    }
  return file;
}

}  // namespace gfxtest
