/*
 * Sends and receives UDP datagrams with Asio on the shared I/O thread and reports to a delegate on
 * the caller's queue. The state is split in two: bookkeeping used on the queue, and the Asio
 * socket with its receive buffer used on the I/O thread. onIo() and onQueue() carry work across,
 * and each task holds a shared pointer, so Impl outlives the UdpSocket until the last task has
 * run. Tasks posted to the I/O thread run in order, which is what lets a bind() follow a close().
 */
#include "platform/net/udp_socket.h"

#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <future>
#include <mutex>
#include <set>

#include "platform/net/io_thread.h"

namespace net {

namespace {
// The length field of UDP has 16 bits, so a datagram's payload fits below this size and is not cut
// short.
constexpr size_t kMaxDatagram = 65536;
}

struct UdpSocket::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(dispatch::Queue& q) : queue(q), sock(ioContext()) {}

  // Queue side.
  dispatch::Queue& queue;
  UdpSocket* owner = nullptr;
  UdpSocketDelegate* delegate = nullptr;
  bool bound = false;
  std::string peerHost;
  uint16_t peerPort = 0;
  uint64_t nextSend = 1;
  // Ids of sends whose outcome has not been reported. Ids are counted here because callers may use
  // the same tag twice.
  std::set<uint64_t> pending;
  // Atomic because the I/O thread writes it and localPort() reads it from the caller's thread.
  std::atomic<uint16_t> local{0};

