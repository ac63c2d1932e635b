// The host's multi-window plugin with real engine processes (the test engine).
#include "platform/host/multi_window_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "platform/channels/method_channel.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/member_search_events.h"
#include "platform/host/tests/engine_control.h"
#include "platform/host/tests/window_host_fixture.h"
#include "platform/host/tool_bar_events.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// Expected answers are built in the same one-key map that mw returns, so a test compares the whole
// value at once. ok(EncodableValue()) stands for a call that succeeded with a null result, which
// is what the window actions answer.
EncodableValue ok(EncodableValue v) { return EncodableMap{{"ok", std::move(v)}}; }
EncodableValue failed(const char* code) { return EncodableMap{{"error", code}}; }

// Gives null both when the value is no map and when the key is absent, so a caller that
// dereferences the result needs the key to be there. The pointer leads into the map passed in and
// lives no longer than that map.
const EncodableValue* field(const EncodableValue& map, const char* key) {
  const auto* m = map.getIf<EncodableMap>();
  return m ? m->find(EncodableValue(key)) : nullptr;
}

// Tests here work the service from two ends: requests go in through a running engine with mw or
// action, and the effect is read back from windows_ and gone_ or from what the engines report with
// mwCalls and windowSizes. Answers come back as values, errors included, so refused requests are
// compared just like granted ones.
class MultiWindowServiceTest : public testing::WindowHostTest {
 protected:
  // A call on the multi-window channel from engine `id`: {"ok": result} or {"error": code}.
  EncodableValue mw(EngineId id, const std::string& method, EncodableValue args = {}) {
    // The method name and its arguments travel as one list, since the test engine's "mw" command
    // takes a single argument. A call without arguments sends null in the second place.
    return call(id, "mw", EncodableList{EncodableValue(method), std::move(args)});
  }

  // Opens a child of `parent` and waits for its engine.
  int64_t child(EngineId parent, EncodableMap options) {
    EncodableValue r = mw(parent, "create_window", std::move(options));
    const auto* answer = r.as<EncodableMap>().find(EncodableValue("ok"));
    // The ASSERT macros return without a value and so cannot be used in a function that returns an
    // id. A failure is added by hand instead, and 0 is returned in place of a window id.
    if (!answer) {
      ADD_FAILURE() << "create_window failed";
      return 0;
    }
    // The id of the new window is also the id of its engine, so the same number serves for
    // connects, for call and for the windowId argument of later requests. Waiting here lets a test
    // talk to the child straight away.
    const int64_t id = answer->as<EncodableMap>().find(EncodableValue("windowId"))->longValue();
    EXPECT_TRUE(connects(id)) << "window " << id << " did not connect";
    return id;
  }

  // `window` is the id as the caller names it: a child's id, or -1 for the caller's parent, or for
  // the caller itself when it has no parent. The action's own arguments stay nested under "args",
  // apart from the id and the name.
  EncodableValue action(EngineId caller, int64_t window, const char* name, EncodableMap args = {}) {
    return mw(caller, "do_window_action",
              EncodableMap{{"windowId", window}, {"action", name}, {"args", std::move(args)}});
  }
};

TEST_F(MultiWindowServiceTest, AChildStartsOnItsRouteAndCallsGoBothWays) {
  const EngineId parent = open("/ConfMainWindow", "en");
  // From here on the engine answers window calls with its page and the call it received, and keeps
  // them for mwCalls. An engine that was not told to serve answers "not implemented".
  call(parent, "mwServe");
  const int64_t kid = child(parent, {{"routeName", "ConfAigcWindow"}, {"borderless", true}});
  EXPECT_NE(kid, parent);
  EXPECT_EQ(call(kid, "whoami"),
            EncodableValue(EncodableMap{{"page", "ConfAigcWindow"}, {"lang", "en"}}));
  call(kid, "mwServe");

  // The parent sees the child under its id; the child sees the parent as -1.
  EXPECT_EQ(mw(kid, "invoke_parent_window_method",
               EncodableMap{{"method", "window_ready"}, {"args", EncodableMap{{"n", 1}}}}),
            ok(EncodableMap{
                {"page", "/ConfMainWindow"},
                {"call", EncodableMap{{"method", "window_ready"},
                                      {"args", EncodableMap{{"windowId", kid},
                                                            {"args", EncodableMap{{"n", 1}}}}}}}}));
  // In this direction the child is told windowId -1, although the request names it by its real id.
  // The receiver's view depends on how the caller is related to it, not on the number in the
  // request.
  EXPECT_EQ(mw(parent, "invoke_sub_window_method",
               EncodableMap{{"windowId", kid}, {"method", "update_text"}, {"args", "hi"}}),
            ok(EncodableMap{{"page", "ConfAigcWindow"},
                            {"call", EncodableMap{{"method", "update_text"},
                                                  {"args", EncodableMap{{"windowId", int64_t{-1}},
                                                                        {"args", "hi"}}}}}}));
  // A window addressed by one that is neither its parent nor its child sees its own id.
  const EngineId other = open("/other");
  EXPECT_EQ(
      mw(other, "invoke_sub_window_method", EncodableMap{{"windowId", kid}, {"method", "ping"}}),
      ok(EncodableMap{{"page", "ConfAigcWindow"},
                      {"call", EncodableMap{{"method", "ping"},
                                            {"args", EncodableMap{{"windowId", kid},
                                                                  {"args", EncodableValue()}}}}}}));
  // The parent was called once, with window_ready. The child was called twice, with update_text
  // from its parent and ping from the unrelated window.
  EXPECT_EQ(call(parent, "mwCalls").as<EncodableList>().size(), 1u);
  EXPECT_EQ(call(kid, "mwCalls").as<EncodableList>().size(), 2u);

  // Window ids as the engines learn them from the host.
  EXPECT_EQ(call(kid, "event", "get_window_id"), ok(kid));
  EXPECT_EQ(call(parent, "event", "get_window_id"), ok(parent));
}

