/*
 * Runs the connection on one socket thread: callers post work to its io_context, and the handlers
 * there move the state from Connecting through HelloSent and KeySent to Established. Received
 * bytes go from onRead() through the framer to handleMessages(), which answers the handshake or
 * hands decoded data to the delegate. Outgoing messages pass through enqueue(), which joins what
 * piles up behind the current write. The state has its own mutex because other threads read it.
 * start() must come before setDelegate() and reconnect(), which do nothing without an Impl.
 */
#include "qemedia/net/qe_socket.h"

#include <pthread.h>
#include <sched.h>

// Asio's coroutine header uses std::exchange without including <utility>.
// clang-format off
#include <utility>
// clang-format on

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/thread/thread.hpp>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "qemedia/core/share_log.h"
#include "qemedia/net/message_framer.h"
#include "qemedia/net/qe_clock.h"
#include "qemedia/net/session_crypto.h"

namespace qemedia::net {

namespace {

std::atomic<int64_t> gClockOffset{0};
std::atomic<bool> gClockAdvanced{false};

// While a test moves the clock, waits are cut short so that a jump is seen at once.
struct QeWaitTraits {
  static QeClock::duration to_wait_duration(const QeClock::duration& d) {
    // A 15 s wait becomes 2 ms here; Asio then compares the expiry with QeClock::now() and waits
    // again if it is not due.
    if (gClockAdvanced.load()) return std::min<QeClock::duration>(d, std::chrono::milliseconds(2));
    return d;
  }
  static QeClock::duration to_wait_duration(const QeClock::time_point& t) {
    return to_wait_duration(t - QeClock::now());
  }
};

using QeTimer = boost::asio::basic_waitable_timer<QeClock, QeWaitTraits>;
using boost::asio::ip::tcp;
using ErrorCode = boost::system::error_code;

constexpr int kHandshakeTimeout = 10;
constexpr int kDataWriteTimeout = 30;
constexpr auto kConnectTimeout = std::chrono::seconds(15);
constexpr auto kJoinWait = boost::chrono::seconds(5);
constexpr size_t kChunk = 1024;

std::mutex gAddressMutex;
std::optional<ServerAddress> gAddress;

bool aborted(const ErrorCode& ec) { return ec == boost::asio::error::operation_aborted; }

// Timers that may have fired before a cancel: each wait carries the arming
// number and stands down when the timer was re-armed or cancelled since.
struct Timer {
  explicit Timer(boost::asio::io_context& io) : timer(io) {}
  QeTimer timer;
  uint64_t armed = 0;
  void cancel() {
    // The count goes up first because cancel() cannot recall a handler that is already queued as
    // expired; that handler then sees a different number.
    ++armed;
    timer.cancel();
  }
};

}  // namespace

QeClock::time_point QeClock::now() {
  const auto steady = std::chrono::steady_clock::now().time_since_epoch();
  return time_point(steady + duration(gClockOffset.load()));
}

void QeClock::advance(duration step) {
  gClockAdvanced = true;
  gClockOffset += step.count();
}

bool QeClock::advanced() { return gClockAdvanced.load(); }

ServerAddress ServerAddress::get() {
  std::lock_guard lock(gAddressMutex);
  // The environment is read at most once, and not at all if set() came first. A variable that is
  // set but empty counts as missing.
  if (!gAddress) {
    const char* host = std::getenv("QEMEDIA_SERVER_HOST");
    gAddress = ServerAddress{host && *host ? host : "127.0.0.1", 1863};
  }
  return *gAddress;
}

void ServerAddress::set(std::string host, uint16_t port) {
  std::lock_guard lock(gAddressMutex);
  gAddress = ServerAddress{std::move(host), port};
}

// Everything the socket thread uses. io is declared ahead of the work guard, socket and timers
// because they refer to it and must be destroyed before it.
struct QeSocket::Impl {
  QeSocket* owner = nullptr;
  boost::asio::io_context io;
  // Keeps io.run() from returning while nothing is pending, for example between a close and the
  // next reconnect().
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::unique_ptr<boost::thread> thread;

