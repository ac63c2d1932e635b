// The tool bar's menus against the tool-bar state in the scenario world:
// what each menu lists and where it opens, that idle opens nothing, the
// entries that come back, and the pop-ups that first make room on the
// screen.
#include <gtest/gtest.h>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/bars/tests/conf_tool_bar_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/uncaught_errors.h"

namespace toolbar_testing {
namespace {

using B = ConfButton;
using channels::EncodableMap;
using Value = channels::EncodableValue;

// The four values are stored as doubles even where a caller writes whole numbers, which is why the
// window frame checked further down is compared with 50.0 and 1440.0.
EncodableMap rectMap(double l, double t, double w, double h) {
  return EncodableMap{{Value("left"), Value(l)}, {Value("top"), Value(t)},
                      {Value("width"), Value(w)}, {Value("height"), Value(h)}};
}

// Tests open a menu through the bar's own methods and then read the messages the scripted host was
// sent. No page is drawn here, so a menu counts as open once its show_global_float_page message
// exists.
class ConfToolBarMenusTest : public ConfToolBarViewTest {
 protected:
  ConfToolBarMenusTest() {
    // The window sits at left 100 and top 50 of a 1920 by 1080 screen. Anchors are given in window
    // coordinates and pages open in screen coordinates, so each expected x below starts with this
    // 100.
    host.answerHostEvent("get_view_frame_on_screen", Value(rectMap(100, 50, 1440, 800)));
    host.answerHostEvent("get_frame_of_screen", Value(rectMap(0, 0, 1920, 1080)));
    // The id comes back as windowId in the setFrame call that moves the window, and is compared
    // there as a 64-bit integer too.
    host.answerHostEvent("get_window_id", Value(int64_t{7}));
    host.answerHostEvent("show_global_float_page", Value());
    host.answerHostEvent("get_mouse_location", Value(EncodableMap{{Value("x"), Value(0.0)},
                                                                  {Value("y"), Value(0.0)}}));
  }
  // The float pages asked for: {"page", "param", "show", "rect", ...}.
  std::vector<Json> pages() const {
    // Holds everything asked for since the last clearSent, in the order sent. A test that expects
    // exactly one page after an earlier one has to clear first.
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("show_global_float_page")) out.push_back(Json::parse(*m.params));
    return out;
  }
  // Starts the task without waiting for it, then drains the clock so that the host's scripted
  // answers arrive and the page request is out before the caller checks anything.
  void run(QCoro::Task<void> task) {
    engine::detach(std::move(task));
    clock.runUntilIdle();
  }
  // Flattens a menu into one list of strings. An item of type 1 is a divider and becomes "|"; an
  // item without a type counts as 0, and must then carry a string tag.
  static std::vector<std::string> tags(const Json& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.value("type", 0) == 1 ? "|" : i["tag"].get<std::string>());
    return out;
  }
};

