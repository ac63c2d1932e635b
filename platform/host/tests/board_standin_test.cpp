// The host's board plugin over the real board library: a board made from the
// engine's configuration draws into the host's pixel buffer, whose pictures
// reach the board's texture; the engine's pointer input draws a stroke and
// its resize resizes the picture; the library's callbacks come back on the
// board channel; calls it cannot serve are refused without a board changing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/method_channel.h"
#include "platform/channels/standard_codec.h"
#include "platform/host/board_standin.h"
#include "platform/host/texture_frame_pacer.h"
#include "platform/host/tests/wait_until.h"
#include "rezizodivi/api/config_builder.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

constexpr char kChannel[] = "front_zkrtc_engine_rezizodivi";

const char kMaster[] =
    R"({"rezizodiviId":"880001@10002@1","localUserName":"10001","sponsorUserName":"10001",)"
    R"("roomId":"880001","confId":"880001","confUserId":"10001","devType":"1","startService":true})";

std::string frontConfig(const char* session = kMaster, bool front = true) {
  rodezi::ConfigBuilder builder;
  builder.isFrontRender = front;
  builder.renderFps = 30;
  return builder.config(session, "Ann", false);
}

struct Frame {
  int64_t texture = 0, width = 0, height = 0;
  std::vector<uint8_t> bgra;
  // The pixel's blue, green, red.
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {bgra[i], bgra[i + 1], bgra[i + 2]};
  }
};

// An engine's end of the link: what the plugin calls back, and the frames.
class Engine : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    if (channel == kChannel) {
      const auto call = channels::StandardMethodCodec().decodeMethodCall(message, size);
      calls.push_back(call);
    } else if (channel == kTextureFrameChannel) {
      const EncodableValue v = channels::StandardMessageCodec().decode(message, size);
      const auto& m = v.as<EncodableMap>();
      Frame f;
      f.texture = m.find(EncodableValue("textureId"))->longValue();
      f.width = m.find(EncodableValue("width"))->longValue();
      f.height = m.find(EncodableValue("height"))->longValue();
      f.bgra = m.find(EncodableValue("bgra"))->as<std::vector<uint8_t>>();
      frames.push_back(std::move(f));
    }
    if (!reply) return;
    // The engine answers a paste with its clipboard's text.
    if (channel == kChannel && calls.back().method == "getClipboardTextFn") {
      if (holdClipboard) {
        heldReplies.push_back(std::move(reply));
        return;
      }
      const auto answer = channels::StandardMethodCodec().encodeSuccessEnvelope(clipboard);
      reply(answer.data(), answer.size());
      return;
    }
    reply(nullptr, 0);
  }
  void setMessageHandler(const std::string&, channels::BinaryMessageHandler) override {}

  size_t heardReplies() const { return heldReplies.size(); }
  // The callbacks of that name so far.
  std::vector<EncodableValue> heard(const std::string& method) const {
    std::vector<EncodableValue> out;
    for (const auto& c : calls)
      if (c.method == method) out.push_back(c.arguments);
    return out;
  }
  mutable std::vector<channels::MethodCall> calls;
  mutable std::vector<Frame> frames;
  EncodableValue clipboard;
  // An engine too busy to answer a paste: its replies wait here.
  bool holdClipboard = false;
  mutable std::vector<channels::BinaryReply> heldReplies;
};

std::string textOf(const EncodableValue& args, const char* key) {
  const auto* v = args.as<EncodableMap>().find(EncodableValue(key));
  return v && v->is<std::string>() ? v->as<std::string>() : std::string();
}

class BoardStandinTest : public ::testing::Test {
 protected:
  BoardStandinTest()
      : board([this](EngineId id) -> channels::BinaryMessenger* {
          return id == 1 ? &engine : id == 2 ? &other : nullptr;
        }) {}

