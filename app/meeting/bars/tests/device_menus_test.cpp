// The float menus of the devices, the share settings and the meeting's
// management: what each shows from its arguments and the host's answers,
// how wide it is, where its window goes, and what a choice sends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <memory>

#include "app/l10n/s.h"
#include "app/meeting/bars/audio_device_menu_window.h"
#include "app/meeting/bars/camera_device_menu_window.h"
#include "app/meeting/bars/conf_embedded_pop_menu.h"
#include "app/meeting/bars/meeting_manage_menu.h"
#include "app/meeting/bars/share_menu_window.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/services/key_value_preferences.h"
#include "app/shell/controls/custom_switch.h"
#include "app/shell/controls/pointer_region.h"
#include "platform/navigator/navigator.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using Json = nlohmann::ordered_json;
using Reply = engine::testing::ScriptedHost::MethodReply;

// One entry of the scripted device lists: a map holding "name" and "id". The tests click a row by
// its name and then expect its id in the message to the host.
channels::EncodableValue device(const std::string& name, const std::string& id) {
  using V = channels::EncodableValue;
  return V(EncodableMap{{V("name"), V(name)}, {V("id"), V(id)}});
}

// Unrounded advance of a text in the base style of size 13. Expected widths are measured with the
// same font metrics at run time, not written as pixels, so they hold whatever font the machine
// supplies.
double width13(const std::string& text) {
  return QFontMetricsF(baseTextStyle(13).font).horizontalAdvance(QString::fromStdString(text));
}

// Fixture for all the menus here. Its host has two speakers with the second current, one
// microphone, two cameras with the second current, beauty support and a preference store. A test
// replaces single answers with answerHostEvent, failHostEvent or answerMethods, before opening the
// menu that is to see them.
class DeviceMenusTest : public BarsTest {
 protected:
  // The locale is loaded before anything else because expected rows and titles are read from S(),
  // the same source of texts the menus are compared with.
  DeviceMenusTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    host.answerHostEvent("getDefaultOutputAudioDeviceID", Value("spk-2"));
    host.answerHostEvent("getAllAudioOutputList", Value(EncodableList{device("Speakers", "spk-1"),
                                                                      device("Headset", "spk-2")}));
    host.answerHostEvent("getDefaultInputAudioDeviceID", Value("mic-1"));
    host.answerHostEvent("getAllAudioInputList",
                         Value(EncodableList{device("Microphone", "mic-1")}));
    host.answerHostEvent("is_support_beauty", Value(true));
    // Camera answers for the engine channel. devIndex 0 gives Cam A and any other index gives Cam
    // B; with the current id "cam-b" the camera menu must therefore check its second row. A method
    // not listed here is answered as not implemented.
    host.answerMethods(kZKRtcEngineChannel, [](const channels::MethodCall& call) {
      if (call.method == "videoGetCurrentCameraDevId") return Reply::success(Value("cam-b"));
      if (call.method == "videoGetCameraDevNum") return Reply::success(Value(int64_t{2}));
      if (call.method == "videoGetCameraDevInfo") {
        const int64_t i = call.arguments.as<EncodableMap>().find(Value("devIndex"))->longValue();
        return Reply::success(
            Value(EncodableMap{{Value("devName"), Value(i ? "Cam B" : "Cam A")},
                               {Value("devUniqueId"), Value(i ? "cam-b" : "cam-a")}}));
      }
      return Reply::notImplemented();
    });
    // Preferences backed by the fixture's own map. "set" takes its key and value by position from
    // a list, and "getAll" returns whatever was stored, so a value written by one menu is there
    // for the next menu opened in the same test. Other methods succeed with an empty reply.
    host.answerMethods(kKeyValueChannel, [this](const channels::MethodCall& call) {
      if (call.method == "getAll") {
        EncodableMap all;
        for (const auto& [k, v] : store) all.append(Value(k), v);
        return Reply::success(Value(all));
      }
      if (call.method == "set") {
        const auto& args = call.arguments.as<EncodableList>();
        store[args.at(0).as<std::string>()] = args.at(1);
        return Reply::success(Value(true));
      }
      return Reply::success();
    });
  }

  // Opened as the openers do, at an origin unless the case gives its own.
  template <typename Menu>
  std::unique_ptr<Menu> open(Json args) {
    // The arguments come by value, so filling in the missing origin leaves the caller's JSON as it
    // was. Json::object() is thus enough to open a menu, at (300, 400).
    if (!args.contains("originX")) args["originX"] = 300;
    if (!args.contains("originY")) args["originY"] = 400;
    auto menu = std::make_unique<Menu>(std::move(args));
    menu->resize(400, 400);
    menu->show();
    // Lets the pending work run, so a returned menu has already handled the host's answers, or
    // their failure, and a test can look at its data and sent messages at once.
    settle();
    return menu;
  }
  // Flattens menu data into texts that compare in one go. A group becomes "[title]", with "-"
  // added when it has a divider; a checked item ends in " *" and a dotted one in " .". A divided
  // group "G" with a checked item "A" gives "[G]-" and "A *".
  std::vector<std::string> rowTexts(const ConfMenuData& data) {
    std::vector<std::string> out;
    for (const auto& g : data.groups) {
      out.push_back("[" + g.title + (g.divider ? "]-" : "]"));
      for (const auto& i : g.items)
        out.push_back(i.desc + (i.check ? " *" : "") + (i.showDot ? " ." : ""));
    }
    return out;
  }
  // What the menus saved through "set". It lives as long as the test, so it outlasts the menu that
  // wrote to it, and a test may check its keys directly.
  std::map<std::string, Value> store;
};

