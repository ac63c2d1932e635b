// Life of the client: construction, the two threads, the bounded hand-over to the worker
// thread, the two channels and destruction.
#include "livenet/core/live_net_imp.h"

#include <pthread.h>
#include <sched.h>

#include <boost/asio/post.hpp>
#include <future>

#include "livenet/core/packet/control_packet.h"
#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/basic_port_allocator.h"
#include "livenet/rtc_base/network.h"
#include "livenet/wrapper_websocketpp_client.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/network_monitor.h"
#include "platform/rtcbase/socket_server.h"

namespace zkrtn {

namespace {

// Puts the calling thread under first-in-first-out real-time scheduling, three below the
// policy's top (or one above its bottom on a narrow range). Where the system refuses it the
// thread keeps its scheduling, silently.
void RaiseThreadPriority(const char* prefix) {
  const int lowest = sched_get_priority_min(SCHED_FIFO);
  const int highest = sched_get_priority_max(SCHED_FIFO);
  if (lowest == -1 || highest == -1 || highest - lowest < 3) return;
  sched_param param{};
  // With the usual Linux range of 1 to 99 this gives 96. On a range of 1 to 4, 4 - 3 is not above
  // 1, so the second arm gives 2.
  param.sched_priority = highest - 3 > lowest ? highest - 3 : lowest + 1;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0) return;
  RTC_LOG(LS_INFO) << prefix << " pthread_setschedparam worked, policy=" << SCHED_FIFO
                   << ", pri=" << param.sched_priority << ", max_pri=" << highest - 1;
}

}  // namespace
namespace {

constexpr int kSocketBufferBytes = 524288;

}  // namespace

// Starts no thread and opens no connection: start_worker and the two create calls do that. The
// work guard made here keeps io_->run() from returning while the queue is empty.
LiveNetImp::LiveNetImp(const ZkrtnOptions& options, LiveNetCallback* callback)
    : options_(options),
      callback_(callback),
      io_(std::make_shared<boost::asio::io_context>()),
      work_guard_(std::make_shared<
                  boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          io_->get_executor())) {
  // The server text is the host's: a missing terminator must not run past the record.
  options_.server[sizeof(options_.server) - 1] = '\0';
}

// std::thread reports a failed start by throwing, which becomes false here, and worker_ then stays
// not joinable.
bool LiveNetImp::start_worker() {
  try {
    worker_ = std::thread([this] { run_s(); });
  } catch (const std::system_error&) {
    return false;
  }
  // Linux takes at most 15 characters for a thread name; a longer one would be refused.
  pthread_setname_np(worker_.native_handle(), "rtn-signal");
  return true;
}

void LiveNetImp::run_s() {
  RaiseThreadPriority("[signal channel]");
  // Stored before the first handler runs, so on_worker_thread() already holds for tasks that were
  // queued before the thread got this far.
  worker_id_ = std::this_thread::get_id();
  // An exception from a handler leaves run() without stopping the context, so the loop enters
  // run() again and the remaining handlers still execute. It ends once the context is stopped, by
  // stop() or by running out of work after the guard is gone.
  while (!io_->stopped()) {
    try {
      const size_t executed = io_->run();
      RTC_LOG(LS_INFO) << "worker thread exit. total executed task:" << executed;
    } catch (const std::exception& e) {
      RTC_LOG(LS_ERROR) << "boost io_context::run throw " << e.what();
    }
  }
}

// Three results: the task's own value, false when a queued task threw, and null when the time ran
// out. The limit covers the wait in the queue as well as the run itself.
std::optional<bool> LiveNetImp::hand_over(std::function<bool()> task, int timeout_ms) {
  // Queueing from the worker would make it wait for itself until the time-out. An exception thrown
  // by a task run in place goes straight to the caller.
  if (on_worker_thread()) return task();
  // Shared with the queued handler, which may outlive this wait.
  auto packaged = std::make_shared<std::packaged_task<bool()>>(std::move(task));
  std::future<bool> result = packaged->get_future();
  boost::asio::post(*io_, [packaged] { (*packaged)(); });
  if (result.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
    return std::nullopt;
  }
  // The packaged task keeps an exception inside the future, so it comes out here on the waiting
  // thread and not in run_s.
  try {
    return result.get();
  } catch (const std::exception& e) {
    RTC_LOG(LS_ERROR) << "worker task failed. " << e.what();
    return false;
  }
}

