#pragma once
// A captured picture as the capture hands it on: BGRA rows, `stride` bytes
// apart. Stands in for the pixel buffers and sample buffers of the capture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace casting {

struct MVPixelBuffer {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row, at least width * 4
  std::vector<uint8_t> bgra;

  static MVPixelBuffer filled(int width, int height, uint8_t b, uint8_t g, uint8_t r);
  bool valid() const;
};

// A picture in three planes, 4:2:0, 8 bits ('y420').
struct MVYuvBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
  int strideY = 0, strideU = 0, strideV = 0;

  static MVYuvBuffer filled(int width, int height, uint8_t y, uint8_t u, uint8_t v);
  bool valid() const;
};

// A size as two doubles.
struct MVSize {
  double width = 0;
  double height = 0;
  bool operator==(const MVSize&) const = default;
};

}  // namespace casting
