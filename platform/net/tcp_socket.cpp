#include "platform/net/tcp_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

#include "platform/net/io_thread.h"

namespace net {

namespace {
constexpr size_t kReadChunk = 64 * 1024;

// One TCP connection, touched on the I/O thread only.
struct Conn {
  explicit Conn(uint64_t g) : sock(ioContext()), gen(g) {}
  asio::ip::tcp::socket sock;
  uint64_t gen;
  bool ended = false;
  bool up = false;  // connected, so reads and writes may start
  bool reading = false;
  bool writing = false;
  std::deque<std::pair<long, uint64_t>> reads;           // tag, read id
  std::deque<std::tuple<Bytes, long, uint64_t>> writes;  // bytes, tag, write id
};

// Tries the resolved addresses in turn, each on a fresh close-on-exec
// socket; `done` gets the first success or the last failure.
void connectToFirst(const std::shared_ptr<Conn>& c,
                    asio::ip::tcp::resolver::results_type::iterator at,
                    asio::ip::tcp::resolver::results_type::iterator end,
                    std::function<void(std::error_code)> done) {
  if (at == end) return done(asio::error::host_not_found);
  std::error_code ec;
  c->sock.close(ec);
  openCloseOnExec(c->sock, at->endpoint().protocol(), ec);
  if (ec) return done(ec);
  c->sock.async_connect(at->endpoint(), [c, next = std::next(at), end, done](std::error_code e) {
    if (!e || c->ended || next == end) return done(e);
    connectToFirst(c, next, end, done);
  });
}
}  // namespace

struct TcpSocket::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(dispatch::Queue& q) : queue(q) {}

  // Queue side.
  dispatch::Queue& queue;
  TcpSocket* owner = nullptr;
  TcpSocketDelegate* delegate = nullptr;
  bool connecting = false;
  bool connected = false;
  bool listening = false;
  uint64_t gen = 0;
  uint64_t nextOpId = 1;
  dispatch::TimerId connectTimer = 0;
  std::set<uint64_t> pendingOps;  // reads and writes whose callback is still due
  std::string host;
  uint16_t port = 0;
  std::atomic<uint16_t> local{0};
  asio::ip::address localAddress;  // unspecified: the system chooses

  // I/O side.
  std::shared_ptr<Conn> conn;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor;

  static uint64_t nextGen() {
    static std::atomic<uint64_t> g{1};
    return g++;
  }

