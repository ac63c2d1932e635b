// The main window's host events as the broadcaster hands them over: each
// registered name fires its record on the bus, a toast fires nothing, and
// parameters that are no JSON object fire nothing and fail to the caller.
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"

#include <gtest/gtest.h>

#include "app/meeting/mainwindow/share/share_records.h"
#include "app/services/event_bus.h"
#include "app/services/json_params.h"
#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// The constructor subscribes to the bus before it registers the channel, so a record fired by a
// test finds its recorder in place. A test then sends with hostSends, or calls the channel
// directly, and reads what arrived from sizes and fired.
class MainWindowChannelTest : public ServicesTest {
 protected:
  MainWindowChannelTest() {
    // The reply is scripted for the toast test, where the channel passes the toast on to the host
    // under this name.
    host.answerHostEvent("show_native_toast", Value());
    subscriptions.push_back(bus.on<ConfWindowSizeChangeEvent>(
        [this](const ConfWindowSizeChangeEvent& e) { sizes.push_back(e.size); }));
    // The handlers from here on write their record as one line of text into the same list, so a
    // single comparison checks the content and the order across different record types.
    subscriptions.push_back(bus.on<ConfMenuItemClickEvent>([this](const ConfMenuItemClickEvent& e) {
      fired.push_back("menu " + e.tag + " " + e.menuTag + " " + e.menuValue.dump());
    }));
    subscriptions.push_back(bus.on<ConfSearchFocusEvent>([this](const ConfSearchFocusEvent& e) {
      fired.push_back(std::string("focus ") + (e.focus ? "true" : "false"));
    }));
    subscriptions.push_back(bus.on<InterviewSpaceEvent>(
        [this](const InterviewSpaceEvent& e) { fired.push_back("interview " + e.params.dump()); }));
    subscriptions.push_back(
        bus.on<ScreenShotEvent>([this](const ScreenShotEvent&) { fired.push_back("screenshot"); }));
    subscriptions.push_back(
        bus.on<ConfWindowStateSyncEvent>([this](const ConfWindowStateSyncEvent& e) {
          fired.push_back("style " + e.params.dump());
        }));
    channel.registerNativeEvent();
  }
  // The broadcaster is reached through a static call and not through the fixture, so the channel
  // has to be taken off it before the members go. A test that has already unregistered comes here
  // a second time, so a repeated call must do no harm.
  ~MainWindowChannelTest() override { channel.unRegisterNativeEvent(); }

  // Fires through the broadcaster, so only names the channel registered get through, then runs the
  // clock dry so that records delivered on a later turn are in before the caller checks. A nullopt
  // stands for an event that comes without parameters.
  void hostSends(const std::string& name, std::optional<std::string> params) {
    DesktopEventBroadcast::fireNativeEvent(name, params);
    clock.runUntilIdle();
  }

  // Declared before the channel, which takes its address, and therefore destroyed after it.
  EventBus bus;
  ConfMainWindowChannel channel{&bus};
  std::vector<EventBus::Subscription> subscriptions;
  std::vector<QSizeF> sizes;
  std::vector<std::string> fired;
};

TEST_F(MainWindowChannelTest, EachEventFiresItsRecord) {
  // Pins the number of registered names: a name added to or dropped from the list has to be
  // changed here as well.
  EXPECT_EQ(ConfMainWindowChannel::getNativeMethods().size(), 14u);
  // One whole number and one fraction: both have to be read as reals, giving 1280.0 and 800.5.
  hostSends("conf_window_size_change", R"({"width": 1280, "height": 800.5})");
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], QSizeF(1280.0, 800.5));
  hostSends("conf_menu_item_click", R"({"tag": "share", "menuTag": "more", "menuValue": [1]})");
  hostSends("conf_search_focus_change", R"({"focus": true})");
  hostSends("interview_space_event", R"({"show": true, "reason": 2})");
  // This event needs no parameters, whereas conf_window_size_change without them is an error.
  hostSends("show_screenshot", std::nullopt);
  hostSends("conf_window_state_sync", R"({"style": 3})");
  EXPECT_EQ(fired, (std::vector<std::string>{"menu share more [1]", "focus true",
                                             R"(interview {"show":true,"reason":2})", "screenshot",
                                             R"(style {"style":3})"}));
  // A toast is shown, not fired.
  fired.clear();
  hostSends("event_show_toast", R"({"message": "saved"})");
  EXPECT_TRUE(fired.empty());
  // The toast leaves as a message to the host instead, with the text of "message" carried over.
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(Json::parse(*toasts[0].params)["message"], "saved");
}