  mutable std::mutex stateMutex;
  State state = State::Idle;

  std::unique_ptr<SessionCrypto> crypto;
  std::unique_ptr<DecodeBuffers> buffers;
  tcp::socket socket{io};
  Timer connectTimer{io}, readTimer{io}, writeTimer{io}, heartBeatTimer{io};
  std::chrono::seconds heartBeatInterval{10};

  MessageFramer received;

  struct Pending {
    std::shared_ptr<Bytes> message;
    int timeout = 0;
  };
  std::mutex sendMutex;
  std::deque<Pending> queue;
  // The bytes now being written, or null. A second async_write on the socket must not start before
  // the first ends, or their parts could mix.
  std::shared_ptr<Bytes> inFlight;

  std::atomic<QeSocketDelegate*> delegate{nullptr};
  std::atomic<bool> stopped{false};

  // Null as soon as stop() has set the flag, so handlers still running on the thread start no
  // further callbacks.
  QeSocketDelegate* target() const { return stopped ? nullptr : delegate.load(); }

  void setState(State s) {
    std::lock_guard lock(stateMutex);
    state = s;
  }
  State currentState() const {
    std::lock_guard lock(stateMutex);
    return state;
  }

  // Runs fn when the wait ends, provided this arming is still the latest. Re-arming cancels the
  // earlier wait, whose handler then drops out by its number.
  template <typename Fn>
  void arm(Timer& t, QeClock::duration after, Fn fn) {
    const uint64_t number = ++t.armed;
    t.timer.expires_after(after);
    t.timer.async_wait([this, &t, number, fn](const ErrorCode& ec) {
      // If arming 4 has expired and its handler is queued when cancel() raises the count to 5, 4
      // differs from 5 and fn is not run.
      if (number != t.armed) return;
      fn(ec);
    });
  }

  void connect() {
    setState(State::Connecting);
    if (auto* d = target()) d->onConnecting(owner, 0);
    const ServerAddress address = ServerAddress::get();
    ErrorCode ec;
    boost::asio::ip::address ip = boost::asio::ip::make_address_v6(address.host, ec);
    if (ec) ip = boost::asio::ip::make_address_v4(address.host, ec);
    if (!ec) {
      const tcp::endpoint endpoint(ip, address.port);
      socket.open(endpoint.protocol(), ec);
      if (!ec) socket.set_option(tcp::no_delay(true), ec);
      if (!ec) {
        // Handlers run from io.run() on this same thread, so neither can start before connect()
        // has returned and the timer is armed.
        socket.async_connect(endpoint, [this](const ErrorCode& e) { onConnect(e); });
        arm(connectTimer, kConnectTimeout, [this](const ErrorCode& e) { onConnectTimer(e); });
        return;
      }
    }
    // A host that is no numeric address, or a socket that cannot be opened.
    qlog("[e]socket connect: bad address %s:%u", address.host, address.port);
    if (auto* d = target()) d->onConnectResult(owner, kConnectFailed, 0);
  }

  void onConnect(const ErrorCode& ec) {
    connectTimer.cancel();
    // The connect timer reports kTimedOut itself and then cancels the socket, which ends up here
    // as an abort; a report here would be a second one.
    if (aborted(ec)) return;
    if (ec) {
      const uint32_t code = ec == boost::asio::error::timed_out ? kTimedOut : kConnectFailed;
      if (auto* d = target()) d->onConnectResult(owner, code, 0);
      return;
    }
    // Must be set before the first read is handled, since handleMessages() chooses the handshake
    // step by the state.
    setState(State::HelloSent);
    boost::asio::post(io,
                      [this] { enqueue(SessionCrypto::buildClientHello(), kHandshakeTimeout); });
    boost::asio::post(io, [this] { readStart(kHandshakeTimeout); });
  }

