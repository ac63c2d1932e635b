// The meeting chat window from the main engine: made once as a popup above
// the chat button or as a separate window centred on the view or a shared
// screen, reused, fed with the IM service's messages, and told the window's
// requests back to the service.
#include "app/meeting/windows/conf_chat_manager.h"

#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/model/data/conference.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using namespace main_window_testing;

// Each test drives the singleton manager from two sides, show() for the main engine and fromChat()
// for the window's own calls, and then reads the recorded traffic. The helpers run the clock until
// idle, because both sides are coroutines whose effects would otherwise not be there yet when the
// expectations run.
class ConfChatManagerTest : public MainWindowStatesTest {
 protected:
  // The expected positions rest on this geometry: a view of 1000 by 700 at (200, 100) on a screen
  // of 1600 by 900 at the origin. A test that needs another layout answers the same host events
  // again before it calls show().
  ConfChatManagerTest() {
    ConfChatManager::resetForTest();
    setView(QRectF(200, 100, 1000, 700));
    host.answerHostEvent("get_frame_of_screen",
                         Value(channels::EncodableMap{
                             {"left", 0.0}, {"top", 0.0}, {"width", 1600.0}, {"height", 900.0}}));
    conference = current(ConfClientStatus::onGoing);
  }
  ~ConfChatManagerTest() override { ConfChatManager::resetForTest(); }