TEST_F(DeviceMenusTest, TheAudioMenuListsSpeakersThenMicrophonesAndTheirCurrentOnes) {
  // The vertical origin is passed as text on purpose: an origin is accepted as a number or as the
  // text of one.
  auto menu = open<AudioDeviceMenuWindow>(
      Json{{"originX", 700}, {"originY", "900"}, {"mic", true}, {"speaker", true}});
  ASSERT_TRUE(menu->menuData());
  // The checks come from the default ids, not from the list order: "spk-2" marks Headset, the
  // second speaker, and "mic-1" marks the one microphone.
  EXPECT_EQ(rowTexts(*menu->menuData()),
            (std::vector<std::string>{
                "[" + S().conf_tool_bar_menu_select_speaker() + "]-", "Speakers", "Headset *",
                "[" + S().conf_tool_bar_menu_select_microphone() + "]-", "Microphone *"}));
  EXPECT_EQ(menu->menuData()->title, S().videoconf_setting_audio_options());
  EXPECT_EQ(menu->menuData()->tag, "");
  // Only the speakers for the prepare window's speaker arrow.
  auto speakers = open<AudioDeviceMenuWindow>(
      Json{{"originX", 700}, {"originY", 900}, {"mic", false}, {"speaker", true}});
  // Three texts are the group's heading and its two speakers, so the microphone group is left out
  // altogether, not shown empty.
  EXPECT_EQ(rowTexts(*speakers->menuData()).size(), 3u);
  // Both truth values are required.
  EXPECT_THROW(AudioDeviceMenuWindow(Json{{"originX", 1}, {"originY", 2}, {"mic", true}}),
               FloatMenuArgsError);
  // The number 1 does not pass for true: the flags must be JSON booleans, or the constructor
  // throws as it does for a missing one.
  EXPECT_THROW(
      AudioDeviceMenuWindow(Json{{"originX", 1}, {"originY", 2}, {"mic", 1}, {"speaker", true}}),
      FloatMenuArgsError);
}

