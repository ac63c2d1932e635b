// Two participants of one board on the host's message bus: the colleague's
// process masters the board and draws three strokes; the host's board joins
// as the user's, gets the content from the master and shows the strokes in
// its texture; the user's three strokes reach the colleague's process; the
// user leaves and joins again and the content comes back from the master.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/host/board_bus.h"
#include "platform/host/board_standin.h"
#include "platform/host/own_board_window.h"
#include "platform/host/texture_frame_pacer.h"
#include "platform/host/tests/wait_until.h"
#include "rezizodivi/api/config_builder.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

constexpr char kChannel[] = "front_zkrtc_engine_rezizodivi";
constexpr char kBoard[] = "880001@10002@1700000000";
// The user's board window, the host's.
constexpr int kWidth = OwnBoardWindow::kWidth;
constexpr int kHeight = OwnBoardWindow::kHeight;

struct Frame {
  int64_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
  std::array<int, 3> at(int x, int y) const {  // blue, green, red
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {bgra[i], bgra[i + 1], bgra[i + 2]};
  }
};

class Engine : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    if (channel == kChannel) {
      calls.push_back(channels::StandardMethodCodec().decodeMethodCall(message, size));
    } else if (channel == kTextureFrameChannel) {
      const auto m = channels::StandardMessageCodec().decode(message, size).as<EncodableMap>();
      Frame f;
      f.width = m.find(EncodableValue("width"))->longValue();
      f.height = m.find(EncodableValue("height"))->longValue();
      f.bgra = m.find(EncodableValue("bgra"))->as<std::vector<uint8_t>>();
      frames.push_back(std::move(f));
    }
    if (reply) reply(nullptr, 0);
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}
  size_t heard(const std::string& method, const std::string& text = "") const {
    size_t n = 0;
    for (const auto& c : calls) {
      if (c.method != method) continue;
      if (text.empty()) {
        ++n;
        continue;
      }
      const auto* map = c.arguments.getIf<EncodableMap>();
      const auto* state = map ? map->find(EncodableValue("state")) : nullptr;
      n += state && state->is<std::string>() && state->as<std::string>() == text;
    }
    return n;
  }
  mutable std::vector<channels::MethodCall> calls;
  mutable std::vector<Frame> frames;
};

bool blue(const std::array<int, 3>& px) { return px[0] > 150 && px[2] < 120; }
bool dark(const std::array<int, 3>& px) { return px[0] < 90 && px[1] < 90 && px[2] < 90; }

class BoardBusTest : public ::testing::Test {
 protected:
  BoardBusTest()
      : bus(QStringLiteral(VELACORD_BOARD_COLLEAGUE)),
        board([this](EngineId id) -> channels::BinaryMessenger* { return id == 1 ? &engine : nullptr; }) {}

  int64_t code(const std::string& method, EncodableMap args = {}) {
    const channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, EncodableValue(std::move(args))});
    int64_t out = -999;
    board.serve(1, bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
      const auto e = codec.decodeEnvelope(data, size);
      if (e.result.is<int32_t>() || e.result.is<int64_t>()) out = e.result.longValue();
    });
    return out;
  }

  // The user joins the colleague's board as the app does: a participant's
  // configuration, then the bus at the address the app builds from its
  // voipV2 service, then the window once the content has loaded.
  void join() {
    const size_t loaded = engine.heard("onContentLoaded");
    rodezi::ConfigBuilder builder;
    builder.isFrontRender = true;
    builder.renderFps = 30;
    const std::string session = std::string(R"({"rezizodiviId":")") + kBoard +
                                R"(","localUserName":"10001","sponsorUserName":"10002",)"
                                R"("roomId":"880001","confId":"880001","confUserId":"10001",)"
                                R"("devType":"1","startService":false})";
    ASSERT_GE(code("createRezizodivi", {{"config", builder.config(session.c_str(), "Ann", false)}}),
              BoardStandin::kTextureBase);
    const std::string url = "qzqu://127.0.0.1:" + std::to_string(bus.port()) + "/mqz";
    ASSERT_EQ(code("attachTransport", {{"url", url}}), 0);
    ASSERT_TRUE(waitUntil([&] { return engine.heard("onContentLoaded") > loaded; }))
        << "the master's content never came";
    ASSERT_EQ(code("attachWindow", {{"width", double(kWidth)}, {"height", double(kHeight)}}), 0);
  }

  // A frame, newer than `from`, that shows what `shows` looks for.
  bool frameShows(size_t from, const std::function<bool(const Frame&)>& shows) {
    return waitUntil([&] {
      for (size_t i = from; i < engine.frames.size(); ++i)
        if (engine.frames[i].width == kWidth && shows(engine.frames[i])) return true;
      return false;
    });
  }

  // The colleague's last lines, for a failure's message.
  static std::string said(const BoardColleague& colleague) {
    std::string out;
    const auto& lines = colleague.lines();
    for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
      out += lines[i] + "\n";
    return out;
  }

  // How many strokes the colleague's board holds, from an export of its content.
  int colleagueElements(BoardColleague& colleague) {
    std::optional<int> counted;
    colleague.countStrokes(bus.folder(), [&](int strokes) { counted = strokes; });
    return waitUntil([&] { return counted.has_value(); }) ? *counted : -1;
  }

  // How many strokes the user's board holds.
  int userElements() {
    QTemporaryDir dir;
    const std::string file = dir.filePath("user.xml").toStdString();
    if (board.exportContent(file) != 0) return -1;
    QFile in(QString::fromStdString(file));
    return in.open(QIODevice::ReadOnly) ? static_cast<int>(in.readAll().count("<path")) : -1;
  }

  int argc = 1;
  char name[16] = "board_bus_test";
  char* argv[1] = {name};
  QCoreApplication app{argc, argv};
  BoardBus bus;
  Engine engine;
  BoardStandin board;
};