// The host's lines name a child by its route's path: the query (a card's
// data, say) is the child engine's to log, once and cut.
TEST_F(MultiWindowServiceTest, AChildsLongRouteIsNamedByItsPathInTheHostsLines) {
  // The message handler below is a plain function pointer, so its lambda cannot capture, and the
  // lines have to live in a static. They are cleared first because a static keeps its content if
  // the test runs again in the same process.
  static std::vector<std::string> lines;
  lines.clear();
  const EngineId parent = open("/main");
  // Counts, so that no part of it repeats another.
  std::string data;
  // The text runs "0.1.2.3." and so on until it has at least 60000 characters. That is long enough
  // for a careless log to stand out, yet still accepted as a route: the bad requests test has one
  // of 70000 refused.
  for (int n = 0; data.size() < 60000; ++n) data += std::to_string(n) + '.';
  // The handler is process-wide, so the previous one is kept and put back before the checks. It
  // goes in after the parent is open, which leaves the parent's own start out of the lines.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        lines.push_back(text.toStdString());
      });
  const int64_t kid = child(parent, {{"routeName", "DynamicCard?data=" + data}});
  EXPECT_EQ(call(kid, "whoami"),
            EncodableValue(EncodableMap{{"page", "DynamicCard?data=" + data}, {"lang", "zh"}}));
  EXPECT_EQ(action(parent, kid, "close"), ok(EncodableValue()));
  // The engine has to be gone while the handler is still in place, because the line that tells of
  // its end is among those looked for below.
  EXPECT_TRUE(waitUntil([&] { return gone_.count(kid) > 0; }));
  qInstallMessageHandler(previous);

  size_t logged = 0;
  for (const std::string& line : lines) {
    logged += line.size();
    // Two bounds work together: no line may hold the first 200 characters of the data, and all
    // lines together must stay under 10 KiB, against at least 60000 bytes of data. The second also
    // catches many short pieces, which the first would let through.
    EXPECT_EQ(line.find(data.substr(0, 200)), std::string::npos) << line.substr(0, 300);
  }
  EXPECT_LT(logged, 10u * 1024);
  // Everything after the question mark is replaced by one ellipsis character, while the mark
  // itself stays. The starting and opening lines must match in full, so a change to their wording
  // has to be made here too.
  const std::string named = "DynamicCard?…";
  for (const std::string& wanted : {"starting engine " + std::to_string(kid) + " for page " + named,
                                    "window " + std::to_string(kid) + " for page " + named +
                                        " opened by window " + std::to_string(parent)}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted;
  }
  // What follows the colon is left open: rfind with position 0 matches at the start of the line
  // alone, so this is a test for a prefix.
  const std::string goneLine = "engine " + std::to_string(kid) + " (page " + named + ") gone: ";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(goneLine, 0) == 0;
  })) << goneLine;
}

TEST_F(MultiWindowServiceTest, WindowActionsAreRecordedAndChangeTheWindow) {
  const EngineId parent = open("/main");
  const int64_t kid = child(parent, {{"routeName", "/toast"},
                                     {"size", EncodableMap{{"width", 200.0}, {"height", 100.0}}},
                                     {"position", EncodableMap{{"left", 50.0}, {"top", 60.0}}}});
  const HostWindow* w = windows_->window(kid);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parent, parent);
  // Shown as it is made; one made with "hide" waits for its show.
  EXPECT_TRUE(w->visible);
  const int64_t hidden = child(parent, {{"routeName", "/toast"}, {"hide", true}});
  EXPECT_FALSE(windows_->window(hidden)->visible);
  EXPECT_EQ(action(parent, hidden, "show"), ok(EncodableValue()));
  EXPECT_TRUE(windows_->window(hidden)->visible);
  // "hide" has to be a real bool, and the number 1 is refused. This differs from "transparent" in
  // the "win" options, which takes 0 and 1 as well as true.
  EXPECT_EQ(mw(parent, "create_window", EncodableMap{{"routeName", "/toast"}, {"hide", 1}}),
            failed("bad_args"));
  EXPECT_EQ(w->frame, (WindowFrame{50, 60, 200, 100}));
  const WindowFrame main = windows_->window(parent)->frame;

  // A step holds one action and the state expected after it. The steps share one child and run in
  // order, so each starts from the frame and visibility the one before left behind, and moving a
  // step changes what the later ones must expect.
  struct Step {
    EngineId caller;
    int64_t window;  // as the caller names it
    const char* action;
    EncodableMap args;
    WindowFrame frame;
    bool visible;
  };
  // Centring uses the visible screen, 1920 x 1055 from 25: for a 30 x 4 window, left is (1920 -
  // 30) / 2 = 945 and top is 25 + (1055 - 4) / 2 = 550.5. The second toggleFullScreen brings back
  // the frame from before the first. An update with a size but no position leaves left and top
  // alone and takes whole numbers as well as fractions. None of the frame changes made while the
  // window is hidden shows it.
  const Step steps[] = {
      {parent, kid, "show", {}, {50, 60, 200, 100}, true},
      {parent,
       kid,
       "setFrame",
       {{"left", 10.0}, {"top", 20.0}, {"width", 300.0}, {"height", 40.0}, {"absolute", false}},
       {10, 20, 300, 40},
       true},
      {parent,
       kid,
       "setFrame",
       {{"left", 1.5}, {"top", 2.5}, {"width", 30.0}, {"height", 4.0}, {"absolute", true}},
       {1.5, 2.5, 30, 4},
       true},
      {parent, kid, "hide", {}, {1.5, 2.5, 30, 4}, false},
      {parent, kid, "center", {}, {945, 550.5, 30, 4}, false},
      {parent, kid, "toggleFullScreen", {}, MultiWindowService::kScreenFrame, false},
      {parent, kid, "toggleFullScreen", {}, {945, 550.5, 30, 4}, false},
      {parent,
       kid,
       "update",
       {{"title", "Subtitles"}, {"size", EncodableMap{{"width", 500}, {"height", 80.0}}}},
       {945, 550.5, 500, 80},
       false},
      // The child acts on its parent under -1.
      {kid,
       -1,
       "setFrame",
       {{"left", 0.0}, {"top", 25.0}, {"width", 800.0}, {"height", 600.0}, {"absolute", true}},
       {0, 25, 800, 600},
       true},
  };
  size_t recorded = windows_->actions().size();
  for (const auto& s : steps) {
    EXPECT_EQ(action(s.caller, s.window, s.action, s.args), ok(EncodableValue())) << s.action;
    // Records and windows are kept under real ids, so the -1 the child uses for its parent is
    // turned into the parent's id before looking either up.
    const int64_t target = s.window == -1 ? parent : s.window;
    const HostWindow* now = windows_->window(target);
    EXPECT_EQ(now->frame, s.frame) << s.action;
    EXPECT_EQ(now->visible, s.visible) << s.action;
    // One action must add exactly one record. The test stops here otherwise, since back() would
    // then be the record of some other action and the checks below would mislead.
    ASSERT_EQ(windows_->actions().size(), ++recorded) << s.action;
    const WindowActionRecord& r = windows_->actions().back();
    EXPECT_EQ(r.caller, s.caller);
    EXPECT_EQ(r.windowId, target);
    EXPECT_EQ(r.action, s.action);
    EXPECT_EQ(r.args, s.args);
  }
  // An update is merged into the options the window was made with, so the title can be read back
  // from them although create_window was given none.
  EXPECT_EQ(*windows_->window(kid)->options.find(EncodableValue("title")),
            EncodableValue("Subtitles"));
  EXPECT_EQ(action(parent, kid, "miniaturize"), ok(EncodableValue()));
  EXPECT_TRUE(windows_->window(kid)->miniaturized);
}