  // The plugin's answer: the result, or the error code.
  EncodableValue call(const std::string& method, EncodableMap args = {}, EngineId id = 1) {
    const channels::StandardMethodCodec codec;
    const auto bytes = codec.encodeMethodCall({method, EncodableValue(std::move(args))});
    EncodableValue out;
    board.serve(id, bytes.data(), bytes.size(), [&](const uint8_t* data, size_t size) {
      const auto envelope = codec.decodeEnvelope(data, size);
      out = envelope.kind == channels::StandardMethodCodec::Envelope::Kind::error
                ? EncodableValue("error " + envelope.error.code)
                : envelope.result;
    });
    return out;
  }
  int64_t code(const std::string& method, EncodableMap args = {}, EngineId id = 1) {
    const EncodableValue v = call(method, std::move(args), id);
    return v.is<int32_t>() || v.is<int64_t>() ? v.longValue() : -999;
  }
  // The newest frame, once one of that size has come after `from` frames.
  std::optional<Frame> frameAfter(size_t from, int64_t w, int64_t h) {
    std::optional<Frame> found;
    waitUntil([&] {
      for (size_t i = engine.frames.size(); i > from; --i)
        if (engine.frames[i - 1].width == w && engine.frames[i - 1].height == h)
          return found = engine.frames[i - 1], true;
      return false;
    });
    return found;
  }

  // A board with a window whose text tool has opened a box for typing.
  bool openTextBox() {
    if (code("createRezizodivi", {{"config", frontConfig()}}) < BoardStandin::kTextureBase)
      return false;
    if (!waitUntil([&] { return !engine.heard("onContentLoaded").empty(); })) return false;
    if (code("attachWindow", {{"width", 300.0}, {"height", 200.0}}) != 0) return false;
    if (code("drawing", {{"json", R"({"graph":"text","font-size":20.0})"}}) != 0) return false;
    for (int64_t state : {1, 0})
      if (code("onMouseButton", {{"x", 60.0}, {"y", 60.0}, {"button", int64_t{1}},
                                 {"state", state}, {"clicks", int64_t{1}}}) != 0)
        return false;
    return waitUntil([&] {
      for (const auto& s : engine.heard("onEditState"))
        if (s.as<EncodableMap>().find(EncodableValue("isEdit"))->as<bool>()) return true;
      return false;
    });
  }
  // The board's content as the library exports it; empty without a board.
  std::string content() {
    QTemporaryDir dir;
    const std::string xml = dir.filePath("board.xml").toStdString();
    if (board.exportContent(xml) != 0) return std::string();
    QFile exported(QString::fromStdString(xml));
    return exported.open(QIODevice::ReadOnly) ? exported.readAll().toStdString() : std::string();
  }

  int argc = 1;
  char name[16] = "board_test";
  char* argv[1] = {name};
  QCoreApplication app{argc, argv};
  Engine engine, other;
  BoardStandin board;
};