// Two tables drive the parser: arguments with the anchor they must give, and arguments that must
// throw. A new accepted or refused form belongs in one of them.
TEST_F(DeviceMenusTest, TheAnchorIsReadFromItsArgumentsOrTheMenuFails) {
  struct Case {
    Json args;
    QPointF origin;
    ArrowEdge edge;
  };
  // Blanks around a text are dropped, so " 12.25 " reads as 12.25. The indexes 1 and 2 give top
  // and none, while a missing or null arrowEdge falls back to bottom.
  const Case read[] = {
      {{{"originX", 12}, {"originY", -3.5}}, {12, -3.5}, ArrowEdge::bottom},
      {{{"originX", " 12.25 "}, {"originY", "7"}, {"arrowEdge", 1}}, {12.25, 7}, ArrowEdge::top},
      {{{"originX", 0}, {"originY", 0}, {"arrowEdge", 2}}, {0, 0}, ArrowEdge::none},
      {{{"originX", 0}, {"originY", 0}, {"arrowEdge", nullptr}}, {0, 0}, ArrowEdge::bottom},
      // A text with its sign, as the text form of a number may have it.
      {{{"originX", "+5"}, {"originY", " -2.5e1 "}}, {5, -25}, ArrowEdge::bottom},
      {{{"originX", "+.5"}, {"originY", "+7."}}, {0.5, 7}, ArrowEdge::bottom},
      // Too small for a double, as the text-to-number read takes them: 0.
      {{{"originX", "1e-999"}, {"originY", "-0.000001e-400"}}, {0, 0}, ArrowEdge::bottom},
  };
  for (const Case& c : read) {
    SCOPED_TRACE(c.args.dump());
    const FloatMenuAnchor anchor = FloatMenuAnchor::fromArgs(c.args);
    // The negative text that underflows may come out as -0.0, which still compares equal to the
    // expected 0.
    EXPECT_EQ(anchor.origin, c.origin);
    EXPECT_EQ(anchor.arrowEdge, c.edge);
  }
  // Each origin is required and reads as a double through its text; the
  // arrow edge is an index into bottom, top, none.
  const Json fail[] = {
      Json::object(),
      {{"originX", 1}},
      {{"originX", ""}, {"originY", 1}},
      {{"originX", "x"}, {"originY", 1}},
      {{"originX", "+"}, {"originY", 1}},
      {{"originX", "++5"}, {"originY", 1}},
      {{"originX", "+-5"}, {"originY", 1}},
      {{"originX", "+ 5"}, {"originY", 1}},
      // No frame the host reads as JSON stands at a place no number holds.
      {{"originX", "NaN"}, {"originY", 1}},
      {{"originX", 1}, {"originY", "-Infinity"}},
      {{"originX", "1e999"}, {"originY", 1}},
      {{"originX", 1}, {"originY", "-12345678901234567890e300"}},
      {{"originX", true}, {"originY", 1}},
      {{"originX", nullptr}, {"originY", 1}},
      {{"originX", 1}, {"originY", 1}, {"arrowEdge", 3}},
      {{"originX", 1}, {"originY", 1}, {"arrowEdge", -1}},
      {{"originX", 1}, {"originY", 1}, {"arrowEdge", "1"}},
      {{"originX", 1}, {"originY", 1}, {"arrowEdge", 1.0}},
      Json::array(),
  };
  for (const Json& args : fail) {
    SCOPED_TRACE(args.dump());
    // The type of the exception matters as well: an overflow such as "1e999" or a wrongly typed
    // edge such as 1.0 must surface as FloatMenuArgsError, not as an error of the number or JSON
    // reader.
    EXPECT_THROW(FloatMenuAnchor::fromArgs(args), FloatMenuArgsError);
  }
}

TEST_F(DeviceMenusTest, AFrameTheHostRefusesIsTheEnginesUncaughtError) {
  host.failHostEvent("set_window_frame_on_screen", "bad_args", "no such window");
  // Cleared right before the opening, so the single error counted below can come from nothing but
  // the refused frame. The opening itself must not throw: the error arrives in uncaught while open
  // still returns a menu.
  uncaught.clear();
  auto menu = open<AudioDeviceMenuWindow>(Json{{"mic", true}, {"speaker", true}});
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("bad_args"), std::string::npos) << uncaught[0];
  // Not activated after a refused frame.
  EXPECT_TRUE(sent("active_global_float_page").empty());
  uncaught.clear();
}

// Edge 0 is bottom, where the menu's lower side stands on the origin; edge 1 is top, where its
// upper side starts there. A body of 240 by 150 at (700, 900) gets left 580 both times, and top
// 750 for edge 0 but 900 for edge 1.
TEST_F(DeviceMenusTest, TheMenuWindowStandsOnItsOriginOrHangsBelowIt) {
  for (int edge : {0, 1}) {
    // Without this the second round would also count the first menu's frame and activation, and
    // both size checks would fail.
    host.clearSent();
    auto menu = open<AudioDeviceMenuWindow>(Json{
        {"originX", 700}, {"originY", 900}, {"arrowEdge", edge}, {"mic", true}, {"speaker", true}});
    const auto frames = sent("set_window_frame_on_screen");
    ASSERT_EQ(frames.size(), 1u);
    const QSize size = menu->body()->size();
    // Dividing by 2.0 keeps the half pixel of an odd width: 241 wide gives 579.5, which the frame
    // message has to carry unrounded.
    EXPECT_EQ(frames[0]["left"].get<double>(), 700 - size.width() / 2.0);
    EXPECT_EQ(frames[0]["top"].get<double>(), edge == 0 ? 900 - size.height() : 900);
    EXPECT_EQ(frames[0]["width"].get<double>(), size.width());
    EXPECT_EQ(sent("active_global_float_page").size(), 1u);
  }
}

