#pragma once
// The TCP connection to the media server, run on its own socket thread:
// connect (15 s), the four-message handshake (10 s per step), framing of the
// received messages, a write queue whose waiting messages go out joined in
// one write, read and write time-outs and a 10 s heartbeat tick. Nothing is
// retried: any failure closes the socket and is reported once to the delegate.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qemedia/net/transport_message.h"

namespace qemedia::net {

class QeSocket;

// Codes the socket reports.
constexpr uint32_t kEstablished = 200;
constexpr uint32_t kConnectFailed = 400;
constexpr uint32_t kTimedOut = 16777722;  // 0x010001FA
constexpr uint32_t kClosed = 100001;
constexpr uint32_t kNotEstablished = 1000010;
constexpr uint32_t kWriteCancelled = 1000011;

class QeSocketDelegate {
 public:
  virtual void onConnecting(QeSocket* socket, uint32_t code) = 0;
  virtual void onConnectResult(QeSocket* socket, uint32_t code, uint32_t extra) = 0;
  virtual void onClosed(QeSocket* socket, uint32_t code) = 0;
  virtual void onData(const uint8_t* data, size_t length, uint32_t flagWord) = 0;
  virtual void onHeartBeat() = 0;
  virtual void onError(uint32_t code) = 0;

 protected:
  ~QeSocketDelegate() = default;
};

// The process's media-server address: every connect reads the latest one.
struct ServerAddress {
  std::string host;
  uint16_t port = 1863;
  // The default host is QEMEDIA_SERVER_HOST (else the loopback address).
  static ServerAddress get();
  static void set(std::string host, uint16_t port);
};

class QeSocket {
 public:
  enum class State { Idle = 0, Connecting = 2, HelloSent = 3, KeySent = 5, Established = 7 };

  QeSocket();
  ~QeSocket();
  QeSocket(const QeSocket&) = delete;
  QeSocket& operator=(const QeSocket&) = delete;

  // Fresh session keys, socket and timers; starts the socket thread once.
  void start();
  // Stops the thread (waiting at most 5 s) and releases everything; no callbacks after.
  void stop();
  // Null removes it.
  void setDelegate(QeSocketDelegate* delegate);
  // Closes quietly, then connects to ServerAddress, on the socket thread.
  void reconnect();
  // Relay thread: false (and onError(1000010)) unless established; else the
  // data message is queued with a 30 s write time-out.
  bool send(const uint8_t* packet, size_t length);
  // Posts close(code) to the socket thread.
  void postClose(uint32_t code);
  // Posts a quiet close to the socket thread.
  void postDisconnect();
  State state() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace qemedia::net
