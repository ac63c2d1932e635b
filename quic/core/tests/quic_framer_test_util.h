// A framer visitor that records everything it hears as text.
#ifndef QUIC_CORE_TESTS_QUIC_FRAMER_TEST_UTIL_H_
#define QUIC_CORE_TESTS_QUIC_FRAMER_TEST_UTIL_H_

#include <sstream>
#include <string>
#include <vector>

#include "quic/core/quic_framer.h"

namespace net {
namespace test {

// Each callback appends to a public list or bumps a counter, so a test runs a framer with this
// visitor and then reads the members. Header callbacks return true, while the frame callbacks
// return keep_going, so a test can choose the answer the framer gets for frames.
class RecordingVisitor : public QuicFramerVisitorInterface {
 public:
  void OnError(QuicFramer* framer) override {
    // The error code and its text are pushed in the same call, so errors[i] and details[i]
    // describe the same failure.
    errors.push_back(framer->error());
    details.push_back(framer->detailed_error());
  }
  bool OnProtocolVersionMismatch(QuicVersion) override { return true; }
  void OnPacket() override { ++packets; }
  void OnPublicResetPacket(const QuicPublicResetPacket& packet) override {
    resets.push_back(packet);
  }
  void OnVersionNegotiationPacket(const QuicVersionNegotiationPacket& packet) override {
    version_negotiations.push_back(packet);
  }
  bool OnUnauthenticatedPublicHeader(const QuicPacketPublicHeader&) override { return true; }
  bool OnUnauthenticatedHeader(const QuicPacketHeader&) override { return true; }
  void OnDecryptedPacket(EncryptionLevel level) override { levels.push_back(level); }
  bool OnPacketHeader(const QuicPacketHeader& header) override {
    headers.push_back(header);
    return true;
  }
  bool OnStreamFrame(const QuicStreamFrame& f) override {
    std::ostringstream os;
    os << f;
    // The bytes are copied by explicit length, so data with zero bytes is kept whole and the
    // record does not depend on the frame's buffer after the callback returns.
    frames.push_back("stream" + os.str() + "data=" + std::string(f.data_buffer, f.data_length));
    return keep_going;
  }
  bool OnAckFrame(const QuicAckFrame& f) override {
    // An ack is kept twice: as a copy, for tests that check its fields, and as text in frames,
    // which preserves its place among the other frames.
    acks.push_back(f);
    std::ostringstream os;
    os << f;
    frames.push_back("ack" + os.str());
    return keep_going;
  }
  bool OnStopWaitingFrame(const QuicStopWaitingFrame& f) override { return Record("stop", f); }
  bool OnPaddingFrame(const QuicPaddingFrame& f) override { return Record("padding", f); }
  bool OnPingFrame(const QuicPingFrame&) override {
    frames.push_back("ping");
    return keep_going;
  }
  bool OnRstStreamFrame(const QuicRstStreamFrame& f) override { return Record("rst", f); }
  bool OnConnectionCloseFrame(const QuicConnectionCloseFrame& f) override {
    return Record("close", f);
  }
  bool OnGoAwayFrame(const QuicGoAwayFrame& f) override { return Record("goaway", f); }
  bool OnWindowUpdateFrame(const QuicWindowUpdateFrame& f) override { return Record("window", f); }
  bool OnBlockedFrame(const QuicBlockedFrame& f) override { return Record("blocked", f); }
  void OnPacketComplete() override { ++complete; }
  bool OnBlockStreamFrame(const QuicBlockStreamFrame& f) override {
    std::ostringstream os;
    os << f;
    frames.push_back("block" + os.str() + "data=" + std::string(f.data_buffer, f.data_length));
    return keep_going;
  }

  // F needs an operator<< for std::ostream. The name is joined to the printed frame with no
  // separator, so a test should look for a prefix such as "goaway" and not for a whole word.
  template <typename F>
  bool Record(const char* name, const F& f) {
    std::ostringstream os;
    os << f;
    frames.push_back(name + os.str());
    return keep_going;
  }

  // Set this to false before processing to make the frame callbacks refuse. The frame is still
  // recorded first, so the refused one is the last entry that its callback added.
  bool keep_going = true;
  int packets = 0;
  int complete = 0;
  std::vector<QuicErrorCode> errors;
  std::vector<std::string> details;
  std::vector<QuicPublicResetPacket> resets;
  std::vector<QuicPacketPublicHeader> version_negotiations;
  std::vector<EncryptionLevel> levels;
  std::vector<QuicPacketHeader> headers;
  std::vector<QuicAckFrame> acks;
  std::vector<std::string> frames;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_CORE_TESTS_QUIC_FRAMER_TEST_UTIL_H_
