// The link, device-information and network view models against the
// scripted room device and its service on loopback: linking by code with
// its outcomes, the automatic link with members, the room's name from the
// employee directory, the suggested devices and the offline state.
#include <gtest/gtest.h>

#include "app/devices/link/linkage_events.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"
#include "app/devices/models/smart_device_network_view_model.h"
#include "app/shell/velacord_state_change_util.h"

namespace {

using namespace link_testing;
using device_link::ConnectState;
using device_link::LinkStatus;
using device_link::SmartDeviceConnViewModel;
using device_link::SmartDeviceInfoViewModel;

// Each test starts with conn idle and already listened to, so states holds every connectState in
// the order it was announced. The constructor body runs after both members are built, which lets
// the listener write to states although it is declared after conn.
class SmartDeviceViewModelsTest : public DeviceLinkTest {
 protected:
  SmartDeviceViewModelsTest() {
    conn.addListener([this] { states.push_back(conn.connectState); });
    // What the fixture's own set-up logged and sent is dropped here, so counts such as
    // functionsSent(12) start at zero in each test.
    logs.clear();
    sent.clear();
  }
  std::string roomCode() { return world.roomDevice().device().roomCode; }

  SmartDeviceConnViewModel conn;
  std::vector<ConnectState> states;
};

TEST_F(SmartDeviceViewModelsTest, ALinkByCodeEndsConnectedOrInOneOfTwoErrors) {
  std::vector<LinkStatus> told;
  // The callback hears only how the attempt ended: told ends up with Connected alone, while states
  // begins with Connecting.
  conn.linkStatusCallback = [&](LinkStatus s) { told.push_back(s); };
  conn.startConnect(roomCode());
  // No event loop has run since startConnect, so the Connecting state must have been announced
  // within the call itself.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0], (ConnectState{LinkStatus::Connecting, true, false}));
  ASSERT_TRUE(settle([&] { return conn.connectState.linkStatus == LinkStatus::Connected; }));
  EXPECT_EQ(told, std::vector<LinkStatus>{LinkStatus::Connected});
  // No members were handed over: no meeting.
  EXPECT_EQ(functionsSent(12), 0u);

  // A code the service does not know.
  conn.startConnect("000000", false);
  ASSERT_TRUE(settle([&] { return conn.connectState.linkStatus == LinkStatus::Error; }));
  // The third field tells the two errors apart: true here for a code the service rejects, false
  // below for a device that stays silent.
  EXPECT_EQ(conn.connectState, (ConnectState{LinkStatus::Error, false, true}));

  // The device never answers the link: a connection failure after 5 s.
  conn.reset();
  EXPECT_EQ(conn.connectState, (ConnectState{LinkStatus::Idle, true, false}));
  world.roomDevice().answerNothing(true);
  conn.startConnect(roomCode());
  // sent has not been cleared since the constructor, so the first link's request still counts and
  // the second one shows that this attempt has reached the device. Moving the clock before that
  // could run ahead of the wait it is meant to end.
  ASSERT_TRUE(settle([&] { return functionsSent(7) >= 2; }));
  clock.advance(device_link::DeviceLinkProcolSender::kAnswerTimeoutMs);
  ASSERT_TRUE(settle([&] { return conn.connectState.linkStatus == LinkStatus::Error; }));
  EXPECT_EQ(conn.connectState, (ConnectState{LinkStatus::Error, false, false}));
  world.roomDevice().answerNothing(false);
}

TEST_F(SmartDeviceViewModelsTest, AnAutomaticLinkWithMembersStartsTheirMeeting) {
  // The members travel as JSON text inside the JSON object, not as an array. Of the four entries,
  // the numeric imid 7002 becomes an id and the call_number becomes a phone; the entry with only a
  // name and the one whose imid is the string "7003" add nothing.
  conn.autoLinking(Json{{"linkCode", roomCode()},
                        {"members", R"([{"imid": 7002}, {"call_number": "13800000000"},
                                        {"name": "nobody"}, {"imid": "7003"}])"}});
  ASSERT_TRUE(settle([&] { return functionsSent(12) == 1; }));
  EXPECT_TRUE(logged("startQeTvCall funcId=12, imids=[7002], phones=[13800000000]"));
  // The members are used up by the meeting they started, so they are not left over for a later
  // link.
  EXPECT_FALSE(conn._members.has_value());

  // Parameters that do not link.
  sent.clear();
  // In turn: no link code, a code that is a number instead of text, members given as a real array
  // instead of text, and an array where an object is expected.
  for (const Json& bad : {Json{{"members", "[]"}}, Json{{"linkCode", 731905}},
                          Json{{"linkCode", roomCode()}, {"members", Json::array()}},
                          Json::array({roomCode()})}) {
    conn.autoLinking(bad);
  }
  // The condition never holds, so the loop runs for its whole time and a request sent by mistake
  // would show up before the count is checked.
  settle([] { return false; }, 30);
  EXPECT_EQ(functionsSent(7), 0u);

  // Members that are no list still start the meeting, with nobody.
  conn.autoLinking(Json{{"linkCode", roomCode()}, {"members", "no list"}});
  ASSERT_TRUE(settle([&] { return functionsSent(12) == 1; }));
  EXPECT_TRUE(logged("imids=[], phones=[] ,meetings=null"));
}

TEST_F(SmartDeviceViewModelsTest, TheRoomsNameComesFromTheDirectoryForTheDevicesAccount) {
  std::vector<std::string> bodies;
  // The route captures answer by reference, so assigning to it later changes what the next request
  // gets.
  std::string answer = R"({"employees": [{"uid": 4200000101, "name": "星河会议室",
      "department": [{"name": "行政", "dept_id": 3, "multi_lang": {"en": "Admin"}}],
      "extattr": {"x": 1}, "multi_lang": null}]})";
  server.route("/gecs/employee/get", [&](std::shared_ptr<service::HttpExchange> ex) {
    bodies.push_back(ex->request().body);
    ex->respondJson(200, answer);
  });
  auto& info = SmartDeviceInfoViewModel::instance();
  // The model is one instance shared by all tests of the process, so a name or show type left by
  // another test has to be cleared first.
  info.reset();
  linkByCode();
  int called = 0;
  info.showContentType(device_link::ShowType::ShowConnect, [&] { ++called; });
  ASSERT_TRUE(settle([&] { return called == 1; }));
  EXPECT_EQ(info.deviceName, "星河会议室");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], R"({"param":[{"uid":4200000101,"ims":0}]})");
  EXPECT_EQ(urlAsks.back(), "/gecs/ eapp_url");

  // No employee, or a value of the wrong kind: the name stays.
  for (const char* other : {R"({"employees": []})", R"({"employees": [{"name": 5}]})", "[]"}) {
    answer = other;
    const size_t asked = bodies.size();
    info.showContentType(device_link::ShowType::ShowConnect, [&] { ++called; });
    // The callback does not run for these answers, so the wait is for the request to arrive. The
    // pause after it gives the answer time to come back and be handled before the name is checked.
    ASSERT_TRUE(settle([&] { return bodies.size() == asked + 1; }));
    settle([] { return false; }, 30);
    EXPECT_EQ(info.deviceName, "星河会议室") << other;
    EXPECT_EQ(called, 1) << other;
  }
  EXPECT_TRUE(logged("queryDeviceName error "));
}