bool LiveNetImp::create_signal_channel() {
  // With no worker started and no thread adopted, nothing would run the task and the caller would
  // wait the full 3000 ms for a certain failure.
  if (!worker_.joinable() && worker_id_.load() == std::thread::id()) return false;
  const std::string url = options_.server;
  RTC_LOG(LS_INFO) << "[signal channel] create and connect to " << url;
  const std::optional<bool> done = hand_over(
      [this, url] {
        try {
          std::unique_ptr<IWebsocketClient> client;
          if (signal_client_factory_) {
            client = signal_client_factory_(url, options_.user, this);
          } else if (url.compare(0, 3, "wss") == 0) {
            client = std::make_unique<WebsocketClient>(url, options_.user, this);
          } else {
            client = std::make_unique<WebsocketClientForTest>(url, options_.user, this);
          }
          // Assigned only once the construction has succeeded; a constructor that throws leaves
          // the member as it was.
          signal_client_ = std::move(client);
          signal_client_->init(*io_, signal_lookup_);
          signal_client_->connect();
          // The empty error code stands for a timer that fired normally: the first round runs at
          // once, inside this task, and arms the timer for the next one.
          periodic_check({});
          periodic_keepalive({});
          return true;
        } catch (const std::exception& e) {
          RTC_LOG(LS_ERROR) << "[signal channel] start periodic check failed. " << e.what();
          return false;
        }
      },
      kChannelWaitMs);
  if (!done) {
    RTC_LOG(LS_ERROR) << "[signal channel] task execution timeout";
    return false;
  }
  return *done;
}

// True means that the transport thread runs and its set-up is queued, not that sockets exist.
// Until BInitializeOnSocketThread has got that far channel_ is null, which GetTransportStats
// allows for.
bool LiveNetImp::create_transport_channel() {
  RTC_LOG(LS_INFO) << "[transport channel] create";
  const std::optional<bool> done = hand_over(
      [this] {
        transport_thread_.reset();
        std::unique_ptr<rtc::Thread> thread = rtc::Thread::CreateWithSocketServer();
        if (!thread || !thread->SetName("rtn-transport") || !thread->Start()) {
          RTC_LOG(LS_ERROR) << "[transport channel] start socket thread failed!";
          return false;
        }
        transport_thread_ = std::move(thread);
        // Posted only after the member is set, because the set-up reads transport_thread_ from the
        // new thread.
        transport_thread_->Post([this] { BInitializeOnSocketThread(); });
        return true;
      },
      kChannelWaitMs);
  if (!done) {
    RTC_LOG(LS_ERROR) << "[transport channel] task execution timeout";
    return false;
  }
  return *done;
}

namespace {
// One factory for the whole process, built on first use. While it is empty,
// BInitializeOnSocketThread makes the system's network manager.
LiveNetImp::NetworkManagerFactory& NetworkManagerFactoryForTesting() {
  static LiveNetImp::NetworkManagerFactory factory;
  return factory;
}
}  // namespace

void LiveNetImp::set_network_manager_factory_for_testing(NetworkManagerFactory factory) {
  NetworkManagerFactoryForTesting() = std::move(factory);
}