// A transparent window's engine hears it with the size, so that its page
// shows what lies behind where it draws nothing.
TEST_F(MultiWindowServiceTest, ATransparentWindowsEngineHearsItIsTransparent) {
  const EngineId parent = open("/main");
  // `told` is the one size message the engine should hear: width, height and, for a transparent
  // window, a third element that is true. An opaque window gets two elements, not a false in third
  // place. Both "transparent" 0 and no such key count as opaque.
  const struct {
    const char* route;
    EncodableMap options;
    EncodableList told;
  } cases[] = {
      {"ConfChatWindow?independent=false",
       {{"win", EncodableMap{{"windowOrder", -2}, {"transparent", 1}, {"setfocus", 1}}}},
       {int64_t{344}, int64_t{416}, true}},
      {"ConfChatWindow?independent=true",
       {{"win", EncodableMap{{"windowOrder", -1}, {"setfocus", 1}}}},
       {int64_t{344}, int64_t{416}}},
      {"ConfSubtitleMainPage", {{"win", EncodableMap{{"transparent", 0}}}},
       {int64_t{344}, int64_t{416}}},
  };
  for (const auto& c : cases) {
    EncodableMap options = c.options;
    options.append(EncodableValue("routeName"), EncodableValue(c.route));
    options.append(EncodableValue("size"), EncodableMap{{"width", 344.0}, {"height", 416.0}});
    const int64_t kid = child(parent, std::move(options));
    // windowSizes answers with a list of messages, each a list itself, so the expected value is a
    // list holding one list. Comparing the whole also demands that the size was told once and not
    // repeated.
    const EncodableList want{EncodableValue(c.told)};
    EXPECT_TRUE(waitUntil([&] { return call(kid, "windowSizes") == EncodableValue(want); }, 5000))
        << c.route;
  }
}

// Calls the static rule on windows filled in by hand, so no engine runs. Without a parent, the
// page decides: the chat page is transparent unless its query says independent=true, and a missing
// query counts as transparent. With a parent, the "win" options alone decide, which is why the
// same chat page with empty options is opaque as a child. A "win" that is not a map reads as
// opaque and is no error.
TEST(MultiWindowTransparencyTest, TheHostsOwnChatPopUpIsTransparentAsItsManagerMakesIt) {
  const struct {
    const char* page;
    std::optional<int64_t> parent;
    EncodableMap options;
    bool transparent;
  } cases[] = {
      {"ConfChatWindow?independent=false", std::nullopt, {}, true},
      {"ConfChatWindow", std::nullopt, {}, true},
      {"ConfChatWindow?independent=true", std::nullopt, {}, false},
      {"/IMMainWindow", std::nullopt, {}, false},
      // A child is as its options make it.
      {"ConfChatWindow?independent=false", 1, {}, false},
      {"ConfAigcWindow", 1, {{"win", EncodableMap{{"transparent", true}}}}, true},
      {"ConfAigcWindow", 1, {{"win", EncodableMap{{"transparent", int64_t{1}}}}}, true},
      {"ConfAigcWindow", 1, {{"win", EncodableMap{{"transparent", 0}}}}, false},
      {"ConfAigcWindow", 1, {{"win", "transparent"}}, false},
  };
  for (const auto& c : cases) {
    HostWindow window;
    window.page = c.page;
    window.parent = c.parent;
    window.options = c.options;
    EXPECT_EQ(MultiWindowService::transparent(window), c.transparent) << c.page;
  }
}

TEST_F(MultiWindowServiceTest, AChildsEngineIsToldTheSizeItWasCreatedWith) {
  const EngineId parent = open("/main");
  const int64_t kid = child(parent, {{"routeName", "ConfCalledReplyWindow"},
                                     {"size", EncodableMap{{"width", 350.0}, {"height", 230.0}}}});
  const auto sizes = [&](EngineId id) { return sizesHeard(id); };
  using Sizes = std::vector<std::pair<int64_t, int64_t>>;
  // The engine hears whole numbers, so the 350.0 x 230.0 it was created with arrives as 350 and
  // 230.
  EXPECT_TRUE(waitUntil([&] { return sizes(kid) == Sizes{{350, 230}}; }, 5000))
      << "no size for the child";
  // The same size again changes nothing the engine must hear; another does.
  const struct {
    double height;
    // `told` is the full history after the step, not just what is new. Setting height 230 again
    // leaves one entry, 62 adds a second, and 62 once more leaves two. The position moves in the
    // first step as well, which the engine is not told.
    Sizes told;
  } frames[] = {{230, {{350, 230}}}, {62, {{350, 230}, {350, 62}}}, {62, {{350, 230}, {350, 62}}}};
  for (const auto& f : frames) {
    EXPECT_EQ(action(parent, kid, "setFrame",
                     {{"left", 10.0}, {"top", 20.0}, {"width", 350.0}, {"height", f.height}}),
              ok(EncodableValue()));
    EXPECT_TRUE(waitUntil([&] { return sizes(kid) == f.told; }, 5000)) << f.height;
  }
  // A window the host opened by itself keeps the size its engine gives it.
  EXPECT_EQ(sizes(parent), Sizes{});
}

