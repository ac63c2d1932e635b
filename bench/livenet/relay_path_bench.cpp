// Session frames from one client stack through a relay node to another, against a plain UDP
// loop on the same path (a sender, a forwarding socket, a receiver), in one run.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "livenet/test_tools/relay_join.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/test_tools/relay_node.h"
#include "livenet/test_tools/transport_stack.h"

namespace {

// Pushes batches of session frames from one stack through the relay to a second stack, and the
// same number of datagrams through three plain sockets, then reports both with the same counters.
// The relay path is built once and probed until a frame gets through; a receive callback counts
// arrivals and wakes the waiting batch. The plain loop creates its sockets and forwarding thread
// for each run and drains the receiver itself. Both sides give up on missing packets after a limit
// and count them as lost.
constexpr int kBatch = 100;
constexpr uint64_t kRelay = 777;
// Both sessions share the upper half, 7, and differ in the lower half, which makes them two ends
// of one context and not the same session.
constexpr uint64_t kPublished = (uint64_t{7} << 32) | 1;
constexpr uint64_t kSubscribed = (uint64_t{7} << 32) | 2;

// A publishes, B subscribes, both synced with the relay.
class RelayPath : public sigslot::has_slots {
 public:
  RelayPath() : relay_thread_(rtc::Thread::CreateWithSocketServer()) {
    relay_thread_->Start();
    // The node is created on the relay thread, and the blocking call guarantees it exists before
    // the stacks join.
    relay_thread_->Invoke([&] { relay_ = std::make_unique<livenet_test::RelayNode>(relay_thread_.get(), kRelay); });
    Join(a_, 42, {kPublished, zkrtn::STREAM_PUBLISH, zkrtn::SESSION_CONTROL_OPEN});
    Join(b_, 43, {kSubscribed, zkrtn::STREAM_SUBSCRIBE, zkrtn::SESSION_CONTROL_OPEN});
    // Connected on the receiving stack's thread and before the first probe, so the first forwarded
    // frame is counted.
    b_.thread()->Invoke([&] { b_.channel()->SignalReadPacket.connect(this, &RelayPath::OnRead); });
    // Controls go with the 90 ms pings; wait until the relay forwards.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<uint8_t> probe(10, 1);
    // Sends a small frame every 20 ms until one arrives or 10 seconds pass. On timeout ok_ stays
    // false and the benchmark is skipped.
    while (received_ == 0 && std::chrono::steady_clock::now() < until) {
      Send(probe, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ok_ = received_ > 0;
  }
  ~RelayPath() override {
    // Released on the thread it was created on, which has to be running for the call and is
    // stopped afterwards.
    relay_thread_->Invoke([&] { relay_.reset(); });
    relay_thread_->Stop();
  }
  bool ok() const { return ok_; }

  // Sends `count` frames and waits for them; the number that arrived.
  int Batch(const std::vector<uint8_t>& payload, int count) {
    // The count is never reset and includes probes, so each batch sets its goal relative to the
    // current value.
    const uint64_t target = received_ + count;
    Send(payload, count);
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers frames that arrived before the wait began. A batch with a missing frame
    // takes the full 500 ms.
    arrived_.wait_for(lock, std::chrono::milliseconds(500), [&] { return received_ >= target; });
    // Capped so that extra arrivals cannot wrap the unsigned difference: with count 100 and target
    // 350, 348 received gives 98, and 360 gives 100.
    return static_cast<int>(count - (target - std::min<uint64_t>(target, received_)));
  }

 private:
  void Join(livenet_test::TransportStack& stack, uint64_t node, cricket::CarriedSession session) {
    livenet_test::JoinRelay(stack, relay_thread_.get(), *relay_, node, session);
  }
  void Send(const std::vector<uint8_t>& payload, int count) {
    a_.thread()->Invoke([&] {
      // Looked up once per batch on the stack's own thread; with no network listed, id 0 is used.
      const uint16_t id = a_.channel()->GetNetworkIDs().empty() ? 0 : a_.channel()->GetNetworkIDs()[0];
      for (int i = 0; i < count; ++i) {
        auto frame = zkrtn::SessionFrame::init(zkrtn::FRAME_SESSION_UP, offset_, kPublished,
                                               payload.data(), static_cast<uint16_t>(payload.size()));
        // The offset is the position in bytes within the session and keeps growing across probes
        // and batches: frames of 100 bytes after one 10-byte probe start at 10, 110, 210.
        offset_ += payload.size();
        a_.channel()->SendPacket(frame.release(), id, kRelay);
      }
    });
  }
  void OnRead(cricket::P2PTransportChannel*, uint16_t, uint64_t, uint64_t, const uint8_t*, size_t,
              int64_t) {
    // Counts every packet the channel delivers, without looking at its content, under the lock
    // that the waiting batch uses.
    std::lock_guard<std::mutex> lock(mutex_);
    ++received_;
    arrived_.notify_all();
  }

  std::unique_ptr<rtc::Thread> relay_thread_;
  std::unique_ptr<livenet_test::RelayNode> relay_;
  livenet_test::TransportStack a_;
  livenet_test::TransportStack b_;
  uint64_t offset_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  uint64_t received_ = 0;
  bool ok_ = false;
};

// Built by the first benchmark run and reused for all payload sizes, so joining the relay is not
// timed.
RelayPath* Path() {
  static RelayPath* path = new RelayPath();  // kept for the whole run
  return path;
}

void Report(benchmark::State& state, int64_t frames, int64_t lost) {
  state.SetItemsProcessed(frames);
  state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  // Scaled to millions and inverted to get microseconds per packet: 20,000 frames in 1 s are 0.02,
  // inverted 50.
  state.counters["us_per_packet"] = benchmark::Counter(
      static_cast<double>(frames) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_RelayedFrames(benchmark::State& state) {
  RelayPath* path = Path();
  if (!path->ok()) {
    state.SkipWithError("the relay path did not come up");
    return;
  }
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x5A);
  int64_t frames = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    const int got = path->Batch(payload, kBatch);
    // Lost frames are left out of the rate, but the time spent waiting for them is in it.
    frames += got;
    lost += kBatch - got;
  }
  Report(state, frames, lost);
}
BENCHMARK(BM_RelayedFrames)->Arg(100)->Arg(500)->Arg(1338)->UseRealTime();

// Opens a UDP socket on the loopback interface and returns it; the caller must close it. The
// address it ended up with is written to the argument.
int LoopbackSocket(sockaddr_in* bound) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is zero, so the system picks a free one, and getsockname below is needed to learn
  // which.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(*bound);
  getsockname(fd, reinterpret_cast<sockaddr*>(bound), &length);
  // Asks for large buffers because a whole batch is sent before the receiver reads: 100 datagrams
  // of 1372 bytes are already 137,200 bytes before any bookkeeping.
  const int size = 524288;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  return fd;
}

// sendto → a forwarding socket on its own thread → recvfrom, the same path without transport.
void BM_PlainUdpLoop(benchmark::State& state) {
  sockaddr_in sender_address{}, forward_address{}, receiver_address{};
  const int sender = LoopbackSocket(&sender_address);
  const int forward = LoopbackSocket(&forward_address);
  const int receiver = LoopbackSocket(&receiver_address);
  std::atomic<bool> running{true};
  // The thread uses the socket, the flag and the receiver address by reference, so it must be
  // joined before this function returns.
  std::thread forwarder([&] {
    std::vector<uint8_t> buffer(2048);
    pollfd entry{forward, POLLIN, 0};
    while (running) {
      // The 50 ms limit lets the thread notice the stop flag even when nothing arrives.
      if (poll(&entry, 1, 50) <= 0) continue;
      const ssize_t n = recv(forward, buffer.data(), buffer.size(), 0);
      if (n > 0) {
        sendto(forward, buffer.data(), static_cast<size_t>(n), 0,
               reinterpret_cast<sockaddr*>(&receiver_address), sizeof(receiver_address));
      }
    }
  });
  // Adds 34 bytes to the nominal size, so an argument of 1338 sends 1372 bytes.
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)) + 16 + 2 + 16, 0x5A);
  std::vector<uint8_t> buffer(2048);
  int64_t frames = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      sendto(sender, payload.data(), payload.size(), 0,
             reinterpret_cast<sockaddr*>(&forward_address), sizeof(forward_address));
    }
    int got = 0;
    pollfd entry{receiver, POLLIN, 0};
    // The limit applies to each wait, not to the batch: reading goes on while datagrams keep
    // coming and stops after 500 ms of silence.
    while (got < kBatch && poll(&entry, 1, 500) > 0) {
      if (recv(receiver, buffer.data(), buffer.size(), 0) > 0) ++got;
    }
    frames += got;
    lost += kBatch - got;
  }
  // The order matters: stop the thread, wait for it, then close the sockets. Closing first would
  // leave the thread polling a descriptor that is no longer its own.
  running = false;
  forwarder.join();
  close(sender);
  close(forward);
  close(receiver);
  Report(state, frames, lost);
}
// Wall time again, since the forwarding runs on another thread. The sizes match those of the
// relayed benchmark, so results pair up.
BENCHMARK(BM_PlainUdpLoop)->Arg(100)->Arg(500)->Arg(1338)->UseRealTime();

}  // namespace
