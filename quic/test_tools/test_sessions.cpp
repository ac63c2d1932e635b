/*
 * Carries requests and answers through real streams. Incoming bytes are drained from the
 * sequencer, and once the fin has been read a server stream picks its answer from the hooks on its
 * session. The answer goes out on the request's stream or on one the server opens. Pattern answers
 * are sent from a buffer the session shares among its streams and resume in OnCanWrite. Where a
 * session makes a stream, it keeps a raw pointer before ActivateStream takes ownership.
 */
#include "quic/test_tools/test_sessions.h"

#include <algorithm>
#include <cstdlib>

#include "quic/core/quic_block_stream.h"

namespace net {
namespace test {

void CollectingStream::OnDataAvailable() {
  // Counted before the hold check, so a call that leaves the data in place still shows.
  ++data_available_calls;
  if (hold) return;
  // Straight out of the sequencer's blocks, without a bounce buffer.
  iovec regions[16];
  for (;;) {
    const int n = sequencer()->GetReadableRegions(regions, 16);
    if (n <= 0) break;
    size_t bytes = 0;
    for (int i = 0; i < n; ++i) {
      if (!discard) {
        received.append(static_cast<const char*>(regions[i].iov_base), regions[i].iov_len);
      }
      bytes += regions[i].iov_len;
    }
    bytes_read += bytes;
    // Consumed only after the copy, since the regions point into the sequencer's own memory. The
    // loop goes round again because more than 16 regions may be waiting.
    sequencer()->MarkConsumed(bytes);
  }
  // Checked outside the loop, so a fin that brings no bytes of its own still ends the stream.
  if (sequencer()->IsClosed()) OnFinRead();
}

void CollectingStream::OnFinRead() {
  // Sampled before the base call closes the read side; otherwise on_complete could never run, and
  // a repeated call must not run it twice.
  const bool first = !read_side_closed();
  QuicStream::OnFinRead();
  if (first && on_complete) on_complete(received);
}

bool AnsweringStream::PatternSize(const std::string& request, size_t* size) {
  // Matches at position 0 only. Parsing stops at the first character that is no digit, so
  // "size:12x" gives 12 and a bare "size:" gives 0, still as a pattern request.
  if (request.rfind("size:", 0) != 0) return false;
  *size = std::strtoull(request.c_str() + 5, nullptr, 10);
  return true;
}

std::string AnsweringStream::AnswerFor(const std::string& request) {
  size_t n;
  if (!PatternSize(request, &n)) return request;
  // The 23-letter cycle, doubled in place: a few large copies instead of a division a byte.
  std::string answer;
  answer.reserve(n);
  // For n = 50 this seeds 23 letters, a to w, and the loop below appends 23, then 4. Each copy
  // starts at a multiple of 23, so the cycle stays in phase.
  for (size_t i = 0; i < std::min<size_t>(n, 23); ++i) answer.push_back(static_cast<char>('a' + i));
  while (answer.size() < n) answer.append(answer, 0, std::min(answer.size(), n - answer.size()));
  return answer;
}

void AnsweringStream::OnFinRead() {
  const bool first = !read_side_closed();
  CollectingStream::OnFinRead();
  if (!first || write_side_closed()) return;
  auto* server = static_cast<TestServerSession*>(session());
  if (server->on_request) server->on_request(received);
  if (server->silent) {
    CloseWriteSide();
    return;
  }
  // Counted before anything is written, so the count can include an answer that is still on its
  // way.
  server->CountAnswer();
  size_t size;
  // Size 0 is left to the general path below, which sends the fin with an empty string.
  if (!server->answer_for && !server->answer_on_new_stream && PatternSize(received, &size) &&
      size > 0) {
    pattern_ = server->Pattern(size);
    pattern_next_ = pattern_->data();
    pattern_left_ = size;
    WritePatternAnswer();
    return;
  }
  std::string answer = server->answer_for ? server->answer_for(received) : AnswerFor(received);
  // An empty string from answer_for opens no stream, while an empty default answer still opens one
  // that carries just the fin.
  if (server->answer_on_new_stream) {
    // The request stream is done both ways; the answer has a stream of its own.
    if (!server->answer_for || !answer.empty()) server->AnswerOnNewStream(answer);
    CloseWriteSide();
    return;
  }
  WriteOrBufferOwnedData(std::move(answer), true, nullptr);
}

void AnsweringStream::OnCanWrite() {
  // The rest of a pattern answer is held here and not in the base stream's buffer, so the base
  // class would find nothing of it to send.
  if (pattern_ != nullptr) {
    WritePatternAnswer();
    return;
  }
  CollectingStream::OnCanWrite();
}

void AnsweringStream::WritePatternAnswer() {
  while (pattern_ != nullptr && !write_side_closed()) {
    iovec iov = {const_cast<char*>(pattern_next_), pattern_left_};
    // The fin is offered on each try but is reported consumed only once the last byte has been
    // taken too.
    const QuicConsumedData consumed = WritevData(&iov, 1, true, nullptr);
    pattern_next_ += consumed.bytes_consumed;
    pattern_left_ -= consumed.bytes_consumed;
    if (consumed.fin_consumed) {
      pattern_.reset();
      return;
    }
    // Short: the stream is marked blocked and the session calls OnCanWrite when it can take more.
    if (pattern_left_ > 0 || consumed.bytes_consumed == 0) return;
  }
}

TestClientSession::TestClientSession(QuicConnection* connection, const QuicConfig& config,
                                     QuicCryptoClientConfig* crypto_config,
                                     const QuicServerId& server_id)
    : QuicSession(connection, config), crypto_stream_(server_id, this, crypto_config, nullptr) {
  Initialize();
}

CollectingStream* TestClientSession::SendRequest(const std::string& request) {
  auto stream = std::make_unique<CollectingStream>(GetNextOutgoingStreamId(), this);
  CollectingStream* raw = stream.get();
  // Registered before the write, because a write the session cannot take whole puts the stream on
  // this list.
  write_blocked_list()->RegisterStream(raw->id(), 3);
  ActivateStream(std::move(stream));
  raw->WriteOrBufferData(request, true, nullptr);
  return raw;
}

AsrClientSession::AsrClientSession(QuicConnection* connection, const QuicConfig& config,
                                   QuicCryptoClientConfig* crypto_config,
                                   const QuicServerId& server_id)
    : QuicAsrSession(connection, config), crypto_stream_(server_id, this, crypto_config, nullptr) {
  Initialize();
}

QuicAsrClientStream* AsrClientSession::SendRequest(const std::string& request, bool fin,
                                                   uint64_t* sent) {
  auto stream = std::make_unique<QuicAsrClientStream>(GetNextOutgoingStreamId(), this);
  QuicAsrClientStream* raw = stream.get();
  ActivateStream(std::move(stream));
  // Either way the receiving half is done with before the request is written: the answer comes on
  // a stream the server opens, so no fin will arrive here.
  if (config()->IsUnidirectionalStreamEnabled(perspective())) {
    raw->MarkReceiveFinished();
  } else {
    raw->CloseReadSide();
  }
  *sent = raw->SendRequest(request, fin);
  return raw;
}

QuicStream* AsrClientSession::CreateIncomingDynamicStream(QuicStreamId id, uint8_t) {
  auto stream = std::make_unique<QuicAsrClientStream>(id, this);
  QuicAsrClientStream* raw = stream.get();
  ActivateStream(std::move(stream));
  raw->CloseWriteSide();
  return raw;
}

void TestServerSession::AnswerOnNewStream(const std::string& answer) {
  auto stream = std::make_unique<CollectingStream>(GetNextOutgoingStreamId(), this);
  CollectingStream* raw = stream.get();
  write_blocked_list()->RegisterStream(raw->id(), 3);
  ActivateStream(std::move(stream));
  raw->CloseReadSide();
  raw->WriteOrBufferData(answer, true, nullptr);
}

std::shared_ptr<const std::string> TestServerSession::Pattern(size_t size) {
  if (pattern_ == nullptr || pattern_->size() < size) {
    // The result may be longer than asked: after a call for 1000 bytes, a call for 10 returns the
    // same 1000, so callers keep their own length.
    pattern_ = std::make_shared<const std::string>(
        AnsweringStream::AnswerFor("size:" + std::to_string(size)));
  }
  return pattern_;
}

TestServerSession::TestServerSession(QuicConnection* connection, const QuicConfig& config,
                                     const TestServerConfig* server_config)
    : QuicAsrSession(connection, config), crypto_stream_(this, server_config) {
  Initialize();
}

QuicStream* TestServerSession::CreateIncomingDynamicStream(QuicStreamId id, uint8_t kind) {
  // The lowest bit decides: kinds 1 and 3 make block streams, 0 and 2 answering ones.
  if (kind % 2 == 1) {
    // A block stream of the client: it only sends.
    auto stream = std::make_unique<QuicBlockStream>(id, this, kind);
    QuicBlockStream* raw = stream.get();
    ActivateStream(std::move(stream));
    raw->CloseWriteSide();
    return raw;
  }
  auto stream = std::make_unique<AnsweringStream>(id, this);
  AnsweringStream* raw = stream.get();
  write_blocked_list()->RegisterStream(id, 3);
  ActivateStream(std::move(stream));
  return raw;
}

}  // namespace test
}  // namespace net