TEST_F(BoardStandinTest, TheEnginesStrokeIsDrawnIntoTheBoardsTexture) {
  const int64_t texture = code("createRezizodivi", {{"config", frontConfig()}});
  ASSERT_GE(texture, BoardStandin::kTextureBase);
  EXPECT_EQ(board.boardEngine(), 1);
  ASSERT_TRUE(waitUntil([&] { return !engine.heard("onContentLoaded").empty(); }));

  ASSERT_EQ(code("attachWindow", {{"width", 300.0}, {"height", 200.0}}), 0);
  const auto blank = frameAfter(0, 300, 200);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->texture, texture);
  const auto background = blank->at(150, 100);

  // Without a server address the master works on its own.
  EXPECT_EQ(code("attachTransport", {{"url", ""}}), 0);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& s : engine.heard("onTransportState"))
      if (textOf(s, "state") == "establish success") return true;
    return false;
  }));

  EXPECT_EQ(code("drawing", {{"json", R"({"stroke":"#000000","stroke-width":8.0,"graph":"freehand"})"}}),
            0);
  EXPECT_TRUE(waitUntil([&] { return !engine.heard("hideSystemMouseCursorFn").empty(); }))
      << "a drawing tool hides the system cursor";
  ASSERT_EQ(code("onMouseButton", {{"x", 60.0}, {"y", 100.0}, {"button", int64_t{1}},
                                   {"state", int64_t{1}}, {"clicks", int64_t{1}},
                                   {"modifierKey", int64_t{0}}}),
            0);
  for (double x = 70; x <= 240; x += 10)
    EXPECT_EQ(code("onMouseMotion", {{"x", x}, {"y", 100.0}, {"modifierKey", int64_t{0}}}), 0);
  ASSERT_EQ(code("onMouseButton", {{"x", 240.0}, {"y", 100.0}, {"button", int64_t{1}},
                                   {"state", int64_t{0}}, {"clicks", int64_t{1}},
                                   {"modifierKey", int64_t{0}}}),
            0);
  // The stroke is one undoable step of the page.
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& s : engine.heard("onPageState"))
      if (textOf(s, "state").find("\"undo stack size\":1") != std::string::npos) return true;
    return false;
  }));
  // ... and dark across the middle of the picture, where the page was light.
  const size_t seen = engine.frames.size();
  std::optional<Frame> drawn;
  ASSERT_TRUE(waitUntil([&] {
    for (size_t i = seen; i < engine.frames.size(); ++i)
      if (engine.frames[i].at(150, 100)[0] < 80) return drawn = engine.frames[i], true;
    return false;
  }));
  EXPECT_GT(background[0], 200);
  EXPECT_GT(drawn->at(150, 20)[0], 200) << "away from the stroke the page stays light";

  // A resize gives pictures of the new size.
  EXPECT_EQ(board.windowSize(), (std::pair<int, int>{300, 200}));
  const size_t before = engine.frames.size();
  EXPECT_EQ(code("onResize", {{"width", 400.0}, {"height", 320.0}}), 0);
  ASSERT_TRUE(frameAfter(before, 400, 320));
  EXPECT_EQ(board.windowSize(), (std::pair<int, int>{400, 320}));

  // The host feeds the window's pointer input itself: a second stroke.
  const std::vector<std::pair<const char*, EncodableMap>> strokes = {
      {"onMouseButton", {{"x", 60.0}, {"y", 250.0}, {"button", int64_t{1}}, {"state", int64_t{1}},
                         {"clicks", int64_t{1}}}},
      {"onMouseMotion", {{"x", 150.0}, {"y", 250.0}}},
      {"onMouseMotion", {{"x", 240.0}, {"y", 260.0}}},
      {"onMouseButton", {{"x", 240.0}, {"y", 260.0}, {"button", int64_t{1}}, {"state", int64_t{0}},
                         {"clicks", int64_t{1}}}},
  };
  for (const auto& [method, args] : strokes)
    EXPECT_EQ(board.hostCall(method, args), EncodableValue(int64_t{0})) << method;
  EXPECT_EQ(board.hostCall("onMouseMotion", {{"y", 1.0}}), EncodableValue(int64_t{-1}))
      << "arguments it cannot use are refused, not thrown";
  QTemporaryDir content;
  const std::string xml = content.filePath("board.xml").toStdString();
  ASSERT_EQ(board.exportContent(xml), 0);
  QFile exported(QString::fromStdString(xml));
  ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
  EXPECT_EQ(exported.readAll().count("<path"), 2) << "both strokes are in the content";

  EXPECT_EQ(call("getPages"), EncodableValue(R"({"pages":[1]})"));
  EXPECT_EQ(code("getCurrentPage"), 1);
  EXPECT_EQ(code("command", {{"json", R"({"command":"undo"})"}}), 0);
  EXPECT_EQ(code("command", {{"json", R"({"command":"no such command"})"}}), -1);

  QTemporaryDir dir;
  const QString png = dir.filePath("page.png");
  EXPECT_EQ(code("exportPageImage", {{"index", int64_t{1}}, {"filename", png.toStdString()},
                                     {"keepViewSize", true}, {"keepPanZoom", false}}),
            0);
  EXPECT_GT(QFileInfo(png).size(), 0);
  EXPECT_EQ(code("exportPageImage", {{"index", int64_t{1}}, {"filename", "page.png"}}), -1)
      << "a relative path is refused";

  EXPECT_EQ(code("destroyRezizodivi"), 0);
  EXPECT_EQ(board.boardEngine(), 0);
  EXPECT_FALSE(board.hasWindow());
  EXPECT_EQ(board.hostCall("getCurrentPage", {}), EncodableValue(int64_t{-1}));
  EXPECT_EQ(board.exportContent(xml), -1);
  EXPECT_EQ(code("getPages"), -1) << "no board, nothing served";
  EXPECT_GT(board.framesSent(), 0);
}

