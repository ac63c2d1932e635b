// Messages of 256 bytes: how many mqz_publish delivers per second to the broker, and how long a
// publication takes from mqz_publish to the other subscriber's hands, next to the same bytes
// over one loopback TCP connection.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mqzclient/api/mqz_client.h"
#include "mqzclient/proto/mqz_comm.pb.h"
#include "mqzclient/tests/mqz_fixture.h"
#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/test_tools/test_certificates.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kMessageSize = 256;

struct Counter {
  std::atomic<int> received{0};
  std::atomic<int64_t> last_ns{0};
  static void OnData(const char*, uint32_t, void* user) {
    auto* self = static_cast<Counter*>(user);
    self->last_ns.store(Clock::now().time_since_epoch().count());
    self->received.fetch_add(1);
  }
  static void OnEvent(MQZ_EVENT_TYPE, const char*, void*) {}
};

void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// mqz_publish until the broker has taken every message, in bursts of range(0) messages. Every
// message is a QUIC request of its own and the connection opens at most 100 streams at a
// time: a larger burst loses what does not fit, and the topic's resend a second later brings
// it.
void BM_MqzPublishRate(benchmark::State& state) {
  const int burst = static_cast<int>(state.range(0));
  net::test::ScopedTrustedTestRoots roots;
  mqz_test::MqzTestBroker broker;
  if (!broker.Start() || mqz_start() != MQZ_OK) {
    state.SkipWithError("no broker");
    return;
  }
  const MQZ_Topic topic = mqz_test::MakeTopic("bench", broker.Url(), 0, 1);
  Counter counter;
  mqz_subscribe(&topic, &counter, {&Counter::OnData, &Counter::OnEvent, nullptr});
  mqz_test::Eventually([&] { return broker.Subscribers("bench") == 1; });
  const std::string message(kMessageSize, 'm');
  int sent = 0;
  for (auto _ : state) {
    for (int done = 0; done < 1000; done += burst) {
      for (int i = 0; i < burst; ++i) {
        while (mqz_publish(message.data(), kMessageSize, &topic, nullptr, 0) == MQZ_ERR_BACKLOG) {
          std::this_thread::yield();
        }
        ++sent;
      }
      while (broker.Received(mqz_comm::PUBLISH) < sent) std::this_thread::yield();
    }
  }
  state.SetItemsProcessed(sent);
  mqz_unsubscribe(&topic);
  mqz_stop();
}
BENCHMARK(BM_MqzPublishRate)
    ->Arg(20)
    ->Arg(50)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The interface's own cost: mqz_publish to an in-process topic until its subscriber has them.
void BM_MqzPublishInProcess(benchmark::State& state) {
  if (mqz_start() != MQZ_OK) {
    state.SkipWithError("no engine");
    return;
  }
  const MQZ_Topic topic = mqz_test::MakeTopic("local", "", 1, 0);
  Counter counter;
  mqz_subscribe(&topic, &counter, {&Counter::OnData, &Counter::OnEvent, nullptr});
  const std::string message(kMessageSize, 'p');
  int sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      while (mqz_publish(message.data(), kMessageSize, &topic, nullptr, 0) == MQZ_ERR_BACKLOG) {
        std::this_thread::yield();
      }
      ++sent;
    }
    while (counter.received.load() < sent) std::this_thread::yield();
  }
  state.SetItemsProcessed(sent);
  mqz_unsubscribe(&topic);
  mqz_stop();
}
BENCHMARK(BM_MqzPublishInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// From mqz_publish to the other subscriber's callback, one message at a time.
void BM_MqzPublishToSubscriberLatency(benchmark::State& state) {
  net::test::ScopedTrustedTestRoots roots;
  mqz_test::MqzTestBroker broker;
  if (!broker.Start() || mqz_start() != MQZ_OK) {
    state.SkipWithError("no broker");
    return;
  }
  const MQZ_Topic sender = mqz_test::MakeTopic("bench", broker.Url(), 0, 1);
  // The subscriber is a second client of its own, pumped by a thread as its worker.
  mqz_test::TestPeer peer("bench", broker.Url(), 2);
  peer.Subscribe();
  Counter ignored;
  mqz_subscribe(&sender, &ignored, {&Counter::OnData, &Counter::OnEvent, nullptr});
  mqz_test::Eventually([&] { return broker.Subscribers("bench") == 2; });
  const std::string message(kMessageSize, 'l');
  std::vector<double> us;
  size_t seen = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    mqz_publish(message.data(), kMessageSize, &sender, nullptr, 0);
    const auto deadline = t0 + std::chrono::seconds(10);
    while (peer.received.Count() <= seen && Clock::now() < deadline) peer.Pump();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ++seen;
  }
  ReportPercentiles(state, us);
  mqz_unsubscribe(&sender);
  mqz_stop();
}
BENCHMARK(BM_MqzPublishToSubscriberLatency)->Iterations(2000)->UseRealTime();

// A connected pair of loopback TCP sockets.
bool TcpPair(int* writer, int* reader) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listener);
    return false;
  }
  *writer = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(*writer, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return false;
  *reader = accept(listener, nullptr, nullptr);
  close(listener);
  const int one = 1;
  setsockopt(*writer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return *reader >= 0;
}

bool ReadAll(int fd, char* out, size_t n) {
  while (n > 0) {
    const ssize_t got = read(fd, out, n);
    if (got <= 0) return false;
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Both ends of one loopback TCP connection, closed at the end.
struct TcpLoopback {
  explicit TcpLoopback(benchmark::State& state) {
    ok = TcpPair(&writer, &reader);
    if (!ok) state.SkipWithError("no socket");
  }
  int writer = -1;
  int reader = -1;
  bool ok = false;
  ~TcpLoopback() {
    if (writer >= 0) close(writer);
    if (reader >= 0) close(reader);
  }
};

void BM_TcpLoopbackRate(benchmark::State& state) {
  TcpLoopback tcp(state);
  if (!tcp.ok) return;
  const std::string message(kMessageSize, 't');
  int64_t sent = 0;
  for (auto _ : state) {
    std::thread drain([&] {
      std::vector<char> buffer(kMessageSize * 1000);
      ReadAll(tcp.reader, buffer.data(), buffer.size());
    });
    for (int i = 0; i < 1000; ++i) {
      if (write(tcp.writer, message.data(), kMessageSize) != static_cast<ssize_t>(kMessageSize))
        break;
      ++sent;
    }
    drain.join();
  }
  state.SetItemsProcessed(sent);
}
BENCHMARK(BM_TcpLoopbackRate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TcpLoopbackLatency(benchmark::State& state) {
  TcpLoopback tcp(state);
  if (!tcp.ok) return;
  const std::string message(kMessageSize, 't');
  std::vector<char> buffer(kMessageSize);
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (write(tcp.writer, message.data(), kMessageSize) != static_cast<ssize_t>(kMessageSize))
      break;
    ReadAll(tcp.reader, buffer.data(), kMessageSize);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  ReportPercentiles(state, us);
}
BENCHMARK(BM_TcpLoopbackLatency)->Iterations(2000)->UseRealTime();

}  // namespace