  // Sets the answer for later queries, so it has to run before the show() that should use it.
  void setView(const QRectF& r) {
    host.answerHostEvent(
        "get_view_frame_on_screen",
        Value(channels::EncodableMap{
            {"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}}));
  }
  ConfChatManager& manager() { return ConfChatManager::instance(); }
  // refer is the chat button in view coordinates, or the shared screen's rectangle when sharing is
  // true.
  void show(QRectF refer, bool independent = false, bool sharing = false) {
    engine::detach(manager().show(refer, independent, sharing));
    clock.runUntilIdle();
  }
  // Needs a living window, since the id is dereferenced unchecked. To speak for a released window,
  // use call() with its old id.
  void fromChat(const std::string& method, Json args = nullptr) {
    engine::detach(call(*manager().windowId(), method, toEncodable(args)));
    clock.runUntilIdle();
  }
  // The parameters are taken by value so that the coroutine's frame owns them; references to the
  // caller's temporaries could dangle once it suspends.
  static QCoro::Task<void> call(int64_t id, std::string method, Value args) {
    channels::EncodableMap wrapped{{"windowId", id}, {"args", std::move(args)}};
    co_await MultiWindowManager::handleCall(std::move(method), std::move(wrapped));
  }
  // The sub-window calls as (method, args).
  std::vector<std::pair<std::string, Json>> subCalls() const {
    std::vector<std::pair<std::string, Json>> out;
    // Creation, frame and show calls are skipped, so an empty result means that the window's page
    // was told nothing, not that the window was left alone.
    for (const auto& c : windowCalls) {
      if (c.method != "invoke_sub_window_method") continue;
      const Json args = fromEncodable(c.arguments);
      out.emplace_back(args["method"], args["args"]);
    }
    return out;
  }
  // Picks the creation by its order since the last clearTraffic(), and gives a null Json when
  // there were not that many.
  Json createOptions(size_t index = 0) const {
    size_t seen = 0;
    // The counter moves on creations alone, as && skips seen++ for other calls. With index 1 the
    // first creation compares 0 and the second compares 1 and is returned.
    for (const auto& c : windowCalls)
      if (c.method == "create_window" && seen++ == index) return fromEncodable(c.arguments);
    return nullptr;
  }
  // The chat button selections the main engine relays, in order.
  std::vector<bool> chatSelections() const {
    std::vector<bool> out;
    for (const auto& sync : hostCommands("engine_state_sync")) {
      if (sync["callMethod"] != "update_button_select_status") continue;
      Json params = sync["callParams"];
      // The params may come as an object or as JSON text; both are brought to an object before the
      // fields are read.
      if (params.is_string()) params = Json::parse(params.get<std::string>());
      if (params["button"] == static_cast<int>(ConfButton::chat))
        out.push_back(params["isSelect"].get<bool>());
    }
    return out;
  }
  // The report may sit directly in the params or as JSON text under "data". Missing params read as
  // an empty object, whose id matches no report asked for here.
  std::vector<Json> reportsOf(const std::string& id) const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json params = Json::parse(m.params.value_or("{}"));
      if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
      if (params.value("rep_id", "") == id) out.push_back(params["rep_params"]);
    }
    return out;
  }
  // Empties the three records the helpers read: window calls, host messages and what the service
  // sent. This also restarts the index of createOptions() at 0.
  void clearTraffic() {
    windowCalls.clear();
    host.clearSent();
    sent.clear();
  }

  // In view coordinates, so the view's origin is added to reach the screen: the button's middle is
  // 200 + 500 + 20 = 720 and its top 100 + 650 = 750.
  const QRectF button{500, 650, 40, 40};
  std::shared_ptr<Conference> conference;
};

TEST_F(ConfChatManagerTest, TheFirstClickMakesAPopupAboveTheChatButton) {
  show(button);
  ASSERT_EQ(windowTraffic(), std::vector<std::string>{"create_window"});
  const Json options = createOptions();
  EXPECT_EQ(options["routeName"], "ConfChatWindow?independent=false");
  EXPECT_EQ(options["title"], "Chat");
  EXPECT_EQ(options["borderless"], false);
  EXPECT_EQ(options["releaseWhenClose"], false);
  EXPECT_EQ(options["hideWhenDeactive"], true);
  EXPECT_EQ(options["size"], (Json{{"width", 344.0}, {"height", 416.0}}));
  EXPECT_EQ(options["mac"], (Json{{"isPanel", false},
                                  {"level", 0},
                                  {"utility", true},
                                  {"hasTitle", true},
                                  {"mouseTrackingMode", 3},
                                  {"hasShadow", true}}));
  EXPECT_EQ(options["win"], (Json{{"windowOrder", -2}, {"transparent", 1}, {"setfocus", 1}}));
  // Centred on the button (200 + 520 - 172), bottom on its top (100 + 650 - 416).
  EXPECT_EQ(options["position"], (Json{{"left", 548.0}, {"top", 334.0}}));
  for (const char* absent : {"hide", "resizable", "movable", "absolute"})
    EXPECT_FALSE(options.contains(absent)) << absent;
  // No style switch for a popup.
  EXPECT_TRUE(subCalls().empty());
  // The fixture's first window gets id 7, and one made after a release gets 8, so the literal ids
  // below tell a reused window from a new one.
  EXPECT_EQ(manager().windowId(), 7);
  EXPECT_TRUE(manager().windowShown());
  EXPECT_FALSE(manager().independentMode());
  EXPECT_EQ(chatSelections(), std::vector<bool>{true});
  EXPECT_EQ(reportsOf("20003.7.1").size(), 1u);
}

// A popup hides when it loses focus, so the press on the chat button can hide it before the click
// arrives. Without the guard that same click would open it again. Within 700 ms of the hiding, one
// click is therefore answered with a close instead of a show.
TEST_F(ConfChatManagerTest, AClickRightAfterThePopupHidItselfClosesItOnce) {
  show(button);
  // Lets time pass between the opening and the hiding, so that the 700 ms are seen to count from
  // the hiding.
  clock.advance(100);
  fromChat("window_close");
  EXPECT_FALSE(manager().windowShown());
  EXPECT_EQ(chatSelections(), (std::vector<bool>{true, false}));
  clearTraffic();
  // 300 ms after the hiding, inside the 700.
  clock.advance(300);
  show(button);
  EXPECT_EQ(windowTraffic(), std::vector<std::string>{"7 close"});
  EXPECT_FALSE(manager().windowShown());
  // The guard is one-shot: the next click, still within 700 ms, opens it.
  clearTraffic();
  // Now 400 ms after the hiding. The window opens because the previous click used up the guard,
  // not because the time ran out.
  clock.advance(100);
  show(button);
  // The existing window is reused: it is moved to the popup's place and shown, with no second
  // creation.
  EXPECT_EQ(
      windowTraffic(),
      (std::vector<std::string>{
          R"(7 setFrame {"left":548.0,"top":334.0,"width":344.0,"height":416.0,"absolute":false})",
          "7 show"}));
  EXPECT_TRUE(manager().windowShown());
  // Later than 700 ms after hiding, a click opens it straight away.
  fromChat("window_close");
  clearTraffic();
  // One past the limit; the case of exactly 700 below shows that the limit itself still counts as
  // within.
  clock.advance(701);
  show(button);
  EXPECT_EQ(windowTraffic().back(), "7 show");
  // 700 ms to the dot is still within.
  fromChat("window_close");
  clearTraffic();
  clock.advance(700);
  show(button);
  EXPECT_EQ(windowTraffic(), std::vector<std::string>{"7 close"});
}

// show() asks for a popup here, yet a view of 340 by 600 gives a separate window where 1000 by 700
// gave a popup. Centred, its left edge would be 1400 + (340 - 344) / 2 = 1398 and its right edge
// 1742, beyond the screen's 1600, so x falls back to 1246. Likewise y would be 592 and falls back
// to 474.
TEST_F(ConfChatManagerTest, ASmallViewOpensASeparateWindowCentredAndHeldOnTheScreen) {
  // The view's centre would put the window 10 past the screen's right
  // edge: it is held 10 inside.
  setView(QRectF(1400, 500, 340, 600));
  show(button);
  const Json options = createOptions();
  EXPECT_EQ(options["routeName"], "ConfChatWindow?independent=true");
  EXPECT_EQ(options["hideWhenDeactive"], false);
  // Created hidden, unlike the popup, whose options carry no "hide" at all.
  EXPECT_EQ(options["hide"], true);
  EXPECT_EQ(options["resizable"], true);
  EXPECT_EQ(options["movable"], true);
  EXPECT_EQ(options["absolute"], false);
  EXPECT_EQ(options["mac"], (Json{{"isPanel", false},
                                  {"utility", true},
                                  {"hasTitle", true},
                                  {"level", 24},
                                  {"hasShadow", true}}));
  EXPECT_EQ(options["win"], (Json{{"windowOrder", -1}, {"setfocus", 1}, {"toolWin", false}}));
  // x: min(1400 - 2, 1600 - 344 - 10); y: min(500 + 92, 900 - 416 - 10).
  EXPECT_EQ(options["position"], (Json{{"left", 1246.0}, {"top", 474.0}}));
  // A separate window also gets a style call after its creation. The frame in it repeats the
  // position and size of the create options, so the page and the host agree on the place.
  const auto calls = subCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "window_independt");
  EXPECT_EQ(calls[0].second,
            (Json{{"center", true},
                  {"isNeedForceCenter", true},
                  {"absolute", false},
                  {"hostScreenFrame",
                   {{"left", 1246.0}, {"top", 474.0}, {"width", 344.0}, {"height", 416.0}}}}));
  EXPECT_TRUE(manager().independentMode());
  // The button shows as selected for a popup; opening a separate window relays no selection.
  EXPECT_TRUE(chatSelections().empty());
}

// The limits are counted from the screen's own top, not from 0. On this screen top may run from
// 1080 + 10 = 1090 to 1734. The second view would centre at 1080 + (200 - 416) / 2 = 972 and is
// raised to 1090; the third would give 1872 and is lowered to 1734.
TEST_F(ConfChatManagerTest, OnASecondScreenBelowTheFirstTheSeparateWindowStaysOnIt) {
  host.answerHostEvent("get_frame_of_screen",
                       Value(channels::EncodableMap{
                           {"left", 0.0}, {"top", 1080.0}, {"width", 1920.0}, {"height", 1080.0}}));
  struct Case {
    QRectF view;
    double top;
  };
  const Case cases[] = {
      // Centred: 1600 + (300 - 416) / 2.
      {QRectF(800, 1600, 340, 300), 1542},
      // Near the top: held 10 below the screen's top, not at 10.
      {QRectF(800, 1080, 340, 200), 1090},
      // Near the bottom: held 10 above the screen's bottom.
      {QRectF(800, 2000, 340, 160), 1080 + 1080 - 416 - 10},
  };
  // windowCalls is not cleared between the cases, so this index selects the creation that belongs
  // to the current one.
  size_t made = 0;
  for (const Case& c : cases) {
    // Without the reset the second case would reuse the first window and record no new creation.
    ConfChatManager::resetForTest();
    setView(c.view);
    show(button);
    EXPECT_EQ(createOptions(made++)["position"]["top"], c.top) << c.view.top();
  }
}

// Here the rectangle is the shared screen itself and not a button. The window is centred on it
// without the 10 margin of the small-view case, so a shared area narrower than the window gives a
// negative left of -12.
TEST_F(ConfChatManagerTest, WhileSharingTheScreenTheCommandCentresOnThatScreen) {
  const QRectF shared(10, 20, 300, 400);
  // An existing popup becomes a separate window in the shared screen.
  show(button);
  clearTraffic();
  show(shared, true, true);
  // x = 10 + (300 - 344) / 2, y = 20 + (400 - 416) / 2.
  const Json frame{{"left", -12.0}, {"top", 12.0}, {"width", 344.0}, {"height", 416.0}};
  ASSERT_EQ(windowTraffic().size(), 2u);
  EXPECT_EQ(windowTraffic()[0],
            R"(7 setFrame {"left":-12.0,"top":12.0,"width":344.0,"height":416.0,"absolute":true})");
  const auto calls = subCalls();
  ASSERT_EQ(calls.size(), 1u);
  // absolute is true while sharing, in the frame call and in the style call alike; the separate
  // window outside a share gets false in its style call.
  EXPECT_EQ(calls[0].second["absolute"], true);
  EXPECT_EQ(calls[0].second["hostScreenFrame"], frame);
  // The window reports its new style; the button no longer shows selected.
  fromChat("window_style_change", Json{{"independent", true}});
  EXPECT_TRUE(manager().independentMode());
  EXPECT_EQ(chatSelections().back(), false);
  // A new manager's first open while sharing creates it so.
  ConfChatManager::resetForTest();
  clearTraffic();
  show(shared, true, true);
  EXPECT_EQ(createOptions()["position"], (Json{{"left", -12.0}, {"top", 12.0}}));
  ASSERT_EQ(subCalls().size(), 1u);
  EXPECT_EQ(subCalls()[0].second["absolute"], true);
}

// Two steps with different frames: the host window is first put at the screen's origin with
// absolute true, then the style call names the real target with absolute false. The empty
// rectangle plays no part, as the target is worked out from the view.
TEST_F(ConfChatManagerTest, OutsideScreenShareTheSeparateWindowMovesOverTheScreenFirst) {
  show(button);
  clearTraffic();
  show(QRectF(), true, false);
  EXPECT_EQ(windowTraffic()[0],
            R"(7 setFrame {"left":0.0,"top":0.0,"width":344.0,"height":416.0,"absolute":true})");
  const auto calls = subCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second["absolute"], false);
  // The view's middle: 200 + (1000 - 344) / 2, 100 + (700 - 416) / 2.
  EXPECT_EQ(calls[0].second["hostScreenFrame"],
            (Json{{"left", 528.0}, {"top", 242.0}, {"width", 344.0}, {"height", 416.0}}));
}

