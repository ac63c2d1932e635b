#pragma once
// The box's decoder of the mirror picture: the codec data's parameter sets
// and the length-prefixed pictures of the video stream, decoded with
// libavcodec into BGRA pictures, which can be written as PNG files.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/mirror/mirror_frame.h"

namespace casting::box {

struct BoxPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;
  // The colour at a point as {r, g, b}.
  std::array<uint8_t, 3> rgbAt(int x, int y) const;
  bool writePng(const std::string& path) const;
};

class BoxVideoDecoder {
 public:
  BoxVideoDecoder();
  ~BoxVideoDecoder();
  BoxVideoDecoder(const BoxVideoDecoder&) = delete;
  BoxVideoDecoder& operator=(const BoxVideoDecoder&) = delete;

  void setParameterSets(const AvcParameterSets& sets);
  // The picture a frame completes, if any.
  std::optional<BoxPicture> decode(const std::vector<uint8_t>& lengthPrefixedUnits);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace casting::box