TEST_F(MultiWindowServiceTest, ClosingAWindowEndsItsEngineAndThoseOfItsChildren) {
  const EngineId main = open("/main");
  const int64_t panel = child(main, {{"routeName", "/panel"}});
  // Opened by the panel and not by the main window, so that closing the panel has to reach a
  // window two levels below the main one.
  const int64_t toast = child(panel, {{"routeName", "/toast"}});
  // Made hidden, as a window that shows itself later is.
  const int64_t kept =
      child(main, {{"routeName", "/kept"}, {"releaseWhenClose", false}, {"hide", true}});
  call(main, "mwServe");

  EXPECT_EQ(action(main, panel, "close"), ok(EncodableValue()));
  ASSERT_TRUE(waitUntil([&] { return gone_.count(panel) && gone_.count(toast); }, 10000));
  // A closed window can still be looked up, with its `closed` flag set, so window() giving a
  // result does not mean that the window is usable. Requests that name it are refused with
  // no_window, just like an unknown id.
  EXPECT_TRUE(windows_->window(panel)->closed);
  EXPECT_TRUE(windows_->window(toast)->closed);
  EXPECT_EQ(action(main, panel, "show"), failed("no_window"));
  EXPECT_EQ(
      mw(main, "invoke_sub_window_method", EncodableMap{{"windowId", toast}, {"method", "m"}}),
      failed("no_window"));

  // A window made to survive its close is only hidden.
  action(main, kept, "show");
  EXPECT_EQ(action(main, kept, "close"), ok(EncodableValue()));
  EXPECT_FALSE(windows_->window(kept)->visible);
  EXPECT_FALSE(windows_->window(kept)->closed);
  // Closing a window made with releaseWhenClose false leaves its engine running and `closed`
  // unset. Such a window is finished when its engine ends, as the exit below shows.
  EXPECT_TRUE(host_->engine(kept));

  // An engine that ends by itself takes its window along.
  call(kept, "exit", int64_t{0});
  ASSERT_TRUE(waitUntil([&] { return gone_.count(kept) != 0; }, 10000));
  EXPECT_TRUE(windows_->window(kept)->closed);

  // A window may ask for its own close.
  const int64_t last = child(main, {{"routeName", "/last"}});
  call(last, "event", "close_window");
  ASSERT_TRUE(waitUntil([&] { return gone_.count(last) != 0; }, 10000));
  // A close the window asks for itself arrives as a host event and is recorded as "close_window",
  // whereas one made through do_window_action is recorded as "close".
  EXPECT_EQ(windows_->actions().back().action, "close_window");
  EXPECT_FALSE(gone_.count(main));
}

TEST_F(MultiWindowServiceTest, AClosedChildIsReleasedToItsParentAndAnOpenPlaceIsCentred) {
  const EngineId main = open("/main");
  // The parent must serve calls before the child is closed, or window_release would not be kept
  // for mwCalls.
  call(main, "mwServe");
  const int64_t toast = child(main, {{"routeName", "ConfToastPage"},
                                     {"size", EncodableMap{{"width", 510.0}, {"height", 40.0}}},
                                     {"position", EncodableMap{{"left", ""}, {"top", ""}}}});
  const WindowFrame placed = windows_->window(toast)->frame;
  EXPECT_EQ(placed.width, 510);
  // The visible frame starts at 0 and is 1920 wide, so a 510 wide toast opens with its left edge
  // at (1920 - 510) / 2 = 705.
  EXPECT_EQ(placed.left, MultiWindowService::kVisibleScreenFrame.left +
                             (MultiWindowService::kVisibleScreenFrame.width - 510) / 2);
  EXPECT_EQ(mw(main, "create_window",
               EncodableMap{{"position", EncodableMap{{"left", "x"}, {"top", ""}}}}),
            failed("bad_args"));

  EXPECT_EQ(action(main, toast, "close"), ok(EncodableValue()));
  // The answer to "close" does not wait for the release to reach the parent, so the parent is
  // asked again until the call turns up.
  ASSERT_TRUE(waitUntil([&] { return call(main, "mwCalls").as<EncodableList>().size() == 1; },
                        10000));
  EXPECT_EQ(call(main, "mwCalls").as<EncodableList>()[0],
            EncodableValue(EncodableMap{
                {"method", "window_release"},
                {"args", EncodableMap{{"windowId", toast}, {"args", EncodableValue()}}}}));
}

TEST_F(MultiWindowServiceTest, AKeptWindowTellsItsEngineAndParentWhenItHidesOrShows) {
  const EngineId main = open("/main");
  call(main, "mwServe");
  // Made hidden, as a window that shows itself later is.
  const int64_t kept =
      child(main, {{"routeName", "/kept"}, {"releaseWhenClose", false}, {"hide", true}});
  const int64_t plain = child(main, {{"routeName", "/plain"}});
  call(kept, "mwServe");
  call(plain, "mwServe");
  auto calls = [&](EngineId id) { return call(id, "mwCalls").as<EncodableList>(); };
  // `seenAs` is the window id the receiver is given. These events come from the host and not from
  // a parent, so the kept window sees its own id where a call from its parent would show -1.
  auto event = [](const std::string& method, int64_t seenAs) {
    return EncodableValue(EncodableMap{
        {"method", method}, {"args", EncodableMap{{"windowId", seenAs}, {"args", EncodableValue()}}}});
  };

  action(main, kept, "show");
  action(main, kept, "show");  // already shown: no second event
  action(main, kept, "close");
  action(main, kept, "hide");  // already hidden
  // Four actions make two changes of visibility, so the kept window hears two events. The parent
  // hears just the close: a show is not passed on to it.
  ASSERT_TRUE(waitUntil([&] { return calls(kept).size() == 2 && calls(main).size() == 1; }, 10000));
  EXPECT_EQ(calls(kept)[0], event("window_show", kept));
  EXPECT_EQ(calls(kept)[1], event("window_close", kept));
  EXPECT_EQ(calls(main)[0], event("window_close", kept));

  // A window released at its close hears nothing of its showing.
  action(main, plain, "show");
  // The plain window was visible from the start, so this hide is a real change and still must tell
  // its engine nothing. The show of the kept window comes last to give an event to wait for: once
  // it has arrived, the actions on the plain window have long been answered.
  action(main, plain, "hide");
  action(main, kept, "show");
  ASSERT_TRUE(waitUntil([&] { return calls(kept).size() == 3; }, 10000));
  EXPECT_TRUE(calls(plain).empty());
  EXPECT_EQ(calls(main).size(), 1u);
}

