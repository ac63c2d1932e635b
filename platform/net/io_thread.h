#pragma once
// The one Asio I/O context of the casting sockets and the thread that runs it.
#include <asio/io_context.hpp>

namespace net {

// Made on first use and kept for the life of the process, so sockets closed
// during exit still find it.
asio::io_context& ioContext();

}  // namespace net