// The widths 1440, 800 and 500 also stand in the layout test's menu table, so the dropped buttons
// expected here can be compared with the groups there.
TEST_F(ConfToolBarMenusTest, TheMoreMenuListsExactlyWhatTheBarDropped) {
  current(ConfClientStatus::onGoing);
  // Interview and coding are optional buttons. Both are switched on before a bar is built, so that
  // the narrow rows can expect them in the menu.
  bar->setShowInterViewBtn(true);
  bar->setShowCodingBtn(true);
  struct Case {
    int width;
    std::vector<std::string> tags;
  };
  // A dropped button appears under its ConfButton name, while the other entries carry the name of
  // an action. A group with nothing to list leaves no divider: at 800 member, summary and note are
  // all on the bar, so a single "|" stands between interview and chat.
  const std::vector<Case> cases{
      // Everything on the bar: only the fourth and fifth groups. A new
      // conference shows its floating messages.
      {1440, {"close_barrage", "open_timer", "open_chat", "|", "setting"}},
      {800,
       {"ConfButton.coding", "ConfButton.interview", "|", "ConfButton.chat", "|", "close_barrage",
        "open_timer", "open_chat", "|", "setting"}},
      {500,
       {"ConfButton.coding", "ConfButton.interview", "|", "ConfButton.member", "ConfButton.summary",
        "ConfButton.note", "|", "ConfButton.chat", "ConfButton.face", "ConfButton.record", "|",
        "close_barrage", "open_timer", "open_chat", "|", "setting"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    auto view = makeBar(c.width);
    // The anchor is 66 wide, so the expected origin is 100 + 600 + 33 = 733.
    run(view->_showMoreMenu(QRectF(600, 0, 66, 52)));
    const auto shown = pages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]["page"], "common_conf_menu");
    const Json& param = shown[0]["param"];
    EXPECT_EQ(param["tag"], "more_menu");
    EXPECT_EQ(tags(param["menuItems"]), c.tags);
    // Half the button's width to the right of its left edge, in the screen.
    EXPECT_EQ(param["origin"]["x"], 100 + 600 + 33.0);
    // The menu carries the id of the conference it was opened for.
    EXPECT_EQ(param["params"]["cid"], service().currentConf->cid);
    // Every entry of a button already on the bar is absent.
    for (B b : view->shownButtons())
      for (const auto& t : c.tags) EXPECT_NE(t, confButtonText(b));
  }
  // The texts follow the state.
  auto view = makeBar(500);
  // The entry describes what choosing it will do, so a camera that is on gives the text for
  // closing it.
  bar->setCameraState(true);
  EXPECT_EQ(view->_confMenuItem(B::camera)["desc"], S().conf_small_wnd_bar_camera_close_tips());
  EXPECT_EQ(view->_confMenuItem(B::record)["desc"], S().conf_toolbar_record());
  // These marks tell the More menu's subtitles entry from the record menu's, which carries source
  // 2 and from 1.
  EXPECT_EQ(view->_confMenuItem(B::subtitles)["value"], (Json{{"source", 1}, {"from", 2}}));
  // A button that has no menu entry of its own yields the divider item, not an empty object or an
  // error.
  EXPECT_EQ(view->_confMenuItem(B::hangup), ConfToolBar::_confMenuDivider());
  // The dial entry can be built although none of the menus above lists it, so whether it is
  // offered is decided outside _confMenuItem.
  EXPECT_EQ(view->_confMenuItem(B::dial)["tag"], "ConfButton.dial");
}

// The barrage entry says what a choice of it does to the conference's
// floating messages, which the main engine's toggle switches.
TEST_F(ConfToolBarMenusTest, TheBarrageEntryFollowsTheConferencesFloatingMessages) {
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  // One bar serves all three rounds and is told nothing of the change. The second false shows that
  // the entry is built from the conference's present value and not from one kept earlier.
  for (bool shown : {false, true, false}) {
    conference->showMessagePopup = shown;
    const Json entry = view->_confMenuItem(B::barrage);
    EXPECT_EQ(entry["desc"], shown ? S().conf_tool_bar_menu_close_barrage()
                                   : S().conf_tool_bar_menu_open_barrage())
        << shown;
    // The tag names the action and not the state: messages that are shown give close_barrage. That
    // is also why the More menu of a new conference lists close_barrage.
    EXPECT_EQ(entry["tag"], shown ? "close_barrage" : "open_barrage") << shown;
  }
}

TEST_F(ConfToolBarMenusTest, TheAiInsightsMenuFollowsTheRoleAndTheState) {
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  struct Case {
    bool host;
    AIGCButtonState state;
    bool barShown;
    std::vector<std::string> tags;
  };
  // While the state is off, the role alone picks the entry: a host may start, another member may
  // only ask. While it is on, a hidden bar gives expand and a shown one gives close, and the
  // host's row has stop as well.
  const std::vector<Case> cases{
      {false, AIGCButtonState::off, false, {"ask_aigc"}},
      {true, AIGCButtonState::off, false, {"start_aigc"}},
      {false, AIGCButtonState::on, false, {"expand_aigc"}},
      {true, AIGCButtonState::on, true, {"close_aigc", "stop_aigc"}},
  };
  for (const Case& c : cases) {
    conference->currentMember()->isHost = c.host;
    bar->setAigcState(c.state);
    bar->setShowAigcBar(c.barShown);
    // Each round must count its own page only. Clearing at the head of the loop also leaves the
    // last round's page in place for the check after it.
    host.clearSent();
    run(view->_showAIGCMenu(QRectF(10, 0, 54, 52)));
    const auto shown = pages();
    ASSERT_EQ(shown.size(), 1u);
    const Json& param = shown[0]["param"];
    EXPECT_EQ(param["tag"], "aigc_menu");
    EXPECT_EQ(tags(param["menuItems"]), c.tags) << c.host;
    // The expected origin is 100 + 10 + 28 = 138. The 28 is one more than half of the 54 wide
    // anchor, where the More menu uses exactly half.
    EXPECT_EQ(param["origin"]["x"], 100 + 10 + 28.0);
    EXPECT_EQ(param["isAdjustArrow"], true);
  }
  // Still the page of the last case, a host with the bar shown, whose first entry is close_aigc.
  EXPECT_EQ(pages()[0]["param"]["menuItems"][0]["desc"], S().conf_aigc_close());
}