TEST_F(MainWindowChannelTest, BadParametersFireNothingAndFailToTheCaller) {
  // In turn: no parameters, an array, text that does not parse, and an object whose width is text
  // instead of a number.
  for (const std::optional<std::string>& params :
       {std::optional<std::string>(), std::optional<std::string>("[1]"),
        std::optional<std::string>("{"), std::optional<std::string>(R"({"width": "wide"})")}) {
    // Called on the channel itself, not through hostSends, since the exception has to come out of
    // this very call.
    EXPECT_THROW(channel.onReceiveNativeMsg("conf_window_size_change", params),
                 HostMessageFormatError)
        << params.value_or("none");
  }
  // A focus that is no truth value, a menu click without a text tag or menu tag.
  const struct {
    const char* name;
    const char* params;
    // The whole text is compared: the event's name, a colon, the kind of value that was expected
    // and the key in quotes.
    const char* error;
  } unread[] = {
      {"conf_search_focus_change", "{}", "conf_search_focus_change: no truth value \"focus\""},
      {"conf_search_focus_change", R"({"focus": null})",
       "conf_search_focus_change: no truth value \"focus\""},
      {"conf_search_focus_change", R"({"focus": 1})",
       "conf_search_focus_change: no truth value \"focus\""},
      {"conf_search_focus_change", R"({"focus": "true"})",
       "conf_search_focus_change: no truth value \"focus\""},
      {"conf_menu_item_click", R"({"menuTag": "more", "menuValue": 1})",
       "conf_menu_item_click: no text \"tag\""},
      {"conf_menu_item_click", R"({"tag": 3, "menuTag": "more"})",
       "conf_menu_item_click: no text \"tag\""},
      {"conf_menu_item_click", R"({"tag": "share", "menuValue": 1})",
       "conf_menu_item_click: no text \"menuTag\""},
      {"conf_menu_item_click", R"({"tag": "share", "menuTag": null})",
       "conf_menu_item_click: no text \"menuTag\""},
  };
  for (const auto& c : unread) {
    // EXPECT_THROW would check only the type. Catching by hand lets the message be compared too,
    // and the failure after the call is reached only if nothing was thrown.
    try {
      channel.onReceiveNativeMsg(c.name, std::string(c.params));
      ADD_FAILURE() << c.name << " " << c.params << " was read";
    } catch (const HostMessageFormatError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.params;
    }
  }
  // Without this run a record still waiting for its delivery would go unseen, and the two checks
  // for emptiness would prove nothing.
  clock.runUntilIdle();
  EXPECT_TRUE(sizes.empty());
  EXPECT_TRUE(fired.empty());
  // A click without a value still fires, the value null.
  hostSends("conf_menu_item_click", R"({"tag": "share", "menuTag": "more"})");
  EXPECT_EQ(fired, std::vector<std::string>{"menu share more null"});
  fired.clear();
  // Unregistered, the window hears nothing more.
  channel.unRegisterNativeEvent();
  hostSends("conf_search_focus_change", R"({"focus": false})");
  EXPECT_TRUE(fired.empty());
}

TEST_F(MainWindowChannelTest, ShareScaleAndKnowledgeShareButtonsFireTheirStates) {
  // The handlers below hold references to these two locals, while their subscriptions stay in the
  // fixture beyond the end of the body. Nothing may fire these states after the body has returned.
  std::vector<ShareScreenScaleState> scales;
  std::vector<LUMShareButtonState> buttons;
  subscriptions.push_back(
      bus.on<ShareScreenScaleState>([&](const ShareScreenScaleState& s) { scales.push_back(s); }));
  subscriptions.push_back(
      bus.on<LUMShareButtonState>([&](const LUMShareButtonState& s) { buttons.push_back(s); }));
  hostSends("screen_share_scale_changed",
            R"({"canZoomIn": false, "canZoomOut": true, "canResetScale": true})");
  ASSERT_EQ(scales.size(), 1u);
  EXPECT_EQ(scales[0], (ShareScreenScaleState{false, true, true}));
  // Not registered by name: the broadcaster does not hand it over, a direct
  // delivery is understood.
  hostSends("event_lum_share_changed", R"({"button": 1, "enable": true})");
  EXPECT_TRUE(buttons.empty());
  channel.onReceiveNativeMsg("event_lum_share_changed", R"({"button": 1, "enable": true})");
  clock.runUntilIdle();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0], (LUMShareButtonState{LUMShareButton::lUMShareButtonFollow, true}));
  // 1 was read as a button above, but 99 names none, so it is refused instead of being cast to the
  // enum.
  EXPECT_THROW(channel.onReceiveNativeMsg("event_lum_share_changed", R"({"button": 99})"),
               HostMessageFormatError);
  // The scale state has no defaults: an array, a missing third flag and a 1 in place of a truth
  // value all fail, unlike the button state, where "enable" may be left out.
  for (const char* partial : {"[]", R"({"canZoomIn": false, "canZoomOut": true})",
                              R"({"canZoomIn": 1, "canZoomOut": true, "canResetScale": true})"}) {
    EXPECT_THROW(channel.onReceiveNativeMsg("screen_share_scale_changed", partial),
                 HostMessageFormatError)
        << partial;
  }
  // Leaving "enable" out is allowed, but a value that is given must be a truth value.
  EXPECT_THROW(
      channel.onReceiveNativeMsg("event_lum_share_changed", R"({"button": 0, "enable": "no"})"),
      HostMessageFormatError);
  clock.runUntilIdle();
  // Still the one from the direct delivery: the failed messages left no half-read state on the
  // bus.
  EXPECT_EQ(buttons.size(), 1u);
  // A state reads from back, not enabled: what is not given keeps that.
  channel.onReceiveNativeMsg("event_lum_share_changed", R"({"button": 1})");
  clock.runUntilIdle();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[1], (LUMShareButtonState{LUMShareButton::lUMShareButtonFollow, false}));
  EXPECT_EQ(scales.size(), 1u);
}

}  // namespace