TEST_F(ConfChatManagerTest, TheWindowsRequestsReachTheChatService) {
  show(button);
  clearTraffic();
  fromChat("window_ready");
  // The service has something to send as soon as the window reports ready.
  EXPECT_FALSE(sentKeys().empty());
  // Sends and style changes whose values do not read fail to the engine's
  // report and send nothing; a text is reported and sent.
  clearTraffic();
  std::vector<std::string> failures;
  // The requests run detached, so their errors arrive at the engine's handler and not at the
  // caller. The lambda holds a reference to the local list, so the previous handler must be back
  // before the test ends.
  const auto previous = engine::setUncaughtErrorHandler(
      [&failures](std::exception_ptr e) { failures.push_back(engine::describeError(e)); });
  fromChat("send_message", Json{{"msg", 42}});
  fromChat("send_message", Json::array());
  fromChat("send_message", Json::object());
  fromChat("window_style_change", Json{{"independent", "yes"}});
  fromChat("window_style_change", Json::object());
  fromChat("no_such_method");
  engine::setUncaughtErrorHandler(previous);
  // Six requests but five failures: the five with unreadable values count, and the unknown method
  // adds none.
  EXPECT_EQ(failures.size(), 5u);
  // A text is read before anything is done with it, so a failed send leaves neither a report nor a
  // message behind.
  EXPECT_TRUE(reportsOf("20003.7.6").empty());
  EXPECT_TRUE(sent.empty());
  fromChat("send_message", Json{{"msg", "hello"}});
  EXPECT_EQ(reportsOf("20003.7.6").size(), 1u);
  EXPECT_FALSE(sent.empty());
  // The style changes that failed to read left the mode as it was.
  EXPECT_FALSE(manager().independentMode());
}

