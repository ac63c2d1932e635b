// The board as the dev host shows it: a master board of the rezizodivi library in the host's
// board plugin, drawing into the host's pixel buffer whose frames go to the window's texture.
// With 1,000, 10,000 and 30,000 strokes on the page (the argument), the window's wheel zooms
// and panning drags, fed as the engine sends them; the counter "fps" is the frames that reached
// the texture per second while they ran, against the board's own frame rate of 60.
// Beside it, two participants on the dev host's message bus (the broker over our QUIC on
// loopback): a colleague's process masters a board and draws a stroke; the time until the
// user's window shows it, as median and 99th percentile.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/host/board_bus.h"
#include "platform/host/board_standin.h"
#include "platform/host/texture_frame_pacer.h"
#include "rezizodivi/api/config_builder.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

constexpr int kSide = 800;
constexpr int kStrokeCounts[] = {1000, 10000, 30000};

// The engine's end: every frame is taken at once.
class Engine : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t*, size_t, channels::BinaryReply reply) const override {
    if (channel == devhost::kTextureFrameChannel) ++frames;
    if (reply) reply(nullptr, 0);
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}
  mutable long frames = 0;
};

const char kConfig[] =
    R"({"PickShapeMargin":8.0,"TouchMistake":3.0,"IndicateNameMaxLength":5,)"
    R"("BSplineSmoothing":0.5,"BSplineStreamline":0.5,"StylusThinning":0.72,)"
    R"("StylusSmoothing":0.5,"StylusStreamline":0.5,"EditorWidth":400,)"
    R"("EditorCursorColor":"#3377FF","DebugPickShape":false,"TranslucentPainting":false,)"
    R"("rezizodiviId":"bench","localUserName":"1","sponsorUserName":"1","roomId":"1",)"
    R"("confId":"1","confUserId":"1","devType":"1","startService":true,)"
    R"("localUserNickname":"Ann","annotate":false,"bIsFrontRender":true,"renderFps":60})";

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(500);
  }
}

EncodableValue at(double x, double y) { return EncodableMap{{"x", x}, {"y", y}, {"modifierKey", int64_t{0}}}; }

struct Board {
  explicit Board(int wanted)
      : board([this](devhost::EngineId) -> channels::BinaryMessenger* { return &engine; }) {
    call("createRezizodivi", {{"config", kConfig}});
    pump(500);
    call("attachWindow", {{"width", double(kSide)}, {"height", double(kSide)}});
    call("attachTransport", {{"url", ""}});
    call("drawing", {{"json", R"({"stroke":"#1F6FEB","stroke-width":2.0,"graph":"freehand"})"}});
    // Short strokes in a square grid over the same 780 by 780 of the page whatever their
    // number (10,000 are 100 a row, 7.8 apart), each pressed, moved and released.
    const int columns = int(std::ceil(std::sqrt(double(wanted))));
    const double pitch = 780.0 / columns;
    for (int i = 0; i < wanted; ++i) {
      const double x = 10 + (i % columns) * pitch, y = 10 + (i / columns) * pitch;
      button(x, y, 1);
      call("onMouseMotion", at(x + 3, y + 2).as<EncodableMap>());
      button(x + 5, y, 0);
      if (i % 500 == 0) QCoreApplication::processEvents();
    }
    call("panning");
    // The view takes the input on its own thread: the rounds start once the page holds every
    // stroke it will take (the count stops growing), so that they time panning and zooming alone.
    QElapsedTimer waited;
    waited.start();
    for (int last = -2; strokes < wanted && strokes != last && waited.elapsed() < 300000;) {
      last = strokes;
      pump(1000);
      strokes = count();
    }
  }
  // What the page holds, told beside the frame rate.
  int count() {
    QTemporaryDir dir;
    const QString file = dir.filePath("board.xml");
    QFile in(file);
    if (board.exportContent(file.toStdString()) != 0 || !in.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(in.readAll().count("<path"));
  }
  int strokes = -1;
  void button(double x, double y, int64_t state) {
    EncodableMap args = at(x, y).as<EncodableMap>();
    args[EncodableValue("button")] = int64_t{1};
    args[EncodableValue("state")] = state;
    args[EncodableValue("clicks")] = int64_t{1};
    call("onMouseButton", args);
  }
  void call(const std::string& method, EncodableMap args = {}) {
    const channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, EncodableValue(std::move(args))});
    board.serve(1, bytes.data(), bytes.size(), nullptr);
  }
  Engine engine;
  devhost::BoardStandin board;
};

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "rezizodivi_host_board_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// The library keeps one board a process: a board of another count ends the one before.
Board& fullBoard(int strokes) {
  application();
  static std::unique_ptr<Board> board;
  static int made = 0;
  if (!board || made != strokes) {
    board.reset();
    board = std::make_unique<Board>(strokes);
    made = strokes;
  }
  return *board;
}

// One second of input a round: a wheel step or a drag step every 8 ms.
void run(benchmark::State& state, const std::function<void(Board&, int)>& step) {
  Board& b = fullBoard(int(state.range(0)));
  long frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const long before = b.engine.frames;
    QElapsedTimer t;
    t.start();
    for (int i = 0; t.elapsed() < 1000; ++i) {
      step(b, i);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      QThread::usleep(8000);
    }
    // Frames and time both end with the input, and the drain below counts for neither: a frame
    // still on its way at the end makes up for one that was on its way at the start.
    frames += b.engine.frames - before;
    seconds += t.elapsed() / 1000.0;
    pump(20);
  }
  state.counters["fps"] = seconds > 0 ? frames / seconds : 0;
  state.counters["strokes"] = b.strokes;
}

void BM_Zoom(benchmark::State& state) {
  run(state, [](Board& b, int i) {
    // In and out by turns, so the page stays in view.
    b.call("onMouseWheel", {{"x", 400.0}, {"y", 400.0}, {"dx", 0.0}, {"dy", (i / 10) % 2 ? -1.0 : 1.0},
                            {"modifierKey", int64_t{0}}});
  });
}
void BM_Pan(benchmark::State& state) {
  run(state, [](Board& b, int i) {
    const int phase = i % 40;
    const double x = 200 + (phase < 20 ? phase : 40 - phase) * 10.0;
    if (phase == 0) b.button(x, 400, 1);
    b.call("onMouseMotion", at(x, 400).as<EncodableMap>());
    if (phase == 39) b.button(x, 400, 0);
  });
}
// Zoom and pan of one count side by side, so that each board is built once.
const bool kRegistered = [] {
  for (const int strokes : kStrokeCounts) {
    for (const auto& [name, fn] : {std::pair{"BM_Zoom", &BM_Zoom}, std::pair{"BM_Pan", &BM_Pan}})
      benchmark::RegisterBenchmark(name, fn)
          ->Arg(strokes)
          ->ArgName("strokes")
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
  }
  return true;
}();

// The user's end of a shared board: each frame that reaches the texture is looked at once.
class Watcher : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    if (channel == "front_zkrtc_engine_rezizodivi") {
      const auto call = channels::StandardMethodCodec().decodeMethodCall(message, size);
      if (call.method == "onContentLoaded") ++loaded;
    } else if (channel == devhost::kTextureFrameChannel && look) {
      const auto m = channels::StandardMessageCodec().decode(message, size).as<EncodableMap>();
      const int64_t width = m.find(EncodableValue("width"))->longValue();
      const auto& bgra = m.find(EncodableValue("bgra"))->as<std::vector<uint8_t>>();
      look(width, bgra);
    }
    if (reply) reply(nullptr, 0);
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}
  mutable int loaded = 0;
  std::function<void(int64_t, const std::vector<uint8_t>&)> look;
};

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(200);
  }
  return true;
}

