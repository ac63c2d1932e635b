// Received feedback bodies: parsed, packed, parsed again to the same packets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "livenet/core/packet/frames/feedback_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> body(data, data + size);
  zkrtn::FeedbackFrame frame(true, true);
  if (!frame.frame_parse(body.data(), body.size())) return 0;
  frame.toString();
  std::vector<uint8_t> packed(frame.frame_size());
  // A received symbol 2 whose delta would fit one byte is written in one byte, which no longer
  // matches its chunk: packing refuses such a frame. What packs must read back the same.
  if (frame.frame_pack(packed.data(), packed.size()) != static_cast<int64_t>(packed.size())) {
    return 0;
  }
  zkrtn::FeedbackFrame again(true, true);
  if (!again.frame_parse(packed.data(), packed.size())) abort();
  if (again.status_count != frame.status_count) abort();
  if (again.received_packets.size() != frame.received_packets.size()) abort();
  for (size_t i = 0; i < frame.received_packets.size(); ++i) {
    const auto& a = frame.received_packets[i];
    const auto& b = again.received_packets[i];
    if (a.sequence_number != b.sequence_number) abort();
    if (frame.has_deltas && a.delta != b.delta) abort();
  }
  return 0;
}