TEST_F(MultiWindowServiceTest, ACallPendingWhenItsTargetEndsFails) {
  const EngineId main = open("/main");
  const int64_t kid = child(main, {{"routeName", "/kid"}});
  // With "hang" the child notes the call but never answers it, which keeps the caller's request
  // open until the engine ends.
  call(kid, "mwServe", "hang");
  EncodableValue answer;
  bool done = false;
  // The channel is used directly because call() waits for the answer, and this one is not to come
  // until the child has been closed below.
  channels::MethodChannel(host_->engine(main), "test/engine")
      .invokeMethod("mw",
                    EncodableList{"invoke_sub_window_method",
                                  EncodableMap{{"windowId", kid}, {"method", "never"}}},
                    {[&](const EncodableValue& v) { answer = v, done = true; }});
  // The call has to have reached the child before its engine is closed. Otherwise the test would
  // cover a call still on its way and not one that is pending in its target.
  ASSERT_TRUE(waitUntil([&] { return call(kid, "mwCalls").as<EncodableList>().size() == 1; }));
  EXPECT_FALSE(done);
  host_->closeEngine(kid);
  ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
  // A call already under way when its target ends gets window_gone, while one made after the close
  // gets no_window. A caller can thus tell that the first may have been received.
  EXPECT_EQ(answer, failed("window_gone"));
}

TEST_F(MultiWindowServiceTest, BadRequestsGetClearErrorsAndChangeNothing) {
  const EngineId main = open("/main");
  const int64_t kid = child(main, {{"routeName", "/kid"}});
  const size_t engines = host_->engines().size();
  struct Case {
    const char* method;
    EncodableValue args;
    const char* code;
  };
  // The code tells a malformed request from one that is well formed but cannot be met: windowId
  // "1" has the wrong type and gives bad_args, while 999 is a proper id that no window has and
  // gives no_window. setFrame needs all four numbers, so leaving out the height is refused and not
  // filled in from the present frame. A fractional level or sharingType, a negative size and a NaN
  // radius are refused too.
  const Case cases[] = {
      {"create_window", "not a map", "bad_args"},
      {"create_window", EncodableMap{{"routeName", 5}}, "bad_args"},
      {"create_window", EncodableMap{{"title", true}}, "bad_args"},
      {"create_window", EncodableMap{{"size", EncodableMap{{"width", -1.0}}}}, "bad_args"},
      {"create_window", EncodableMap{{"size", EncodableMap{{"width", "wide"}}}}, "bad_args"},
      {"create_window", EncodableMap{{"position", 3}}, "bad_args"},
      {"create_window", EncodableMap{{"mac", EncodableMap{{"level", 1.5}}}}, "bad_args"},
      {"create_window", EncodableMap{{"win", EncodableMap{{"transparent", "yes"}}}}, "bad_args"},
      {"create_window", EncodableMap{{"mac", EncodableMap{{"sharingType", 1.5}}}}, "bad_args"},
      {"create_window", EncodableMap{{"cornerRadius", std::nan("")}}, "bad_args"},
      {"create_window", EncodableMap{{"routeName", std::string(70000, 'a')}}, "bad_args"},
      {"do_window_action", EncodableMap{{"windowId", 999}, {"action", "show"}}, "no_window"},
      {"do_window_action", EncodableMap{{"windowId", "1"}, {"action", "show"}}, "bad_args"},
      {"do_window_action", EncodableMap{{"windowId", kid}, {"action", "explode"}},
       "unknown_action"},
      {"do_window_action", EncodableMap{{"windowId", kid}}, "bad_args"},
      {"do_window_action", EncodableMap{{"windowId", kid}, {"action", "show"}, {"args", 1}},
       "bad_args"},
      {"do_window_action",
       EncodableMap{{"windowId", kid},
                    {"action", "setFrame"},
                    {"args", EncodableMap{{"left", 1.0}, {"top", 1.0}, {"width", 1.0}}}},
       "bad_args"},
      {"do_window_action",
       EncodableMap{
           {"windowId", kid},
           {"action", "setFrame"},
           {"args", EncodableMap{{"left", 1.0}, {"top", 1.0}, {"width", -1.0}, {"height", 1.0}}}},
       "bad_args"},
      {"do_window_action",
       EncodableMap{
           {"windowId", kid}, {"action", "update"}, {"args", EncodableMap{{"movable", "yes"}}}},
       "bad_args"},
      // The main window has no parent.
      {"invoke_parent_window_method", EncodableMap{{"method", "m"}}, "no_parent"},
      {"invoke_sub_window_method", EncodableMap{{"windowId", 999}, {"method", "m"}}, "no_window"},
      {"invoke_sub_window_method", EncodableMap{{"windowId", kid}}, "bad_args"},
      {"invoke_sub_window_method", EncodableList{}, "bad_args"},
      {"no_such_method", EncodableMap{}, "not implemented"},
  };
  const WindowFrame before = windows_->window(kid)->frame;
  // Refused actions must leave no record either, so this count is taken after the child exists and
  // compared once all cases have run.
  const size_t recorded = windows_->actions().size();
  for (const auto& c : cases)
    EXPECT_EQ(mw(main, c.method, c.args), failed(c.code)) << c.method << " " << c.code;
  EXPECT_EQ(host_->engines().size(), engines);
  EXPECT_EQ(windows_->window(kid)->frame, before);
  EXPECT_EQ(windows_->actions().size(), recorded);
}

