#pragma once
// The one Asio I/O context of the casting sockets and the thread that runs it.
#include <sys/socket.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <cerrno>
#include <system_error>

namespace net {

// Made on first use and kept for the life of the process, so sockets closed
// during exit still find it.
asio::io_context& ioContext();

// Opens `socket` (a TCP or UDP socket, or an acceptor) close-on-exec,
// atomically, so that no process this one starts (the dev host starts an
// engine per window) holds our ports or connections.
template <typename Socket, typename Protocol>
void openCloseOnExec(Socket& socket, const Protocol& protocol, std::error_code& ec) {
  const int fd = ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol());
  if (fd < 0) {
    ec = std::error_code(errno, std::system_category());
    return;
  }
  socket.assign(protocol, fd, ec);
  if (ec) ::close(fd);
}

}  // namespace net