// Works on bare ConfMenuData without a window. Each step changes the same data and measures again,
// so the order of the steps matters.
TEST_F(DeviceMenusTest, WidthsFollowTheTextsAndCutLongRowsAt280) {
  ConfMenuData data;
  data.title = "Audio options";
  ConfMenuItem shortRow, longRow;
  shortRow.desc = "Mic";
  longRow.desc = std::string(60, 'W');
  data.groups.push_back({"Select speaker", {shortRow}, true});
  // The width is the largest of 60, the title plus 56 and the widest row plus 56. The group
  // heading has no part in this expected maximum.
  EXPECT_DOUBLE_EQ(deviceMenuWidth(data),
                   std::max({60.0, width13("Audio options") + 56, width13("Mic") + 56}));
  data.tag = "New";
  // A tag widens the title line by 30 more. A title 80 wide would ask for 136 without the tag and
  // 166 with it.
  EXPECT_DOUBLE_EQ(deviceMenuWidth(data), width13("Audio options") + 56 + 30);
  data.groups[0].items.push_back(longRow);
  // Sixty wide letters go past the limit, so the result is exactly 280. The same call also writes
  // showToolTip into the data it was given, which is why it has to come before the two checks
  // below: the cut row gets a tooltip, the short one does not.
  EXPECT_EQ(deviceMenuWidth(data), 280);
  EXPECT_TRUE(data.groups[0].items[1].showToolTip);
  EXPECT_FALSE(data.groups[0].items[0].showToolTip);
  ConfMenuData empty;
  // With no title and no rows the sum is just 0 + 56, so the lower bound of 60 decides.
  EXPECT_EQ(deviceMenuWidth(empty), 60);
}

TEST_F(DeviceMenusTest, NoiseReductionTagsTheAudioOptions) {
  // The answer is a string that contains JSON, not a map, and it must be in place before the menu
  // opens, since the tag is part of the data built while opening.
  host.answerHostEvent("front_call_native_ABTest", Value(std::string(R"({"enable":1})")));
  auto menu = open<AudioDeviceMenuWindow>(Json{{"mic", true}, {"speaker", true}});
  EXPECT_EQ(menu->menuData()->tag, "New");
}

TEST_F(DeviceMenusTest, AChosenDeviceIsSetReportedAndTheMenuCloses) {
  auto menu = open<AudioDeviceMenuWindow>(Json{{"mic", true}, {"speaker", true}});
  click(BarsTest::row(menu.get(), "Speakers"));
  settle();
  const auto set = sent("setAudioOutputDefaultDeviceId");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], (Json{{"deviceId", "spk-1"}}));
  // Choosing a device reports "1"; the click on the menu's title, tested next, reports "0" under
  // the same id.
  EXPECT_EQ(reports("20003.9.7"), std::vector<std::string>{"1"});
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
}

TEST_F(DeviceMenusTest, TheAudioOptionsOpenTheSettingsAudioTab) {
  auto menu =
      open<AudioDeviceMenuWindow>(Json{{"mic", true}, {"speaker", true}, {"params", {{"cid", 3}}}});
  click(menu->findChild<QWidget*>("ConfSubTitleMenuTitle"));
  settle();
  const auto opened = sent("openSettingPanel");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["setting_type"], 0);
  // The opener's "params" travel through the menu untouched and reach the settings panel as
  // "confData".
  EXPECT_EQ(opened[0]["confData"], (Json{{"cid", 3}}));
  EXPECT_EQ(reports("20003.9.7"), std::vector<std::string>{"0"});
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
}

