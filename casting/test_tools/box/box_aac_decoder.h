#pragma once
// The box's decoder of the mirror sound: raw AAC-ELD access units, stereo,
// 44,100 Hz, 480 samples per channel, configured from the fixed settings.
#include <cstdint>
#include <memory>
#include <vector>

namespace casting::box {

class BoxAacDecoder {
 public:
  // `audioSpecificConfig` is the stream's configuration record.
  explicit BoxAacDecoder(const std::vector<uint8_t>& audioSpecificConfig);
  ~BoxAacDecoder();
  bool ready() const { return handle_ != nullptr; }
  // Interleaved 16-bit samples of one unit; empty when it does not decode.
  std::vector<int16_t> decode(const std::vector<uint8_t>& unit);

 private:
  void* handle_ = nullptr;
};

}  // namespace casting::box