  void onConnectTimer(const ErrorCode& ec) {
    if (aborted(ec)) return;
    if (!ec) {
      if (auto* d = target()) d->onConnectResult(owner, kTimedOut, 0);
      ErrorCode ignored;
      // Ends the pending async_connect, so onConnect() runs with an aborted code and stays silent.
      socket.cancel(ignored);
      qlog("[e]socket connect timeout");
    } else if (auto* d = target()) {
      d->onConnectResult(owner, kClosed, 0);
    }
  }

  // Starts one read of up to 1,024 bytes; onRead() starts the next. A timeout of 0 sets no limit,
  // as between data messages. The handler holds the chunk because the buffer must live until the
  // read completes.
  void readStart(int timeout) {
    // A close may have run between the posting of this call and now; without the check a read
    // would start on a closed socket.
    if (currentState() == State::Idle) return;
    auto chunk = std::make_shared<std::array<uint8_t, kChunk>>();
    if (timeout > 0)
      arm(readTimer, std::chrono::seconds(timeout), [this](const ErrorCode& e) {
        if (aborted(e)) return;
        qlog("[e]socket read timeout");
        close(kTimedOut);
      });
    socket.async_read_some(
        boost::asio::buffer(*chunk),
        [this, chunk](const ErrorCode& e, size_t n) { onRead(e, n, chunk->data()); });
  }

  void onRead(const ErrorCode& ec, size_t n, const uint8_t* chunk);
  // Handles every complete message; returns the next read's time-out, or -1 to stop reading.
  int handleMessages();

  // Runs on the socket thread, which startNextWrite() needs because it touches the socket and the
  // write timer.
  void enqueue(Bytes message, int timeout) {
    std::lock_guard lock(sendMutex);
    queue.push_back({std::make_shared<Bytes>(std::move(message)), timeout});
    startNextWrite();
  }

  // Under sendMutex.
  void startNextWrite() {
    // While a write is in flight, messages wait in the queue; onWrite() calls this again to take
    // them all.
    if (inFlight || queue.empty()) return;
    int timeout = 0;
    if (queue.size() == 1) {
      inFlight = queue.front().message;
      timeout = queue.front().timeout;
    } else {
      size_t total = 0;
      for (const auto& p : queue) total += p.message->size();
      auto joined = std::make_shared<Bytes>();
      joined->reserve(total);
      for (const auto& p : queue) {
        joined->insert(joined->end(), p.message->begin(), p.message->end());
        // The joined write gets the longest of its time-outs: messages with 10 s and 30 s go out
        // together under 30 s.
        timeout = std::max(timeout, p.timeout);
      }
      inFlight = std::move(joined);
    }
    queue.clear();
    if (timeout > 0)
      arm(writeTimer, std::chrono::seconds(timeout), [this](const ErrorCode& e) {
        if (aborted(e)) return;
        qlog("[e]socket write timeout");
        close(kTimedOut);
      });
    // The handler's own reference keeps the bytes alive even if closeSocket() resets inFlight, and
    // tells onWrite() which write has ended.
    auto message = inFlight;
    boost::asio::async_write(socket, boost::asio::buffer(*message),
                             [this, message](const ErrorCode& e, size_t) { onWrite(e, message); });
  }

  void onWrite(const ErrorCode& ec, const std::shared_ptr<Bytes>& message) {
    writeTimer.cancel();
    {
      // The lock ends with this block because close() below leads to closeSocket(), which takes
      // sendMutex again; the mutex is not recursive.
      std::lock_guard lock(sendMutex);
      // After a close and reconnect, inFlight may already belong to a newer write, which the end
      // of an older one must not clear.
      if (inFlight == message) inFlight.reset();
    }
    // An abort comes from closing the socket on this side, so the delegate gets an error code and
    // no second close is made.
    if (aborted(ec)) {
      if (auto* d = target()) d->onError(kWriteCancelled);
      return;
    }
    if (ec) {
      qlog("[e]socket write fail: %d", ec.value());
      close(kClosed);
      return;
    }
    std::lock_guard lock(sendMutex);
    startNextWrite();
  }

