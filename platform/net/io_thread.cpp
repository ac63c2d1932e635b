#include "platform/net/io_thread.h"

#include <asio/executor_work_guard.hpp>
#include <thread>

namespace net {

asio::io_context& ioContext() {
  struct Runner {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
  };
  // Leaked on purpose: sockets may still post to it from static destructors.
  static Runner* runner = [] {
    auto* r = new Runner;
    r->thread.detach();
    return r;
  }();
  return runner->io;
}

}  // namespace net
