/*
 * Carries events up and packets down between a QeSocket and the channel's IEvtCallback. Socket
 * events go through QeServerManager to its observers, one of which turns them into callback calls;
 * packets go through RelayWorker's thread to QeSocket::send(). The observer list and the relay's
 * context are guarded by mutexes, and the callback pointer is atomic, since different threads use
 * them. Starting wires up the receivers before connecting, and stopping ends the relay before the
 * socket it sends to.
 */
#include "qemedia/net/server_session.h"

#include <pthread.h>
#include <sched.h>

// Asio's coroutine header uses std::exchange without including <utility>.
// clang-format off
#include <utility>
// clang-format on

#include <atomic>
#include <boost/asio.hpp>
#include <boost/thread/thread.hpp>
#include <mutex>
#include <optional>

#include "qemedia/core/share_log.h"

namespace qemedia::net {

struct QeServerManager::Observers {
  mutable std::mutex mutex;
  std::vector<QeServerManagerDelegate*> list;
};

QeServerManager::QeServerManager() : observers_(std::make_unique<Observers>()) {}
// observers_ is declared after socket_ and so is destroyed first; stopping here ends the callbacks
// while the list still exists.
QeServerManager::~QeServerManager() { socket_.stop(); }

void QeServerManager::addObserver(QeServerManagerDelegate* observer) {
  if (!observer) return;
  std::lock_guard lock(observers_->mutex);
  observers_->list.push_back(observer);
}

void QeServerManager::removeObserver(QeServerManagerDelegate* observer) {
  std::lock_guard lock(observers_->mutex);
  std::erase(observers_->list, observer);
}

void QeServerManager::removeObservers() {
  std::lock_guard lock(observers_->mutex);
  observers_->list.clear();
}

// Events are delivered from a copy with the mutex released, so an observer may add or remove
// observers from inside a callback without a deadlock. An observer removed meanwhile can still get
// the event under way, so it must live until that is over.
std::vector<QeServerManagerDelegate*> QeServerManager::observersCopy() const {
  std::lock_guard lock(observers_->mutex);
  return observers_->list;
}

void QeServerManager::onConnecting(QeSocket*, uint32_t code) {
  for (auto* o : observersCopy()) o->onConnecting(this, code);
}
void QeServerManager::onConnectResult(QeSocket*, uint32_t code, uint32_t extra) {
  for (auto* o : observersCopy()) o->onConnectResult(this, code, extra);
}
void QeServerManager::onClosed(QeSocket*, uint32_t code) {
  for (auto* o : observersCopy()) o->onClosed(this, code);
}
void QeServerManager::onData(const uint8_t* data, size_t length, uint32_t) {
  for (auto* o : observersCopy()) o->onData(data, length);
}
void QeServerManager::onHeartBeat() {
  for (auto* o : observersCopy()) o->onHeartBeat();
}
void QeServerManager::onError(uint32_t code) {
  for (auto* o : observersCopy()) o->onError(code);
}

namespace {

// Translates manager events into the numbers IEvtCallback expects: a connect result of 200 becomes
// event 1, any other result event 4, and a close event 2.
class SocketEvtObserver final : public QeServerManagerDelegate {
 public:
  void setCallback(IEvtCallback* callback) { callback_ = callback; }

  void onConnecting(QeServerManager*, uint32_t) override {}
  void onConnectResult(QeServerManager*, uint32_t code, uint32_t) override {
    // Loaded once into a local, so a setCallback(nullptr) between the test and the call cannot
    // turn the pointer null.
    if (auto* c = callback_.load()) {
      if (code == kEstablished)
        c->onAsyncNetworkEvent(1, kEstablished);
      else
        c->onAsyncNetworkEvent(4, code);
    }
  }
  void onClosed(QeServerManager*, uint32_t code) override {
    if (auto* c = callback_.load()) c->onAsyncNetworkEvent(2, code);
  }
  void onData(const uint8_t* data, size_t length) override {
    if (auto* c = callback_.load()) c->onAsyncNotify(data, static_cast<uint32_t>(length));
  }
  void onData2(const uint8_t* data, size_t length) override { onData(data, length); }
  void onHeartBeat() override {
    if (auto* c = callback_.load()) c->sendHeartBeat();
  }
  void onError(uint32_t code) override {
    if (auto* c = callback_.load()) c->onAsyncError(code);
  }