TEST_F(SmartDeviceViewModelsTest, SuggestedDevicesShowOrAskForMeetings) {
  auto& info = SmartDeviceInfoViewModel::instance();
  info.reset();
  auto& bus = Api2FrontImpl::getEventBus();
  bus.fire(device_link::DeviceListEvent({}));
  // The bus delivers in a later turn, so the loop has to run before the effect of an event can be
  // seen.
  settle([] { return false; }, 20);
  EXPECT_EQ(info.showType, device_link::ShowType::ShowInput);
  EXPECT_FALSE(info.getSelectDevice().has_value());
  bus.fire(device_link::DeviceListEvent({{"731905", "3F", "星河"}, {"112233", "5F", "远山"}}));
  settle([] { return false; }, 20);
  EXPECT_EQ(info.showType, device_link::ShowType::ShowSuggest);
  ASSERT_TRUE(info.getSelectDevice().has_value());
  // The first entry of the list becomes the selected device.
  EXPECT_EQ(info.getSelectDevice()->name, "星河");

  // Once the page turned suggestions off, a list asks for the meetings.
  info.autoShowSuggest = false;
  host.clearSent();
  bus.fire(device_link::DeviceListEvent({{"112233", "5F", "远山"}}));
  settle([] { return false; }, 20);
  const auto asked = host.sentMessages("smart_device_event");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(*asked[0].params, R"({"cmd":"get_suggestion_meeting","data":""})");
  // With suggestions off the new list does not touch the selection: the first list's device stays,
  // although the new one holds only another.
  EXPECT_EQ(info.getSelectDevice()->name, "星河");
}

TEST(SmartDeviceNetworkViewModelTest, TheOfflineBarFollowsTheHostsStatus) {
  // Held in an optional so that the test can destroy the model halfway and look at what it leaves
  // behind.
  std::optional<device_link::SmartDeviceNetworkViewModel> model(std::in_place);
  int changes = 0;
  model->addListener([&] { ++changes; });
  EXPECT_FALSE(model->offline());
  // Only status 0 means offline; 1 and 2 both count as online. The model starts online and each
  // step flips the value, which gives the four changes expected below.
  for (const auto& [status, offline] : {std::pair{0, true}, {1, false}, {0, true}, {2, false}}) {
    shell::VelacordStateChangeUtil::broadCastVelacordStateChange(status);
    EXPECT_EQ(model->offline(), offline) << status;
  }
  EXPECT_EQ(changes, 4);
  // The listener list is shared by the process and may hold others, so the check compares with the
  // count before destruction, not with zero.
  const size_t listeners = shell::VelacordStateChangeUtil::velacordStateChangeListener().size();
  model.reset();
  EXPECT_EQ(shell::VelacordStateChangeUtil::velacordStateChangeListener().size(), listeners - 1);
}

}  // namespace
