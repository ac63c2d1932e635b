// A box's replies to the probe requests, in reads split where the first
// byte says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "casting/session/get_tv_device_ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  using casting::NXGetTVDevicePorts;
  std::vector<uint8_t> buffer;
  const size_t cut = size ? data[0] % (size + 1) : 0;
  for (auto part :
       {std::vector<uint8_t>(data, data + cut), std::vector<uint8_t>(data + cut, data + size)}) {
    for (const auto& reply : NXGetTVDevicePorts::takeApartForPacketFromData(buffer, part)) {
      const auto [result, info] = NXGetTVDevicePorts::parseOnePacket(reply);
      if (result != 1 && result != 3 && result != 5) std::abort();
      if (info && !info->isDict()) std::abort();
    }
    // What waits is never more than what came.
    if (buffer.size() > size) std::abort();
  }
  return 0;
}