  // Each tick arms the next after the delegate returns, so ticks are at least the interval apart.
  // The chain ends at the first tick that finds the state no longer Established.
  void armHeartBeat() {
    arm(heartBeatTimer, heartBeatInterval, [this](const ErrorCode& e) {
      if (aborted(e) || currentState() != State::Established) return;
      if (auto* d = target()) d->onHeartBeat();
      armHeartBeat();
    });
  }

  void close(uint32_t code) {
    qlog("[i]socket close (%u", code);
    // Comes before the callback, so a delegate that asks for the state in onClosed() finds Idle.
    closeSocket();
    if (auto* d = target()) d->onClosed(owner, code);
  }

  // The quiet close: it tells the delegate nothing itself. Apart from stop(), which calls it after
  // joining the thread, it runs on the socket thread. It may be called when already Idle, and
  // reconnect() relies on it to leave no bytes, timers or queued messages from the old connection.
  void closeSocket() {
    {
      std::lock_guard lock(stateMutex);
      if (state != State::Idle) {
        ErrorCode ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        state = State::Idle;
      }
    }
    connectTimer.cancel();
    readTimer.cancel();
    writeTimer.cancel();
    heartBeatTimer.cancel();
    // Makes any message span from next() invalid, so callers in handleMessages() must return at
    // once after close().
    received.clear();
    std::lock_guard lock(sendMutex);
    queue.clear();
    inFlight.reset();
  }
};

void QeSocket::Impl::onRead(const ErrorCode& ec, size_t n, const uint8_t* chunk) {
  // The time-out covers a single read; readStart() sets a new one if the next step needs it.
  readTimer.cancel();
  if (ec) {
    // The socket was closed on this side, so there is nothing to report and no new read to start.
    if (aborted(ec)) return;
    close(kClosed);
    qlog("[e]socket read fail: %d (%s)", ec.value(), ec.message());
    return;
  }
  received.append(chunk, n);
  const int timeout = handleMessages();
  if (timeout >= 0) readStart(timeout);
}

// Takes messages from the framer until none is whole, acting on each by the current state. After
// the server hello it returns 10, which limits the wait for the server key; after the key it
// returns 0. If both arrive in one read, the loop handles both and returns 0.
int QeSocket::Impl::handleMessages() {
  int timeout = 0;
  // Only a data message has a bound on its length; handshake messages are read whole.
  const auto nextMessage = [this] { return received.next(currentState() == State::Established); };
  for (auto message = nextMessage(); !message.empty(); message = nextMessage()) {
    switch (currentState()) {
      case State::Established: {
        const auto decoded = crypto->decodeData(message, *buffers);
        // A message that does not decode, or is marked as not to be delivered, is skipped and the
        // connection goes on.
        if (decoded && decoded->deliver)
          if (auto* d = target()) d->onData(decoded->data, decoded->length, decoded->flagWord);
        // Must follow onData(): data that was neither encrypted nor compressed points straight
        // into the received buffer, and consume() moves those bytes.
        received.consume(message.size());
        timeout = 0;
        break;
      }
      case State::KeySent:
        if (!crypto->readServerKey(message)) {
          close(kClosed);
          // close() has set Idle and emptied the buffer behind message; -1 keeps onRead() from
          // reading again.
          return -1;
        }
        received.consume(message.size());
        // Set before the callback, so a send() made from onConnectResult() is accepted.
        setState(State::Established);
        if (auto* d = target()) d->onConnectResult(owner, kEstablished, 0);
        armHeartBeat();
        timeout = 0;
        break;
      case State::HelloSent: {
        if (!crypto->readServerHello(message)) {
          close(kClosed);
          return -1;
        }
        // Needs the session key that readServerHello() has just stored.
        Bytes key = crypto->buildClientKey();
        if (key.empty()) {
          close(kClosed);
          return -1;
        }
        enqueue(std::move(key), kHandshakeTimeout);
        setState(State::KeySent);
        received.consume(message.size());
        timeout = kHandshakeTimeout;
        break;
      }
      default:
        return 0;
    }
  }
  return timeout;
}

QeSocket::QeSocket() = default;

QeSocket::~QeSocket() { stop(); }

void QeSocket::start() {
  // A second call while running changes nothing. After stop(), a new Impl is made with new keys
  // and no delegate.
  if (impl_ && impl_->thread) return;
  impl_ = std::make_shared<Impl>();
  Impl& s = *impl_;
  s.owner = this;
  s.received.clear();
  s.crypto = std::make_unique<SessionCrypto>(loadBuiltInServerKeys());
  s.buffers = std::make_unique<DecodeBuffers>();
  s.work.emplace(boost::asio::make_work_guard(s.io));
  std::shared_ptr<Impl> keep = impl_;
  s.io.restart();
  // The thread holds its own reference to Impl, so a thread that outlasts stop() does not lose the
  // io_context it runs.
  s.thread = std::make_unique<boost::thread>([keep] { keep->io.run(); });
  sched_param param{};
  int policy = 0;
  pthread_t handle = s.thread->native_handle();
  pthread_getschedparam(handle, &policy, &param);
  // Only the policy changes, with the priority just read; a refusal is logged and the thread runs
  // on as it was.
  if (const int err = pthread_setschedparam(handle, SCHED_RR, &param); err != 0)
    qlog("[w]socket thread keeps its scheduling policy: %d", err);
  qlog("[i]starting socket thread: %p..., %I64x", static_cast<const void*>(s.thread.get()),
       static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)));
}

