// The host's messages to the device window, through the engine's desk
// dispatch to the receiver the device module installs, against the
// scripted room device; and a device window's build, which routes the
// device's answers to the operations and the models.
#include "app/devices/host/smart_device_message_receiver.h"

#include <gtest/gtest.h>

#include "app/devices/host/smart_device_window.h"
#include "app/devices/host/zelk_live_broadcast_share_receiver.h"
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/service/live_show_web_routes.h"

namespace {

using namespace link_testing;
using device_link::DeviceListEvent;
using device_link::FuncListModel;
using device_link::LinkRecordError;
using device_link::MeetingListEvent;
using device_link::SmartDeviceApp;
using device_link::SmartDeviceMessageReceiver;

// The window is a widget.
const auto* const kWidgets = ::testing::AddGlobalTestEnvironment(new WidgetsApplication);

// Plays the host towards an installed device module that is already linked to the scripted room
// device. fromHost() wraps its text in a "smart_device_event" and sends it through the engine's
// dispatch, while receiver() gives the same receiver for direct calls, which the tests use where
// an exception is expected. What reaches the device is read from the fixture's counters and logs,
// and what is fired on the engine's bus from devices and meetings. The constructor links before it
// clears the records, so each test counts from zero.
class SmartDeviceMessageReceiverTest : public DeviceLinkTest {
 protected:
  SmartDeviceMessageReceiverTest() {
    device_link::installSmartDeviceModule(AppRuntime::api2FrontImpl());
    DesktopChannelManager::instance().init();
    linkByCode();
    subscriptions.push_back(Api2FrontImpl::getEventBus().on<DeviceListEvent>(
        [this](const DeviceListEvent& e) { devices.push_back(e.list.size()); }));
    subscriptions.push_back(Api2FrontImpl::getEventBus().on<MeetingListEvent>(
        [this](const MeetingListEvent& e) { meetings.push_back(e.list.size()); }));
    // Linking has itself produced traffic and log lines; without this the exact counts and the
    // checks for empty lists would include them.
    sent.clear();
    logs.clear();
    host.clearSent();
  }
  // The scope builder and the two receivers live in process-wide objects that outlast the test, so
  // they are removed here before the next fixture installs its own.
  ~SmartDeviceMessageReceiverTest() override {
    SmartDeviceApp::setScopeBuilder(nullptr);
    auto& front = AppRuntime::api2FrontImpl();
    front.smartDeviceReceiver.reset();
    front.liveBroadCastShareReceiver.reset();
  }
  // As the host sends it.
  void fromHost(const std::string& params) {
    NA2FrontMessage message;
    message.event = "smart_device_event";
    message.params = params;
    AppRuntime::api2FrontImpl().toFrontMessage(message);
    // The condition is never true, so the wait runs its full length. This gives a message that
    // should do nothing the time to show an effect.
    settle([] { return false; }, 20);
  }
  SmartDeviceMessageReceiver& receiver() {
    // The cast is unchecked: it relies on the constructor having installed this receiver type, and
    // on nobody having reset the pointer since.
    return static_cast<SmartDeviceMessageReceiver&>(*AppRuntime::api2FrontImpl().smartDeviceReceiver);
  }