TEST_F(BoardBusTest, StrokesCrossBothWaysAndTheContentComesBackFromTheMaster) {
  BoardColleague* colleague = bus.share({880001, kBoard, 10002, "Bob", 3});
  ASSERT_NE(colleague, nullptr);
  ASSERT_TRUE(waitUntil([&] { return colleague->heard("cb on_transport_state establish success"); }));
  ASSERT_TRUE(waitUntil([&] { return colleagueElements(*colleague) == 3; }))
      << "the colleague draws its three strokes; it said:\n" << said(*colleague);

  ASSERT_NO_FATAL_FAILURE(join());
  EXPECT_GE(engine.heard("onTransportState", "establish success"), 1u);
  // Each of the colleague's strokes is in the user's texture, in its blue.
  std::vector<std::pair<int, int>> starts;
  for (int i = 0; i < 3; ++i) starts.push_back(BoardBus::strokePoints(i).front());
  auto showsColleague = [&](const Frame& f) {
    for (const auto& [x, y] : starts)
      if (!blue(f.at(x, y))) return false;
    return true;
  };
  ASSERT_TRUE(frameShows(0, showsColleague));

  // The colleague's page is as large as the user's window and fills it: no
  // black bands at its sides, and the strokes where the colleague drew them.
  auto black = [](const std::array<int, 3>& px) { return px[0] == 0 && px[1] == 0 && px[2] == 0; };
  EXPECT_TRUE(frameShows(0, [&](const Frame& f) {
    return showsColleague(f) && !black(f.at(4, kHeight / 2)) && !black(f.at(kWidth - 5, kHeight / 2));
  })) << "the colleague's board fills the user's board window";

  // The user draws three strokes, far below the colleague's.
  EXPECT_EQ(code("drawing", {{"json", R"({"stroke":"#000000","stroke-width":6.0,"graph":"freehand"})"}}), 0);
  for (int s = 0; s < 3; ++s) {
    const double y = 530 + 20 * s;
    EXPECT_EQ(code("onMouseButton", {{"x", 100.0}, {"y", y}, {"button", int64_t{1}},
                                     {"state", int64_t{1}}, {"clicks", int64_t{1}}}), 0);
    for (double x = 120; x <= 400; x += 20) EXPECT_EQ(code("onMouseMotion", {{"x", x}, {"y", y}}), 0);
    EXPECT_EQ(code("onMouseButton", {{"x", 400.0}, {"y", y}, {"button", int64_t{1}},
                                     {"state", int64_t{0}}, {"clicks", int64_t{1}}}), 0);
  }
  ASSERT_TRUE(waitUntil([&] { return colleagueElements(*colleague) == 6; }))
      << "the colleague's process holds its three strokes and the user's three";
  EXPECT_FALSE(bus.publications(kBoard).empty()) << "the strokes went through the broker";

  // The colleague draws one more, which reaches the user's board.
  colleague->draw(BoardBus::strokePoints(3));
  EXPECT_TRUE(waitUntil([&] { return userElements() == 7; })) << "the user's board has it";
  EXPECT_TRUE(frameShows(engine.frames.size(), [&](const Frame& f) {
    return blue(f.at(BoardBus::strokePoints(3).front().first, BoardBus::strokePoints(3).front().second));
  }));

  // The user leaves the board and joins again: the master sends it all back.
  EXPECT_EQ(code("destroyRezizodivi"), 0);
  const size_t before = engine.frames.size();
  ASSERT_NO_FATAL_FAILURE(join());
  EXPECT_TRUE(frameShows(before, [&](const Frame& f) {
    return showsColleague(f) && dark(f.at(250, 530)) && dark(f.at(250, 570));
  })) << "the rejoined board shows the colleague's strokes and the user's";
  EXPECT_TRUE(waitUntil([&] { return userElements() == 7; })) << "all of it came back";
}

TEST_F(BoardBusTest, AColleagueJoinsTheUsersOwnBoardAndStrokesCrossBothWays) {
  // The user's own board, in the host's window, masters the session.
  const std::string own = "880001@10001@1700000000000";
  rodezi::ConfigBuilder builder;
  builder.isFrontRender = true;
  builder.renderFps = 30;
  const std::string session = R"({"rezizodiviId":")" + own +
                              R"(","localUserName":"10001","sponsorUserName":"10001",)"
                              R"("roomId":"880001","confId":"880001","confUserId":"10001",)"
                              R"("devType":"1","startService":true})";
  ASSERT_GE(
      board.openHostBoard(builder.config(session.c_str(), "Ann", false), bus.url(), kWidth, kHeight),
      BoardStandin::kTextureBase);
  ASSERT_TRUE(board.hostOwned());
  // The user draws before anyone joins: the joiner is sent it.
  EXPECT_EQ(
      board.hostCall("drawing",
                     {{"json", R"({"stroke":"#000000","stroke-width":6.0,"graph":"freehand"})"}}),
      EncodableValue(int64_t{0}));
  auto stroke = [&](double y) {
    EXPECT_EQ(board.hostCall("onMouseButton", {{"x", 100.0},
                                               {"y", y},
                                               {"button", int64_t{1}},
                                               {"state", int64_t{1}},
                                               {"clicks", int64_t{1}}}),
              EncodableValue(int64_t{0}));
    for (double x = 120; x <= 400; x += 20)
      EXPECT_EQ(board.hostCall("onMouseMotion", {{"x", x}, {"y", y}}), EncodableValue(int64_t{0}));
    EXPECT_EQ(board.hostCall("onMouseButton", {{"x", 400.0},
                                               {"y", y},
                                               {"button", int64_t{1}},
                                               {"state", int64_t{0}},
                                               {"clicks", int64_t{1}}}),
              EncodableValue(int64_t{0}));
  };
  stroke(530);
  ASSERT_TRUE(waitUntil([&] { return userElements() == 1; }));

  EXPECT_EQ(bus.join({880001, own, 10001, "Bob", 0}, 10001), nullptr)
      << "the master joins nobody's";
  BoardColleague* colleague = bus.join({880001, own, 10001, "Bob", 0}, 10002);
  ASSERT_NE(colleague, nullptr);
  EXPECT_EQ(bus.colleague(own), colleague);
  ASSERT_TRUE(waitUntil([&] { return colleagueElements(*colleague) == 1; }))
      << "the joiner asks the user's board for the content; it said:\n"
      << said(*colleague);

  stroke(560);
  stroke(590);
  ASSERT_TRUE(waitUntil([&] { return colleagueElements(*colleague) == 3; }))
      << "the user's later strokes reach the joiner; it said:\n"
      << said(*colleague);

  colleague->draw(BoardBus::strokePoints(0));
  EXPECT_TRUE(waitUntil([&] { return userElements() == 4; }))
      << "the joiner's stroke reaches the user";
  EXPECT_TRUE(board.closeHostBoard());
  EXPECT_FALSE(board.closeHostBoard());
}

// The bus keeps its files in the folder it is given (the host's temporary
// folder under its data folder), and they go with it.
TEST(BoardBusFolderTest, TheBusFilesAreInTheGivenFolderAndGoWithIt) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  std::string folder;
  {
    const BoardBus bus(QStringLiteral(VELACORD_BOARD_COLLEAGUE), parent.path().toStdString());
    folder = bus.folder();
    EXPECT_EQ(folder.rfind(parent.path().toStdString() + "/velacord-board-bus-", 0), 0u) << folder;
    EXPECT_EQ(bus.rootsFile().rfind(folder + "/", 0), 0u) << bus.rootsFile();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(bus.rootsFile())));
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder)));
  // A parent that is not there is named.
  try {
    const BoardBus bus(QStringLiteral(VELACORD_BOARD_COLLEAGUE), parent.filePath("none").toStdString());
    ADD_FAILURE() << "a bus without its folder";
  } catch (const BoardBusError& e) {
    EXPECT_NE(std::string(e.what()).find(parent.filePath("none").toStdString()), std::string::npos)
        << e.what();
  }
}

// What an export holds of drawing, for the user's board and the colleague's alike.
TEST(DrawnElementsTest, CountsStrokesShapesAndTextBoxesAlone) {
  const struct {
    const char* content;
    int drawn;
  } cases[] = {
      {"", 0},
      {R"(<page id="1"><layer></layer></page>)", 0},
      {R"(<page><path d="M0 0L1 1"/><path d="M2 2L3 3"/></page>)", 2},
      {R"(<page><rect x="1"/><ellipse cx="1"/><polygon points="0,0 1,1"/><line x1="0"/></page>)",
       4},
      {R"(<page><paragraph><run>Reviewed</run></paragraph><path d="M0 0"/></page>)", 2},
      // Look-alike names are no elements of their own.
      {R"(<defs><linearGradient id="g"/></defs><page><line x1="0"/></page>)", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(drawnElements(c.content), c.drawn) << c.content;
}

}  // namespace
}  // namespace devhost
