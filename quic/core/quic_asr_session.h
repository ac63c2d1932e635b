// Requests and answers on ordinary streams: a request goes out on a stream the client opens,
// raw and ended by its fin; the answer comes back whole on a stream the server opens.
#ifndef QUIC_CORE_QUIC_ASR_SESSION_H_
#define QUIC_CORE_QUIC_ASR_SESSION_H_

#include <sys/uio.h>

#include <cstdint>
#include <string>

#include "quic/core/quic_session.h"
#include "quic/core/quic_stream.h"

namespace net {

class QuicAsrSession : public QuicSession {
 public:
  QuicAsrSession(QuicConnection* connection, const QuicConfig& config);
  ~QuicAsrSession() override;

  // Hands raw data for a stream to it as a stream frame at its highest received offset.
  virtual void OnStreamFrameData(QuicStreamId stream_id, const char* data, uint64_t length,
                                 bool fin);
  // A complete answer; nothing here, the client session passes it on.
  virtual void OnStreamData(const char* data, int length) {}
  // A request/response stream made here starts at the priority asked for.
  QuicStream* MaybeCreateOutgoingDynamicStream(uint8_t priority, uint8_t stream_kind) override;

  void RegisterStreamPriority(QuicStreamId id, uint8_t priority);
  void UnregisterStreamPriority(QuicStreamId id);
  void UpdateStreamPriority(QuicStreamId id, uint8_t priority);
  QuicStream* GetAsrDataStream(QuicStreamId id) { return GetOrCreateDynamicStream(id, 0); }
  void CloseConnectionWithDetails(QuicErrorCode error, const std::string& details);
};

class QuicAsrStream : public QuicStream {
 public:
  QuicAsrStream(QuicStreamId id, QuicAsrSession* session);
  ~QuicAsrStream() override;

  void OnCanWrite() override;
  void OnClose() override;
  void OnStreamReset(const QuicRstStreamFrame& frame) override;

  void WriteOrBufferBody(const std::string& data, bool fin,
                         QuicAckListenerInterface* ack_listener) {
    WriteOrBufferData(data, fin, ack_listener);
  }
  virtual int Readv(const struct iovec* iov, size_t iov_len);
  virtual int GetReadableRegions(iovec* iov, size_t iov_len) const;
  void MarkConsumed(size_t num_bytes);
  bool IsDoneReading() const;
  bool HasBytesToRead() const;
  // Meant for before the first write: the scheduler orders streams by it (0 first, 7 last).
  void SetPriority(uint8_t priority);
  virtual uint8_t priority() const { return priority_; }
  // A send-only stream with unidirectional streams negotiated: nothing will ever arrive, so it
  // is forgotten as soon as its fin is out.
  void MarkReceiveFinished() {
    set_fin_received(true);
    CloseReadSide();
  }
  // The session is going away; the stream must not touch it any more.
  void ClearSession() { asr_session_ = nullptr; }
  QuicAsrSession* asr_session() const { return asr_session_; }

 private:
  QuicAsrSession* asr_session_;
  uint8_t priority_ = 3;
};

// Sends a request on a stream the client opened, or collects an answer on one the server
// opened.
class QuicAsrClientStream : public QuicAsrStream {
 public:
  QuicAsrClientStream(QuicStreamId id, QuicAsrSession* session);

  void OnStreamFrame(const QuicStreamFrame& frame) override;
  void OnDataAvailable() override;
  // Returns the request's length; an empty request writes nothing, not even the fin.
  uint64_t SendRequest(const std::string& request, bool fin);
  const std::string& response() const { return response_; }

 private:
  std::string response_;
  QuicAsrSession* response_session_;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_ASR_SESSION_H_