TEST_F(MultiWindowServiceTest, WindowRequestsOfTheHostApiActOnTheCallersWindow) {
  const EngineId main = open("/main");
  const int64_t bare = child(main, {{"routeName", "/bare"},
                                    {"borderless", true},
                                    {"size", EncodableMap{{"width", 200.0}, {"height", 100.0}}},
                                    {"position", EncodableMap{{"left", 5.0}, {"top", 6.0}}}});
  auto rect = [](double l, double t, double w, double h) {
    return ok(EncodableMap{{"left", l}, {"top", t}, {"width", w}, {"height", h}});
  };
  const WindowFrame m = MultiWindowService::kMainWindowFrame;
  EXPECT_EQ(call(main, "event", "get_window_frame_on_screen"),
            rect(m.left, m.top, m.width, m.height));
  // A window with a title bar loses 28 at the top: its view starts 28 lower and is 28 less high,
  // with left and width unchanged. The borderless child has no bar, so its view equals its frame.
  EXPECT_EQ(call(main, "event", "get_view_frame_on_screen"),
            rect(m.left, m.top + 28, m.width, m.height - 28));
  EXPECT_EQ(call(bare, "event", "get_view_frame_on_screen"), rect(5, 6, 200, 100));
  EXPECT_EQ(call(bare, "event", "get_frame_of_screen"), rect(0, 0, 1920, 1080));
  EXPECT_EQ(call(bare, "event", "get_visible_frame_of_screen"), rect(0, 25, 1920, 1055));
  EXPECT_EQ(call(bare, "event", "get_window_screen_id"), ok(int64_t{1}));

  struct Case {
    const char* params;
    EncodableValue answer;
    WindowFrame frame;
  };
  // The cases build on one another. The first gives a width alone and keeps the other three
  // values, and the second replaces all four. Centring the 3 x 4 window then gives (1920 - 3) / 2
  // = 958.5 and 25 + (1055 - 4) / 2 = 550.5. The last three are refused and must leave that frame
  // as it is.
  const Case cases[] = {
      {R"({"width":300,"animate":false,"page":""})", ok(EncodableValue()), {5, 6, 300, 100}},
      {R"({"left":1,"top":2,"width":3,"height":4,"animate":true,"page":"p"})",
       ok(EncodableValue()),
       {1, 2, 3, 4}},
      {R"({"center":true,"animate":false,"page":""})", ok(EncodableValue()), {958.5, 550.5, 3, 4}},
      {R"({"width":"wide"})", failed("bad_args"), {958.5, 550.5, 3, 4}},
      {R"({"height":-4})", failed("bad_args"), {958.5, 550.5, 3, 4}},
      {"not json", failed("bad_args"), {958.5, 550.5, 3, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(bare, "event", EncodableList{"set_window_frame_on_screen", c.params}), c.answer)
        << c.params;
    EXPECT_EQ(windows_->window(bare)->frame, c.frame) << c.params;
  }

  // Without the service the host knows none of it.
  windows_.reset();
  for (const char* event : {"get_window_id", "get_window_frame_on_screen", "get_window_screen_id",
                            "set_window_frame_on_screen", "close_window"})
    EXPECT_EQ(call(main, "event", event), failed("unknown_event")) << event;
  EXPECT_EQ(mw(main, "create_window", EncodableMap{}), failed("not implemented"));
}

}  // namespace
}  // namespace devhost

