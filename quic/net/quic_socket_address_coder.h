// The socket-address encoding of the handshake: u16 family tag (2 or 10),
// the packed address, u16 port, both integers least significant byte first.
#ifndef QUIC_NET_QUIC_SOCKET_ADDRESS_CODER_H_
#define QUIC_NET_QUIC_SOCKET_ADDRESS_CODER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/net/quic_socket_address.h"

namespace net {

class QuicSocketAddressCoder {
 public:
  QuicSocketAddressCoder() = default;
  explicit QuicSocketAddressCoder(const QuicSocketAddress& address) : address_(address) {}

  std::string Encode() const;
  // Accepts exactly 8 or 20 bytes of that layout; keeps the old address otherwise.
  bool Decode(const char* data, size_t length);
  QuicIpAddress ip() const { return address_.host(); }
  uint16_t port() const { return address_.port(); }

 private:
  QuicSocketAddress address_;
};

}  // namespace net

#endif  // QUIC_NET_QUIC_SOCKET_ADDRESS_CODER_H_
