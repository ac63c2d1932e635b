// A local edit until the peer has it, beside an mqz_publish round trip of the same bytes. The
// board that draws runs in a board_client process of its own (the message bus keeps one
// subscriber of a topic per process); the peer is a second client of the test server in this
// process, the same receiver for both, so the difference is the board's own cost: the gesture's
// commands on the child's stdin, the stroke drawn, its operations encoded and published.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mqzclient/api/mqz_client.h"
#include "mqzclient/tests/mqz_fixture.h"
#include "mqzclient/tests/mqz_test_broker.h"
#include "quic/test_tools/test_certificates.h"
#include "rezizodivi/api/builders.h"
#include "rezizodivi/sync/canvas_comm.pb.h"
#include "rezizodivi/test_tools/tests/board_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kMaster[] =
    R"({"rezizodiviId":"board","localUserName":"ann","sponsorUserName":"ann","roomId":"7","confId":"",)"
    R"("confUserId":"1","devType":"3","startService":true})";

void reportPercentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// Whether the message carries operations on the document; with `finishing`, one that completes
// a drawn element, as the release sends.
bool drawsElement(const std::string& payload, bool finishing) {
  canvas_comm::Canvas canvas;
  if (!canvas.ParseFromString(payload) || canvas.type() != canvas_comm::CANVAS_TYPE_SVG) return false;
  for (const auto& svg : canvas.svg())
    if (!finishing || svg.op() == canvas_comm::SVG_OP_DRAW_FULL || svg.op() == canvas_comm::SVG_OP_DRAW_SUBSTITUTION)
      return true;
  return false;
}

// The server, the peer in this process and the drawing board in its own.
struct Board {
  explicit Board(benchmark::State& state) {
    dir = std::filesystem::temp_directory_path() / ("rezizodivi_peer_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    if (!broker.Start()) {
      state.SkipWithError("no server");
      return;
    }
    peer = std::make_unique<mqz_test::TestPeer>("board", broker.Url(), 99);
    if (!peer->SubscribeAndWait()) {
      state.SkipWithError("the peer does not subscribe");
      return;
    }
    client = std::make_unique<boardtest::BoardProcess>(BOARD_CLIENT, roots.path(), (dir / "ann.log").string());
    const size_t from = client->mark();
    if (!client->call(std::string("create ann ") + kMaster) || client->call("load-content") != "0" ||
        client->call("window 800 600") != "1" || client->call("transport " + broker.Url()) != "0" ||
        !client->waitForLine("cb on_transport_state establish success", from)) {
      state.SkipWithError(("the board does not come up: " + client->log()).c_str());
      return;
    }
    rodezi::GraphBuilder pen;
    pen.setStroke("#d02020").setLineWidth(4);
    client->call("drawing " + pen.Graph("freehand").Stroke().Build());
    ok = true;
  }
  ~Board() {
    client.reset();
    peer.reset();
    std::filesystem::remove_all(dir);
  }

  // Waits for a message that draws (or with `finishing`, completes) an element, pumping the
  // peer; the messages since `from` (its index in what the peer received), or none after the
  // ceiling.
  std::vector<std::string> awaitElement(size_t from, Clock::time_point deadline, bool finishing = true) {
    for (;;) {
      peer->Pump();
      {
        std::lock_guard lock(peer->received.lock);
        const auto& data = peer->received.data;
        for (size_t i = from; i < data.size(); ++i)
          if (drawsElement(data[i], finishing)) return {data.begin() + long(from), data.begin() + long(i) + 1};
      }
      if (Clock::now() > deadline) return {};
      std::this_thread::yield();
    }
  }

  // The commands of one stroke, sent without waiting for their answers: its press and first
  // motion, and the rest of it.
  void strokeStart(int n) {
    const int y = 40 + (n * 7) % 500;
    client->send("press 100 " + std::to_string(y));
    client->send("move 150 " + std::to_string(y + 3));
  }
  void strokeEnd(int n) {
    const int y = 40 + (n * 7) % 500;
    for (int i = 2; i < 8; ++i) client->send("move " + std::to_string(100 + 50 * i) + " " + std::to_string(y + 3 * i));
    client->send("release 500 " + std::to_string(y + 24));
  }
  void stroke(int n) {
    strokeStart(n);
    strokeEnd(n);
  }