// The two events belong to different halves of the menu, the speaker list and the current
// microphone. Either failure drops the whole menu, so no half-filled list is shown.
TEST_F(DeviceMenusTest, ALoadFailureLeavesAnEmptyPageThatAsksForNoFrame) {
  for (const char* event : {"getAllAudioOutputList", "getDefaultInputAudioDeviceID"}) {
    host.clearSent();
    host.failHostEvent(event, "E", "no audio service");
    auto menu = open<AudioDeviceMenuWindow>(Json{{"mic", true}, {"speaker", true}});
    EXPECT_FALSE(menu->menuData()) << event;
    EXPECT_EQ(menu->body(), nullptr) << event;
    EXPECT_TRUE(sent("set_window_frame_on_screen").empty()) << event;
    // The pending mark must be taken off even though no layout is coming; otherwise the page would
    // go on claiming that one is still due.
    EXPECT_FALSE(menu->property(FloatMenuPage::kLayoutPendingProperty).toBool()) << event;
    // The empty page stays as it is: nothing closes it but a choice.
    EXPECT_TRUE(sent("close_global_float_page").empty()) << event;
    // Replaces the failure with a working answer, so the next round gets past this event and stops
    // at its own.
    host.answerHostEvent(event, Value(channels::EncodableList{}));
  }
}

TEST_F(DeviceMenusTest, TheCameraMenuDotsBeautyUntilItWasChosen) {
  auto menu = open<CameraDeviceMenuWindow>(Json{{"originX", 100}, {"originY", 100}});
  ASSERT_TRUE(menu->menuData());
  // The second group has an empty title and no divider, hence "[]". Cam B is checked because its
  // id equals the current camera's, and beauty has its dot because the store is still empty.
  EXPECT_EQ(rowTexts(*menu->menuData()),
            (std::vector<std::string>{"[" + S().conf_tool_bar_menu_select_camera() + "]-", "Cam A",
                                      "Cam B *", "[]", S().videoconf_setting_beauty() + " .",
                                      S().conf_setting_video_options()}));
  EXPECT_GE(menu->body()->width(), 60);
  click(BarsTest::row(menu.get(), QString::fromStdString(S().videoconf_setting_beauty())));
  settle();
  EXPECT_EQ(sent("openSettingPanel").at(0)["setting_type"], 3);
  // The click on beauty wrote this key through the "set" answer above. The next menu reads the
  // store while opening and leaves the dot out.
  ASSERT_TRUE(store.count(CameraDeviceMenuWindow::kNewDotKey));
  auto again = open<CameraDeviceMenuWindow>(Json::object());
  EXPECT_FALSE(again->menuData()->groups[1].items[0].showDot);
}

TEST_F(DeviceMenusTest, BeautyWithoutSupportAsksTheOpenerForAToast) {
  host.answerHostEvent("is_support_beauty", Value(false));
  auto menu = open<CameraDeviceMenuWindow>(Json::object());
  click(BarsTest::row(menu.get(), QString::fromStdString(S().videoconf_setting_beauty())));
  settle();
  const auto calls = parentCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0]["method"], "event_show_toast");
  EXPECT_EQ(calls[0]["param"]["message"], S().VideoConf_Not_Support_Beauty());
  EXPECT_TRUE(sent("openSettingPanel").empty());
  // The menu closes although the choice could not be carried out; the toast is asked of the
  // opener, which stays.
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
}

// What the beauty entry asks without waiting, or what its opener refuses, is the
// engine's uncaught error; the page still closes.
TEST_F(DeviceMenusTest, WhatTheBeautyEntryCannotDoIsTheEnginesUncaughtError) {
  host.failHostEvent("call_float_page_parent_method", "gone", "no opener");
  host.answerHostEvent("is_support_beauty", Value(false));
  auto refused = open<CameraDeviceMenuWindow>(Json::object());
  // Cleared after the opening, so the exact comparison below sees errors of the click alone.
  uncaught.clear();
  click(BarsTest::row(refused.get(), QString::fromStdString(S().videoconf_setting_beauty())));
  settle();
  EXPECT_EQ(uncaught, std::vector<std::string>{"gone: no opener"});
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);

  host.answerHostEvent("is_support_beauty", Value(true));
  auto menu = open<CameraDeviceMenuWindow>(Json::object());
  // The store is broken after the menu has opened, so loading still works and the click's write is
  // the one step that fails. Set earlier, it could spoil the opening instead.
  host.answerMethods(kKeyValueChannel, [](const channels::MethodCall&) {
    return engine::testing::ScriptedHost::MethodReply::failure("store_down", "no store");
  });
  uncaught.clear();
  click(BarsTest::row(menu.get(), QString::fromStdString(S().videoconf_setting_beauty())));
  settle();
  // The panel opens even though saving the dot's key failed. The earlier click contributed none,
  // as beauty was unsupported then.
  EXPECT_EQ(sent("openSettingPanel").size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"store_down: no store"});
}

