/*
 * Sends sound datagrams to one remembered address over a UDP socket that is created on first use.
 * Connecting stores the address and tries to associate; a failure is only logged, because the
 * address stays and later sends try again. Sending hops to the queue, where the socket is used.
 */
#include "casting/mirror/tolm_audio_socket.h"

#include "casting/link/link_error.h"
#include "casting/session/miv_log.h"

namespace casting {

MVTolmAudioSocket::MVTolmAudioSocket(dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()) {}

// Sends still waiting on the queue share this pointer and return when they find it null.
MVTolmAudioSocket::~MVTolmAudioSocket() { *self_ = nullptr; }

net::UdpSocket& MVTolmAudioSocket::socket() {
  if (!asyncScoket_)
    asyncScoket_ =
        std::make_unique<net::UdpSocket>(static_cast<net::UdpSocketDelegate*>(this), queue_);
  return *asyncScoket_;
}

bool MVTolmAudioSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

bool MVTolmAudioSocket::associate() {
  // The port is taken as its low 16 bits.
  return socket().connect(ipAddress_, static_cast<uint16_t>(port_));
}

void MVTolmAudioSocket::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (isConnect()) disconnectSocket();
  ipAddress_ = ip;
  port_ = port;
  if (!associate()) {
    const LinkError error = connectionError(-2301, "connect tolm initiate connect failed!");
    MIV_ERROR(formatText("audio socket: %s", error.errorInfo.c_str()));
  }
}

void MVTolmAudioSocket::disconnectSocket() {
  if (asyncScoket_) asyncScoket_->close();
}

void MVTolmAudioSocket::sendData(std::vector<uint8_t> data, int64_t tag) {
  queue_.async([self = self_, data = std::move(data), tag]() mutable {
    MVTolmAudioSocket* s = *self;
    if (!s) return;
    // Without an association the datagram names its target itself, then the association is retried
    // for the next one. With no address or port 0 the data is dropped.
    if (s->isConnect()) {
      s->asyncScoket_->send(std::move(data), dispatch::Millis(0), static_cast<long>(tag));
    } else if (!s->ipAddress_.empty() && s->port_ != 0) {
      s->socket().send(std::move(data), s->ipAddress_, static_cast<uint16_t>(s->port_),
                       dispatch::Millis(0), static_cast<long>(tag));
      s->associate();
    }
  });
}

}  // namespace casting
