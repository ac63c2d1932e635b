// Sessions and streams for tests and benchmarks: a stream that collects what it reads, a
// server stream that answers each request once its fin arrives, and client and server
// sessions that run the real handshake.
#ifndef QUIC_TEST_TOOLS_TEST_SESSIONS_H_
#define QUIC_TEST_TOOLS_TEST_SESSIONS_H_

#include <sys/uio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quic/core/crypto/quic_crypto_client_config.h"
#include "quic/core/quic_asr_session.h"
#include "quic/core/quic_crypto_client_stream.h"
#include "quic/core/quic_session.h"
#include "quic/core/quic_stream.h"
#include "quic/test_tools/test_server_crypto_stream.h"

namespace net {
namespace test {

// Reads everything as it arrives; with `hold` set it leaves data in the sequencer, with
// `discard` set it only counts what it reads.
class CollectingStream : public QuicStream {
 public:
  CollectingStream(QuicStreamId id, QuicSession* session) : QuicStream(id, session) {}
  void OnDataAvailable() override;
  void OnFinRead() override;
  // Reads what `hold` kept back.
  void Release() {
    hold = false;
    OnDataAvailable();
  }
  std::string received;
  bool hold = false;
  bool discard = false;
  // Bytes read from the sequencer, kept or not.
  size_t bytes_read = 0;
  int data_available_calls = 0;
  // Called with everything received once the fin has been read (the callee may take it); the
  // stream may go away after.
  std::function<void(std::string&)> on_complete;
};

// Answers a request when its fin arrives: "size:N" gets N bytes of a fixed pattern, anything
// else is sent back as it came. A pattern answer on the request's own stream is written from the
// session's copy of the pattern as the session takes it, without a copy of its own.
class AnsweringStream : public CollectingStream {
 public:
  using CollectingStream::CollectingStream;
  void OnFinRead() override;
  void OnCanWrite() override;
  static std::string AnswerFor(const std::string& request);
  // N for a "size:N" request; false for any other.
  static bool PatternSize(const std::string& request, size_t* size);

 private:
  void WritePatternAnswer();
  // A pattern answer: the pattern it is cut from, and its unsent rest.
  std::shared_ptr<const std::string> pattern_;
  const char* pattern_next_ = nullptr;
  size_t pattern_left_ = 0;
};

class TestClientSession : public QuicSession {
 public:
  TestClientSession(QuicConnection* connection, const QuicConfig& config,
                    QuicCryptoClientConfig* crypto_config, const QuicServerId& server_id);
  QuicCryptoStream* GetMutableCryptoStream() override { return &crypto_stream_; }
  const QuicCryptoStream* GetCryptoStream() const override { return &crypto_stream_; }
  QuicCryptoClientStream* crypto() { return &crypto_stream_; }
  void OnPacketRetransmitted(QuicPacketNumber, QuicPacketNumber, TransmissionType) override {}
  void OnSampleAlarm() override {}
  // A new request stream with the request written and its fin.
  CollectingStream* SendRequest(const std::string& request);
  CollectingStream* stream(QuicStreamId id) {
    return static_cast<CollectingStream*>(GetStream(id));
  }

 protected:
  QuicStream* CreateIncomingDynamicStream(QuicStreamId, uint8_t) override { return nullptr; }

 private:
  QuicCryptoClientStream crypto_stream_;
};

// A client of requests and answers: each request on a new send-only stream, each answer
// collected whole from a stream the server opens.
class AsrClientSession : public QuicAsrSession {
 public:
  AsrClientSession(QuicConnection* connection, const QuicConfig& config,
                   QuicCryptoClientConfig* crypto_config, const QuicServerId& server_id);
  QuicCryptoStream* GetMutableCryptoStream() override { return &crypto_stream_; }
  const QuicCryptoStream* GetCryptoStream() const override { return &crypto_stream_; }
  QuicCryptoClientStream* crypto() { return &crypto_stream_; }
  void OnPacketRetransmitted(QuicPacketNumber, QuicPacketNumber, TransmissionType) override {}
  void OnSampleAlarm() override {}
  void OnStreamData(const char* data, int length) override {
    answers.emplace_back(data, static_cast<size_t>(length));
  }
  // A new request stream, its read side closed; `sent` gets SendRequest's result.
  QuicAsrClientStream* SendRequest(const std::string& request, bool fin, uint64_t* sent);
  QuicAsrClientStream* stream(QuicStreamId id) {
    return static_cast<QuicAsrClientStream*>(GetStream(id));
  }
  std::vector<std::string> answers;

 protected:
  QuicStream* CreateIncomingDynamicStream(QuicStreamId id, uint8_t) override;

 private:
  QuicCryptoClientStream crypto_stream_;
};

// Answers requests on ordinary streams and takes block streams from the client, keeping each
// delivered block's bytes in order.
class TestServerSession : public QuicAsrSession {
 public:
  TestServerSession(QuicConnection* connection, const QuicConfig& config,
                    const TestServerConfig* server_config);
  QuicCryptoStream* GetMutableCryptoStream() override { return &crypto_stream_; }
  const QuicCryptoStream* GetCryptoStream() const override { return &crypto_stream_; }
  TestServerCryptoStream* crypto() { return &crypto_stream_; }
  void OnPacketRetransmitted(QuicPacketNumber, QuicPacketNumber, TransmissionType) override {}
  void OnSampleAlarm() override {}
  int requests_answered() const { return requests_answered_; }
  void CountAnswer() {
    ++requests_answered_;
    if (on_answer_) on_answer_();
  }
  void set_on_answer(std::function<void()> on_answer) { on_answer_ = std::move(on_answer); }
  // Called with each whole request before it is answered.
  std::function<void(const std::string&)> on_request;
  // Answers go out on a stream the server opens instead of the request's own.
  bool answer_on_new_stream = false;
  // Replaces the fixed answers when set; an empty answer sends nothing back.
  std::function<std::string(const std::string&)> answer_for;
  // Requests are only handed to on_request; the server speaks on streams of its own.
  bool silent = false;
  void OnStreamData(const char* data, int length) override {
    blocks.emplace_back(data, static_cast<size_t>(length));
  }
  // Bytes of every block the client's block streams delivered, in delivery order.
  std::vector<std::string> blocks;
  void AnswerOnNewStream(const std::string& answer);
  // The pattern, at least `size` bytes of it; shared, since a longer answer replaces it while
  // streams still send from the old one.
  std::shared_ptr<const std::string> Pattern(size_t size);

 protected:
  QuicStream* CreateIncomingDynamicStream(QuicStreamId id, uint8_t) override;

 private:
  TestServerCryptoStream crypto_stream_;
  int requests_answered_ = 0;
  std::function<void()> on_answer_;
  // The longest pattern answered so far: shorter answers are its prefixes.
  std::shared_ptr<const std::string> pattern_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_TEST_SESSIONS_H_