// Builds from the bottom up, as each object takes a raw pointer to an earlier one: network
// manager, socket factory, allocator, channel. The signals are connected before gathering starts,
// so that the first candidates are not missed.
void LiveNetImp::BInitializeOnSocketThread() {
  RTC_LOG(LS_INFO) << "[transport channel] begin";
  RaiseThreadPriority("[transport channel]");
  const NetworkManagerFactory& factory = NetworkManagerFactoryForTesting();
  // The system's notices of link and address changes reach the manager at once, so that a
  // port whose interface came back follows it; the manager binds the sockets to networks.
  network_manager_ = factory ? factory()
                             : std::make_unique<rtc::BasicNetworkManager>(
                                   nullptr, nullptr, rtc::CreateNetworkMonitor());
  if (rtc::SocketServer* server = transport_thread_->socketserver()) {
    server->set_network_binder(network_manager_.get());
  }
  connect_transport_signals();
  socket_factory_ = std::make_unique<rtc::BasicPacketSocketFactory>(transport_thread_.get());
  allocator_ =
      std::make_unique<cricket::BasicPortAllocator>(network_manager_.get(), socket_factory_.get());
  allocator_->Initialize();
  allocator_->set_flags(allocator_->flags() | cricket::kFlagDisableTcp |
                        cricket::kFlagSkipLinkLocalNetworks);
  channel_ = std::make_unique<cricket::P2PTransportChannel>(allocator_.get());
  channel_->SetOption(rtc::Socket::OPT_SNDBUF, kSocketBufferBytes);
  channel_->SetOption(rtc::Socket::OPT_RCVBUF, kSocketBufferBytes);
  connect_channel_signals();
  connect_receive_signals();
  if (options_.enable_network_enumeration) {
    auto session = allocator_->CreateSession();
    // The raw pointer is taken before the move, which leaves session empty. The channel owns the
    // session by the time it starts.
    cricket::PortAllocatorSession* started = session.get();
    channel_->AddAllocatorSession(std::move(session));
    started->StartGettingPorts();
  } else {
    // The extra flag goes into this call's argument only; the allocator's own flags stay as set
    // above.
    channel_->MaybeStartGathering(allocator_->flags() | cricket::kFlagAnyAddressOnly);
  }
}

// Takes down in the reverse order of the set-up, so that no object outlives one it points to.
void LiveNetImp::DestroyOnSocketThread() {
  channel_.reset();
  allocator_.reset();
  socket_factory_.reset();
  if (rtc::SocketServer* server = transport_thread_->socketserver()) {
    // The socket server holds a raw pointer to the manager, so it has to let go before the manager
    // is destroyed.
    server->set_network_binder(nullptr);
  }
  network_manager_.reset();
  RTC_LOG(LS_INFO) << "[transport channel] end";
}

bool LiveNetImp::invoke_on_transport(const std::function<void()>& task) {
  if (!transport_thread_) return false;
  return transport_thread_->Invoke(task);
}

// Gives default-constructed stats when there is no transport thread or no channel yet. The lambda
// may capture the local by reference because the call waits for it to finish. The caller blocks
// meanwhile, so the transport thread must not be waiting for the caller.
cricket::IceTransportStats LiveNetImp::GetTransportStats() {
  cricket::IceTransportStats stats;
  invoke_on_transport([&] {
    if (channel_) channel_->GetStats(&stats);
  });
  return stats;
}

void LiveNetImp::dispose_signal_channel() {
  RTC_LOG(LS_INFO) << "[signal channel] dispose";
  const std::optional<bool> done = hand_over(
      [this] {
        // The cancelled waits still run their handlers once, which make new timers.
        if (check_timer_) check_timer_->cancel();
        check_timer_.reset();
        if (keepalive_timer_) keepalive_timer_->cancel();
        keepalive_timer_.reset();
        // The client is disconnected but not destroyed here; the destructor releases it after the
        // worker has been joined.
        if (signal_client_) {
          signal_client_->disconnect();
          signal_client_->uninit();
        }
        // Cleared on the worker thread, which owns these tables. A later round of periodic_check
        // then finds no node, session or context to act on.
        nodes_.clear();
        contexts_.clear();
        sessions_.clear();
        return true;
      },
      kChannelWaitMs);
  if (!done) {
    RTC_LOG(LS_ERROR) << "[signal channel] task execution timeout";
    return;
  }
  RTC_LOG(LS_INFO) << "[signal channel] disposed";
}