TEST_F(DeviceMenusTest, AChosenCameraGoesToTheMainEngine) {
  auto menu = open<CameraDeviceMenuWindow>(Json::object());
  click(BarsTest::row(menu.get(), "Cam A"));
  settle();
  const auto r = relays();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back()["callMethod"], "set_camera_device_id");
  EXPECT_EQ(reports("20003.9.8"), std::vector<std::string>{"1"});
}

TEST_F(DeviceMenusTest, TheShareMenuKeepsRoomForTheWatermarkRow) {
  for (bool admin : {true, false}) {
    auto menu = open<ShareMenuWindow>(Json{{"isAdmin", admin}, {"shareAudioNextTime", true}});
    // The watermark text counts for the width even when the user is no admin and the row is
    // missing, so both kinds of user get the same width. With a widest text of 120.4 the sum is
    // 182.4, rounded up to 183.
    const double text = std::max({50.0, width13(S().conf_tool_bar_menu_set_watermark()),
                                  width13(S().conf_share_audio_tips())});
    EXPECT_EQ(menu->body()->width(), static_cast<int>(std::ceil(text + 62))) << admin;
    EXPECT_EQ(BarsTest::row(menu.get(), QString::fromStdString(
                                            S().conf_tool_bar_menu_set_watermark())) != nullptr,
              admin);
  }
  auto menu = open<ShareMenuWindow>(Json{{"isAdmin", true}});
  click(BarsTest::row(menu.get(), QString::fromStdString(S().conf_share_audio_tips())));
  settle();
  EXPECT_EQ(relayed().back(), "check_share_audio");
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
}

TEST_F(DeviceMenusTest, TheManageMenusRowsFollowTheUsersRole) {
  struct Case {
    const char* what;
    Json args;
    std::vector<std::string> rows;
  };
  // Flags left out read as not admin, not anonymous and a video meeting. isAdmin brings the
  // operations and the divider; isAnonymous takes away inviting and sharing to a chat.
  const Case cases[] = {
      {"a host in a video meeting",
       Json{{"isAdmin", true}},
       {"admin_operation", "mute_all", "unmute_all", "lock", "divider", "invite_member",
        "share_to_chat", "copy_conf_info"}},
      {"a participant", Json::object(), {"invite_member", "share_to_chat", "copy_conf_info"}},
      {"an anonymous one in a voice meeting",
       Json{{"isAnonymous", true}, {"isVideoConf", false}},
       {}},
      {"an anonymous host",
       Json{{"isAdmin", true}, {"isAnonymous", true}},
       {"admin_operation", "mute_all", "unmute_all", "lock", "divider", "copy_conf_info"}},
  };
  for (const Case& c : cases) {
    auto menu = open<MeetingManageMenu>(c.args);
    EXPECT_EQ(menu->rowNames(), c.rows) << c.what;
    // Unlike the device menus, this width is fixed: it does not follow the texts and holds even
    // for the case with no rows.
    EXPECT_EQ(menu->body()->width(), MeetingManageMenu::kWidth) << c.what;
  }
}

