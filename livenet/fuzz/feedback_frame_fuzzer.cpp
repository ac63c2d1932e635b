// Received feedback bodies: parsed, matched by a sender against what it sent, packed, parsed
// again to the same packets.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/packet/frames/feedback_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> body(data, data + size);
  zkrtn::FeedbackFrame frame(true, true);
  if (!frame.frame_parse(body.data(), body.size())) return 0;
  frame.toString();

  // A sender that sent every other number of the range hears the report twice (a packet still
  // missing is sampled each time) and estimates its loss.
  zkrtn::FeedbackAdapter adapter;
  const uint32_t range = std::min<uint32_t>(frame.status_count, 2000);
  size_t sent = 0;
  for (uint32_t i = 0; i < range; i += 2, ++sent) {
    adapter.on_sent_packet({frame.base_sequence_number + i, int64_t{i} * 1000, 100});
  }
  std::vector<zkrtn::BaseFrame*> frames{&frame};
  adapter.on_receive_pkg(frames, 1000000);
  adapter.on_receive_pkg(frames, 2000000);
  const int64_t lost = adapter.lost();
  if (zkrtn::LossPercent(lost) < 0 || zkrtn::LossPercent(lost) > 100) abort();
  if (zkrtn::LossSamples(lost) < 0 || static_cast<size_t>(zkrtn::LossSamples(lost)) > 2 * sent) abort();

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
