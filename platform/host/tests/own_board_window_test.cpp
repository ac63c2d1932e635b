// The user's own board in the host's window, over the real board library:
// the main window's report of the user's started board opens it as the
// host's own, the engine hears that it started and that it closed, the tool
// bar's drawing calls and the host's pointer input act on it (the host
// hearing its undo and redo depths), and no engine can make a board of its
// own over it; reports of other boards open nothing.
#include "platform/host/own_board_window.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/standard_codec.h"
#include "platform/host/board_standin.h"
#include "platform/host/tests/wait_until.h"
#include "rezizodivi/api/config_builder.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

constexpr int64_t kUser = 10001;
constexpr int64_t kCid = 880001;
// The id joins kCid and kUser with a third number. kInfo repeats all of them as text, so a change
// to one of these constants has to be made there too.
const std::string kBoard = "880001@10001@1700000000000";

// The media room's information of the user's board, as the media engine gives it.
const char kInfo[] =
    R"({"rezizodiviId":"880001@10001@1700000000000","error_code":0,"error_desc":"",)"
    R"("sponsorUserName":"10001","localUserName":"10001","roomId":"880001","confId":"880001",)"
    R"("confUserId":"10001","devType":"1","startService":true})";

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

// The outer shareUid is 10001 whatever the share text says, so in the colleague's case only the
// uid inside the encoded text differs.
std::string started(const std::string& shareText) {
  return R"({"action":"start_rezizodivi","base64ShareData":")" + base64(shareText) +
         R"(","shareUid":10001})";
}

// Fields are split by "|": the board's id, the kind of share, then the sharer's uid. The rejected
// reports further down vary one of these at a time where they can.
const std::string kUsersShare = kBoard + "|rezizodivi|10001|1700000000000|1,1,1";

class OwnBoardWindowTest : public ::testing::Test {
 protected:
  // The messenger lookup gives null for each engine, so the tests watch the board through replies,
  // host calls and the recorded commands instead of engine messages.
  OwnBoardWindowTest() : board([](EngineId) -> channels::BinaryMessenger* { return nullptr; }) {
    OwnBoardWindow::Parts parts;
    parts.board = &board;
    // Plays the media room, which knows this one board and only while running is true. The flag is
    // read at each lookup, so a test can flip it between two reports.
    parts.boardInfo =
        [this](const std::string& id) -> std::optional<std::pair<int64_t, std::string>> {
      if (!running || id != kBoard) return std::nullopt;
      return std::pair{kCid, std::string(kInfo)};
    };
    parts.userUid = kUser;
    parts.nickname = "Ann";
    parts.command = [this](EngineId engine, const std::string& command) {
      commands.emplace_back(engine, command);
    };
    // The window is built in the constructor body because its parts have to be filled first. They
    // point at board, which is declared earlier and therefore outlives the window.
    window.emplace(std::move(parts));
  }

  // The plugin's answer to an engine's call: the code, -999 for no code.
  int64_t code(EngineId id, const std::string& method, EncodableMap args = {}) {
    const channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, EncodableValue(std::move(args))});
    int64_t out = -999;
    // The reply writes to locals and nothing waits for it, so only an answer given before serve
    // returns counts.
    board.serve(id, bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
      const auto envelope = codec.decodeEnvelope(data, size);
      // An error envelope or a result that is no integer leaves -999, which can't be mistaken for
      // the refusal code -1 or for success, 0.
      if (envelope.kind != channels::StandardMethodCodec::Envelope::Kind::error &&
          (envelope.result.is<int32_t>() || envelope.result.is<int64_t>()))
        out = envelope.result.longValue();
    });
    return out;
  }

  // QCoreApplication keeps references to argc and argv, so they are members declared ahead of app.
  // App in turn precedes board and window, and so exists for their whole lives.
  int argc = 1;
  char name[16] = "own_board_test";
  char* argv[1] = {name};
  QCoreApplication app{argc, argv};
  bool running = true;
  BoardStandin board;
  std::vector<std::pair<EngineId, std::string>> commands;
  std::optional<OwnBoardWindow> window;
};