TEST_F(DeviceMenusTest, InvitationsStopAtALockAndAtTheMembersLimit) {
  const int64_t max = VoipConfig::voipMultiConfMaxMembers;
  struct Case {
    Json args;
    bool allowed;
    std::string toast;
  };
  // The lock stops a participant but not an admin. The limit is inclusive: with joinedMembersCount
  // equal to max one more is refused, at max - 1 the invitation goes out.
  const Case cases[] = {
      {Json{{"isLocked", true}}, false, S().video_meeting_locked_cannot_add_member()},
      {Json{{"isLocked", true}, {"isAdmin", true}}, true, ""},
      {Json{{"joinedMembersCount", max}}, false, S().multi_conf_over_max_tips()},
      {Json{{"joinedMembersCount", max - 1}}, true, ""},
  };
  for (const Case& c : cases) {
    // Reports, toasts and closings are counted per case below, so the messages of the previous
    // case must go first.
    host.clearSent();
    relays();
    auto menu = open<MeetingManageMenu>(c.args);
    click(BarsTest::row(menu.get(), QString::fromStdString(S().conf_tool_bar_menu_add_member())));
    settle();
    const auto sentRelays = relayed();
    EXPECT_EQ(std::count(sentRelays.begin(), sentRelays.end(), "invite_member"), c.allowed ? 1 : 0)
        << c.args.dump();
    EXPECT_EQ(reports("20003.9.9"),
              c.allowed ? std::vector<std::string>{"3"} : std::vector<std::string>{})
        << c.args.dump();
    const auto toasts = sent("show_native_toast");
    if (c.allowed) {
      EXPECT_TRUE(toasts.empty());
    } else {
      ASSERT_EQ(toasts.size(), 1u) << c.args.dump();
      // The text is searched in the whole dumped message, so the check does not depend on the
      // field that carries it. This works for texts without characters that JSON escapes, such as
      // double quotes.
      EXPECT_NE(toasts[0].dump().find(c.toast), std::string::npos) << toasts[0].dump();
    }
    // Refused or not, the click ends the menu, so the toast is shown by the host and not inside
    // the closing page.
    EXPECT_EQ(sent("close_global_float_page").size(), 1u) << c.args.dump();
  }
}

TEST_F(DeviceMenusTest, TheLockSwitchFlipsInTheOpenMenuAndReportsOnlySwitchingOff) {
  auto menu = open<MeetingManageMenu>(Json{{"isAdmin", true}, {"isLocked", true}});
  EXPECT_TRUE(menu->lockSwitch());
  click(menu->findChild<QWidget*>("LockSwitch"));
  settle();
  EXPECT_FALSE(menu->lockSwitch());
  click(menu->findChild<QWidget*>("LockSwitch"));
  settle();
  EXPECT_TRUE(menu->lockSwitch());
  const auto sentRelays = relayed();
  // Both flips go out under the same method name, so the count is 2, while the report list below
  // holds just the "2" of switching off.
  EXPECT_EQ(std::count(sentRelays.begin(), sentRelays.end(), "lock_conf"), 2);
  EXPECT_EQ(reports("20003.9.9"), std::vector<std::string>{"2"});
  EXPECT_TRUE(sent("close_global_float_page").empty());
  // The invitation still reads the lock the menu was opened with.
  click(BarsTest::row(menu.get(), QString::fromStdString(S().conf_tool_bar_menu_add_member())));
  settle();
  EXPECT_EQ(relayed().back(), "invite_member");
}

TEST_F(DeviceMenusTest, TheLockSwitchKeepsTheSwitchsOwnTrackColours) {
  auto menu = open<MeetingManageMenu>(Json{{"isAdmin", true}, {"isLocked", true}});
  struct Case {
    bool on;
    QColor track;
    int x;  // the track's side the thumb is not on
  };
  // The order of the cases follows the clicks: the menu opens locked, so the switch is on in the
  // first round, and the click ending that round turns it off for the second.
  for (const Case& c : {Case{true, QColor(0xFF2196F3), 6}, Case{false, QColor(0xFF9E9E9E), 22}}) {
    // Looked up again in each round, so the test does not hold on to a widget across the flip. The
    // cast relies on the object name alone, so that name must stay with this type.
    auto* lock = static_cast<_CustomSwitchState*>(menu->findChild<QWidget*>("LockSwitch"));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->widget().value, c.on);
    // Samples the bare track: x 6 on the left while the thumb is on the right, x 22 once it has
    // moved left. These are image pixels, so they match the widget's coordinates at a device pixel
    // ratio of 1.
    EXPECT_EQ(lock->grab().toImage().pixelColor(c.x, 8), c.track) << c.on;
    click(lock);
    settle();
  }
}

TEST_F(DeviceMenusTest, MuteAllClosesBeforeItsReport) {
  auto menu = open<MeetingManageMenu>(Json{{"isAdmin", true}});
  click(BarsTest::row(menu.get(), QString::fromStdString(S().voip_mute_all())));
  settle();
  EXPECT_EQ(relayed().back(), "mute_all");
  EXPECT_EQ(reports("20003.9.9"), std::vector<std::string>{"0"});
  const auto& messages = host.sentMessages();
  size_t close = 0, report = 0;
  // Compares positions in the full message list, since the filtered lists lose the order between
  // different events. The last match of each counts, and a report that was not found stays 0 and
  // fails the comparison.
  for (size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].event == "close_global_float_page") close = i;
    if (messages[i].event == "local_report") report = i;
  }
  EXPECT_LT(close, report);
}