  // I/O side; bind() too runs there, behind any close still pending.
  asio::ip::udp::socket sock;
  bool receiving = false;
  asio::ip::udp::endpoint from;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kMaxDatagram);

  // Once the owning socket is gone its queue may go too: the I/O side posts
  // nothing more to it.
  std::mutex detachMutex;
  bool detached = false;
  void detach() {
    std::lock_guard lock(detachMutex);
    detached = true;
  }
  void onQueue(std::function<void(Impl&)> fn) {
    // The lock is held through the post, not just the check; otherwise detach() could return in
    // between and the queue be destroyed before async() is called on it.
    std::lock_guard lock(detachMutex);
    if (detached) return;
    queue.async([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
  }
  void onIo(std::function<void(Impl&)> fn) {
    asio::post(ioContext(), [self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
  }

  // Keeps one receive outstanding and starts the next from the handler of the last. Runs on the
  // I/O thread.
  void receiveLoop() {
    if (!sock.is_open()) return;
    sock.async_receive_from(
        asio::buffer(buffer), from, [self = shared_from_this()](std::error_code ec, size_t n) {
          // Closing aborts a waiting receive; the second test catches one that had completed just
          // before the close. Other errors drop this result and the loop goes on.
          if (ec == asio::error::operation_aborted || !self->sock.is_open()) return;
          if (!ec) {
            // Copied out because the next receive, started below, writes to the same buffer and
            // sender endpoint while the queue may not yet have run the callback.
            std::vector<uint8_t> d(self->buffer.begin(), self->buffer.begin() + n);
            std::error_code ignored;
            std::string host = self->from.address().to_string();
            uint16_t port = self->from.port();
            self->onQueue([d = std::move(d), host, port](Impl& q) mutable {
              if (q.delegate && q.owner)
                q.delegate->udpSocketDidReceive(*q.owner, std::move(d), host, port);
            });
          }
          self->receiveLoop();
        });
  }

  // Reports the outcome of a send, on the queue. The I/O completion and the time-out both end
  // here, and the first to erase the id wins: if send 1 times out after 1000 ms, its later
  // completion finds no id 1 and returns silently.
  void finishSend(uint64_t id, long tag, std::error_code ec) {
    if (!pending.erase(id)) return;
    if (!delegate || !owner) return;
    if (ec)
      delegate->udpSocketDidNotSend(*owner, tag, ec);
    else
      delegate->udpSocketDidSend(*owner, tag);
  }
};

UdpSocket::UdpSocket(UdpSocketDelegate* delegate, dispatch::Queue& queue)
    : impl_(std::make_shared<Impl>(queue)) {
  impl_->owner = this;
  impl_->delegate = delegate;
}

// Clearing the pointers makes callbacks already on the queue do nothing, and detach() stops new
// ones. close() still works afterwards because it goes to the I/O thread, where its task keeps
// Impl alive.
UdpSocket::~UdpSocket() {
  impl_->owner = nullptr;
  impl_->delegate = nullptr;
  impl_->detach();
  close();
}

// Blocks the caller until the I/O thread has opened the socket. Returns false when already bound,
// when the host is not numeric or when opening fails; a failed attempt closes the socket again, so
// bind() can be retried.
bool UdpSocket::bind(const std::string& host, uint16_t port) {
  auto& s = *impl_;
  if (s.bound) return false;
  std::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) return false;
  asio::ip::udp::endpoint endpoint(address, port);
  auto open = [endpoint](Impl& io) {
    std::error_code ec;
    openCloseOnExec(io.sock, endpoint.protocol(), ec);
    if (!ec) io.sock.bind(endpoint, ec);
    if (ec) {
      std::error_code ignored;
      io.sock.close(ignored);
      return ec;
    }
    // Asks the socket for its port, since a requested port 0 is replaced by one the system picks.
    io.local = io.sock.local_endpoint(ec).port();
    return std::error_code();
  };
  // A close of an earlier association may still wait on the I/O thread;
  // opening here would race it, and it would then close the new socket. So
  // the socket is opened there, after it.
  if (ioContext().get_executor().running_in_this_thread()) {
    // Waiting for a task on this very thread would block forever, so the opening is done directly.
    ec = open(s);
  } else {
    std::promise<std::error_code> opened;
    // Capturing locals by reference works because this function does not go on until the task has
    // set the value.
    s.onIo([&opened, &open](Impl& io) { opened.set_value(open(io)); });
    ec = opened.get_future().get();
  }
  if (ec) return false;
  s.bound = true;
  return true;
}

uint16_t UdpSocket::localPort() const { return impl_->local; }

bool UdpSocket::beginReceiving() {
  if (!impl_->bound) return false;
  impl_->onIo([](Impl& io) {
    if (io.receiving) return;
    io.receiving = true;
    io.receiveLoop();
  });
  return true;
}

// Sends one datagram and reports it under its tag. A bad address or a failed bind is reported
// before this returns, so the delegate may be called from inside send().
void UdpSocket::send(std::vector<uint8_t> datagram, const std::string& host, uint16_t port,
                     dispatch::Millis timeout, long tag) {
  auto& s = *impl_;
  uint64_t id = s.nextSend++;
  s.pending.insert(id);
  std::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  // An unbound socket is bound to a free port on the wildcard address of the destination's family,
  // as a socket of one family cannot send to an address of the other by default. An address that
  // did not parse skips the bind and keeps its own error code.
  if (ec || (!s.bound && !bind(address.is_v4() ? "0.0.0.0" : "::", 0))) {
    s.finishSend(id, tag, ec ? ec : std::make_error_code(std::errc::bad_file_descriptor));
    return;
  }
  asio::ip::udp::endpoint to(address, port);
  // The bytes live in a shared pointer because Asio does not copy them: they have to stay in place
  // until the completion handler, which holds the same pointer, has run.
  s.onIo([id, tag, to, d = std::make_shared<std::vector<uint8_t>>(std::move(datagram))](Impl& io) {
    io.sock.async_send_to(asio::buffer(*d), to,
                          [self = io.shared_from_this(), d, id, tag](std::error_code ec, size_t) {
                            self->onQueue([id, tag, ec](Impl& q) { q.finishSend(id, tag, ec); });
                          });
  });
  if (timeout > dispatch::Millis(0)) {
    // A weak pointer, so a long time-out does not keep Impl alive. The timer ends just the
    // reporting; the send itself is not cancelled and the datagram may still go out.
    std::weak_ptr<Impl> weak = impl_;
    s.queue.after(timeout, [weak, id, tag] {
      if (auto q = weak.lock()) q->finishSend(id, tag, std::make_error_code(std::errc::timed_out));
    });
  }
}

// Nothing is sent and the system socket is not connected: this binds if necessary and remembers
// the peer for the shorter send(). Datagrams from other senders are therefore still received.
bool UdpSocket::connect(const std::string& host, uint16_t port) {
  std::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec || port == 0) return false;
  if (!impl_->bound && !bind(address.is_v4() ? "0.0.0.0" : "::", 0)) return false;
  impl_->peerHost = host;
  impl_->peerPort = port;
  return true;
}

bool UdpSocket::isConnected() const { return impl_->bound && impl_->peerPort != 0; }

void UdpSocket::send(std::vector<uint8_t> datagram, dispatch::Millis timeout, long tag) {
  if (!isConnected()) {
    // Takes an id although nothing is sent, because finishSend() reports just those ids it finds
    // in pending.
    const uint64_t id = impl_->nextSend++;
    impl_->pending.insert(id);
    impl_->finishSend(id, tag, std::make_error_code(std::errc::not_connected));
    return;
  }
  send(std::move(datagram), impl_->peerHost, impl_->peerPort, timeout, tag);
}

// The queue side counts as closed at once, while the socket itself closes later on the I/O thread,
// behind sends already posted there. Those sends stay in pending and still report their outcome.
void UdpSocket::close() {
  impl_->bound = false;
  impl_->peerHost.clear();
  impl_->peerPort = 0;
  impl_->onIo([](Impl& io) {
    std::error_code ignored;
    io.sock.close(ignored);
  });
}

}  // namespace net