void QeSocket::stop() {
  // Taking impl_ away first makes a repeated stop() return at once and later calls on the socket
  // see no Impl.
  std::shared_ptr<Impl> s = std::move(impl_);
  if (!s) return;
  // Set before the join, so callbacks dry up while the thread is still finishing its current
  // handler.
  s->stopped = true;
  s->io.stop();
  bool joined = true;
  if (s->thread) {
    joined = s->thread->try_join_until(boost::chrono::steady_clock::now() + kJoinWait);
    if (!joined) {
      s->thread->interrupt();
      s->thread->detach();
    }
    qlog("[i]socket thread %p ended", static_cast<const void*>(s->thread.get()));
  }
  // A thread that did not end keeps what it uses alive; it gets no more callbacks.
  if (joined) {
    // Closing here touches the socket and timers without a lock, which is allowed only once the
    // thread has ended.
    s->closeSocket();
    s->delegate = nullptr;
  }
}

void QeSocket::setDelegate(QeSocketDelegate* delegate) {
  // Without an Impl the delegate is not remembered, so it has to be set after each start() that
  // follows a stop().
  if (impl_) impl_->delegate = delegate;
}

void QeSocket::reconnect() {
  if (!impl_) return;
  Impl* s = impl_.get();
  // The raw pointer is enough: the handler sits in the io_context that Impl owns, so it cannot
  // outlive it.
  boost::asio::post(s->io, [s] {
    s->closeSocket();
    s->connect();
  });
}

bool QeSocket::send(const uint8_t* packet, size_t length) {
  Impl* s = impl_.get();
  if (!s) return false;
  if (s->currentState() != State::Established) {
    if (auto* d = s->target()) d->onError(kNotEstablished);
    return false;
  }
  // The message is built on the caller's thread and owns its bytes, so packet need not outlive
  // this call.
  Bytes message = buildData(packet, length);
  boost::asio::post(s->io, [s, m = std::move(message)]() mutable {
    s->enqueue(std::move(m), kDataWriteTimeout);
  });
  return true;
}

void QeSocket::postClose(uint32_t code) {
  if (!impl_) return;
  Impl* s = impl_.get();
  boost::asio::post(s->io, [s, code] { s->close(code); });
}

void QeSocket::postDisconnect() {
  if (!impl_) return;
  Impl* s = impl_.get();
  boost::asio::post(s->io, [s] { s->closeSocket(); });
}

QeSocket::State QeSocket::state() const { return impl_ ? impl_->currentState() : State::Idle; }

}  // namespace qemedia::net
