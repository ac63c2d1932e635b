// The walk over an encoded sample's length-prefixed units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "casting/mirror/h264_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t covered = 0;
  casting::H264Encoder::walkNalUnits(data, size, [&](const uint8_t* unit, size_t length) {
    // Every unit lies inside the sample, one after the other.
    if (unit != data + covered || length < 4 || covered + length > size) std::abort();
    covered += length;
  });
  return 0;
}
