#pragma once
// MVTolmVideoSocket: the TCP connection to a box's video data port. It only
// writes (mirror frames); the bytes and writes still in flight are counted so
// the sender's frame-rate control can see the queue depth. sendData may be
// called from any thread; connecting, disconnecting and the delegate calls
// are on the socket's queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "casting/link/link_error.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting {

class MVTolmVideoSocket;

class MVTolmVideoSocketDelegate {
 public:
  virtual ~MVTolmVideoSocketDelegate() = default;
  virtual void tolmVideoSocketConnectSucceedToHost(MVTolmVideoSocket&, const std::string& host,
                                                   uint16_t port) {}
  virtual void tolmVideoSocketDisconnect(MVTolmVideoSocket&) {}
  virtual void tolmVideoSocketOnError(MVTolmVideoSocket&, const LinkError&) {}
};

class MVTolmVideoSocket : private net::TcpSocketDelegate {
 public:
  static constexpr dispatch::Millis kWriteTimeout{15000};

  explicit MVTolmVideoSocket(MVTolmVideoSocketDelegate* delegate = nullptr,
                             dispatch::Queue* queue = nullptr);
  ~MVTolmVideoSocket() override;

  MVTolmVideoSocketDelegate* delegate;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectSocket();
  // The tag is the length of the bytes; the accounting relies on it.
  void sendData(std::vector<uint8_t> data, int64_t tag);

  bool isConnect() const { return connected_->load(); }
  int64_t cacheByteLength() const { return cacheByteLength_->load(); }
  int64_t cacheByteNumber() const { return cacheByteNumber_->load(); }

 private:
  void socketDidConnect(net::TcpSocket&, const std::string& host, uint16_t port) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code error) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void socketDidWrite(net::TcpSocket&, long tag) override;
  net::TcpSocket& socket();

  dispatch::Queue& queue_;
  std::unique_ptr<net::TcpSocket> asyncScoket_;
  // Shared with writes posted from encoder threads, which may outlive a
  // disconnect but not find a freed counter.
  std::shared_ptr<std::atomic<bool>> connected_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int64_t>> cacheByteLength_ =
      std::make_shared<std::atomic<int64_t>>(0);
  std::shared_ptr<std::atomic<int64_t>> cacheByteNumber_ =
      std::make_shared<std::atomic<int64_t>>(0);
  std::shared_ptr<MVTolmVideoSocket*> self_ = std::make_shared<MVTolmVideoSocket*>(this);
};

}  // namespace casting
