// Feeds arbitrary bytes to the frame decoder in uneven chunks; every frame it
// accepts must encode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/hostlink/frame_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hostlink::FrameDecoder decoder;
  size_t pos = 0;
  size_t chunk = size > 0 ? (data[0] % 17) + 1 : 1;
  std::vector<uint8_t> accepted;
  while (pos < size) {
    size_t n = std::min(chunk, size - pos);
    decoder.append(data + pos, n);
    pos += n;
    hostlink::Frame frame;
    hostlink::FrameDecoder::Status s;
    while ((s = decoder.next(frame)) == hostlink::FrameDecoder::Status::frame) {
      std::vector<uint8_t> again = hostlink::encodeFrame(frame);
      accepted.insert(accepted.end(), again.begin(), again.end());
    }
    if (s == hostlink::FrameDecoder::Status::error) break;
    chunk = chunk * 3 % 29 + 1;
  }
  // memcmp wants valid pointers even for no bytes, and an empty vector has none.
  if (accepted.empty()) return 0;
  if (accepted.size() > size || std::memcmp(accepted.data(), data, accepted.size()) != 0)
    std::abort();
  return 0;
}
