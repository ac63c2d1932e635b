/*
 * Carries channel messages in both directions over one local socket as hostlink frames. send()
 * files a reply callback in pending_ under a new id and writes the frame; incoming bytes pass
 * through decoder_ to dispatch(), which hands an answer to its waiting callback or a message to
 * its channel's handler. open_ lets traffic flow, closing_ refuses new sends while the last input
 * is served, and closed_ makes the ending happen once. Callbacks may destroy the messenger, so
 * code that runs on after them checks a QPointer first.
 */
#include "platform/engine/socket_messenger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <memory>

#include "platform/engine/uncaught_errors.h"

Q_LOGGING_CATEGORY(lcSocketMessenger, "velacord.hostlink")

namespace engine {

SocketMessenger::SocketMessenger(QLocalSocket* socket, QObject* parent)
    : QObject(parent), socket_(socket) {
  socket_->setParent(this);
  connect(socket_, &QLocalSocket::readyRead, this, &SocketMessenger::onReadyRead);
  connect(socket_, &QLocalSocket::disconnected, this,
          [this] { close(QStringLiteral("peer closed the connection")); });
  connect(socket_, &QLocalSocket::errorOccurred, this,
          [this](QLocalSocket::LocalSocketError) { close(socket_->errorString()); });
  if (socket_->state() != QLocalSocket::ConnectedState) {
    open_ = false;
  } else if (socket_->bytesAvailable() > 0) {
    // Bytes that came in before the connections above were made may raise no further readyRead, so
    // they are picked up in a later turn of the loop.
    QTimer::singleShot(0, this, &SocketMessenger::onReadyRead);
  }
}

SocketMessenger::~SocketMessenger() {
  open_ = false;
  // The socket is a child and is destroyed after this body; its signals must not call close() on a
  // half-destroyed messenger.
  socket_->disconnect(this);
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, reply] : pending) reply(nullptr, 0);
}

// Gives the empty answer in a later turn of the loop, so that a caller of send() does not see its
// callback run before send() returns.
void SocketMessenger::replyLater(channels::BinaryReply reply) const {
  if (!reply) return;
  QTimer::singleShot(0, const_cast<SocketMessenger*>(this),
                     [reply = std::move(reply)] { reply(nullptr, 0); });
}

void SocketMessenger::send(const std::string& channel, const uint8_t* message, size_t size,
                           channels::BinaryReply reply) const {
  // While closing_ is set only new messages are refused; answers to the peer go through write(),
  // which checks open_ alone.
  if (!open_ || closing_) {
    replyLater(std::move(reply));
    return;
  }
  hostlink::Frame frame{hostlink::FrameKind::message, 0, channel,
                        std::vector<uint8_t>(message, message + size)};
  // An id of 0 in a message frame tells the receiver that no answer is wanted.
  if (reply) frame.replyId = nextReplyId_++;
  std::vector<uint8_t> bytes;
  try {
    bytes = hostlink::encodeFrame(frame);
  } catch (const hostlink::FrameError& e) {
    qCWarning(lcSocketMessenger) << "not sent on" << channel.c_str() << ":" << e.what();
    replyLater(std::move(reply));
    return;
  }
  // Filed before writing: if the write fails, the close() it schedules finds the callback here and
  // answers it with null.
  if (reply) pending_.emplace(frame.replyId, std::move(reply));
  writeBytes(bytes);
}

