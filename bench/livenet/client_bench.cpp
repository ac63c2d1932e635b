// The client's own entry points against the test relay: `send_session` until the relay has
// taken each payload in, and the relay's session-down frames until `on_data` has handed each
// to the host. The plain UDP loop of relay_path_bench.cpp runs in the same binary.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "livenet/test_tools/relay_join.h"
#include "livenet/core/live_net.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/test_tools/relay_node.h"
#include "livenet/test_tools/relay_service.h"
#include "livenet/test_tools/signal_server.h"
#include "livenet/test_tools/test_options.h"
#include "livenet/test_tools/transport_stack.h"

namespace {

using namespace zkrtn;

// Sends batches of payloads through a real client and a relay on the local machine, in either
// direction, and reports rate and loss. One path object is built on first use and shared by both
// benchmarks: it starts the relay, joins a bare stack, connects the client through the signal
// server and probes until both directions carry data. Sending is judged by the relay's counters,
// receiving by the host's callback count. A batch ends when its whole count has arrived or its
// time limit runs out.
constexpr int kBatch = 100;
constexpr uint64_t kRelay = 0x123456;
constexpr uint32_t kPublishedContext = 8;   // the client sends here
constexpr uint32_t kSubscribedContext = 7;  // the client receives here
// The context sits in the upper 32 bits, giving 0x700000001. The constant is widened first because
// shifting a 32-bit value by 32 is undefined.
constexpr uint64_t kStackSession = (uint64_t{kSubscribedContext} << 32) | 1;

// Turns client callbacks into conditions that the benchmark thread can wait for. One mutex guards
// the flags and the counter, and every change notifies the waiters.
class Host : public LiveNetCallback {
 public:
  void on_node(ZkrtnNodeState, uint64_t, bool, const char*) override {}
  void on_context(int32_t, uint32_t, const char*) override {}
  void on_session(ZkrtnSessionState state, uint64_t, uint32_t context, bool, bool, bool,
                  const char*) override {
    // Other states are ignored, and a flag once set is not taken back. A context other than the
    // published one counts as the subscribed one, which holds as long as just these two are
    // opened.
    if (state != ZKRTN_SESSION_NOTIFIED) return;
    std::lock_guard<std::mutex> lock(mutex_);
    (context == kPublishedContext ? published_ : subscribed_) = true;
    changed_.notify_all();
  }
  void on_data(uint32_t context, const uint8_t*, uint64_t) override {
    if (context != kSubscribedContext) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts payloads, not bytes, and includes the probes sent while the path comes up.
    ++data_;
    changed_.notify_all();
  }
  void on_event(ZkrtnEvent, const char*) override {}

  bool WaitNotified() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before sleeping, so notifications that came earlier are not missed.
    // False means 30 seconds passed without both sessions being notified.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return published_ && subscribed_; });
  }
  uint64_t data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }
  // How many arrived by `target`, waiting at most `limit`.
  uint64_t WaitData(uint64_t target, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The result of the wait is ignored on purpose: after a timeout the caller still gets the
    // count reached so far, which may also be above the target.
    changed_.wait_for(lock, limit, [&] { return data_ >= target; });
    return data_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool published_ = false;
  bool subscribed_ = false;
  uint64_t data_ = 0;
};

// One client publishing context 8 and subscribing context 7, a bare transport stack
// publishing context 7 to the relay, and the relay service routing both sides.
class ClientPath {
 public:
  ClientPath() : relay_thread_(rtc::Thread::CreateWithSocketServer()) {
    relay_thread_->Start();
    std::string relay_address;
    // The node is created on the relay's own thread. Invoke blocks until the lambda is done, so
    // the address is filled in before the service is built from it.
    relay_thread_->Invoke([&] {
      relay_ = std::make_unique<livenet_test::RelayNode>(relay_thread_.get(), kRelay);
      relay_address = relay_->address().ToString();
    });
    service_ = std::make_shared<livenet_test::RelayService>(kRelay, relay_address);
    service_->route_without_subscriber = true;
    service_->route_without_publisher = true;
    // The responder captures its own shared pointer, so it keeps the service alive without
    // referring to this object.
    auto service = service_;
    server_.set_responder(
        [service](int connection, const std::string& text) { return service->answer(connection, text); });
    const std::optional<uint16_t> network = livenet_test::JoinRelay(
        stack_, relay_thread_.get(), *relay_, 42,
        {kStackSession, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN});
    // An early return leaves ok_ false, which makes the benchmarks skip instead of measuring a
    // half-built path.
    if (!network) return;
    stack_network_ = *network;
    ZkrtnOptions options = livenet_test::TestOptions();
    std::snprintf(options.server, sizeof(options.server), "ws://127.0.0.1:%u/signal", server_.port());
    options.carry_network_traffic = true;
    client_ = create_livenet(options, &host_);
    // The checks run left to right and stop at the first failure. Waiting comes last, since both
    // sessions must be open before both can be notified.
    if (!client_ || client_->open_session(kPublishedContext, ZKRTN_SESSION_PUB) != ZKRTN_OK ||
        client_->open_session(kSubscribedContext, ZKRTN_SESSION_SUB) != ZKRTN_OK || !host_.WaitNotified()) {
      return;
    }
    // The relay learns each party's session from in-band controls sent with the pings; until
    // it knows both, probes go nowhere.
    const std::vector<uint8_t> probe(10, 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until && !ok_) {
      StackSend(probe, 1);
      client_->send_session(kPublishedContext, probe.data(), probe.size());
      // Success needs both directions: a payload at the host and a session frame finished by the
      // relay. The wait of up to 20 ms also paces the probes.
      ok_ = host_.WaitData(1, std::chrono::milliseconds(20)) > 0 &&
            relay_->counters().session_frames_done.load() > 0;
    }
  }
  // The client goes first, while the host it calls back and the relay still exist. The node is
  // then released on the thread that created it, which must still be running for that.
  ~ClientPath() {
    if (client_) destroy_livenet(&client_);
    relay_thread_->Invoke([&] { relay_.reset(); });
    relay_thread_->Stop();
  }
  bool ok() const { return ok_; }