 private:
  std::atomic<IEvtCallback*> callback_{nullptr};
};

constexpr auto kJoinWait = boost::chrono::seconds(5);

// Takes sends off the caller's thread.
class RelayWorker {
 public:
  ~RelayWorker() { stop(); }

  void start() {
    std::lock_guard lock(mutex_);
    // thread_ is empty both before the first start and after stop(), so the worker can be started
    // again but not twice at once.
    if (thread_) return;
    io_ = std::make_unique<boost::asio::io_context>();
    work_.emplace(boost::asio::make_work_guard(*io_));
    // The thread holds a plain pointer to the context, so stop() must not destroy the context
    // while the thread runs.
    thread_ = std::make_unique<boost::thread>([io = io_.get()] { io->run(); });
    sched_param param{};
    int policy = 0;
    pthread_getschedparam(thread_->native_handle(), &policy, &param);
    if (const int err = pthread_setschedparam(thread_->native_handle(), SCHED_RR, &param); err != 0)
      qlog("[w]relay thread keeps its scheduling policy: %d", err);
    qlog("[i]starting relay thread: %p...", static_cast<const void*>(thread_.get()));
  }

  // Any thread; dropped once stopped.
  template <typename Fn>
  void post(Fn fn) {
    std::lock_guard lock(mutex_);
    // The mutex keeps io_ from being reset during the post; packets arriving while stop() waits
    // are dropped by the flag.
    if (io_ && !stopping_) boost::asio::post(*io_, std::move(fn));
  }

  // The mutex is released during the join: a running job can reach the callback through onError(),
  // and a send() from there needs the mutex in post(). Holding it would block the very thread
  // being waited for.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      if (!io_) return;
      stopping_ = true;
      io_->stop();
    }
    if (thread_) {
      if (!thread_->try_join_until(boost::chrono::steady_clock::now() + kJoinWait)) {
        thread_->interrupt();
        thread_->detach();
        // The thread still runs the context: it must outlive it.
        (void)io_.release();
      }
      qlog("[i]relay thread %p ended", static_cast<const void*>(thread_.get()));
      thread_.reset();
    }
    std::lock_guard lock(mutex_);
    // The guard refers to the context and must go before it.
    work_.reset();
    io_.reset();  // sends still queued are dropped with their packets
    stopping_ = false;
  }

 private:
  std::mutex mutex_;  // guards io_ against posts from the socket and sharer threads
  bool stopping_ = false;
  std::unique_ptr<boost::asio::io_context> io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::unique_ptr<boost::thread> thread_;
};

}  // namespace

// Members are destroyed in reverse order: the relay goes before the manager whose socket its jobs
// use, and the observer before the manager that lists it.
struct ServerSession::Impl {
  QeServerManager manager;
  SocketEvtObserver observer;
  RelayWorker relay;
};

ServerSession::ServerSession() : impl_(std::make_unique<Impl>()) {}

ServerSession::~ServerSession() { stop(); }

std::unique_ptr<ServerSession> ServerSession::create(const std::string& host, uint16_t port) {
  ServerAddress::set(host, port);
  return std::unique_ptr<ServerSession>(new ServerSession());
}

void ServerSession::setCallback(IEvtCallback* callback) { impl_->observer.setCallback(callback); }

// The order matters: setDelegate() needs the Impl that socket.start() makes, and reconnect() comes
// last so that its first event finds the observer and relay in place. True does not mean
// connected; the outcome arrives as event 1 or 4.
bool ServerSession::start() {
  QeSocket& socket = impl_->manager.socket();
  socket.start();
  socket.setDelegate(&impl_->manager);
  impl_->manager.addObserver(&impl_->observer);
  impl_->relay.start();
  socket.reconnect();
  return true;
}

bool ServerSession::send(std::vector<uint8_t> packet) {
  QeSocket* socket = &impl_->manager.socket();
  // The job owns the packet, so the caller's memory is not needed after the move.
  impl_->relay.post([socket, p = std::move(packet)] { socket->send(p.data(), p.size()); });
  return true;
}

void ServerSession::stop() {
  // Relay jobs call send() on the socket, so the relay has to end before stop() takes the socket's
  // Impl away.
  impl_->relay.stop();
  impl_->manager.socket().stop();
  impl_->manager.removeObservers();
}

}  // namespace qemedia::net