  net::test::ScopedTrustedTestRoots roots;
  mqz_test::MqzTestBroker broker;
  std::unique_ptr<mqz_test::TestPeer> peer;
  std::unique_ptr<boardtest::BoardProcess> client;
  std::filesystem::path dir;
  bool ok = false;
};

// From a stroke's first command on the drawing board's stdin until the peer has the operation
// that completes it; the messages of the last stroke are kept for the round trip below.
std::vector<std::string> gStrokeMessages;

void BM_LocalStrokeUntilThePeerHasIt(benchmark::State& state) {
  Board board(state);
  if (!board.ok) return;
  std::vector<double> us;
  size_t bytes = 0;
  int n = 0;
  for (auto _ : state) {
    const size_t from = board.peer->received.Count();
    const auto t0 = Clock::now();
    board.stroke(n++);
    auto messages = board.awaitElement(from, t0 + 10s);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (messages.empty()) return state.SkipWithError("the peer never had the stroke");
    bytes += messages.back().size();
    gStrokeMessages = std::move(messages);
  }
  state.counters["messages"] = double(gStrokeMessages.size());
  state.SetBytesProcessed(int64_t(bytes));
  reportPercentiles(state, us);
}
BENCHMARK(BM_LocalStrokeUntilThePeerHasIt)->Iterations(300)->UseRealTime();

// Strokes back to back above wait on the messenger's send period (later operations go at most
// every 66 ms); here the board has been idle past it, so the stroke's first operation goes at
// once: its press and first motion until the peer has them.
void BM_StrokeStartAfterIdleUntilThePeerHasIt(benchmark::State& state) {
  Board board(state);
  if (!board.ok) return;
  std::vector<double> us;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(100ms);
    const size_t from = board.peer->received.Count();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    board.strokeStart(n);
    const bool seen = !board.awaitElement(from, t0 + 10s, false).empty();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    state.PauseTiming();
    if (!seen) return state.SkipWithError("the peer never had the stroke");
    const size_t rest = board.peer->received.Count();
    board.strokeEnd(n++);
    if (board.awaitElement(rest, Clock::now() + 10s).empty()) return state.SkipWithError("the stroke never ended");
    state.ResumeTiming();
  }
  reportPercentiles(state, us);
}
BENCHMARK(BM_StrokeStartAfterIdleUntilThePeerHasIt)->Iterations(100)->UseRealTime();

// The same stroke's messages through mqz_publish from this process to the same peer: the floor
// under the stroke above.
void BM_MqzPublishOfTheStrokeUntilThePeerHasIt(benchmark::State& state) {
  if (gStrokeMessages.empty()) return state.SkipWithError("no stroke to send: run the stroke first");
  net::test::ScopedTrustedTestRoots roots;
  mqz_test::MqzTestBroker broker;
  if (!broker.Start() || mqz_start() != MQZ_OK) return state.SkipWithError("no server");
  mqz_test::TestPeer peer("board", broker.Url(), 99);
  if (!peer.SubscribeAndWait()) return state.SkipWithError("the peer does not subscribe");
  const MQZ_Topic sender = mqz_test::MakeTopic("board", broker.Url(), 0, 1);
  mqz_test::Received ignored;
  mqz_subscribe(&sender, &ignored, mqz_test::Received::Callbacks());
  mqz_test::Eventually([&] { return broker.Subscribers("board") == 2; });
  std::vector<double> us;
  size_t bytes = 0;
  for (auto _ : state) {
    const size_t from = peer.received.Count();
    const auto t0 = Clock::now();
    for (const auto& m : gStrokeMessages)
      while (mqz_publish(m.data(), uint32_t(m.size()), &sender, nullptr, 0) == MQZ_ERR_BACKLOG) std::this_thread::yield();
    const auto deadline = t0 + 10s;
    while (peer.received.Count() < from + gStrokeMessages.size() && Clock::now() < deadline) peer.Pump();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (peer.received.Count() < from + gStrokeMessages.size()) return state.SkipWithError("the peer missed a message");
    bytes += gStrokeMessages.back().size();
  }
  state.SetBytesProcessed(int64_t(bytes));
  reportPercentiles(state, us);
  mqz_unsubscribe(&sender);
  mqz_stop();
}
BENCHMARK(BM_MqzPublishOfTheStrokeUntilThePeerHasIt)->Iterations(300)->UseRealTime();

}  // namespace
