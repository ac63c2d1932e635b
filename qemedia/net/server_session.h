#pragma once
// One connection to the media server per conference, as the protocol channel
// uses it: a session owns the socket (through QeServerManager, which fans the
// socket's events out to observers), a SocketEvtObserver that turns them into
// IEvtCallback calls, and a relay thread that takes sends off the caller's
// thread. There is no reconnection: a failure is reported once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qemedia/net/qe_socket.h"

namespace qemedia::net {

// The channel's side. Called on the socket thread (onAsyncError(1000010) on the relay thread).
class IEvtCallback {
 public:
  virtual ~IEvtCallback() = default;
  virtual void onAsyncNotify(const uint8_t* data, uint32_t length) = 0;
  virtual void onAsyncError(uint32_t code) = 0;
  // 1 connected (code 200); 2 closed; 4 the connect failed or timed out.
  virtual void onAsyncNetworkEvent(uint32_t event, uint32_t code) = 0;
  virtual void sendHeartBeat() = 0;
};

class QeServerManager;

class QeServerManagerDelegate {
 public:
  virtual void onConnecting(QeServerManager* manager, uint32_t code) = 0;
  virtual void onConnectResult(QeServerManager* manager, uint32_t code, uint32_t extra) = 0;
  virtual void onClosed(QeServerManager* manager, uint32_t code) = 0;
  virtual void onData(const uint8_t* data, size_t length) = 0;
  // The same as onData; the manager never calls it.
  virtual void onData2(const uint8_t* data, size_t length) = 0;
  virtual void onHeartBeat() = 0;
  virtual void onError(uint32_t code) = 0;

 protected:
  ~QeServerManagerDelegate() = default;
};

class QeServerManager : public QeSocketDelegate {
 public:
  QeServerManager();
  virtual ~QeServerManager();

  QeSocket& socket() { return socket_; }
  // Observers are not owned; the same one may be added twice.
  void addObserver(QeServerManagerDelegate* observer);
  // Removes every entry of it.
  void removeObserver(QeServerManagerDelegate* observer);
  void removeObservers();
  void postClose() { socket_.postClose(kClosed); }
  void postDisconnect() { socket_.postDisconnect(); }
  bool established() const { return socket_.state() == QeSocket::State::Established; }
  bool idle() const { return socket_.state() == QeSocket::State::Idle; }

  void onConnecting(QeSocket* socket, uint32_t code) override;
  void onConnectResult(QeSocket* socket, uint32_t code, uint32_t extra) override;
  void onClosed(QeSocket* socket, uint32_t code) override;
  void onData(const uint8_t* data, size_t length, uint32_t flagWord) override;
  void onHeartBeat() override;
  void onError(uint32_t code) override;

 private:
  std::vector<QeServerManagerDelegate*> observersCopy() const;

  QeSocket socket_;
  struct Observers;
  std::unique_ptr<Observers> observers_;
};

class ServerSession {
 public:
  // Sets the process's ServerAddress and makes a session with an idle socket.
  static std::unique_ptr<ServerSession> create(const std::string& host, uint16_t port);
  ~ServerSession();  // stops and releases everything (destroy)
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // Not owned; null stops the events.
  void setCallback(IEvtCallback* callback);
  // Starts the socket and relay threads and connects in the background.
  bool start();
  // Any thread: the packet goes to the relay thread, which writes it when
  // established. True once posted.
  bool send(std::vector<uint8_t> packet);
  // Stops the relay thread, then the socket (each waited for at most 5 s).
  void stop();

 private:
  ServerSession();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qemedia::net
