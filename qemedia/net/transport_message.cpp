#include "qemedia/net/transport_message.h"

#include <cstring>

namespace qemedia::net {
namespace {

void putLe32(uint8_t* p, uint32_t v) {
  p[0] = v;
  p[1] = v >> 8;
  p[2] = v >> 16;
  p[3] = v >> 24;
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

void TransportHeader::write(uint8_t* out) const {
  const uint32_t words[8] = {version,      magic,      flags,    fullLength,
                             packedLength, wireLength, reserved, flagWord};
  for (int i = 0; i < 8; ++i) putLe32(out + 4 * i, words[i]);
  std::memset(out + 32, 0, 8);
}

TransportHeader TransportHeader::read(const uint8_t* in) {
  TransportHeader h;
  h.version = le32(in);
  h.magic = le32(in + 4);
  h.flags = le32(in + 8);
  h.fullLength = le32(in + 12);
  h.packedLength = le32(in + 16);
  h.wireLength = le32(in + 20);
  h.reserved = le32(in + 24);
  h.flagWord = le32(in + 28);
  return h;
}

Bytes buildMessage(uint32_t flags, const uint8_t* payload, size_t length) {
  Bytes out(kTransportHeaderSize + length);
  TransportHeader h;
  h.flags = flags;
  h.fullLength = h.packedLength = h.wireLength = static_cast<uint32_t>(length);
  h.write(out.data());
  if (payload && length) std::memcpy(out.data() + kTransportHeaderSize, payload, length);
  return out;
}

}  // namespace qemedia::net