TEST_F(ConfToolBarMenusTest, TheRecordMenuOffersSubtitlesAndTheAiBar) {
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  run(view->_showRecordMenu(QRectF(300, 0, 66, 52)));
  auto shown = pages();
  ASSERT_EQ(shown.size(), 1u);
  // Nothing to offer: the menu still opens, empty.
  EXPECT_TRUE(shown[0]["param"]["menuItems"].empty());
  // This menu opens 22 to the right of the button's middle: 100 + 300 + 33 + 22 = 455.
  EXPECT_EQ(shown[0]["param"]["origin"]["x"], 100 + 300 + 33 + 22.0);

  // The opened status and the captions flag are set on the conference after the bar was built, so
  // the second opening has to read them afresh.
  conference->aigcStatus = ConferenceAigcStatus::opened;
  conference->smartRecord.showCaptions = true;
  // Subtitles are offered to a user known not to be anonymous.
  directory.current_->isAnonymous = false;
  // Checks the conference's own rule first, so that a missing subtitles entry below can only come
  // from the menu.
  ASSERT_TRUE(conference->canShowMoreSubTitlesEntry());
  host.clearSent();
  run(view->_showRecordMenu(QRectF(300, 0, 66, 52)));
  shown = pages();
  ASSERT_EQ(shown.size(), 1u);
  const Json& items = shown[0]["param"]["menuItems"];
  // Captions are showing, so the entry offers to close them; the AI bar is not shown, so its entry
  // offers to expand it.
  EXPECT_EQ(tags(items), (std::vector<std::string>{"close_subtitle", "expand_aigc"}));
  EXPECT_EQ(items[0]["value"], (Json{{"source", 2}, {"from", 1}}));
}

TEST_F(ConfToolBarMenusTest, TheArrowMenusOpenHiddenAtTheArrowsTip) {
  auto conference = current(ConfClientStatus::onGoing, /*selfHost=*/true);
  // Neither flag is expected at its resting value, so isLocked and shareAudioNextTime below show
  // that the menus pass the conference's state on.
  conference->locked = true;
  conference->shareAudioSelected = true;
  auto view = makeBar(1440);
  const QRectF anchor(400, 0, 66, 52);
  // The four menus are opened without clearing in between, so the indexes used on the recorded
  // pages follow the order of these calls.
  run(view->_showConfManageMenu(anchor));
  run(view->_showShareMenu(anchor));
  run(view->_showVideoDeviceMenu(anchor));
  run(view->_showAudioDeviceMenu(anchor));
  const auto shown = pages();
  ASSERT_EQ(shown.size(), 4u);
  std::vector<std::string> names;
  for (const auto& p : shown) {
    names.push_back(p["page"].get<std::string>());
    EXPECT_EQ(p["show"], false);
    // The left edge is 100 + 400 + 54 = 554, which is 12 short of the anchor's right edge at 566.
    // The top is the window's 50 plus the anchor's 0.
    EXPECT_EQ(p["rect"], (Json{{"left", 554.0}, {"top", 50.0}, {"width", 200.0}, {"height", 1.0}}));
    EXPECT_EQ(p["param"]["originX"], 554.0);
    EXPECT_EQ(p["param"]["originY"], 50.0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"conf_manage_menu", "conf_share_menu", "conf_camera_menu",
                                             "conf_audio_menu"}));
  const Json& manage = shown[0]["param"];
  EXPECT_EQ(manage["arrowEdge"], 0);
  EXPECT_EQ(manage["isAdmin"], true);
  EXPECT_EQ(manage["isLocked"], true);
  EXPECT_EQ(manage["isAnonymous"], false);
  EXPECT_EQ(manage["joinedMembersCount"], 3);
  EXPECT_EQ(shown[1]["param"]["shareAudioNextTime"], true);
  EXPECT_EQ(shown[1]["param"]["params"]["cid"], conference->cid);
  EXPECT_EQ(shown[3]["param"]["mic"], true);
  EXPECT_EQ(shown[3]["param"]["speaker"], true);

  // Without a conference the share menu does not open; the others do, with
  // null conference information.
  service().currentConf.reset();
  host.clearSent();
  run(view->_showShareMenu(anchor));
  run(view->_showVideoDeviceMenu(anchor));
  // Two calls but one page: the share menu asked for none, so index 0 is the camera menu.
  ASSERT_EQ(pages().size(), 1u);
  EXPECT_TRUE(pages()[0]["param"]["params"].is_null());
}