  std::vector<EventBus::Subscription> subscriptions;
  // One entry per event, holding the length of its list: {0, 1} means an empty list followed by a
  // list of one.
  std::vector<size_t> devices, meetings;
};

TEST_F(SmartDeviceMessageReceiverTest, ThePickersAnswersStartACallOrAddMembers) {
  // An empty choice is still a valid list: the call is made, with an empty member_set.
  fromHost(R"({"cmd": "choose_member_to_call_reply", "data": []})");
  EXPECT_TRUE(settle([&] { return functionsSent(12) == 1; }));
  EXPECT_TRUE(logged(R"(callMemberSet data={"conf_create_request":{"media_type":2,"member_set":[]}})"));
  fromHost(R"({"cmd": "add_members_reply", "data": [{"imid": "7003"}]})");
  EXPECT_TRUE(settle([&] { return functionsSent(19) == 1; }));
  EXPECT_TRUE(logged(R"("action":"add_member","member_set":[{"imid":"7003"}])"));

  // Data that is no list.
  fromHost(R"({"cmd": "add_members_reply", "data": {"imid": "7003"}})");
  fromHost(R"({"cmd": "choose_member_to_call_reply", "data": "7002"})");
  // The type named is the message's, the object that carried the wrong data.
  EXPECT_TRUE(logged("Choose_Member_To_Call_Reply error data: object"));
  // Both counts stay at the one request from the valid replies above; data of the wrong kind is
  // logged here, not raised.
  EXPECT_EQ(functionsSent(12), 1u);
  EXPECT_EQ(functionsSent(19), 1u);
  EXPECT_TRUE(logged("receiveMessage->choose_member_to_call_reply"));
}

TEST_F(SmartDeviceMessageReceiverTest, ASurveyGoesToTheDeviceOnlyWithItsTraceId) {
  // The trace id decides before the other fields are checked: survey 5 raises further down with
  // trace id "t", but passes silently with "".
  fromHost(R"({"cmd": "upload_survey", "data": {"survey": "{}", "upload": 1, "trace_id": ""}})");
  // An empty trace id does nothing, whatever the survey and the upload flag hold.
  EXPECT_NO_THROW(receiver().receiveMessage(
      R"({"cmd": "upload_survey", "data": {"survey": 5, "upload": "x", "trace_id": ""}})"));
  EXPECT_EQ(functionsSent(34), 0u);
  // The survey is JSON carried as text, so its quotes are escaped inside the message.
  fromHost(R"({"cmd": "upload_survey", "data": {"survey": "{\"s\":5}", "upload": 1, "trace_id": "tr-3"}})");
  EXPECT_TRUE(settle([&] { return functionsSent(34) == 1; }));
  EXPECT_TRUE(logged(R"("trace_id":"tr-3")"));
  // The wrong kinds raise, and nothing is sent.
  for (const char* bad : {R"({"survey": 5, "upload": 1, "trace_id": "t"})",
                          R"({"survey": "", "upload": "1", "trace_id": "t"})",
                          R"({"survey": "", "upload": 1})", R"("text")"}) {
    // The pieces form one message around each bad data value. The third lacks the trace id
    // altogether, which raises, whereas an empty one is ignored.
    EXPECT_THROW(receiver().receiveMessage(std::string(R"({"cmd": "upload_survey", "data": )") +
                                           bad + "}"),
                 LinkRecordError)
        << bad;
  }
  EXPECT_EQ(functionsSent(34), 1u);
}

