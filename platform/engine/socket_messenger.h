#pragma once
// A BinaryMessenger over one connected Unix-domain socket, on the Qt event
// loop: messages and replies travel as frames, replies are matched by id.
// Both ends use it: the engine towards its host, the host towards each engine.
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/channels/binary_messenger.h"
#include "platform/hostlink/frame_codec.h"

class QLocalSocket;

namespace engine {

class SocketMessenger : public QObject, public channels::BinaryMessenger {
  Q_OBJECT

 public:
  // A peer that stops reading may hold this much unsent data; beyond it the
  // connection is dropped rather than growing without end.
  static constexpr qint64 kMaxUnsentBytes = 64ll * 1024 * 1024;

  using FallbackHandler = std::function<void(const std::string& channel, const uint8_t* message,
                                             size_t size, channels::BinaryReply reply)>;

  // Takes ownership of a connected socket.
  explicit SocketMessenger(QLocalSocket* socket, QObject* parent = nullptr);
  ~SocketMessenger() override;

  // A message that cannot be written (too large, connection gone) gets the
  // empty reply, later on the event loop, so a caller never waits forever.
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply = nullptr) const override;
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override;
  // Serves messages on channels that have no handler of their own; without
  // one they get the empty reply.
  void setFallbackHandler(FallbackHandler handler) { fallback_ = std::move(handler); }

  // Drops the connection: every pending reply completes empty, then `closed`.
  void close(const QString& reason);
  // Closes as `close` does once what the peer has sent until now is served
  // and answered: the frames already come and what the socket holds, read
  // on the next turn of the event loop (a handler may call this) for at
  // most `timeoutMs` against a peer that keeps sending. Messages sent
  // meanwhile complete empty.
  void closeAfterReading(const QString& reason, int timeoutMs);
  // Runs the event loop until every message sent has had its reply or the
  // connection is dropped, for at most `timeoutMs`: what an ending engine
  // said on its way out is delivered and answered before it goes. Returns
  // false when the time ran out with replies still awaited.
  bool awaitReplies(int timeoutMs);
  bool isOpen() const { return open_; }
  size_t pendingReplies() const { return pending_.size(); }
  QLocalSocket* socket() const { return socket_; }

 signals:
  // Emitted once, after the pending replies have completed.
  void closed(const QString& reason);

 private:
  void onReadyRead();
  void dispatch(hostlink::Frame& frame);
  void write(const hostlink::Frame& frame) const;
  // Writes encoded bytes; false when the connection had to be dropped.
  bool writeBytes(const std::vector<uint8_t>& bytes) const;
  void replyLater(channels::BinaryReply reply) const;

  QLocalSocket* socket_;
  mutable bool open_ = true;  // frames may be read and written
  bool closed_ = false;       // close() has run
  bool closing_ = false;      // closeAfterReading() is reading the peer's last frames
  hostlink::FrameDecoder decoder_;
  std::map<std::string, channels::BinaryMessageHandler> handlers_;
  FallbackHandler fallback_;
  // send() is const in the interface; the bookkeeping behind it is not.
  mutable uint64_t nextReplyId_ = 1;
  mutable std::unordered_map<uint64_t, channels::BinaryReply> pending_;
};

}  // namespace engine