// Follows one board from start to cancel. The steps depend on each other: the blank picture has to
// be taken before the stroke, and the engine's attempts need the host's board still open.
TEST_F(OwnBoardWindowTest, TheUsersStartedBoardOpensInTheHostsWindowUntilItIsCancelled) {
  window->onShareOutcome(1, started(kUsersShare));
  ASSERT_TRUE(board.hostOwned());
  EXPECT_EQ(window->board(), kBoard);
  EXPECT_EQ(window->cid(), kCid);
  EXPECT_EQ(window->engine(), 1);
  EXPECT_EQ(board.boardEngine(), 0) << "no engine has the board";
  EXPECT_EQ(commands,
            (std::vector<std::pair<EngineId, std::string>>{{1, "white_board_start_success"}}));
  EXPECT_EQ(board.windowSize(),
            (std::pair<int, int>{OwnBoardWindow::kWidth, OwnBoardWindow::kHeight}));

  // The host's window paints; its picture is the window's size.
  ASSERT_TRUE(waitUntil([&] { return board.framesSent() > 0; }));
  int w = 0, h = 0;
  // Taken before any drawing, so that the same pixel can be compared with its value after the
  // stroke.
  std::vector<uint8_t> blank;
  ASSERT_TRUE(board.hostPicture(w, h, blank));
  EXPECT_EQ(w, OwnBoardWindow::kWidth);
  EXPECT_EQ(h, OwnBoardWindow::kHeight);
  // A pixel takes four bytes with blue first, and rows follow each other without padding: (640,
  // 360) starts at byte (360 * w + 640) * 4.
  const auto blue = [&](const std::vector<uint8_t>& bgra, int x, int y) {
    return bgra[(static_cast<size_t>(y) * w + x) * 4];
  };

  // The tool bar's engine picks the pen; the host's pointer input draws.
  EXPECT_EQ(code(2, "drawing",
                 {{"json", R"({"stroke":"#000000","stroke-width":8.0,"graph":"freehand"})"}}),
            0);
  auto at = [](double x, double y) {
    return EncodableMap{{"x", x}, {"y", y}, {"modifierKey", int64_t{0}}};
  };
  // State 1 presses the button and 0 releases it; the moves between the two make the stroke.
  auto button = [&](double x, int64_t state) {
    EncodableMap args = at(x, 360.0);
    args[EncodableValue("button")] = int64_t{1};
    args[EncodableValue("state")] = state;
    args[EncodableValue("clicks")] = int64_t{1};
    return board.hostCall("onMouseButton", std::move(args));
  };
  EXPECT_EQ(button(300.0, 1), EncodableValue(int64_t{0}));
  // The moves run in steps of 20 along y = 360, and the seventeenth lands on x = 640, the pixel
  // sampled below.
  for (double x = 320; x <= 980; x += 20)
    EXPECT_EQ(board.hostCall("onMouseMotion", at(x, 360.0)), EncodableValue(int64_t{0}));
  EXPECT_EQ(button(980.0, 0), EncodableValue(int64_t{0}));
  std::vector<uint8_t> drawn;
  // The stroke reaches the picture some time after the calls return, so the picture is polled.
  // Black ink 8 wide takes blue at the sampled pixel from above 200 to below 80.
  ASSERT_TRUE(
      waitUntil([&] { return board.hostPicture(w, h, drawn) && blue(drawn, 640, 360) < 80; }));
  EXPECT_GT(blue(blank, 640, 360), 200);

  // An engine cannot make or end a board of its own over the user's.
  EXPECT_EQ(code(1, "createRezizodivi",
                 {{"config",
                   [] {
                     // A config from the same builder gets a texture in
                     // AnEnginesBoardKeepsTheHostsWindowShut, where the host has no board open.
                     rodezi::ConfigBuilder b;
                     b.isFrontRender = true;
                     return b.config(kInfo, "Ann", false);
                   }()}}),
            -1);
  EXPECT_EQ(code(1, "destroyRezizodivi"), -1);
  // This tells the board alone that the engine went. Closing the user's board on an engine's end
  // is the job of OwnBoardWindow::engineGone.
  board.engineGone(1);
  EXPECT_TRUE(board.hostOwned()) << "the board is the host's, not the engine's";

  // The same report again opens nothing new.
  window->onShareOutcome(1, started(kUsersShare));
  // Still one command: the repeated report doesn't announce a second start to the engine.
  EXPECT_EQ(commands.size(), 1u);

  // The cancel names no board; it closes the one the window holds.
  window->onShareOutcome(1, R"({"action":"cancel_rezizodivi"})");
  EXPECT_FALSE(board.hostOwned());
  EXPECT_TRUE(window->board().empty());
  EXPECT_EQ(commands.back(), (std::pair<EngineId, std::string>{1, "white_board_close_success"}));
  // A second cancel has nothing to close.
  window->onShareOutcome(1, R"({"action":"cancel_rezizodivi"})");
  EXPECT_EQ(commands.size(), 2u);
}

// The tool bar's window is an engine of its own: its calls, as its board
// wrapper sends them, change what the host's board holds, and the host hears
// the board's undo and redo depths after each change.
TEST_F(OwnBoardWindowTest, TheToolBarsCallsChangeWhatTheHostsBoardHolds) {
  // Pairs of undo and redo depth, in order of arrival; a size absent from the report is recorded
  // as -1.
  std::vector<std::pair<int64_t, int64_t>> depths;
  // The listener refers to the local depths while board outlives the test body, so it is taken off
  // again before the test ends.
  board.setHostListener([&](const std::string& method, const EncodableValue& args) {
    if (method != "onPageState") return;
    const auto& state = args.as<EncodableMap>().find(EncodableValue("state"))->as<std::string>();
    const auto json = nlohmann::json::parse(state);
    depths.emplace_back(json.value("undo stack size", -1), json.value("redo stack size", -1));
  });
  window->onShareOutcome(1, started(kUsersShare));
  ASSERT_TRUE(board.hostOwned());
  ASSERT_TRUE(waitUntil([&] { return board.framesSent() > 0; }));
  QTemporaryDir dir;
  int exports = 0;
  // Counts strokes by exporting the board and counting "<path" in the XML. Each poll writes a new
  // file, so no earlier export is read again, and a failed export gives -1, which no step expects.
  const auto held = [&] {
    const QString file = dir.filePath(QString::number(exports++) + ".xml");
    if (board.exportContent(file.toStdString()) != 0) return -1;
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? static_cast<int>(in.readAll().count("<path")) : -1;
  };
  // A drag from x = 400 to 880 at one height. The callers use heights 300, 420 and 500, which
  // keeps the strokes apart.
  const auto stroke = [&](double y) {
    auto at = [y](double x) {
      return EncodableMap{{"x", x}, {"y", y}, {"modifierKey", int64_t{0}}};
    };
    auto button = [&](double x, int64_t state) {
      EncodableMap args = at(x);
      args[EncodableValue("button")] = int64_t{1};
      args[EncodableValue("state")] = state;
      args[EncodableValue("clicks")] = int64_t{1};
      board.hostCall("onMouseButton", std::move(args));
    };
    button(400.0, 1);
    for (double x = 420; x <= 880; x += 20) board.hostCall("onMouseMotion", at(x));
    button(880.0, 0);
  };
  // Not engine 1, which reported the board: the host's board takes drawing calls from another
  // engine as well.
  constexpr EngineId kToolBar = 2;
  constexpr char kPen[] =
      R"({"stroke":"#1A1C1F","stroke-width":4.0,"stroke-opacity":1.0,"stroke-linecap":"round",)"
      R"("graph":"freehand"})";
  // Each step starts from what the one before left, so strokes and depth are running totals and
  // the order can't change. Undo takes the depths from {2, 0} to {1, 1}, and redo brings them
  // back.
  struct Step {
    const char* what;
    std::function<void()> act;
    int strokes;
    std::pair<int64_t, int64_t> depth;  // undo, redo
  };
  const std::vector<Step> steps = {
      {"the pen, then a stroke",
       [&] {
         EXPECT_EQ(code(kToolBar, "drawing", {{"json", kPen}}), 0);
         stroke(300.0);
       },
       1,
       {1, 0}},
      {"a second stroke", [&] { stroke(420.0); }, 2, {2, 0}},
      {"undo",
       [&] {
         EXPECT_EQ(code(kToolBar, "command", {{"json", R"({"command":"undo"})"}}), 0);
       },
       1,
       {1, 1}},
      {"redo",
       [&] {
         EXPECT_EQ(code(kToolBar, "command", {{"json", R"({"command":"redo"})"}}), 0);
       },
       2,
       {2, 0}},
      {"clear all",
       [&] {
         EXPECT_EQ(code(kToolBar, "command", {{"json", R"({"command":"clear all"})"}}), 0);
       },
       0,
       {}},
  };
  // Depths are cleared before each step so that a report from the previous one can't satisfy the
  // wait. The last entry is compared because one step may report several times.
  for (const Step& step : steps) {
    depths.clear();
    step.act();
    EXPECT_TRUE(waitUntil([&] { return held() == step.strokes; })) << step.what;
    // An empty pair, {0, 0}, means the step makes no claim about the depths; "clear all" uses it.
    if (step.depth != std::pair<int64_t, int64_t>{})
      EXPECT_TRUE(waitUntil([&] { return !depths.empty() && depths.back() == step.depth; }))
          << step.what << ": " << (depths.empty() ? -1 : depths.back().first);
  }
  // Without a listener the host hears nothing, and nothing breaks.
  board.setHostListener(nullptr);
  stroke(500.0);
  // "clear all" left no strokes, so the one just drawn makes the count 1.
  EXPECT_TRUE(waitUntil([&] { return held() == 1; }));
}

// One window takes all the reports in turn. After each it must hold no board and have sent no
// command, so a case that opened one would also upset those after it.
TEST_F(OwnBoardWindowTest, ReportsOfOtherBoardsOrThatDoNotReadOpenNothing) {
  struct Case {
    const char* what;
    std::string params;
    // True for all rows but the last, whose report is the valid one from the first test and fails
    // only because the media room lookup finds nothing.
    bool running = true;
  };
  const std::vector<Case> cases = {
      {"not JSON", "start_rezizodivi"},
      {"no action", R"({"base64ShareData":")" + base64(kUsersShare) + "\"}"},
      {"another action", R"({"action":"share_screen","shareUid":10001})"},
      {"an action of the wrong kind", R"({"action":7})"},
      {"no share text", R"({"action":"start_rezizodivi"})"},
      {"a share text that is no Base64",
       R"({"action":"start_rezizodivi","base64ShareData":"*#*"})"},
      {"an annotation", started(kBoard + "|annotation|10001|1700000000000|1,1,1")},
      {"a colleague's board", started(kBoard + "|rezizodivi|10002|1700000000000|1,1,1")},
      {"a share text of one field", started(kBoard)},
      {"a share text far too long", started(std::string(5000, 'x') + "|rezizodivi|10001|1|1,1,1")},
      {"a board the media room does not run", started(kUsersShare), false},
  };
  for (const Case& c : cases) {
    running = c.running;
    window->onShareOutcome(1, c.params);
    EXPECT_FALSE(board.hostOwned()) << c.what;
    EXPECT_TRUE(window->board().empty()) << c.what;
    EXPECT_TRUE(commands.empty()) << c.what;
  }
}

TEST_F(OwnBoardWindowTest, TheBoardGoesWithTheEngineThatStartedIt) {
  window->onShareOutcome(1, started(kUsersShare));
  ASSERT_TRUE(board.hostOwned());
  // The window remembers which engine reported the board, here 1, and ignores the end of any
  // other.
  window->engineGone(2);
  EXPECT_TRUE(board.hostOwned()) << "another engine's end leaves it";
  window->engineGone(1);
  EXPECT_FALSE(board.hostOwned());
  EXPECT_TRUE(window->board().empty());
  // The single command is the start's; closing this way sends no white_board_close_success.
  EXPECT_EQ(commands.size(), 1u) << "a gone engine hears nothing";
  // A later start opens it again.
  window->onShareOutcome(3, started(kUsersShare));
  // The same board id opens again once closed, and now belongs to engine 3.
  EXPECT_TRUE(board.hostOwned());
  EXPECT_EQ(window->engine(), 3);
}

// The reverse of the first test: here an engine has its board first, and the user's report must
// leave it alone.
TEST_F(OwnBoardWindowTest, AnEnginesBoardKeepsTheHostsWindowShut) {
  rodezi::ConfigBuilder builder;
  builder.isFrontRender = true;
  // The local user is 10001 but the sponsor is 10002 and startService is false, so this is a
  // colleague's board that the user joins.
  const std::string joiner =
      R"({"rezizodiviId":"880001@10002@1","localUserName":"10001","sponsorUserName":"10002",)"
      R"("roomId":"880001","confId":"880001","confUserId":"10001","devType":"1","startService":false})";
  // Success returns a texture id of at least kTextureBase, so a refusal of -1 stops the test
  // before the part that needs the engine's board.
  ASSERT_GE(code(1, "createRezizodivi", {{"config", builder.config(joiner.c_str(), "Ann", false)}}),
            BoardStandin::kTextureBase);
  window->onShareOutcome(1, started(kUsersShare));
  EXPECT_FALSE(board.hostOwned());
  EXPECT_TRUE(window->board().empty());
  // The engine isn't told of a start, since no window opened.
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(board.boardEngine(), 1);
}

}  // namespace
}  // namespace devhost
