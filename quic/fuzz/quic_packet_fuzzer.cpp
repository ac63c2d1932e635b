// Feeds arbitrary datagrams through the framer, as a client and as a server,
// in each byte order; every frame's data is read so a view past the buffer shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/base/logging.h"
#include "quic/core/quic_framer.h"

namespace {

// Parses one input under six pairings of perspective and version, with up to two passes for each.
// The first pass takes the bytes as they are; the second seals them as the opposite endpoint would
// and parses the result. Both passes end in this visitor, whose bool callbacks return true so that
// parsing goes on to later frames, and whose other work is to read what the framer hands over and
// add it to a running sum. Each pass builds its own framer and visitor, so no parsing state
// carries over from one to the next.
class TouchingVisitor : public net::QuicFramerVisitorInterface {
 public:
  void OnError(net::QuicFramer*) override {}
  bool OnProtocolVersionMismatch(net::QuicVersion) override { return true; }
  void OnPacket() override {}
  void OnPublicResetPacket(const net::QuicPublicResetPacket& p) override { sum += p.nonce_proof; }
  void OnVersionNegotiationPacket(const net::QuicVersionNegotiationPacket& p) override {
    sum += p.versions.size();
  }
  bool OnUnauthenticatedPublicHeader(const net::QuicPacketPublicHeader&) override { return true; }
  bool OnUnauthenticatedHeader(const net::QuicPacketHeader&) override { return true; }
  void OnDecryptedPacket(net::EncryptionLevel) override {}
  bool OnPacketHeader(const net::QuicPacketHeader& h) override {
    // The nonce is a pointer that may be null, so it is tested before its last byte, index 31, is
    // read.
    if (h.public_header.nonce) sum += (*h.public_header.nonce)[31];
    return true;
  }
  bool OnStreamFrame(const net::QuicStreamFrame& f) override {
    Touch(f.data_buffer, f.data_length);
    return true;
  }
  bool OnAckFrame(const net::QuicAckFrame& f) override {
    // Adds the length of each range instead of walking its packet numbers, so a range spanning
    // billions of packets still costs one addition.
    for (const auto& i : f.packets) sum += i.Length();
    sum += f.received_packet_times.size();
    return true;
  }
  bool OnStopWaitingFrame(const net::QuicStopWaitingFrame& f) override {
    sum += f.least_unacked;
    return true;
  }
  bool OnPaddingFrame(const net::QuicPaddingFrame& f) override {
    sum += static_cast<uint64_t>(f.num_padding_bytes);
    return true;
  }
  bool OnPingFrame(const net::QuicPingFrame&) override { return true; }
  bool OnRstStreamFrame(const net::QuicRstStreamFrame& f) override {
    sum += f.byte_offset;
    return true;
  }
  bool OnConnectionCloseFrame(const net::QuicConnectionCloseFrame& f) override {
    Touch(f.error_details.data(), f.error_details.size());
    return true;
  }
  bool OnGoAwayFrame(const net::QuicGoAwayFrame& f) override {
    Touch(f.reason_phrase.data(), f.reason_phrase.size());
    return true;
  }
  bool OnWindowUpdateFrame(const net::QuicWindowUpdateFrame& f) override {
    sum += f.byte_offset;
    return true;
  }
  bool OnBlockedFrame(const net::QuicBlockedFrame& f) override {
    sum += f.stream_id;
    return true;
  }
  void OnPacketComplete() override {}
  bool OnBlockStreamFrame(const net::QuicBlockStreamFrame& f) override {
    Touch(f.data_buffer, f.data_length);
    return true;
  }

  // Reads every byte, so a memory checker can catch a pointer or length that leaves the buffer. A
  // length of zero never dereferences the pointer.
  void Touch(const char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) sum += static_cast<uint8_t>(data[i]);
  }
  // Unsigned, so overflow from huge peer-chosen values wraps and is well defined.
  uint64_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs once per process, so later inputs skip the logging setup.
  static bool quiet = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)quiet;
  const char* bytes = reinterpret_cast<const char*>(data);
  for (net::Perspective perspective : {net::Perspective::IS_CLIENT, net::Perspective::IS_SERVER}) {
    // A packet must be sealed by the end opposite to the one that opens it: a client framer needs
    // a server sealer.
    const net::Perspective sender = perspective == net::Perspective::IS_CLIENT
                                        ? net::Perspective::IS_SERVER
                                        : net::Perspective::IS_CLIENT;
    for (net::QuicVersion version :
         {net::QUIC_VERSION_35, net::QUIC_VERSION_38, net::QUIC_VERSION_39}) {
      // The datagram as it came.
      {
        // The framer is given a single version, so each loop turn exercises that version alone.
        net::QuicFramer framer({version}, net::QuicTime::Zero(), perspective);
        TouchingVisitor visitor;
        framer.set_visitor(&visitor);
        framer.ProcessPacket(net::QuicEncryptedPacket(bytes, size));
      }
      // The input taken as a plaintext packet and null-sealed, so the frame
      // parser behind the integrity hash is reached as well.
      if (size == 0 || size > net::kMaxPacketSize) continue;
      // Reading the first byte is valid because empty input has already been skipped.
      const uint8_t flags = data[0];
      const bool has_id = (flags & 0x08) != 0;
      // Versions are set only on packets bound for a server, and nonces only on those bound for a
      // client.
      const bool has_version = (flags & 0x01) != 0 && perspective == net::Perspective::IS_SERVER;
      const bool has_nonce = (flags & 0x07) == 0x04 && perspective == net::Perspective::IS_CLIENT;
      static const net::QuicPacketNumberLength kLengths[] = {
          net::PACKET_1BYTE_PACKET_NUMBER, net::PACKET_2BYTE_PACKET_NUMBER,
          net::PACKET_4BYTE_PACKET_NUMBER, net::PACKET_6BYTE_PACKET_NUMBER};
      // Bits 4 and 5 pick the length. Flags 0x1c give index 1, a two-byte packet number, along
      // with a connection id and, for a client, a nonce.
      const net::QuicPacketNumberLength pn_length = kLengths[(flags >> 4) & 0x03];
      const size_t header_length = net::GetPacketHeaderSize(
          version, has_id ? net::PACKET_8BYTE_CONNECTION_ID : net::PACKET_0BYTE_CONNECTION_ID,
          has_version, has_nonce, pn_length);
      // Input shorter than the header its own flags describe cannot form a packet.
      if (size < header_length) continue;
      // The packet points into this mutable copy, which must therefore outlive it.
      std::string plaintext(bytes, size);
      net::QuicPacket packet(
          &plaintext[0], plaintext.size(), false,
          has_id ? net::PACKET_8BYTE_CONNECTION_ID : net::PACKET_0BYTE_CONNECTION_ID, has_version,
          has_nonce, pn_length);
      net::QuicFramer sealer({version}, net::QuicTime::Zero(), sender);
      // Leaves 16 bytes beyond the largest accepted plaintext for what sealing adds.
      char sealed[net::kMaxPacketSize + 16];
      size_t sealed_length =
          sealer.EncryptPayload(net::ENCRYPTION_NONE, 1, packet, sealed, sizeof(sealed));
      if (sealed_length == 0) continue;
      net::QuicFramer framer({version}, net::QuicTime::Zero(), perspective);
      TouchingVisitor visitor;
      framer.set_visitor(&visitor);
      framer.ProcessPacket(net::QuicEncryptedPacket(sealed, sealed_length));
    }
  }
  return 0;
}