void LiveNetImp::dispose_transport_channel() {
  RTC_LOG(LS_INFO) << "[transport channel] dispose";
  const std::optional<bool> done = hand_over(
      [this] {
        if (transport_thread_) {
          // The order matters: the objects are destroyed on their own thread while it still runs,
          // then messages queued for this object are dropped, and only then does the thread stop.
          // A second call finds no thread and does nothing.
          transport_thread_->Invoke([this] { DestroyOnSocketThread(); });
          transport_thread_->Clear(this);
          transport_thread_->Stop();
          transport_thread_.reset();
        }
        return true;
      },
      kChannelWaitMs);
  if (!done) {
    RTC_LOG(LS_ERROR) << "[transport channel] task execution timeout";
    return;
  }
  RTC_LOG(LS_INFO) << "[transport channel] disposed";
}

LiveNetImp::~LiveNetImp() {
  work_guard_.reset();
  if (worker_.joinable()) {
    // An empty marker task: when it has run, the handlers queued before it have run too, so they
    // are not lost to the stop() below.
    const std::optional<bool> done = hand_over(
        [] {
          RTC_LOG(LS_WARNING) << "[signal channel] thread exit flag";
          return true;
        },
        kChannelWaitMs);
    if (!done) {
      RTC_LOG(LS_ERROR) << "[signal channel] task execution timeout, livenet dtor dangerous";
    }
  }
  try {
    // Releasing the guard is not enough, since a pending timer also keeps run() going. stop()
    // makes it return, and without that the join below would not end.
    io_->stop();
  } catch (const std::exception& e) {
    RTC_LOG(LS_ERROR) << "worker thread boost io service throw exception:" << e.what();
  }
  RTC_LOG(LS_INFO) << "worker thread exit...";
  if (worker_.joinable()) worker_.join();
  RTC_LOG(LS_INFO) << "worker thread exit done.";
  // Reached when dispose_transport_channel was not called or did not get to run. The worker is
  // already joined, so this thread can use the member without a hand-over.
  if (transport_thread_) {
    RTC_LOG(LS_ERROR) << "transport thread is dropped, stop it here";
    transport_thread_->Invoke([this] { DestroyOnSocketThread(); });
    transport_thread_->Clear(this);
    transport_thread_->Stop();
    transport_thread_.reset();
    RTC_LOG(LS_ERROR) << "transport thread is dropped, stop done";
  }
  // The timers and the signalling client live on the stopped context: they go before it.
  check_timer_.reset();
  keepalive_timer_.reset();
  signal_client_.reset();
  // Records still held report to this object while it is being destroyed: detach them.
  for (auto& entry : nodes_) entry.second->set_callback(nullptr);
  for (auto& entry : sessions_) entry.second->set_callback(nullptr);
}

void LiveNetImp::on_event(ZkrtnEvent event, const std::string& text) {
  LiveNetCallback* callback = callback_;
  // The handler holds copies of the pointer and the text and does not touch this object. The
  // host's text pointer is good only during the call. A null callback drops the event.
  boost::asio::post(*io_, [callback, event, text] {
    if (callback) callback->on_event(event, text.c_str());
  });
}

// From the top: 32 bits of context, 16 of salt, the fixed digit 3, 12 of network. Context 5, salt
// 2 and network 7 give 0x0000000500023007. The same inputs give the same id, so it serves as the
// key into sessions_; another salt gives the context new ids.
uint64_t LiveNetImp::session_id_on_network(uint32_t context_id, uint16_t network_id) const {
  return (static_cast<uint64_t>(context_id) << 32) | (static_cast<uint64_t>(salt_) << 16) | 0x3000 |
         (network_id & 0xFFF);
}

}  // namespace zkrtn