// The window's other two requests: the read acknowledgement clears the
// meeting's unread count, and pulling older messages ends in a "pull" sync
// of the whole list back to the window.
TEST_F(ConfChatManagerTest, ReadAcknowledgementAndPullReachTheChatService) {
  // One message in the list, so that the size compared at the end is not zero on both sides.
  conference->messageList.push_back(std::make_shared<ConferenceMessage>(
      kAlice, "Alice", std::nullopt, 1, 5, 5, "", std::nullopt, 1000));
  conference->unreadIMMsgCount = 3;
  show(button);
  clearTraffic();
  fromChat("report_read_ack");
  EXPECT_EQ(conference->unreadIMMsgCount, 0);
  EXPECT_FALSE(sent.empty());
  clearTraffic();
  fromChat("pull_load_msg");
  // The pull first goes out to the service; the sync to the window comes after it.
  EXPECT_FALSE(sent.empty());
  const auto calls = subCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "sync_message");
  EXPECT_EQ(calls[0].second["type"], "pull");
  EXPECT_EQ(calls[0].second["list"].size(), conference->messageList.size());
}

// The three callbacks differ in type and load: "fetch" and "pull" carry the whole list, "recv" the
// one new message. With no window or no current conference they are dropped, not kept for later.
TEST_F(ConfChatManagerTest, ServiceNewsIsSyncedOnlyWithAWindowAndAConference) {
  auto message = std::make_shared<ConferenceMessage>(kAlice, "Alice", std::nullopt, 1, 5, 5, "",
                                                     std::nullopt, 1000);
  conference->messageList.push_back(message);
  // No window yet.
  manager().onFetchMsgFinish();
  clock.runUntilIdle();
  EXPECT_TRUE(subCalls().empty());
  show(button);
  manager().onFetchMsgFinish();
  manager().onPullMoreMsgFinish();
  manager().onConferenceMessageReceive(message);
  clock.runUntilIdle();
  const auto calls = subCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, (Json{{"type", "fetch"}, {"list", Json::array({message->toJson()})}}));
  EXPECT_EQ(calls[1].second["type"], "pull");
  EXPECT_EQ(calls[2].second, (Json{{"type", "recv"}, {"msg", message->toJson()}}));
  // Without a current conference nothing is sent.
  service().currentConf = nullptr;
  clearTraffic();
  manager().onFetchMsgFinish();
  manager().onConferenceMessageReceive(message);
  clock.runUntilIdle();
  EXPECT_TRUE(subCalls().empty());
}