TEST_F(SmartDeviceMessageReceiverTest, SuggestionsAreFiredOnTheEnginesBus) {
  // Empty data is not an error: it fires an event with an empty list, the 0 in devices.
  fromHost(R"({"cmd": "get_suggestion_device_feedback", "data": ""})");
  fromHost(
      R"({"cmd": "get_suggestion_device_feedback", "data": "[{\"code\":\"731905\",\"location\":\"3F\",\"name\":\"星河\"}]"})");
  fromHost(
      R"({"cmd": "get_suggestion_meeting_feedback", "data": "[{\"subject\":\"周会\",\"code\":\"1\",\"is_multi_place_meeting\":false,\"id\":\"m\"}]"})");
  EXPECT_EQ(devices, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(meetings, (std::vector<size_t>{1}));
  // The data of a suggestion message is itself JSON text, and parseDeviceInfo takes that inner
  // text, so it can be tested without the envelope.
  const auto items = SmartDeviceMessageReceiver::parseDeviceInfo(
      R"([{"code": "731905", "location": "3F", "name": "星河"}])");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "星河");
  // A number as code, a missing location, an object in place of the list and text that does not
  // parse all end in the same error type.
  for (const char* bad : {R"([{"code": 731905, "location": "3F", "name": "n"}])",
                          R"([{"code": "1", "name": "n"}])", R"({"code": "1"})", "not json"}) {
    EXPECT_THROW(SmartDeviceMessageReceiver::parseDeviceInfo(bad), LinkRecordError) << bad;
  }
  // Inside a known command the data must be text, so 3 raises; a whole message that is not JSON is
  // merely ignored below.
  EXPECT_THROW(receiver().receiveMessage(R"({"cmd": "get_suggestion_meeting_feedback", "data": 3})"),
               LinkRecordError);
  // Messages that are no object, and unknown commands, change nothing.
  fromHost(R"([{"cmd": "get_suggestion_device_feedback", "data": ""}])");
  receiver().receiveMessage("not json");
  receiver().receiveMessage("");
  fromHost(R"({"cmd": "something_else", "data": ""})");
  fromHost(R"({"data": ""})");
  // Still the two events from the top of the test; none of the ignored messages fired another.
  EXPECT_EQ(devices.size(), 2u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(SmartDeviceMessageReceiverTest, TheFloatPermissionReplyClosesTheWindow) {
  int pops = 0;
  // The hook holds a reference to the local pops, so it must be taken out before the test returns.
  // The checks in between are EXPECTs, which do not return early and so cannot skip the removal.
  device_link::SmartDeviceNavigatorUtils::setSystemPop([&] { ++pops; });
  fromHost(R"({"cmd": "check_float_permission_reply", "data": true})");
  EXPECT_EQ(pops, 1);
  EXPECT_TRUE(logged("Check_Float_Permission_Reply receive"));
  // Only the pop: the host asked, so no "go_back" goes back.
  EXPECT_TRUE(host.sentMessages("smart_device_event").empty());
  device_link::SmartDeviceNavigatorUtils::setSystemPop(nullptr);
}

TEST_F(SmartDeviceMessageReceiverTest, TheLiveShareReadsItsTextsAndChats) {
  // Keys that are absent read as empty: isAutoShare becomes "" and sharedUser an empty list.
  const auto event = ZelkLiveBroadCastShareReceiver::readEvent(
      R"({"liveId": "l1", "liveUrl": "https://live/l1", "subject": "发布会"})");
  EXPECT_EQ(event.liveId, "l1");
  EXPECT_EQ(event.isAutoShare, "");
  EXPECT_TRUE(event.sharedUser.empty());
  const auto chats = ZelkLiveBroadCastShareReceiver::readEvent(
      R"({"isAutoShare": "0", "sharedUser": [{"chatId": 9, "chatType": 2, "chatName": "组"}]})");
  ASSERT_EQ(chats.sharedUser.size(), 1u);
  EXPECT_EQ(chats.sharedUser[0].chatId, 9);
  // Covers a text of the wrong type, a chat list that is an object, a chat id given as text, a top
  // level that is a list, and empty input. Only the throw is required, not a particular exception
  // type.
  for (const char* bad : {R"({"liveId": 5})", R"({"sharedUser": {}})",
                          R"({"sharedUser": [{"chatId": "9", "chatType": 2}]})", "[]", ""}) {
    EXPECT_ANY_THROW(ZelkLiveBroadCastShareReceiver::readEvent(bad)) << bad;
  }
}

// A null text is no text: it reads as "", as the meeting window reads the
// same message.
TEST_F(SmartDeviceMessageReceiverTest, TheLiveShareTakesANullTextAsAbsent) {
  // Only null counts as absent; a number in the place of a text still raises, as {"liveId": 5}
  // does in the test above.
  const auto event = ZelkLiveBroadCastShareReceiver::readEvent(
      R"({"liveId": "l1", "liveUrl": null, "subject": null, "isAutoShare": null})");
  EXPECT_EQ(event.liveId, "l1");
  EXPECT_EQ(event.liveUrl, "");
  EXPECT_EQ(event.subject, "");
  EXPECT_EQ(event.isAutoShare, "");
  EXPECT_TRUE(event.sharedUser.empty());
  const auto named = ZelkLiveBroadCastShareReceiver::readEvent(
      R"({"sharedUser": [{"chatId": 9, "chatType": 2, "chatName": null}]})");
  ASSERT_EQ(named.sharedUser.size(), 1u);
  EXPECT_EQ(named.sharedUser[0].chatName, "");
}

// A chat list that is present must be a list: null fails the message, and
// nothing is shared.
TEST_F(SmartDeviceMessageReceiverTest, ALiveShareWhoseChatListIsNullFailsAndSharesNothing) {
  // The service is set up although no request is expected: it would record one if the share went
  // ahead.
  service::LiveShowWebRoutes shows(server);
  NA2FrontMessage message;
  message.event = "share_live_config_info_to_chat";
  message.params = R"({"liveId": "l1", "liveUrl": "https://live/l1", "sharedUser": null})";
  // The receiver's exception passes through the dispatch to the caller, so it can be caught here
  // without calling the receiver directly.
  EXPECT_ANY_THROW(AppRuntime::api2FrontImpl().toFrontMessage(message));
  settle([] { return false; }, 20);
  EXPECT_TRUE(shows.shares().empty());
  // This is the line that the successful share below must log. If its wording changes, change
  // both, or this check would pass without proving anything.
  EXPECT_FALSE(logged("[LiveShare]:front日程信息卡片分享>直播>发起接口请求"));
}

// The host's share request, through the receiver the window installs, to
// the live-show service on loopback.
TEST_F(SmartDeviceMessageReceiverTest, TheHostsLiveShareReachesTheLiveShowService) {
  service::LiveShowWebRoutes shows(server);
  shows.setKeys("ak-1", "sk-1");
  // The host answers the two key lookups with the same pair that the service was given, and any
  // other lookup with an empty value.
  host.answerHostEvent("front_call_native_qecore_dynaConfig", [](const Front2NAMessage& m) {
    const std::string key = Json::parse(*m.params)["qecoreKey"];
    if (key == "live_lss_api_auth_code/ak") return Value(std::string("ak-1"));
    if (key == "live_lss_api_auth_code/sk") return Value(std::string("sk-1"));
    return Value();
  });
  NA2FrontMessage message;
  message.event = "share_live_config_info_to_chat";
  message.params =
      R"({"liveId": "l1", "liveUrl": "https://live/l1", "subject": "发布会", "isAutoShare": "1",)"
      R"( "sharedUser": [{"chatId": 9, "chatType": 2, "chatName": "组"}]})";
  AppRuntime::api2FrontImpl().toFrontMessage(message);
  // Waits only for the opening words of the result line; the full success text is checked last,
  // after the errors and the recorded shares.
  EXPECT_TRUE(settle([&] { return logged("直播分享"); }));
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  EXPECT_TRUE(logged("[LiveShare]:front日程信息卡片分享>直播>发起接口请求"));
  EXPECT_EQ(shows.shares(), std::vector<std::string>{"l1"});
  EXPECT_TRUE(logged("直播分享成功: "));
}

TEST_F(SmartDeviceMessageReceiverTest, AWindowsBuildRoutesTheDevicesAnswersToItsModels) {
  auto& funcs = FuncListModel::instance();
  // The model is a singleton and may hold values from an earlier test, which could satisfy the
  // wait below too early.
  funcs.reset();
  // The fixture's own dispatch is replaced by the window's.
  SmartDeviceApp app("/SmartDeviceEntrancePage", channel, "zh");
  // The scope exists without a call to build() here, so constructing the app has already built it
  // once.
  auto* scope = device_link::SmartDeviceScope::of(app);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(&scope->funcList, &funcs);
  ASSERT_TRUE(scope->quickInfo);
  dispatched.clear();
  auto seq = start(device_link::LinkChannel::getInstance().startLinkQeTV());
  ASSERT_TRUE(settle([&] { return funcs.tvStateEntity->resCode == 200; }));
  // The fixture's own dispatch records into this list. Still empty after the model was filled, it
  // shows that the answer took the window's route.
  EXPECT_TRUE(dispatched.empty());
  EXPECT_EQ(funcs.funcListInUIState->funcList.size(), 3u);
  EXPECT_TRUE(funcs.funcListInUIState->funcList[0].enable);
  // A new build makes a new join-dialog model.
  scope->quickInfo->pinState->pin = "12";
  // The pin "12" belongs to the old model, so reading "" afterwards proves the replacement; the
  // scope is looked up again, not reused from before the build.
  app.build();
  EXPECT_EQ(device_link::SmartDeviceScope::of(app)->quickInfo->pinState->pin, "");
}

TEST_F(SmartDeviceMessageReceiverTest, TheRoomInformationEndsWithTheWindowNotWithARebuild) {
  auto& info = device_link::SmartDeviceInfoViewModel::instance();
  // The window's build hands the link module's log to the host.
  const auto ended = [&] {
    // The end is recognised by the dispose line among the log events sent to the host; the text
    // must match exactly. Events without parameters are read as an empty object.
    for (const auto& m : host.sentMessages("log_event")) {
      const Json line = Json::parse(m.params.value_or("{}"));
      if (line.value("msg", "") == "[from_front:SmartDeviceInfoViewModel]--dispose") return true;
    }
    return false;
  };
  // Declared outside the inner block, because the listener refers to it and the model is notified
  // once more after the app is gone.
  int heard = 0;
  {
    SmartDeviceApp app("/SmartDeviceEntrancePage", channel, "zh");
    info.addListener([&] { ++heard; });
    // The listener was added before this rebuild and still hears the notification after it, so the
    // rebuild has kept the model's listeners.
    app.build();
    info.notifyListeners();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(ended());
  }
  // The app was destroyed at the end of the block, and only now is the dispose line there.
  EXPECT_TRUE(ended());
  info.notifyListeners();
  // The model object itself is still usable, but the listener is gone: the second notification
  // leaves the count at 1.
  EXPECT_EQ(heard, 1);
}

}  // namespace
