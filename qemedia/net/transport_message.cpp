#include "qemedia/net/transport_message.h"

#include <cstring>

#include "qemedia/proto/byte_order.h"

namespace qemedia::net {
namespace {

using namespace qemedia::bytes;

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