TEST_F(ConfChatManagerTest, AnotherMeetingMakesAReusedWindowFetchAgain) {
  show(button);
  fromChat("window_close");
  // 1000 ms is past the 700 ms guard; without the wait the next click would close the window
  // instead of opening it.
  clock.advance(1000);
  clearTraffic();
  show(button);
  // Same meeting: no fetch.
  EXPECT_TRUE(sent.empty());
  fromChat("window_close");
  clock.advance(1000);
  auto next = current(ConfClientStatus::onGoing);
  // A different cid makes this another meeting. Showing the same window again then asks the
  // service anew, where the same meeting above sent nothing.
  next->cid = conference->cid + 1;
  clearTraffic();
  show(button);
  EXPECT_FALSE(sent.empty());
}

// A close keeps the window for reuse, but a release makes the manager forget its id, so the next
// show() creates one. Window calls are matched by id: the late close from 7 must not mark 8 as
// hidden.
TEST_F(ConfChatManagerTest, AReleasedWindowIsMadeAnewAndTheShownStateFollowsIt) {
  show(button);
  EXPECT_TRUE(manager().windowShown());
  fromChat("window_release");
  EXPECT_FALSE(manager().hasWindow());
  EXPECT_FALSE(manager().windowShown());
  clearTraffic();
  clock.advance(1000);
  show(button);
  EXPECT_EQ(windowTraffic(), std::vector<std::string>{"create_window"});
  EXPECT_EQ(manager().windowId(), 8);
  // Calls of the released window change nothing.
  engine::detach(call(7, "window_close", Value()));
  clock.runUntilIdle();
  EXPECT_TRUE(manager().windowShown());
}

}  // namespace