void BM_ColleagueStrokeUntilTheUserSeesIt(benchmark::State& state) {
  application();
  constexpr char kShared[] = "880001@10002@1700000000";
  constexpr int kWindow = 600;
  std::unique_ptr<devhost::BoardBus> bus;
  try {
    bus = std::make_unique<devhost::BoardBus>(QStringLiteral(BOARD_COLLEAGUE));
  } catch (const devhost::BoardBusError& e) {
    return state.SkipWithError(e.what());
  }
  devhost::BoardColleague* colleague = bus->share({880001, kShared, 10002, "Bob", 0});
  if (!colleague ||
      !waitFor([&] { return colleague->heard("cb on_transport_state establish success"); }, 60000))
    return state.SkipWithError("the colleague's board did not come up");
  Watcher user;
  devhost::BoardStandin board(
      [&](devhost::EngineId) -> channels::BinaryMessenger* { return &user; });
  auto call = [&](const std::string& method, EncodableMap args) {
    const channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, EncodableValue(std::move(args))});
    board.serve(1, bytes.data(), bytes.size(), nullptr);
  };
  rodezi::ConfigBuilder builder;
  builder.isFrontRender = true;
  builder.renderFps = 60;
  const std::string session = std::string(R"({"rezizodiviId":")") + kShared +
                              R"(","localUserName":"10001","sponsorUserName":"10002",)"
                              R"("roomId":"880001","confId":"880001","confUserId":"10001",)"
                              R"("devType":"1","startService":false})";
  call("createRezizodivi", {{"config", builder.config(session.c_str(), "Ann", false)}});
  call("attachTransport", {{"url", "qzqu://127.0.0.1:" + std::to_string(bus->port()) + "/mqz"}});
  if (!waitFor([&] { return user.loaded > 0; }, 60000))
    return state.SkipWithError("the content never came");
  call("attachWindow", {{"width", double(kWindow)}, {"height", double(kWindow)}});
  pump(500);

  // Each stroke a short line of its own on a grid, seen once a pixel across its middle turns the
  // colleague's blue.
  std::vector<double> ms;
  int index = 0;
  for (auto _ : state) {
    const int x = 40 + (index % 25) * 21, y = 40 + (index / 25 % 25) * 21;
    ++index;
    bool seen = false;
    user.look = [&](int64_t width, const std::vector<uint8_t>& bgra) {
      if (width != kWindow || bgra.size() < size_t(kWindow) * kWindow * 4) return;
      for (int dy = -2; dy <= 2; ++dy) {
        const size_t i = (static_cast<size_t>(y + dy) * width + x + 6) * 4;
        if (bgra[i] > 150 && bgra[i + 2] < 120) seen = true;
      }
    };
    const auto start = std::chrono::steady_clock::now();
    colleague->draw({{x, y}, {x + 6, y}, {x + 12, y}});
    if (!waitFor([&] { return seen; }, 5000)) {
      user.look = nullptr;
      return state.SkipWithError("a stroke never showed");
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    user.look = nullptr;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
}
BENCHMARK(BM_ColleagueStrokeUntilTheUserSeesIt)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