namespace devhost {
namespace {

TEST_F(MultiWindowServiceTest, AMainWindowActsOnItselfAndASecondScreenKeepsItsOffset) {
  const EngineId main = open("/ConfMainWindow");
  auto rect = [](double l, double t, double w, double h) {
    return ok(EncodableMap{{"left", l}, {"top", t}, {"width", w}, {"height", h}});
  };
  // Its own frame in screen coordinates, not shifted by itself.
  EXPECT_EQ(action(main, -1, "setFrame",
                   {{"left", 1690.0}, {"top", 75.0}, {"width", 200.0}, {"height", 144.0},
                    {"absolute", false}}),
            ok(EncodableValue()));
  EXPECT_EQ(windows_->window(main)->frame, (WindowFrame{1690, 75, 200, 144}));
  // For a window without a parent -1 means the window itself, and the record holds its real id and
  // not the -1.
  EXPECT_EQ(windows_->actions().back().windowId, main);
  EXPECT_EQ(action(main, -1, "update",
                   {{"mac", EncodableMap{{"level", 3}, {"sharingType", 1}}},
                    {"minSize", EncodableMap{{"width", 200.0}, {"height", 144.0}}}}),
            ok(EncodableValue()));

  // Moved onto the second screen, below the first.
  EXPECT_EQ(call(main, "event",
                 EncodableList{"set_window_frame_on_screen",
                               R"({"left":280,"top":1217,"width":1360,"height":806})"}),
            ok(EncodableValue()));
  // The screen follows from where the window lies: top 1217 is below 1080, where the second screen
  // begins. Its visible part starts 25 lower, at 1105, and is 1055 high, as on the first screen.
  EXPECT_EQ(call(main, "event", "get_frame_of_screen"), rect(0, 1080, 1920, 1080));
  EXPECT_EQ(call(main, "event", "get_visible_frame_of_screen"), rect(0, 1105, 1920, 1055));
  EXPECT_EQ(call(main, "event", "get_window_screen_id"), ok(int64_t{2}));
  EXPECT_EQ(action(main, -1, "center"), ok(EncodableValue()));
  // Centred within the second screen's visible part: left is (1920 - 1360) / 2 = 280 and top is
  // 1105 + (1055 - 806) / 2 = 1229.5.
  EXPECT_EQ(windows_->window(main)->frame, (WindowFrame{280, 1229.5, 1360, 806}));
  // A left edge of −1 keeps the window's left edge and takes the rest.
  EXPECT_EQ(call(main, "event",
                 EncodableList{"set_window_frame_on_screen",
                               R"({"left":-1,"top":1080,"width":560,"height":60})"}),
            ok(EncodableValue()));
  EXPECT_EQ(windows_->window(main)->frame, (WindowFrame{280, 1080, 560, 60}));
  EXPECT_EQ(action(main, -1, "center"), ok(EncodableValue()));
  EXPECT_EQ(action(main, -1, "toggleFullScreen"), ok(EncodableValue()));
  // Full screen fills the screen the window is on, so the second one here and not the first.
  EXPECT_EQ(windows_->window(main)->frame, MultiWindowService::kSecondScreenFrame);

  // Made windows are recorded with their options.
  const int64_t kid = child(main, {{"routeName", "/reply"},
                                   {"win", EncodableMap{{"transparent", 1}}}});
  bool made = false;
  // The order of the conditions matters. The route name is looked up and dereferenced last, after
  // the record is known to be the child's creation, because records of other actions need not have
  // a "routeName".
  for (const auto& r : windows_->actions())
    made |= r.action == "create_window" && r.windowId == kid && r.caller == main &&
            r.args.find(EncodableValue("routeName"))->as<std::string>() == "/reply";
  EXPECT_TRUE(made);
}

TEST_F(MultiWindowServiceTest, TheMainWindowsOwnQuestionsAreAnsweredAndItsStylesRecorded) {
  const EngineId main = open("/ConfMainWindow");
  {
    // The inner block ends the first ToolBarEvents before another is put on the same API with the
    // opposite answer, so the two never handle the same events side by side.
    ToolBarEvents events(*api_, /*shareScreenMsg=*/true);
    EXPECT_EQ(call(main, "event", "isShareScreenMsg"), ok(true));
    EXPECT_EQ(call(main, "event", EncodableList{"conf_layout_switch", R"({"style":3})"}),
              ok(EncodableValue()));
    EXPECT_EQ(call(main, "event", EncodableList{"conf_layout_switch", R"({"style":0})"}),
              ok(EncodableValue()));
    // Both switches are kept in the order they came, each with the engine that sent it and its
    // JSON text as it was sent, not parsed.
    ASSERT_EQ(events.layoutSwitches().size(), 2u);
    EXPECT_EQ(events.layoutSwitches()[0], (std::pair<EngineId, std::string>{main, R"({"style":3})"}));
    EXPECT_EQ(events.layoutSwitches()[1].second, R"({"style":0})");
  }
  ToolBarEvents events(*api_, /*shareScreenMsg=*/false);
  EXPECT_EQ(call(main, "event", "isShareScreenMsg"), ok(false));

  // Dialogs answered by the script: a button, closed without one, then the first button.
  installMemberSearchEvents(*api_, {1, -1});
  const EncodableValue dialog = EncodableList{"event_show_native_dialog", R"({"buttons":["a","b"]})"};
  EXPECT_EQ(call(main, "event", dialog), ok(int64_t{1}));
  EXPECT_EQ(call(main, "event", dialog), ok(int64_t{-1}));
  EXPECT_EQ(call(main, "event", dialog), ok(int64_t{0}));
}

TEST_F(MultiWindowServiceTest, AWindowHasABoundedNumberOfChildren) {
  // The fixture's service has to go first. The assignment alone would build the new service while
  // the old one was still attached to the same host and API.
  windows_.reset();
  windows_ = std::make_unique<MultiWindowService>(*host_, api_.get(), /*maxChildren=*/2);
  const EngineId main = open("/main");
  const int64_t first = child(main, {{"routeName", "/a"}});
  child(main, {{"routeName", "/b"}});
  EXPECT_EQ(mw(main, "create_window", EncodableMap{{"routeName", "/c"}}),
            failed("too_many_windows"));
  // A grandchild counts for its own parent, and a closed child frees its place.
  child(first, {{"routeName", "/a1"}});
  action(main, first, "close");
  // The place is free once the engine of the closed child is gone, so the test waits for that
  // before asking again. The second child still holds one of the two places, and the new window
  // takes the other.
  ASSERT_TRUE(waitUntil([&] { return gone_.count(first) != 0; }, 10000));
  EXPECT_TRUE(field(mw(main, "create_window", EncodableMap{{"routeName", "/c"}}), "ok"));
}

TEST_F(MultiWindowServiceTest, ACallToAChildThatIsStillStartingWaitsForIt) {
  const EngineId main = open("/main");
  // Made with mw and not with child(), because child() would wait until the engine has connected
  // and the case under test would never arise.
  const EncodableValue created = mw(main, "create_window", EncodableMap{{"routeName", "/slow"}});
  const int64_t kid = field(*field(created, "ok"), "windowId")->longValue();
  // The child has no handler of window calls: reaching it means "not
  // implemented", where a call sent before it connected would be lost.
  EXPECT_EQ(mw(main, "invoke_sub_window_method", EncodableMap{{"windowId", kid}, {"method", "m"}}),
            failed("not implemented"));
  EXPECT_TRUE(connected_.count(kid));
}

}  // namespace
}  // namespace devhost

namespace devhost {
namespace {

// The AI-minutes window as the main meeting engine makes it: a free 1028 x 40
// strip 120 above the bottom of the screen it is asked on, here the second
// one, with its window options passed on unchanged; docking it again keeps
// it on that screen.
TEST_F(MultiWindowServiceTest, TheAiMinutesWindowIsMadeWithItsOptionsAndStaysOnItsScreen) {
  const EngineId main = open("/ConfMainWindow");
  const WindowFrame screen = MultiWindowService::kSecondScreenFrame;
  // On the second screen, 1920 x 1080 from top 1080, this gives left (1920 - 1028) / 2 = 446 and
  // top 1080 + 1080 - 120 = 2040.
  const double left = screen.left + (screen.width - 1028) / 2;
  const double top = screen.top + screen.height - 120;
  const EncodableMap mac{{"isPanel", false},          {"level", int64_t{3}},
                         {"utility", true},           {"hasTitle", true},
                         {"mouseTrackingMode", int64_t{3}}, {"hasShadow", true}};
  const EncodableMap win{{"windowOrder", int64_t{-1}}, {"windowFilter", int64_t{1}}};
  const EncodableMap options{{"routeName", "ConfAigcWindow"},
                             {"title", ""},
                             {"borderless", false},
                             {"releaseWhenClose", true},
                             {"hideWhenDeactive", false},
                             {"movable", true},
                             {"size", EncodableMap{{"width", 1028.0}, {"height", 40.0}}},
                             {"position", EncodableMap{{"left", left}, {"top", top}}},
                             {"mac", mac},
                             {"win", win}};
  const int64_t aigc = child(main, options);
  EXPECT_EQ(call(aigc, "whoami"),
            EncodableValue(EncodableMap{{"page", "ConfAigcWindow"}, {"lang", "zh"}}));
  const HostWindow* w = windows_->window(aigc);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->frame, (WindowFrame{left, top, 1028, 40}));
  EXPECT_EQ(w->parent, std::optional<int64_t>(main));
  // Compared as a whole, so an option that the service dropped, added or changed on the way would
  // show here, nested "mac" and "win" maps included.
  EXPECT_EQ(w->options, options);
  EXPECT_EQ(call(aigc, "event", "get_window_screen_id"),
            ok(MultiWindowService::kSecondScreenId));
  EXPECT_EQ(call(aigc, "event", "get_frame_of_screen"),
            ok(EncodableMap{{"left", screen.left},
                            {"top", screen.top},
                            {"width", screen.width},
                            {"height", screen.height}}));

