/*
 * Carries video data to the box over a TCP socket created on first use and reports connection
 * changes to a delegate. Data is accepted only between the connect and disconnect callbacks; it is
 * counted as pending at once and written later on the queue. The write callback takes it off the
 * count again.
 */
#include "casting/mirror/tolm_video_socket.h"

#include "casting/session/miv_log.h"

namespace casting {

MVTolmVideoSocket::MVTolmVideoSocket(MVTolmVideoSocketDelegate* delegate, dispatch::Queue* queue)
    : delegate(delegate), queue_(queue ? *queue : dispatch::mainQueue()) {}

MVTolmVideoSocket::~MVTolmVideoSocket() {
  *self_ = nullptr;
  // Without this, the socket could call back into an object that is already being destroyed.
  if (asyncScoket_) asyncScoket_->setDelegate(nullptr);
}

net::TcpSocket& MVTolmVideoSocket::socket() {
  if (!asyncScoket_)
    asyncScoket_ =
        std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  return *asyncScoket_;
}

void MVTolmVideoSocket::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (socket().isConnected()) disconnectSocket();
  // Data left unwritten on an earlier connection must not count as pending on the new one.
  cacheByteLength_->store(0);
  cacheByteNumber_->store(0);
  // The port is taken as its low 16 bits.
  if (!socket().connect(ip, static_cast<uint16_t>(port), net::TcpSocket::kNoTimeout)) {
    const LinkError error = connectionError(-2301, "connect tolm initiate connect failed!");
    MIV_ERROR(formatText("video socket: %s", error.errorInfo.c_str()));
    if (delegate) delegate->tolmVideoSocketOnError(*this, error);
  }
}

void MVTolmVideoSocket::disconnectSocket() {
  if (asyncScoket_ && asyncScoket_->isConnected()) asyncScoket_->disconnect();
}

void MVTolmVideoSocket::sendData(std::vector<uint8_t> data, int64_t tag) {
  if (!connected_->load()) return;
  // The tag doubles as the byte count, so callers pass the data's size. After sends of 1,000 and
  // 500 the counters hold 1,500 and 2; the first finished write leaves 500 and 1.
  cacheByteLength_->fetch_add(tag);
  cacheByteNumber_->fetch_add(1);
  queue_.async([self = self_, data = std::move(data), tag]() mutable {
    MVTolmVideoSocket* s = *self;
    // The connection or this object may have gone between the call and this block, so both are
    // checked again.
    if (!s || !s->asyncScoket_ || !s->asyncScoket_->isConnected()) return;
    s->asyncScoket_->writeData(std::move(data), kWriteTimeout, static_cast<long>(tag));
  });
}

void MVTolmVideoSocket::socketDidConnect(net::TcpSocket& socket, const std::string& host,
                                         uint16_t port) {
  if (!socket.isConnected()) return;
  connected_->store(true);
  MIV_INFO(formatText("video socket connected to %s:%u", host.c_str(), port));
  if (delegate) delegate->tolmVideoSocketConnectSucceedToHost(*this, host, port);
}

void MVTolmVideoSocket::socketDidDisconnect(net::TcpSocket&, std::error_code error) {
  connected_->store(false);
  if (error)
    MIV_ERROR(formatText("video socket disconnected: %s", error.message().c_str()));
  else
    MIV_INFO("video socket disconnected");
  if (delegate) delegate->tolmVideoSocketDisconnect(*this);
}

void MVTolmVideoSocket::socketDidRead(net::TcpSocket&, net::Bytes data, long) {
  MIV_INFO(formatText("video socket read %zu bytes it does not use", data.size()));
}

void MVTolmVideoSocket::socketDidWrite(net::TcpSocket&, long tag) {
  cacheByteLength_->fetch_sub(tag);
  cacheByteNumber_->fetch_sub(1);
}

}  // namespace casting
