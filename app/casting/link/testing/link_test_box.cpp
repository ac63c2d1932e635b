/*
 * Plays the box's end of the link on a Qt TCP server: each accepted socket becomes the current
 * client, its bytes are cut into lines, and each line is decoded into a recorded message or
 * counted as refused. Outgoing messages take the reverse path through the same key and IV.
 * Everything runs on Qt's signals, so nothing is accepted or read until the event loop turns.
 */
#include "app/casting/link/testing/link_test_box.h"

#include <sys/socket.h>

#include "app/casting/link/link_cipher.h"
#include "platform/bounded_json/bounded_json.h"

LinkTestBox::LinkTestBox(std::string key, std::string iv) : key_(std::move(key)), iv_(std::move(iv)) {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      ++accepted_;
      if (client_) client_->deleteLater();
      client_ = socket;
      // A half line from the previous connection must not become the start of this one's first
      // frame.
      lines_ = cast_link::LineSplitter();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        const QByteArray bytes = socket->readAll();
        for (const std::string& line : lines_.push(std::string_view(bytes.constData(), bytes.size()))) {
          const cast_link::Decoded decoded =
              cast_link::decodeFrame(line, [this](const std::string& text) -> std::optional<std::string> {
                // Bad Base64 and a failed decryption become an empty result, which decodeFrame
                // reports as a refusal; no exception may cross Qt's signal code.
                try {
                  return aesCbcDecrypt(key_, iv_, base64Decode(text));
                } catch (const std::exception&) {
                  return std::nullopt;
                }
              });
          if (!decoded.message) {
            ++refused_;
            continue;
          }
          received_.push_back(*decoded.message);
          if (onMessage) onMessage(received_.back());
        }
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        // A replaced socket may disconnect late and must not clear its successor.
        if (client_ == socket) client_ = nullptr;
        socket->deleteLater();
      });
    }
  });
}

LinkTestBox::~LinkTestBox() {
  if (client_) {
    // The socket is a child of the server, which outlives the lines and messages its handlers use.
    // It is therefore silenced and deleted here, while those members still exist.
    QObject::disconnect(client_, nullptr, nullptr, nullptr);
    delete client_;
  }
}

bool LinkTestBox::listen() { return server_.listen(QHostAddress::LocalHost, 0); }
bool LinkTestBox::listen(const std::string& host, uint16_t port) {
  return server_.listen(QHostAddress(QString::fromStdString(host)), port);
}
uint16_t LinkTestBox::port() const { return server_.serverPort(); }

std::vector<std::string> LinkTestBox::actions() const {
  std::vector<std::string> out;
  for (const Json& m : received_) out.push_back(m.value("action", ""));
  return out;
}

std::string LinkTestBox::frameOf(const Json& given, std::optional<int64_t> frameTimestamp) const {
  Json inner = given;
  const int64_t stamp = inner.value("timestamp", int64_t{0});
  std::optional<std::string> message;
  try {
    // A key or IV of a wrong length leaves the message empty, and the frame then carries "".
    message = base64Encode(aesCbcEncrypt(key_, iv_, bounded_json::dump(inner)));
  } catch (const std::exception&) {
  }
  return cast_link::encodeFrame(frameTimestamp.value_or(stamp), message);
}

void LinkTestBox::send(Json inner, std::optional<int64_t> frameTimestamp) { sendRaw(frameOf(inner, frameTimestamp)); }

void LinkTestBox::sendRaw(const std::string& bytes) {
  if (!client_) return;
  client_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  client_->flush();
}

void LinkTestBox::closeClient() {
  if (client_) client_->disconnectFromHost();
}

void LinkTestBox::pauseReading() {
  if (!client_) return;
  QObject::disconnect(client_, &QTcpSocket::readyRead, nullptr, nullptr);
  // Without a limit Qt would go on draining the kernel's buffer even with no reader attached, and
  // the sender would never be held up.
  client_->setReadBufferSize(1);
}

bool LinkTestBox::limitReceiveBuffer(int bytes) {
  // Set on the listening socket: a connection takes it over when accepted,
  // and its first window is already cut to it.
  const qintptr fd = server_.socketDescriptor();
  return fd >= 0 &&
         setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}
