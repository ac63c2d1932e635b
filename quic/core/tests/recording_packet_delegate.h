// A packet generator delegate that keeps every finished packet and can parse
// it back into frames with a server-side framer.
#ifndef QUIC_CORE_TESTS_RECORDING_PACKET_DELEGATE_H_
#define QUIC_CORE_TESTS_RECORDING_PACKET_DELEGATE_H_

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "quic/core/crypto/null_encrypter.h"
#include "quic/core/quic_framer.h"
#include "quic/core/quic_packet_generator.h"
#include "quic/core/tests/quic_framer_test_util.h"

namespace net {
namespace test {

// The frame kinds of a parsed packet: "stream", "ack", "padding", ...
inline std::vector<std::string> Kinds(const std::vector<std::string>& frames) {
  // The result has one entry per frame, in the same order, so a test can compare the layout of a
  // packet without the details of its frames.
  std::vector<std::string> kinds;
  for (const std::string& f : frames) {
    // The kind is the leading run of letters: "ack 5" gives "ack", and a string that starts with
    // anything else gives an empty kind. The cast is needed because isalpha is undefined for
    // negative char values.
    size_t n = 0;
    while (n < f.size() && std::isalpha(static_cast<unsigned char>(f[n]))) ++n;
    kinds.push_back(f.substr(0, n));
  }
  return kinds;
}

// Plain values copied out of a SerializedPacket, so a record stays readable after the packet is
// gone. Frame and listener lists survive only as their sizes.
struct RecordedPacket {
  std::string bytes;
  QuicPacketNumber packet_number = 0;
  QuicPacketNumberLength packet_number_length = PACKET_1BYTE_PACKET_NUMBER;
  EncryptionLevel encryption_level = ENCRYPTION_NONE;
  TransmissionType transmission_type = NOT_RETRANSMISSION;
  QuicPacketNumber original_packet_number = 0;
  bool has_ack = false;
  bool has_stop_waiting = false;
  bool has_crypto_handshake = false;
  int num_padding_bytes = 0;
  size_t retransmittable_frames = 0;
  size_t fec_frames = 0;
  size_t listeners = 0;
  uint32_t retransmitted_block_count = 0;
  uint64_t retransmitted_block_bytes = 0;
  // Whether the packet was built in the place the delegate lent.
  bool in_lent_buffer = false;
  // Frames as the peer's framer reads them back.
  std::vector<std::string> frames;
};

// Each finished packet passes through OnSerializedPacket, which copies it, parses the copy and
// takes its frames. The public fields steer the answers given to the generator and collect what it
// reported, so tests set and read them directly.
class RecordingPacketDelegate : public QuicPacketGenerator::DelegateInterface {
 public:
  RecordingPacketDelegate()
      : peer_framer_(AllSupportedVersions(), QuicTime::Zero(), Perspective::IS_SERVER) {
    peer_framer_.set_visitor(&peer_visitor_);
  }
  ~RecordingPacketDelegate() override {
    for (QuicFrames& frames : kept_frames_) DeleteFrames(&frames);
  }

  void OnUnrecoverableError(QuicErrorCode error, const std::string& details,
                            ConnectionCloseSource source) override {
    // The three vectors grow together, so one index describes one error.
    errors.push_back(error);
    error_details.push_back(details);
    sources.push_back(source);
  }

  void OnSerializedPacket(SerializedPacket* packet) override {
    RecordedPacket r;
    r.bytes.assign(packet->encrypted_buffer, packet->encrypted_length);
    r.packet_number = packet->packet_number;
    r.packet_number_length = packet->packet_number_length;
    r.encryption_level = packet->encryption_level;
    r.transmission_type = packet->transmission_type;
    r.original_packet_number = packet->original_packet_number;
    r.has_ack = packet->has_ack;
    r.has_stop_waiting = packet->has_stop_waiting;
    r.has_crypto_handshake = packet->has_crypto_handshake;
    r.num_padding_bytes = packet->num_padding_bytes;
    // The list sizes have to be read before the lists are moved out further down.
    r.retransmittable_frames = packet->retransmittable_frames.size();
    r.fec_frames = packet->fec_frames.size();
    r.listeners = packet->listeners.size();
    r.retransmitted_block_count = packet->retransmitted_block_count;
    r.retransmitted_block_bytes = packet->retransmitted_block_bytes;
    r.in_lent_buffer = lent_buffer != nullptr && packet->encrypted_buffer == lent_buffer;
    peer_visitor_.frames.clear();
    // The framer expands a shortened packet number relative to the largest one it knows, so this
    // reset keeps each parse independent of the packets before it.
    peer_framer_.set_largest_packet_number(0);
    QuicEncryptedPacket encrypted(r.bytes.data(), r.bytes.size());
    // A packet that fails to parse is still recorded, with frames left empty.
    if (peer_framer_.ProcessPacket(encrypted)) r.frames = peer_visitor_.frames;
    // The connection takes over the frames; so do we.
    kept_frames_.push_back(std::move(packet->retransmittable_frames));
    // A moved-from vector has no guaranteed content; clearing it ensures the packet no longer
    // lists frames that the destructor here will delete.
    packet->retransmittable_frames.clear();
    if (keep_fec) {
      kept_frames_.push_back(std::move(packet->fec_frames));
      packet->fec_frames.clear();
    }
    packets.push_back(std::move(r));
    // Runs last, so the callback already finds the new record at packets.back().
    if (on_packet) on_packet();
  }

  char* GetPacketBuffer() override { return lent_buffer; }

  bool ShouldGeneratePacket(HasRetransmittableData retransmittable,
                            IsHandshake handshake) override {
    // Logged before the answer is chosen, so refused requests appear in asked too.
    asked.push_back({retransmittable, handshake});
    // With allowed_packets at 2, two calls return true and count down to 0, then further calls
    // return false until a test raises it. A negative value is not counted down.
    if (allowed_packets >= 0) {
      if (allowed_packets == 0) return false;
      --allowed_packets;
    }
    return true;
  }

  const QuicFrame GetUpdatedAckFrame() override { return QuicFrame(&ack); }

  void PopulateStopWaitingFrame(QuicStopWaitingFrame* stop_waiting) override {
    // Only least_unacked is filled in; the other fields keep what the caller put there.
    stop_waiting->least_unacked = least_unacked;
  }

  // The frames of the last kept packet.
  const QuicFrames& last_kept_frames() const { return kept_frames_.back(); }

  QuicAckFrame ack;
  QuicPacketNumber least_unacked = 1;
  // Answers to ShouldGeneratePacket: -1 always yes, n yes n more times.
  int allowed_packets = -1;
  // When false, FEC frames stay in the packet and are not deleted here.
  bool keep_fec = true;
  std::function<void()> on_packet;
  std::vector<std::pair<HasRetransmittableData, IsHandshake>> asked;
  // A place the creator may build packets in, as a gathering writer lends one.
  char* lent_buffer = nullptr;
  std::vector<RecordedPacket> packets;
  std::vector<QuicErrorCode> errors;
  std::vector<std::string> error_details;
  std::vector<ConnectionCloseSource> sources;

 private:
  QuicFramer peer_framer_;
  RecordingVisitor peer_visitor_;
  std::vector<QuicFrames> kept_frames_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_CORE_TESTS_RECORDING_PACKET_DELEGATE_H_