TEST_F(DeviceMenusTest, AnEmbeddedDeviceMenuOpensUnderItsAnchorAndAppliesTheChoice) {
  // A navigator whose routes are all plain widgets, just enough for the menu to be pushed over a
  // page. After "/" its depth is 1, so depth 2 means the menu is open.
  nav::Navigator navigator(nav::NavigatorKey(), [](const nav::RouteSettings& s) {
    return std::make_unique<nav::Route>(s, std::make_unique<QWidget>());
  });
  navigator.resize(800, 600);
  navigator.pushNamed("/");
  navigator.show();
  auto* page = navigator.topRoute()->view();
  QWidget* shown = nullptr;
  // Started without waiting for it, as the test has to go on while the menu is open. The callback
  // hands out the menu's view, through which the test finds its widgets.
  engine::detach(ConfEmbeddedPopMenu::showAVDevicesMenu(
      page, QRectF(40, 100, 240, 32), ConfSettingPageMenuType::confSettingPageMenuTypeAudioOutput,
      [&](QWidget* view) { shown = view; }, 210));
  settle();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(navigator.depth(), 2);
  QWidget* menu = shown->findChild<QWidget*>("ConfSubTitleMenuWidget");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->width(), 240);
  // The anchor ends at 100 + 32 = 132 and the menu starts 4 below it, at 136. Its left side and
  // its width of 240 are the anchor's own.
  EXPECT_EQ(menu->mapTo(shown, QPoint(0, 0)), QPoint(40, 136));
  // The current output is checked; no check boxes, no title.
  EXPECT_EQ(menu->findChildren<QWidget*>("MenuItemWidget").size(), 2);
  EXPECT_EQ(menu->findChild<QWidget*>("ConfSubTitleMenuTitle"), nullptr);
  // The current device is matched by id: "b" checks the second item even though its name is empty.
  // The check is set in the data while showCheck stays false.
  const ConfMenuData data = ConfEmbeddedPopMenu::deviceMenuData(
      ConfSettingPageMenuType::confSettingPageMenuTypeVideo, {{"Cam A", "a"}, {"", "b"}}, "b");
  ASSERT_EQ(data.groups.size(), 1u);
  EXPECT_FALSE(data.groups[0].items[0].check);
  EXPECT_TRUE(data.groups[0].items[1].check);
  EXPECT_EQ(data.groups[0].items[1].tag, "video");
  EXPECT_FALSE(data.groups[0].items[1].showCheck);
  // A click on the barrier beside the menu closes it without a choice.
  {
    // The point (5, 5) lies outside the menu, which starts at (40, 136). Both events go straight
    // to the menu's view, and the release lists no button as held any more.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), shown->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                        shown->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &release);
  }
  settle();
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_TRUE(sent("setAudioOutputDefaultDeviceId").empty());
  // Reset so that the check after the second opening proves the callback ran again, instead of
  // finding the view of the closed menu.
  shown = nullptr;
  engine::detach(ConfEmbeddedPopMenu::showAVDevicesMenu(
      page, QRectF(40, 100, 240, 32), ConfSettingPageMenuType::confSettingPageMenuTypeAudioOutput,
      [&](QWidget* view) { shown = view; }, 210));
  settle();
  ASSERT_NE(shown, nullptr);
  menu = shown->findChild<QWidget*>("ConfSubTitleMenuWidget");
  ASSERT_NE(menu, nullptr);
  // A choice closes the dialog and sets the device.
  click(BarsTest::row(menu, "Speakers"));
  settle();
  EXPECT_EQ(navigator.depth(), 1);
  // One message over both openings: the dismissed menu added none, and the choice sent exactly
  // one, with the device's id.
  ASSERT_EQ(sent("setAudioOutputDefaultDeviceId").size(), 1u);
  EXPECT_EQ(sent("setAudioOutputDefaultDeviceId")[0], (Json{{"deviceId", "spk-1"}}));
}

}  // namespace