  // Once the owning socket is gone its queue may go too: the I/O side posts
  // nothing more to it.
  std::mutex detachMutex;
  bool detached = false;
  void detach() {
    std::lock_guard lock(detachMutex);
    detached = true;
  }
  void onQueue(std::function<void(Impl&)> fn) {
    std::lock_guard lock(detachMutex);
    if (detached) return;
    queue.async([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
  }
  void onIo(std::function<void(Impl&)> fn) {
    asio::post(ioContext(), [self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
  }

  // I/O side: ends a connection once and tells the queue.
  void end(const std::shared_ptr<Conn>& c, std::error_code ec) {
    if (!c || c->ended) return;
    c->ended = true;
    std::error_code ignored;
    c->sock.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    c->sock.close(ignored);
    uint64_t g = c->gen;
    onQueue([g, ec](Impl& s) { s.deliverDisconnect(g, ec); });
  }

  void deliverDisconnect(uint64_t g, std::error_code ec) {
    // The end of a connection a later connect() replaced is not news to the
    // delegate, which would take it for the end of the new one.
    if (g != gen) return;
    connected = false;
    connecting = false;
    pendingOps.clear();
    if (connectTimer) queue.cancel(connectTimer);
    connectTimer = 0;
    if (delegate && owner) delegate->socketDidDisconnect(*owner, ec);
  }

  void pumpReads(const std::shared_ptr<Conn>& c) {
    if (c->ended || !c->up || c->reading || c->reads.empty()) return;
    c->reading = true;
    auto [tag, id] = c->reads.front();
    c->reads.pop_front();
    auto buf = std::make_shared<Bytes>(kReadChunk);
    c->sock.async_read_some(asio::buffer(*buf), [self = shared_from_this(), c, buf, tag = tag,
                                                 id = id](std::error_code ec, size_t n) {
      c->reading = false;
      if (ec) return self->end(c, ec);
      buf->resize(n);
      uint64_t g = c->gen;
      self->onQueue([g, id, tag, data = std::move(*buf)](Impl& s) mutable {
        if (g != s.gen || !s.pendingOps.erase(id)) return;
        if (s.delegate && s.owner) s.delegate->socketDidRead(*s.owner, std::move(data), tag);
      });
      self->pumpReads(c);
    });
  }

  void pumpWrites(const std::shared_ptr<Conn>& c) {
    if (c->ended || !c->up || c->writing || c->writes.empty()) return;
    c->writing = true;
    auto item = std::make_shared<std::tuple<Bytes, long, uint64_t>>(std::move(c->writes.front()));
    c->writes.pop_front();
    asio::async_write(c->sock, asio::buffer(std::get<0>(*item)),
                      [self = shared_from_this(), c, item](std::error_code ec, size_t) {
                        c->writing = false;
                        if (ec) return self->end(c, ec);
                        uint64_t g = c->gen;
                        long tag = std::get<1>(*item);
                        uint64_t id = std::get<2>(*item);
                        self->onQueue([g, id, tag](Impl& s) {
                          if (g != s.gen || !s.pendingOps.erase(id)) return;
                          if (s.delegate && s.owner) s.delegate->socketDidWrite(*s.owner, tag);
                        });
                        self->pumpWrites(c);
                      });
  }

  // Queue side: a time-out for an operation that is still pending ends the
  // connection it belongs to.
  void armTimeout(uint64_t id, dispatch::Millis timeout) {
    if (timeout <= kNoTimeout) return;
    uint64_t g = gen;
    std::weak_ptr<Impl> weak = shared_from_this();
    queue.after(timeout, [weak, g, id] {
      auto s = weak.lock();
      if (!s || g != s->gen || !s->pendingOps.count(id)) return;
      s->onIo([g](Impl& io) {
        if (io.conn && io.conn->gen == g)
          io.end(io.conn, std::make_error_code(std::errc::timed_out));
      });
    });
  }

  // Accepts with accept4, so the new connection is close-on-exec from the start.
  void acceptLoop() {
    if (!acceptor) return;
    auto c = std::make_shared<Conn>(nextGen());
    acceptor->async_wait(asio::socket_base::wait_read, [self = shared_from_this(),
                                                        c](std::error_code ec) {
      if (ec || !self->acceptor) return;  // closed
      const int fd = ::accept4(self->acceptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // Gone before it was taken: wait for the next one. Anything else
        // ends accepting, as a failed accept does.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR)
          self->acceptLoop();
        return;
      }
      c->sock.assign(self->acceptor->local_endpoint(ec).protocol(), fd, ec);
      if (ec) {
        ::close(fd);
        return self->acceptLoop();
      }
      std::error_code ignored;
      c->sock.set_option(asio::ip::tcp::no_delay(true), ignored);
      c->up = true;
      auto remote = c->sock.remote_endpoint(ignored);
      std::string host = remote.address().to_string();
      uint16_t port = remote.port();
      uint16_t local = c->sock.local_endpoint(ignored).port();
      self->onQueue([c, host, port, local](Impl& l) {
        auto accepted = std::make_unique<TcpSocket>(l.delegate, l.queue);
        auto& ai = *accepted->impl_;
        // Nothing of the new socket has reached the I/O thread yet; its first
        // operation is posted after this, so setting its connection here is safe.
        ai.conn = c;
        ai.gen = c->gen;
        ai.connected = true;
        ai.host = host;
        ai.port = port;
        ai.local = local;
        if (l.delegate && l.owner && l.listening)
          l.delegate->socketDidAccept(*l.owner, std::move(accepted));
      });
      self->acceptLoop();
    });
  }
};

TcpSocket::TcpSocket(TcpSocketDelegate* delegate, dispatch::Queue& queue)
    : impl_(std::make_shared<Impl>(queue)) {
  impl_->owner = this;
  impl_->delegate = delegate;
}

TcpSocket::~TcpSocket() {
  impl_->owner = nullptr;
  impl_->delegate = nullptr;
  impl_->detach();
  impl_->onIo([](Impl& s) {
    s.end(s.conn, {});
    if (s.acceptor) {
      std::error_code ignored;
      s.acceptor->close(ignored);
      s.acceptor.reset();
    }
  });
}

void TcpSocket::setDelegate(TcpSocketDelegate* delegate) { impl_->delegate = delegate; }
dispatch::Queue& TcpSocket::queue() const { return impl_->queue; }

bool TcpSocket::setLocalAddress(const std::string& address) {
  std::error_code ec;
  auto parsed = asio::ip::make_address(address, ec);
  if (ec) return false;
  impl_->localAddress = parsed;
  return true;
}

bool TcpSocket::connect(const std::string& host, uint16_t port, dispatch::Millis timeout,
                        bool resolveNames) {
  auto& s = *impl_;
  if (s.connecting || s.connected || s.listening) return false;
  std::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (port == 0) return false;
  if (ec &&
      (!resolveNames || host.empty() || host.size() > 253 ||
       host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
           std::string::npos))
    return false;
  bool lookUp = static_cast<bool>(ec);
  s.connecting = true;
  s.gen = Impl::nextGen();
  s.host = host;
  s.port = port;
  s.pendingOps.clear();
  uint64_t g = s.gen;
  asio::ip::tcp::endpoint endpoint(lookUp ? asio::ip::address() : address, port);
  const asio::ip::address from = s.localAddress;
  s.onIo([g, endpoint, lookUp, host, port, from](Impl& io) {
    io.end(io.conn, {});  // an earlier connection, if still open, is over
    io.conn = std::make_shared<Conn>(g);
    auto c = io.conn;
    auto onConnected = [self = io.shared_from_this(), c](std::error_code ec) {
      if (c->ended) return;
      if (ec) return self->end(c, ec);
      c->up = true;
      std::error_code ignored;
      c->sock.set_option(asio::ip::tcp::no_delay(true), ignored);
      self->local = c->sock.local_endpoint(ignored).port();
      uint64_t g = c->gen;
      self->onQueue([g](Impl& q) {
        if (g != q.gen || !q.connecting) return;
        q.connecting = false;
        q.connected = true;
        if (q.connectTimer) q.queue.cancel(q.connectTimer);
        q.connectTimer = 0;
        if (q.delegate && q.owner) q.delegate->socketDidConnect(*q.owner, q.host, q.port);
      });
      self->pumpReads(c);
      self->pumpWrites(c);
    };
    if (!lookUp) {
      std::error_code ec;
      openCloseOnExec(c->sock, endpoint.protocol(), ec);
      if (!ec && !from.is_unspecified()) c->sock.bind(asio::ip::tcp::endpoint(from, 0), ec);
      if (ec) return io.end(c, ec);
      return c->sock.async_connect(endpoint, onConnected);
    }
    auto resolver = std::make_shared<asio::ip::tcp::resolver>(ioContext());
    resolver->async_resolve(
        host, std::to_string(port),
        [self = io.shared_from_this(), c, resolver, onConnected](
            std::error_code ec, asio::ip::tcp::resolver::results_type results) {
          if (c->ended) return;
          if (ec) return self->end(c, ec);
          connectToFirst(c, results.begin(), results.end(), onConnected);
        });
  });
  if (timeout > kNoTimeout) {
    std::weak_ptr<Impl> weak = impl_;
    s.connectTimer = s.queue.after(timeout, [weak, g] {
      auto q = weak.lock();
      if (!q || q->gen != g || !q->connecting) return;
      q->connectTimer = 0;
      q->onIo([g](Impl& io) {
        if (io.conn && io.conn->gen == g)
          io.end(io.conn, std::make_error_code(std::errc::timed_out));
      });
    });
  }
  return true;
}

bool TcpSocket::acceptOn(const std::string& host, uint16_t port) {
  auto& s = *impl_;
  if (s.connecting || s.connected || s.listening) return false;
  std::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) return false;
  auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(ioContext());
  asio::ip::tcp::endpoint endpoint(address, port);
  openCloseOnExec(*acceptor, endpoint.protocol(), ec);
  // Readiness is awaited, then accept4 takes the connection without blocking.
  if (!ec) acceptor->non_blocking(true, ec);
  if (!ec) acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return false;
  s.local = acceptor->local_endpoint(ec).port();
  s.listening = true;
  s.host = host;
  s.gen = Impl::nextGen();
  // Nothing runs on the acceptor yet, so handing it to the I/O thread is safe.
  auto* raw = acceptor.release();
  s.onIo([raw](Impl& io) {
    io.acceptor.reset(raw);
    io.acceptLoop();
  });
  return true;
}

uint16_t TcpSocket::localPort() const { return impl_->local; }
const std::string& TcpSocket::connectedHost() const { return impl_->host; }
uint16_t TcpSocket::connectedPort() const { return impl_->port; }
bool TcpSocket::isConnected() const { return impl_->connected; }

void TcpSocket::disconnect() {
  auto& s = *impl_;
  if (s.listening) {
    s.listening = false;
    s.onIo([](Impl& io) {
      std::error_code ignored;
      if (io.acceptor) io.acceptor->close(ignored);
      io.acceptor.reset();
    });
    return;
  }
  if (!s.connected && !s.connecting) return;
  s.connected = false;
  s.connecting = false;
  uint64_t g = s.gen;
  s.onIo([g](Impl& io) {
    if (io.conn && io.conn->gen == g) io.end(io.conn, {});
  });
}

void TcpSocket::readData(dispatch::Millis timeout, long tag) {
  auto& s = *impl_;
  if (!s.connected && !s.connecting) return;
  uint64_t id = s.nextOpId++;
  s.pendingOps.insert(id);
  uint64_t g = s.gen;
  s.onIo([g, tag, id](Impl& io) {
    if (!io.conn || io.conn->gen != g) return;
    io.conn->reads.emplace_back(tag, id);
    io.pumpReads(io.conn);
  });
  s.armTimeout(id, timeout);
}

void TcpSocket::writeData(Bytes data, dispatch::Millis timeout, long tag) {
  auto& s = *impl_;
  if (!s.connected && !s.connecting) return;
  uint64_t id = s.nextOpId++;
  s.pendingOps.insert(id);
  uint64_t g = s.gen;
  s.onIo([g, tag, id, data = std::move(data)](Impl& io) mutable {
    if (!io.conn || io.conn->gen != g) return;
    io.conn->writes.emplace_back(std::move(data), tag, id);
    io.pumpWrites(io.conn);
  });
  s.armTimeout(id, timeout);
}

}  // namespace net