TEST_F(ConfToolBarMenusTest, EachArrowAndMenuButtonOpensItsMenu) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  // These buttons have a separate arrow, which calls onMoreTap; the buttons in the second loop
  // open their page from onTap. Record shares its page name with More, since both use the common
  // menu page.
  const std::vector<std::pair<B, std::string>> arrows{{B::microphone, "conf_audio_menu"},
                                                      {B::camera, "conf_camera_menu"},
                                                      {B::share, "conf_share_menu"},
                                                      {B::record, "common_conf_menu"},
                                                      {B::member, "conf_manage_menu"}};
  for (const auto& [button, page] : arrows) {
    host.clearSent();
    auto* b = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(button));
    ASSERT_NE(b, nullptr);
    // Stops the test at a button whose arrow has no handler, before the handler is called.
    ASSERT_TRUE(b->widget().onMoreTap);
    b->widget().onMoreTap(b->_getWidgetRect());
    clock.runUntilIdle();
    ASSERT_EQ(pages().size(), 1u) << page;
    EXPECT_EQ(pages()[0]["page"], page);
  }
  for (const auto& [button, page] : std::vector<std::pair<B, std::string>>{
           {B::more, "common_conf_menu"}, {B::face, "conf_emoji_selector"}}) {
    host.clearSent();
    auto* b = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(button));
    ASSERT_NE(b, nullptr);
    b->widget().onTap(b->_getWidgetRect());
    clock.runUntilIdle();
    ASSERT_EQ(pages().size(), 1u) << page;
    EXPECT_EQ(pages()[0]["page"], page);
  }
  // The menus' selection marks are relayed through engine sync, which has
  // no peer here.
  uncaught.clear();
}

TEST_F(ConfToolBarMenusTest, WhileIdleOnlyTheDialPadOpens) {
  current(ConfClientStatus::onGoing);
  auto view = makeBar(1440);
  // The bar is built first and the window turns idle afterwards, so the state has to be read at
  // each opening and not when the bar starts.
  window->idle = true;
  const QRectF anchor(400, 0, 66, 52);
  run(view->_showMoreMenu(anchor));
  run(view->_showAIGCMenu(anchor));
  run(view->_showRecordMenu(anchor));
  run(view->_showConfManageMenu(anchor));
  run(view->_showShareMenu(anchor));
  run(view->_showVideoDeviceMenu(anchor));
  run(view->_showAudioDeviceMenu(anchor));
  run(view->_showEmojiPopup(anchor));
  run(view->_showChatWindowPopup(anchor));
  EXPECT_TRUE(pages().empty());
  // The refusal comes early: the host is not even asked for the window's id.
  EXPECT_TRUE(host.sentMessages("get_window_id").empty());
  // No clearing is needed, since nothing has been sent so far; the single page counted next is the
  // dial pad's.
  run(view->_showDialPopup(anchor));
  ASSERT_EQ(pages().size(), 1u);
}

