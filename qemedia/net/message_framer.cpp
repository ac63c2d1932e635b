/*
 * Collects stream bytes and gives out one whole message at a time as a view into the buffer, which
 * the caller must use before consume(), append() or clear().
 */
#include "qemedia/net/message_framer.h"

#include <algorithm>

#include "qemedia/net/transport_message.h"

namespace qemedia::net {

void MessageFramer::append(const uint8_t* data, size_t n) {
  const size_t skip = static_cast<size_t>(std::min<uint64_t>(discardLeft_, n));
  discardLeft_ -= skip;
  buffer_.append(data + skip, n - skip);
}

std::span<const uint8_t> MessageFramer::next(bool dropOversized) {
  while (buffer_.size() >= kTransportHeaderSize) {
    const TransportHeader h = TransportHeader::read(buffer_.data());
    const uint64_t total = kTransportHeaderSize + uint64_t(h.wireLength);
    if (dropOversized && h.wireLength > kMaxWireLength) {
      const size_t now = static_cast<size_t>(std::min<uint64_t>(total, buffer_.size()));
      // A message of 0x50000 payload bytes totals 327,720; with 1,000 buffered, append() still has
      // 326,720 to skip.
      discardLeft_ = total - now;
      buffer_.consume(now);
      continue;
    }
    if (buffer_.size() < total) break;
    return {buffer_.data(), static_cast<size_t>(total)};
  }
  return {};
}

void MessageFramer::clear() {
  buffer_.clear();
  discardLeft_ = 0;
}

}  // namespace qemedia::net
