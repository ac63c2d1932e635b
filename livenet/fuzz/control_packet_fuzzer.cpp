// Received control packets: envelopes from the signalling channel and control frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "livenet/core/packet/control_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkrtn::ControlPacket packet;
  if (packet.parse(data, size) != 0) return 0;
  packet.to_string();
  packet.node.to_string();
  const std::string bytes = packet.pack();
  // What parsed is initialized, so it packs, into a buffer of exactly its size too.
  if (bytes.empty()) abort();
  std::string buffer(bytes.size(), '\0');
  if (packet.pack(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()) != 0) abort();
  if (buffer != bytes) abort();
  return 0;
}