TEST_F(ConfToolBarMenusTest, ThePopupsMoveTheWindowLeftWhenTheyWouldLeaveTheScreen) {
  auto conference = current(ConfClientStatus::onGoing);
  conference->dialNumbers = "12";
  auto view = makeBar(1440);
  // The window move is a method call and not a host event, so it needs its own scripted success
  // for the pop-up to go on and open.
  host.answerMethods("velacord_multi_window",
                     [](const auto&) { return engine::testing::ScriptedHost::MethodReply::success(); });
  // At 1613 the sum is 100 + 1613 + 33 + 173 = 1919 and the window stays. At 1614 it is 1920, and
  // touching the edge already counts: an overshoot of 0 plus 10 moves the left from 100 to 90. At
  // 1700 it is 2006, so 86 + 10 leaves 4. The left of an unmoved case is not read.
  struct Case {
    QRectF anchor;
    bool moved;
    double left;
  };
  // 100 + left + 33 + 173 against the screen's right at 1920; the window
  // then gives the overshoot and 10 more.
  const std::vector<Case> cases{{QRectF(1000, 0, 66, 52), false, 0},
                                {QRectF(1613, 0, 66, 52), false, 0},
                                {QRectF(1614, 0, 66, 52), true, 90},
                                {QRectF(1700, 0, 66, 52), true, 4}};
  // clearSent does not empty the log of method calls, so each round compares with the count
  // reached by the round before.
  size_t before = 0;
  // The scripted frame stays at left 100 even after a move, so every case starts from the same
  // window position.
  for (const Case& c : cases) {
    host.clearSent();
    run(view->_showDialPopup(c.anchor));
    const auto dial = pages();
    // On a failure the message adds the first uncaught error, because a task that threw shows up
    // here only as a missing page.
    ASSERT_EQ(dial.size(), 1u) << c.anchor.left() << (uncaught.empty() ? "" : uncaught[0]);
    EXPECT_EQ(dial[0]["page"], "conf_desktop_dial_page");
    // The digits already dialled go along with the page. The whole parameter is searched as text,
    // so the key that holds them is left open.
    EXPECT_NE(dial[0]["param"].dump().find("12"), std::string::npos);
    const auto calls = host.callsOn("velacord_multi_window");
    ASSERT_EQ(calls.size(), before + (c.moved ? 1u : 0u)) << c.anchor.left();
    if (c.moved) {
      const auto& args = calls.back().arguments.as<EncodableMap>();
      EXPECT_EQ(*args.find(Value("windowId")), Value(int64_t{7}));
      EXPECT_EQ(*args.find(Value("action")), Value(std::string("setFrame")));
      // Only the left edge changes; the top and the width go back as the host gave them.
      const auto& frame = args.find(Value("args"))->as<EncodableMap>();
      EXPECT_EQ(*frame.find(Value("left")), Value(c.left));
      EXPECT_EQ(*frame.find(Value("top")), Value(50.0));
      EXPECT_EQ(*frame.find(Value("width")), Value(1440.0));
    }
    before = calls.size();
  }
}

TEST_F(ConfToolBarMenusTest, AChosenEntryGoesWhereItsTagSays) {
  current(ConfClientStatus::onGoing);
  // At 500 member and face have been dropped from the bar, so choosing them from the menu is the
  // ordinary way to reach them.
  auto view = makeBar(500);
  const auto choose = [](const std::string& tag) {
    // A choice arrives as an event on the shared bus and not as a call on the bar. It names the
    // menu it came from with the same more_menu tag that the menu was opened with.
    Api2FrontImpl::getEventBus().fire(ConfMenuItemClickEvent{"more_menu", tag, Json()});
  };
  // Share from the More menu reaches the host without a rectangle.
  choose("ConfButton.share");
  clock.runUntilIdle();
  const auto clicks = host.sentMessages("conf_button_click");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_FALSE(Json::parse(*clicks[0].params).contains("rect"));
  // Members goes to the state only.
  host.clearSent();
  // Checked before the choice as well, so that an error found afterwards belongs to choosing
  // members.
  EXPECT_TRUE(uncaught.empty());
  choose("ConfButton.member");
  clock.runUntilIdle();
  EXPECT_TRUE(uncaught.empty());
  EXPECT_TRUE(bar->selectMember());
  EXPECT_TRUE(host.sentMessages("conf_button_click").empty());
  // The emoticons open at the More button.
  host.clearSent();
  choose("ConfButton.face");
  clock.runUntilIdle();
  ASSERT_EQ(pages().size(), 1u);
  EXPECT_EQ(pages()[0]["page"], "conf_emoji_selector");
  // The selector's mark on the face button is relayed through engine sync,
  // which has no peer here.
  uncaught.clear();
  // Unknown tags do nothing; nor does a bar that is gone.
  host.clearSent();
  // Hangup is a real button, but it has no entry in the menu, so its name is ignored just like a
  // tag that means nothing.
  choose("ConfButton.hangup");
  choose("nonsense");
  // The same share choice sent one click above. After the bar is destroyed it must send none,
  // which holds only if the bar's listening on the bus ends with it.
  view.reset();
  choose("ConfButton.share");
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("conf_button_click").empty());
  EXPECT_TRUE(pages().empty());
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
}  // namespace toolbar_testing