  // Shown, moved by the user, then docked again by the main engine.
  EXPECT_EQ(action(main, aigc, "show"), ok(EncodableValue()));
  EXPECT_TRUE(windows_->window(aigc)->visible);
  // The move comes from the window's own engine as a host event with JSON text, while the docking
  // below comes from its parent as a window action. Both change the same frame, and the later one
  // wins.
  EXPECT_EQ(call(aigc, "event",
                 EncodableList{"set_window_frame_on_screen",
                               R"({"left":300,"top":1500,"width":1028,"height":40})"}),
            ok(EncodableValue()));
  EXPECT_EQ(action(main, aigc, "setFrame",
                   {{"left", left}, {"top", top}, {"width", 1028.0}, {"height", 40.0},
                    {"absolute", true}}),
            ok(EncodableValue()));
  EXPECT_EQ(windows_->window(aigc)->frame, (WindowFrame{left, top, 1028, 40}));
  EXPECT_EQ(call(aigc, "event", "get_window_screen_id"),
            ok(MultiWindowService::kSecondScreenId));

  // Closed: released, as its options ask.
  EXPECT_EQ(action(main, aigc, "close"), ok(EncodableValue()));
  EXPECT_TRUE(waitUntil([&] { return gone_.count(aigc) > 0; }, 10000));
}

TEST(MultiWindowOpeningFrameTest, SmallWindowsOpenAtTheirOwnSize) {
  using M = MultiWindowService;
  // For pages with a size of their own but no place: they open at the main window's top left
  // corner.
  const auto at = [](double width, double height) {
    return WindowFrame{M::kMainWindowFrame.left, M::kMainWindowFrame.top, width, height};
  };
  // The path before the query must match in full, so CalledMainWindowX gets no frame. The toast's
  // width depends on the language, and the network check's frame on isSimpleMode=true. That simple
  // one has left (1920 - 294) / 2 = 813 and top 25 + (1055 - 241) / 2 - 80 = 352. The full one has
  // left 807 - 150 = 657. The chat window is centred on the whole screen and not below the menu
  // bar: (1080 - 416) / 2 = 332.
  const struct {
    const char* page;
    const char* lang;
    std::optional<WindowFrame> frame;
  } cases[] = {
      {"CalledMainWindow", "zh", at(360, 240)},
      {"ConfCalledReplyWindow?data=e30%3D", "en", at(350, 230)},
      {"ConfSubtitleMainPage", "en", at(220, 30)},
      {"ConfMemberList?data={}", "zh", at(352, 194)},
      {"ConfPreparePage?mode=1", "zh", at(480, 360)},
      {"ConfToastPage", "zh", at(420, 40)},
      {"ConfToastPage", "en", at(510, 40)},
      // Centred on the screen below its menu bar (1920 x 1055 from 25).
      {"/ConfSettingPage", "zh", WindowFrame{633.5, 267.5, 653, 570}},
      {"/SmartDeviceEntrancePage?linkCode=731905", "en", WindowFrame{576, 252.5, 768, 600}},
      {"/WirelessMainPage?server_url=127.0.0.1:1", "en", WindowFrame{695, 232.5, 530, 640}},
      // Centred, 80 higher, and the full one 150 to the left.
      {"ConfNetworkEnvCheckMainPage?isSimpleMode=true", "zh", WindowFrame{813, 352, 294, 241}},
      {"ConfNetworkEnvCheckMainPage", "en", WindowFrame{657, 318, 306, 309}},
      {"ConfNetworkEnvCheckMainPage?isSimpleMode=false", "zh", WindowFrame{657, 318, 306, 309}},
      {"ConfChatWindow?independent=false", "zh", WindowFrame{788, 332, 344, 416}},
      {"/MeetingReminderPage", "zh", WindowFrame{1500, 80, 380, 200}},
      {"/ConversationTopAvatar", "zh", at(272, 140)},
      {"/MeetingRoomAigcPage", "en", WindowFrame{1540, 880, 360, 158}},
      // The web context panel at its own size, over the chat's bottom right.
      {"QeOpenWebContextView?data=e30%3D", "en", WindowFrame{1264, 780, 320, 79}},
      // The mention popup holds its title bar, eight rows and the receipt
      // row, above the chat's input.
      {"/AtSelectorPage", "en", WindowFrame{608, 460, 260, 320}},
      // The IM window and a card window at the engine's own size.
      {"/IMMainWindow", "zh", at(1024, 680)},
      {"DynamicCard?data=e30%3D", "en", at(1024, 680)},
      // The rest keep the engine's own size.
      {"/ConfMainWindow", "zh", std::nullopt},
      {"CalledMainWindowX", "zh", std::nullopt},
      {"", "zh", std::nullopt},
  };
  // The comparison is between optionals, so a page listed with nullopt must yield no frame at all.
  // A frame that happens to equal the engine's own size would fail.
  for (const auto& c : cases) EXPECT_EQ(M::openingFrame(c.page, c.lang), c.frame) << c.page << " " << c.lang;
}

}  // namespace
}  // namespace devhost