// Returns false only on timeout. True means that nothing is pending any more, which includes a
// connection that closed or a messenger destroyed while events ran.
bool SocketMessenger::awaitReplies(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QPointer<SocketMessenger> self(this);
  while (self && open_ && !pending_.empty()) {
    if (deadline.hasExpired()) return false;
    // Waits in slices of 1 to 50 ms, so the loop's conditions and the deadline are looked at again
    // even when no event arrives.
    QCoreApplication::processEvents(
        QEventLoop::WaitForMoreEvents,
        static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
  }
  return true;
}

void SocketMessenger::setMessageHandler(const std::string& channel,
                                        channels::BinaryMessageHandler handler) {
  if (handler)
    handlers_[channel] = std::move(handler);
  else
    handlers_.erase(channel);
}

void SocketMessenger::write(const hostlink::Frame& frame) const {
  if (!open_) return;
  try {
    writeBytes(hostlink::encodeFrame(frame));
  } catch (const hostlink::FrameError& e) {
    // An answer too large to carry becomes "no answer" rather than a broken stream.
    qCWarning(lcSocketMessenger) << "reply dropped:" << e.what();
    hostlink::Frame empty{hostlink::FrameKind::reply, frame.replyId, {}, {}};
    writeBytes(hostlink::encodeFrame(empty));
  }
}

bool SocketMessenger::writeBytes(const std::vector<uint8_t>& bytes) const {
  auto* self = const_cast<SocketMessenger*>(this);
  if (socket_->bytesToWrite() + static_cast<qint64>(bytes.size()) > kMaxUnsentBytes) {
    qCWarning(lcSocketMessenger) << "peer is not reading; closing the connection";
    // Not from inside send(): the caller's reply must not run before send() returns.
    QTimer::singleShot(0, self, [self] { self->close(QStringLiteral("peer stopped reading")); });
    // Cleared at once, while close() is still queued, so that nothing more is written in between.
    open_ = false;
    return false;
  }
  if (socket_->write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    QTimer::singleShot(0, self, [self] { self->close(QStringLiteral("write failed")); });
    open_ = false;
    return false;
  }
  return true;
}

void SocketMessenger::onReadyRead() {
  QPointer<SocketMessenger> self(this);
  while (open_ && socket_->bytesAvailable() > 0) {
    QByteArray chunk = socket_->read(64 * 1024);
    decoder_.append(reinterpret_cast<const uint8_t*>(chunk.constData()),
                    static_cast<size_t>(chunk.size()));
    hostlink::Frame frame;
    hostlink::FrameDecoder::Status status;
    // One chunk may hold several frames or part of one; the decoder keeps the rest for the next
    // chunk. open_ is checked for each frame because a handler may close the connection.
    while (open_ && (status = decoder_.next(frame)) == hostlink::FrameDecoder::Status::frame) {
      dispatch(frame);
      if (!self) return;
    }
    if (open_ && decoder_.failed()) {
      qCWarning(lcSocketMessenger)
          << "malformed frame, closing the connection:" << decoder_.error().c_str();
      close(QStringLiteral("malformed frame: ") + QString::fromStdString(decoder_.error()));
      return;
    }
  }
}

void SocketMessenger::dispatch(hostlink::Frame& frame) {
  if (frame.kind == hostlink::FrameKind::reply) {
    auto it = pending_.find(frame.replyId);
    if (it == pending_.end()) {
      qCWarning(lcSocketMessenger) << "reply" << frame.replyId << "matches no message";
      return;
    }
    // Taken out of the map before it is called, since the callback may send or close and so change
    // pending_.
    channels::BinaryReply reply = std::move(it->second);
    pending_.erase(it);
    reply(frame.payload.data(), frame.payload.size());
    return;
  }
  const uint64_t replyId = frame.replyId;
  // Shared by all copies of the reply, so the first answer wins whichever copy gives it.
  auto answered = std::make_shared<bool>(false);
  channels::BinaryReply reply = [self = QPointer(this), replyId, answered](const uint8_t* data,
                                                                           size_t size) {
    if (*answered) return;
    *answered = true;
    if (!self || replyId == 0) return;
    self->write({hostlink::FrameKind::reply,
                 replyId,
                 {},
                 data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>()});
  };
  try {
    auto it = handlers_.find(frame.channel);
    if (it != handlers_.end()) {
      // A copy: the handler may replace itself while it runs.
      channels::BinaryMessageHandler handler = it->second;
      handler(frame.payload.data(), frame.payload.size(), reply);
    } else if (fallback_) {
      FallbackHandler fallback = fallback_;
      fallback(frame.channel, frame.payload.data(), frame.payload.size(), reply);
    } else {
      // With nobody to take the message, the sender still gets an empty answer and does not wait
      // on.
      reply(nullptr, 0);
    }
  } catch (...) {
    // What the handler did not handle goes where every unhandled error of the process goes
    // (in an engine, its catcher's report to the host); the sender gets no answer.
    engine::reportUncaught(std::current_exception());
    // Has no effect when the handler had already answered before it threw.
    reply(nullptr, 0);
  }
}

// Serves what the peer has already sent, then closes. The work is queued, so this may be called
// from within a handler; a connection that is already unusable is closed directly.
void SocketMessenger::closeAfterReading(const QString& reason, int timeoutMs) {
  if (closed_ || closing_) return;
  if (!open_) return close(reason);
  closing_ = true;
  QTimer::singleShot(0, this, [this, reason, timeoutMs] {
    const QDeadlineTimer deadline(timeoutMs);
    QPointer<SocketMessenger> self(this);
    // What the socket holds comes in without waiting; readyRead serves it.
    for (;;) {
      onReadyRead();
      if (!self || closed_) return;
      if (!open_ || deadline.hasExpired()) break;
      // A timeout of 0 only polls. It can emit readyRead, and with it run handlers that close or
      // destroy the messenger, hence the check that follows.
      const bool more = socket_->waitForReadyRead(0);
      if (!self || closed_) return;
      if (!more) break;
    }
    // The answers go out before the connection does.
    if (open_) socket_->flush();
    close(reason);
  });
}

void SocketMessenger::close(const QString& reason) {
  if (closed_) return;
  // Set before abort(), whose disconnected signal can lead straight back here.
  closed_ = true;
  open_ = false;
  QPointer<SocketMessenger> self(this);
  socket_->abort();
  // Moved to a local first: a callback may destroy the messenger, and the loop must not depend on
  // its members.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, reply] : pending) reply(nullptr, 0);
  if (self) emit closed(reason);
}

}  // namespace engine
