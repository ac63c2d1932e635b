// A client and a server session over the simulated link, with streams that collect what they
// read: the fixture of the session, stream and flow-control tests.
#ifndef QUIC_CORE_TESTS_QUIC_SESSION_TEST_UTIL_H_
#define QUIC_CORE_TESTS_QUIC_SESSION_TEST_UTIL_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quic/core/frames/quic_control_frames.h"
#include "quic/core/quic_crypto_stream.h"
#include "quic/core/quic_session.h"
#include "quic/core/quic_stream.h"
#include "quic/test_tools/quic_connection_simulator.h"
#include "quic/test_tools/test_sessions.h"

namespace net {
namespace test {

// A crypto stream whose handshake is already done: the simulator's links start encrypted.
class EstablishedCryptoStream : public QuicCryptoStream {
 public:
  explicit EstablishedCryptoStream(QuicSession* session) : QuicCryptoStream(session) {
    encryption_established_ = true;
    handshake_confirmed_ = true;
  }
  void OnHandshakeMessage(const CryptoHandshakeMessage& message) override {
    QuicCryptoStream::OnHandshakeMessage(message);
    messages.push_back(message);
    if (message.tag() == close_on_tag) {
      CloseConnectionWithDetails(QUIC_INVALID_CRYPTO_MESSAGE_TYPE, "closed by the test");
    }
  }
  void set_encryption_established(bool established) { encryption_established_ = established; }
  std::vector<CryptoHandshakeMessage> messages;
  // A message with this tag closes the connection as it is handled.
  QuicTag close_on_tag = 0;
};

class TestSession : public QuicSession {
 public:
  TestSession(QuicConnection* connection, const QuicConfig& config)
      : QuicSession(connection, config), crypto_stream_(this) {
    Initialize();
  }

  QuicCryptoStream* GetMutableCryptoStream() override { return &crypto_stream_; }
  const QuicCryptoStream* GetCryptoStream() const override { return &crypto_stream_; }
  EstablishedCryptoStream* crypto() { return &crypto_stream_; }
  void OnPacketRetransmitted(QuicPacketNumber, QuicPacketNumber, TransmissionType) override {}
  void OnSampleAlarm() override {}

  CollectingStream* OpenStream() {
    auto stream = std::make_unique<CollectingStream>(GetNextOutgoingStreamId(), this);
    CollectingStream* raw = stream.get();
    write_blocked_list()->RegisterStream(raw->id(), 3);
    ActivateStream(std::move(stream));
    return raw;
  }
  CollectingStream* stream(QuicStreamId id) {
    return static_cast<CollectingStream*>(GetStream(id));
  }
  using QuicSession::dynamic_streams;
  using QuicSession::OnFinalByteOffsetReceived;

  // Peer streams start with `hold` when set.
  bool hold_incoming = false;
  std::vector<QuicStreamId> created;

 protected:
  QuicStream* CreateIncomingDynamicStream(QuicStreamId id, uint8_t) override {
    auto stream = std::make_unique<CollectingStream>(id, this);
    stream->hold = hold_incoming;
    CollectingStream* raw = stream.get();
    write_blocked_list()->RegisterStream(id, 3);
    ActivateStream(std::move(stream));
    created.push_back(id);
    return raw;
  }

 private:
  EstablishedCryptoStream crypto_stream_;
};

// Records the control frames a connection receives.
class FrameLog : public QuicConnectionDebugVisitor {
 public:
  void OnWindowUpdateFrame(const QuicWindowUpdateFrame& frame) override {
    window_updates.push_back({frame.stream_id, frame.byte_offset});
  }
  void OnBlockedFrame(const QuicBlockedFrame& frame) override {
    blocked.push_back(frame.stream_id);
  }
  void OnRstStreamFrame(const QuicRstStreamFrame& frame) override {
    resets.push_back({frame.stream_id, frame.error_code});
  }
  std::vector<std::pair<QuicStreamId, QuicStreamOffset>> window_updates;
  std::vector<QuicStreamId> blocked;
  std::vector<std::pair<QuicStreamId, QuicRstStreamErrorCode>> resets;
};

// Both ends of one connection, each with its session.
class SessionPair {
 public:
  explicit SessionPair(QuicConnectionSimulator::Options options = {},
                       const QuicConfig& config = QuicConfig())
      : sim_(std::make_unique<QuicConnectionSimulator>(options)),
        client_(sim_->client(), config),
        server_(sim_->server(), config) {
    sim_->client()->set_debug_visitor(&client_frames_);
    sim_->server()->set_debug_visitor(&server_frames_);
  }
  ~SessionPair() {
    // The connections outlive the sessions: hand them back to the simulator's recorders.
    for (QuicConnection* c : {sim_->client(), static_cast<QuicConnection*>(sim_->server())}) {
      c->set_debug_visitor(nullptr);
      c->SetSessionNotifier(nullptr);
    }
    sim_->client()->set_visitor(&sim_->client_session());
    sim_->server()->set_visitor(&sim_->server_session());
  }
  QuicConnectionSimulator& sim() { return *sim_; }
  TestSession& client() { return client_; }
  TestSession& server() { return server_; }
  // Control frames each end received.
  FrameLog& client_frames() { return client_frames_; }
  FrameLog& server_frames() { return server_frames_; }
  void Run(int ms) { sim_->RunFor(QuicTime::Delta::FromMilliseconds(ms)); }

 private:
  std::unique_ptr<QuicConnectionSimulator> sim_;
  TestSession client_;
  TestSession server_;
  FrameLog client_frames_;
  FrameLog server_frames_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_CORE_TESTS_QUIC_SESSION_TEST_UTIL_H_