// The engine lays its board out, and sends the canvas size, as soon as the
// board has a texture, which can be before the window is attached; the
// window then takes the last size asked, and gives pictures of it.
TEST_F(BoardStandinTest, ACanvasSizeAskedBeforeTheWindowIsTheWindowsOnceAttached) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> before;  // the sizes asked before the window
    std::vector<int64_t> answers;
    std::pair<int, int> window;
  };
  const Case cases[] = {
      {"no size asked", {}, {}, {300, 200}},
      {"the layout's size", {{682, 682}}, {0}, {682, 682}},
      {"the last of two", {{400, 320}, {420, 300}}, {0, 0}, {420, 300}},
      {"a size it cannot use is refused", {{0, 320}}, {-1}, {300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.calls.clear();
    engine.frames.clear();
    ASSERT_GE(code("createRezizodivi", {{"config", frontConfig()}}), BoardStandin::kTextureBase);
    ASSERT_TRUE(waitUntil([&] { return !engine.heard("onContentLoaded").empty(); }));
    for (size_t i = 0; i < c.before.size(); ++i)
      EXPECT_EQ(code("onResize", {{"width", c.before[i].first}, {"height", c.before[i].second}}),
                c.answers[i]);
    EXPECT_FALSE(board.hasWindow());
    ASSERT_EQ(code("attachWindow", {{"width", 300.0}, {"height", 200.0}}), 0);
    EXPECT_EQ(board.windowSize(), c.window);
    EXPECT_TRUE(frameAfter(0, c.window.first, c.window.second));
    // Once there, the size stays: no later picture of the attached size.
    if (c.window != std::pair{300, 200}) {
      const size_t seen = engine.frames.size();
      ASSERT_TRUE(frameAfter(seen, c.window.first, c.window.second));
      for (size_t i = seen; i < engine.frames.size(); ++i)
        EXPECT_EQ(engine.frames[i].width, c.window.first);
    }
    EXPECT_EQ(code("destroyRezizodivi"), 0);
  }
}

// A board whose page is fitted into its window maps the pointer with the
// window's size. The host asks a resize at once, the board takes it a moment
// later: until its picture is of the new size, the board is not yet showing
// that size, and a stroke given in the new size after that lands on the page
// where it was given.
TEST_F(BoardStandinTest, AStrokeAfterAResizeLandsOnThePageAsTheResizedWindowShowsIt) {
  struct Case {
    const char* what;
    std::pair<double, double> window;             // the size asked after the attach
    std::vector<std::pair<double, double>> view;  // the stroke, in window units
    std::pair<double, double> start;              // where it starts on the page
  };
  // The page is 300 by 200; a window of 600 by 400 shows it twice as large,
  // one of 600 by 300 one and a half times, centred across.
  const Case cases[] = {
      {"twice as large", {600, 400}, {{60, 100}, {300, 100}, {540, 120}}, {30, 50}},
      {"wider than the page", {600, 300}, {{75, 75}, {300, 150}, {525, 225}}, {0, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.frames.clear();
    ASSERT_GE(code("createRezizodivi", {{"config", frontConfig()}}), BoardStandin::kTextureBase);
    ASSERT_TRUE(waitUntil([&] { return !engine.heard("onContentLoaded").empty(); }));
    ASSERT_EQ(code("attachWindow", {{"width", 300.0}, {"height", 200.0}}), 0);
    ASSERT_EQ(code("command",
                   {{"json", R"({"command":"preset canvas dimension","width":300,"height":200})"}}),
              0);
    ASSERT_TRUE(frameAfter(0, 300, 200));
    ASSERT_TRUE(waitUntil([&] { return board.paintsWindowSize(); }));

    ASSERT_EQ(code("onResize", {{"width", c.window.first}, {"height", c.window.second}}), 0);
    EXPECT_GT(board.framesSent(), 0);
    EXPECT_FALSE(board.paintsWindowSize()) << "the board still paints its old size";
    ASSERT_TRUE(waitUntil([&] { return board.paintsWindowSize(); }));

    ASSERT_EQ(code("drawing", {{"json", R"({"stroke":"#000000","stroke-width":6.0,)"
                                         R"("graph":"freehand"})"}}),
              0);
    auto at = [&](size_t i) {
      return EncodableMap{{"x", c.view[i].first}, {"y", c.view[i].second}};
    };
    EncodableMap press = at(0);
    press[EncodableValue("button")] = int64_t{1};
    press[EncodableValue("state")] = int64_t{1};
    press[EncodableValue("clicks")] = int64_t{1};
    EXPECT_EQ(board.hostCall("onMouseButton", press), EncodableValue(int64_t{0}));
    for (size_t i = 1; i < c.view.size(); ++i)
      EXPECT_EQ(board.hostCall("onMouseMotion", at(i)), EncodableValue(int64_t{0}));
    EncodableMap release = at(c.view.size() - 1);
    release[EncodableValue("button")] = int64_t{1};
    release[EncodableValue("state")] = int64_t{0};
    release[EncodableValue("clicks")] = int64_t{1};
    EXPECT_EQ(board.hostCall("onMouseButton", release), EncodableValue(int64_t{0}));

    QTemporaryDir dir;
    const std::string xml = dir.filePath("board.xml").toStdString();
    std::string text;
    // The pointer reaches the board on its own thread: the stroke is there
    // once the content has its points.
    ASSERT_TRUE(waitUntil([&] {
      if (board.exportContent(xml) != 0) return false;
      QFile exported(QString::fromStdString(xml));
      if (!exported.open(QIODevice::ReadOnly)) return false;
      text = exported.readAll().toStdString();
      return text.find(" d=\"M") != std::string::npos;
    }));
    const size_t d = text.find(" d=\"M") + 5;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + d, "%lf %lf", &x, &y), 2) << text.substr(d, 40);
    EXPECT_NEAR(x, c.start.first, 0.01);
    EXPECT_NEAR(y, c.start.second, 0.01);
    EXPECT_EQ(code("destroyRezizodivi"), 0);
  }
}

// Copy and paste of the board's text editor go through the engine's
// clipboard: the board asks the engine for the text on its own thread and
// waits for the answer.
TEST_F(BoardStandinTest, APasteInATextBoxTakesTheEnginesClipboardText) {
  ASSERT_TRUE(openTextBox());

  engine.clipboard = EncodableValue("pastedWords");
  // Control with V, as the meeting window's board view sends it.
  ASSERT_EQ(code("onKey", {{"key", int64_t{34}}, {"modifierKey", int64_t{2}}}), 0);
  ASSERT_TRUE(waitUntil([&] { return !engine.heard("getClipboardTextFn").empty(); }));
  EXPECT_TRUE(engine.heard("getClipboardTextFn").front().isNull());
  EXPECT_TRUE(waitUntil([&] { return content().find("pastedWords") != std::string::npos; }))
      << content();

  // An engine whose clipboard holds no text pastes nothing, and the board goes on.
  engine.clipboard = EncodableValue();
  ASSERT_EQ(code("onKey", {{"key", int64_t{34}}, {"modifierKey", int64_t{2}}}), 0);
  ASSERT_TRUE(waitUntil([&] { return engine.heard("getClipboardTextFn").size() == 2; }));
  ASSERT_EQ(code("onTextInput", {{"text", "!"}}), 0);
  EXPECT_TRUE(waitUntil([&] { return content().find("pastedWords!") != std::string::npos; }))
      << content();
  EXPECT_EQ(code("destroyRezizodivi"), 0);
}

// An engine that does not answer a paste in time leaves the board pasting
// nothing and taking input again; its late answer, and one that comes after
// the board is gone, change nothing.
TEST_F(BoardStandinTest, APasteTheEngineDoesNotAnswerGivesUp) {
  ASSERT_TRUE(openTextBox());

  engine.holdClipboard = true;
  engine.clipboard = EncodableValue("late");
  ASSERT_EQ(code("onKey", {{"key", int64_t{34}}, {"modifierKey", int64_t{2}}}), 0);
  ASSERT_TRUE(waitUntil([&] { return engine.heardReplies() == 1; }));
  ASSERT_EQ(code("onTextInput", {{"text", "typed"}}), 0);
  EXPECT_TRUE(waitUntil([&] { return content().find("typed") != std::string::npos; }));
  const channels::StandardMethodCodec codec;
  const auto late = codec.encodeSuccessEnvelope(EncodableValue("late"));
  engine.heldReplies[0](late.data(), late.size());
  ASSERT_EQ(code("onTextInput", {{"text", "More"}}), 0);
  EXPECT_TRUE(waitUntil([&] { return content().find("typedMore") != std::string::npos; }))
      << content();
  EXPECT_EQ(content().find("late"), std::string::npos);

  // The board goes while a paste waits.
  ASSERT_EQ(code("onKey", {{"key", int64_t{34}}, {"modifierKey", int64_t{2}}}), 0);
  ASSERT_TRUE(waitUntil([&] { return engine.heardReplies() == 2; }));
  EXPECT_EQ(code("destroyRezizodivi"), 0);
  EXPECT_EQ(board.boardEngine(), 0);
  engine.heldReplies[1](late.data(), late.size());
  EXPECT_GE(code("createRezizodivi", {{"config", frontConfig()}}), BoardStandin::kTextureBase);
}

TEST_F(BoardStandinTest, CallsThatCannotBeServedAreRefused) {
  // Configurations the host cannot serve make no board.
  const std::vector<std::pair<const char*, std::string>> configs = {
      {"a board that draws into a native view", frontConfig(kMaster, false)},
      {"no configuration object", "not json"},
      {"a configuration without settings",
       R"({"bIsFrontRender":true,"localUserName":"1","sponsorUserName":"1","startService":true})"},
  };
  for (const auto& [what, config] : configs) {
    EXPECT_EQ(code("createRezizodivi", {{"config", config}}), -1) << what;
    EXPECT_EQ(board.boardEngine(), 0) << what;
  }
  EXPECT_EQ(call("createRezizodivi"), EncodableValue("error bad-arguments"));
  EXPECT_EQ(code("attachWindow", {{"width", 10.0}, {"height", 10.0}}), -1) << "no board yet";

  ASSERT_GE(code("createRezizodivi", {{"config", frontConfig()}}), BoardStandin::kTextureBase);
  // One board a process: another engine's board is refused, this one's
  // stays; the other engine (a tool bar) reaches its drawing operations but
  // not its life or its window.
  EXPECT_EQ(code("createRezizodivi", {{"config", frontConfig()}}, 2), -1);
  EXPECT_EQ(code("getCurrentPage", {}, 2), 1);
  EXPECT_EQ(code("erasing", {}, 2), 0);
  EXPECT_EQ(code("command", {{"json", R"({"command":"redo"})"}}, 2), 0);
  for (const char* lifecycle : {"destroyRezizodivi", "attachTransport"})
    EXPECT_EQ(code(lifecycle, {{"url", ""}}, 2), -1) << lifecycle;
  EXPECT_EQ(code("attachWindow", {{"width", 64.0}, {"height", 48.0}}, 2), -1);
  EXPECT_EQ(board.boardEngine(), 1);

  EXPECT_EQ(code("onMouseMotion", {{"x", 1.0}, {"y", 1.0}}), -1) << "no window, no input";
  const std::vector<std::pair<double, double>> sizes = {{0, 10}, {10, -1}, {100000, 10}};
  for (const auto& [w, h] : sizes)
    EXPECT_EQ(code("attachWindow", {{"width", w}, {"height", h}}), -1) << w << "x" << h;
  ASSERT_EQ(code("attachWindow", {{"width", 64.0}, {"height", 48.0}}), 0);
  EXPECT_EQ(call("onMouseButton", {{"y", 1.0}}), EncodableValue("error bad-arguments"));
  EXPECT_EQ(call("onMouseMotion", {{"x", "1"}, {"y", 1.0}}), EncodableValue("error bad-arguments"));
  EXPECT_EQ(call("onMouseWheel", {{"x", 1.0}, {"y", 1.0}}), EncodableValue("error bad-arguments"));
  EXPECT_EQ(code("onMouseWheel", {{"x", 1.0}, {"y", 1.0}, {"dx", 0.0}, {"dy", -3.0}}), 0);
  EXPECT_EQ(code("noSuchCall"), -1);

  // The engine that goes takes its board with it.
  board.engineGone(2);
  EXPECT_EQ(board.boardEngine(), 1);
  board.engineGone(1);
  EXPECT_EQ(board.boardEngine(), 0);
  EXPECT_GE(code("createRezizodivi", {{"config", frontConfig()}}, 2), BoardStandin::kTextureBase);
}

}  // namespace
}  // namespace devhost
