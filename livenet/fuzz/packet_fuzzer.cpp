// Received datagrams: header, extension block and frames, then the frames packed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "livenet/core/packet/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkrtn::Packet packet(1500);
  if (packet.parse(data, size) != size) return 0;
  zkrtn::Packet again(size + 16);
  for (auto& frame : packet.frames) {
    frame->toString();
    std::unique_ptr<zkrtn::BaseFrame> moved = std::move(frame);
    // Frames that parsed may still refuse to pack (an RTT frame with timestamp 0, a body
    // that grows when written in its shortest form); what packs must parse again.
    again.push_frame(moved);
  }
  zkrtn::Packet check(0);
  if (check.parse(again.data(), again.length()) != again.length()) abort();
  if (check.frames.size() != again.frames.size()) abort();
  return 0;
}