  // Payloads the client sent that the relay took in, of `count`.
  int SendBatch(const std::vector<uint8_t>& payload, int count) {
    // The counter runs for the life of the relay, so the target is taken relative to its value
    // before sending.
    const uint64_t target = relay_->counters().session_frames_in.load() + count;
    for (int i = 0; i < count; ++i) client_->send_session(kPublishedContext, payload.data(), payload.size());
    // A batch with losses waits the full 500 ms, so loss also lowers the reported rate.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    uint64_t in = relay_->counters().session_frames_in.load();
    while (in < target && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(20));  // leave the cores to the client
      in = relay_->counters().session_frames_in.load();
    }
    // The minimum keeps the unsigned subtraction from wrapping when more arrived than expected.
    // With count 100 and target 1100, 1097 seen gives 97, and 1105 gives 100.
    return static_cast<int>(count - (target - std::min(target, in)));
  }

  // Payloads the relay handed on that reached `on_data`, of `count` the stack sent.
  int ReceiveBatch(const std::vector<uint8_t>& payload, int count) {
    // Read before sending, so that quick arrivals are not already included in the starting value.
    const uint64_t target = host_.data() + count;
    StackSend(payload, count);
    const uint64_t got = host_.WaitData(target, std::chrono::milliseconds(500));
    return static_cast<int>(count - (target - std::min(target, got)));
  }

 private:
  void StackSend(const std::vector<uint8_t>& payload, int count) {
    // Frames are built and sent on the stack's thread, and the call returns after the last one has
    // been handed over.
    stack_.thread()->Invoke([&] {
      for (int i = 0; i < count; ++i) {
        auto frame = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, offset_, kStackSession,
                                               payload.data(), static_cast<uint16_t>(payload.size()));
        // Offsets count bytes over the whole session, probes included: after one probe of 10 bytes
        // the next frame starts at 10. They must not restart between batches.
        offset_ += payload.size();
        stack_.channel()->SendPacket(frame.release(), stack_network_, kRelay);
      }
    });
  }

  std::unique_ptr<rtc::Thread> relay_thread_;
  std::unique_ptr<livenet_test::RelayNode> relay_;
  std::shared_ptr<livenet_test::RelayService> service_;
  livenet_test::SignalServer server_;
  // Declared before the client pointer and destroyed after the destructor body, so callbacks have
  // a live host until the client is gone.
  Host host_;
  LiveNet* client_ = nullptr;
  livenet_test::TransportStack stack_;
  uint16_t stack_network_ = 0;
  uint64_t offset_ = 0;
  bool ok_ = false;
};

// The first caller pays for the setup, outside its timed loop. A failed setup is kept as well, so
// later benchmarks skip at once and do not retry.
ClientPath* Path() {
  static ClientPath* path = new ClientPath();  // one client per process, kept for the run
  return path;
}

void Report(benchmark::State& state, int64_t payloads, int64_t lost) {
  state.SetItemsProcessed(payloads);
  state.counters["payloads_per_s"] = benchmark::Counter(static_cast<double>(payloads), benchmark::Counter::kIsRate);
  // An inverted rate gives time per payload: 50,000 payloads in 2 s are 0.05 / 2 = 0.025, inverted
  // 40 microseconds.
  state.counters["us_per_payload"] = benchmark::Counter(
      static_cast<double>(payloads) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["lost"] = static_cast<double>(lost);
}

// The direction is a member function chosen at compile time, so both benchmarks share the same
// loop and accounting.
template <int (ClientPath::*Batch)(const std::vector<uint8_t>&, int)>
void RunBatches(benchmark::State& state) {
  ClientPath* path = Path();
  if (!path->ok()) {
    state.SkipWithError("the client's path through the relay did not come up");
    return;
  }
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x5A);
  int64_t payloads = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    const int got = (path->*Batch)(payload, kBatch);
    // Only payloads that arrived count as items; the rest of the batch is reported as lost.
    payloads += got;
    lost += kBatch - got;
  }
  Report(state, payloads, lost);
}

void BM_ClientSendSessionToRelay(benchmark::State& state) { RunBatches<&ClientPath::SendBatch>(state); }
// Wall time is used because much of the work happens on other threads, which the CPU time of this
// thread would miss.
BENCHMARK(BM_ClientSendSessionToRelay)->Arg(100)->Arg(1338)->UseRealTime();

void BM_RelayToClientOnData(benchmark::State& state) { RunBatches<&ClientPath::ReceiveBatch>(state); }
BENCHMARK(BM_RelayToClientOnData)->Arg(100)->Arg(1338)->UseRealTime();

}  // namespace
