// The meeting-room attendee window from the main engine: made once at the
// centre of the screen, fed with the joined members while open, moved back
// and refreshed on every later show, and forgotten when it closes.
#include "app/meeting/mainwindow/members/conf_member_list_manager.h"

#include <QUrl>

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/model/data/conference_room.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_sovik_router.h"

namespace {

using namespace main_window_testing;

class ConfMemberListManagerTest : public MainWindowStatesTest {
 protected:
  ConfMemberListManagerTest() {
    ConfMemberListManager::resetForTest();
    host.answerHostEvent("get_frame_of_screen",
                         Value(channels::EncodableMap{
                             {"left", 100.0}, {"top", 0.0}, {"width", 1600.0}, {"height", 900.0}}));
    conference = current(ConfClientStatus::onGoing);
    conference->confName = "R&D #1 100%";
  }
  ~ConfMemberListManagerTest() override { ConfMemberListManager::resetForTest(); }

  ConfMemberListManager& manager() { return ConfMemberListManager::instance(); }
  void show() {
    engine::detach(manager().show(conference));
    clock.runUntilIdle();
  }
  // The data of every "sync_message" sent to the window.
  std::vector<Json> syncs() const {
    std::vector<Json> out;
    for (const auto& call : windowCalls) {
      if (call.method != "invoke_sub_window_method") continue;
      const Json args = fromEncodable(call.arguments);
      if (args["method"] == "sync_message") out.push_back(args["args"]);
    }
    return out;
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const auto& line : windowTraffic())
      if (line != "invoke_sub_window_method") out.push_back(line);
    return out;
  }

  std::shared_ptr<Conference> conference;
};

TEST_F(ConfMemberListManagerTest, TheFirstShowMakesTheWindowWithTheDataInItsRoute) {
  show();
  ASSERT_EQ(windowCalls.size(), 2u);
  ASSERT_EQ(windowCalls[0].method, "create_window");
  const Json options = fromEncodable(windowCalls[0].arguments);
  const std::string route = options["routeName"];
  const std::string prefix = "ConfMemberList?data=";
  ASSERT_EQ(route.rfind(prefix, 0), 0u) << route;
  // The query value decodes to the data whole: "&", "#" and "%" survive.
  const QString encoded = QString::fromStdString(route.substr(prefix.size()));
  EXPECT_EQ(encoded.indexOf('&'), -1);
  EXPECT_EQ(encoded.indexOf('#'), -1);
  const Json data = Json::parse(QUrl::fromPercentEncoding(encoded.toUtf8()).toStdString());
  EXPECT_EQ(data["name"], "R&D #1 100%");
  // And the window's router reads the same data out of the route.
  const Json routed = Json::parse(RouteUri::parse(route).query.at("data"));
  EXPECT_EQ(routed, data);
  ASSERT_EQ(data["members"].size(), 3u);
  EXPECT_EQ(data["members"][1], conference->joinedMembers[1]->toJson());
  EXPECT_EQ(options["title"], "");
  EXPECT_EQ(options["releaseWhenClose"], false);
  EXPECT_EQ(options["hideWhenDeactive"], true);
  EXPECT_EQ(options["showCloseBtn"], false);
  EXPECT_EQ(options["size"], (Json{{"width", 352.0}, {"height", 194.0}}));
  // 100 above the screen's centre.
  EXPECT_EQ(options["position"], (Json{{"left", 724.0}, {"top", 253.0}}));
  EXPECT_EQ(options["mac"], (Json{{"isPanel", false},
                                  {"level", 0},
                                  {"utility", true},
                                  {"hasTitle", true},
                                  {"mouseTrackingMode", 3},
                                  {"hasShadow", true}}));
  // The plugin makes it hidden; it is still wanted, so it shows.
  EXPECT_EQ(actions(), (std::vector<std::string>{"create_window", "7 show"}));
  EXPECT_TRUE(manager().isOpen());
  EXPECT_EQ(manager().windowId(), 7);
}

TEST_F(ConfMemberListManagerTest, ALaterShowRecentresAndRefreshes) {
  show();
  windowCalls.clear();
  // Another window was dragged away and hidden; the screen is another.
  host.answerHostEvent("get_frame_of_screen",
                       Value(channels::EncodableMap{
                           {"left", 0.0}, {"top", 0.0}, {"width", 1352.0}, {"height", 994.0}}));
  show();
  EXPECT_EQ(
      actions(),
      (std::vector<std::string>{
          R"(7 setFrame {"left":500.0,"top":300.0,"width":352.0,"height":194.0,"absolute":true})",
          "7 show"}));
  ASSERT_EQ(syncs().size(), 1u);
  EXPECT_EQ(syncs()[0], ConfMemberListManager::dataOf(*conference));
}

TEST_F(ConfMemberListManagerTest, MemberChangesReachTheWindowOnlyWhileOpen) {
  auto& service = ZelkMeetingModuleCenter::shared().conferenceService();
  service.notifyJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_TRUE(windowCalls.empty());

  show();
  windowCalls.clear();
  conference->joinedMembers.pop_back();
  service.notifyJoinedMemberChanged();
  clock.runUntilIdle();
  ASSERT_EQ(syncs().size(), 1u);
  EXPECT_EQ(syncs()[0]["members"].size(), 2u);

  // The window asks again after its refresh button.
  fromWindow(7, "pull_load");
  clock.runUntilIdle();
  EXPECT_EQ(syncs().size(), 2u);

  // Closed: forgotten, no more changes, the next show makes a new window.
  windowCalls.clear();
  fromWindow(7, "window_close");
  clock.runUntilIdle();
  EXPECT_EQ(actions(), (std::vector<std::string>{"7 close"}));
  EXPECT_FALSE(manager().isOpen());
  EXPECT_EQ(manager().windowId(), std::nullopt);
  service.notifyJoinedMemberChanged();
  clock.runUntilIdle();
  EXPECT_TRUE(syncs().empty());
  show();
  EXPECT_EQ(manager().windowId(), 8);
}

TEST_F(ConfMemberListManagerTest, TheRoomLeavingTheMeetingAsksForItsAttendeesAgain) {
  manager();
  auto room = std::make_shared<ConferenceRoom>();
  room->roomId = "R-42";
  conference->getMemberById(kSelf)->roomInfo = room;
  // No reply comes: the question itself is the point here.
  dropped.insert("multimedia:get_member");
  const auto leaveRoom = [&](int64_t cid) {
    pushNotify("status_notify", {{"cid", std::to_string(cid)},
                                 {"from", std::to_string(kSelf)},
                                 {"uid", std::to_string(kSelf)},
                                 {"plat", "mac"},
                                 {"self_action", "leave_conf_room"}});
  };
  leaveRoom(kMeetingCid + 1);
  EXPECT_TRUE(sent.empty());
  leaveRoom(kMeetingCid);
  // Asked, and once more after the time-out.
  ASSERT_EQ(sentKeys(),
            (std::vector<std::string>{"multimedia:get_member", "multimedia:get_member"}));
  EXPECT_EQ(sent[0].head("member_type"), "2");
  EXPECT_EQ(sent[0].head("room_id"), "R-42");
  EXPECT_EQ(sent[0].head("cid"), std::to_string(kMeetingCid));

  // A user that is no meeting room has no attendees to ask for.
  sent.clear();
  conference->getMemberById(kSelf)->roomInfo = nullptr;
  leaveRoom(kMeetingCid);
  EXPECT_TRUE(sent.empty());
}

TEST_F(ConfMemberListManagerTest, AReleasedWindowIsForgottenAndCallsOfOldWindowsChangeNothing) {
  show();
  fromWindow(7, "window_release");
  EXPECT_FALSE(manager().isOpen());
  EXPECT_EQ(manager().windowId(), std::nullopt);
  show();
  windowCalls.clear();
  // The first window's calls no longer reach the manager.
  fromWindow(7, "window_close");
  EXPECT_TRUE(manager().isOpen());
  EXPECT_EQ(manager().windowId(), 8);
}

TEST_F(ConfMemberListManagerTest, TwoShowsDuringTheCreationMakeOneWindow) {
  engine::detach(manager().show(conference));
  engine::detach(manager().show(conference));
  clock.runUntilIdle();
  int created = 0;
  for (const auto& call : windowCalls) created += call.method == "create_window";
  EXPECT_EQ(created, 1);
  EXPECT_EQ(manager().windowId(), 7);
}

TEST_F(ConfMemberListManagerTest, TheAttendeeEntryOfTheMemberMenuOpensTheWindow) {
  auto model = ConfMemberListViewModel::create();
  Api2FrontImpl::getEventBus().fire(ConfMenuItemClickEvent{
      "member_menu", "showMeetingRoomAttendee",
      Json{{"memberUid", kAlice}, {"source", 0}, {"isShare", false}, {"memberInfo", Json()}}});
  clock.runUntilIdle();
  EXPECT_EQ(manager().windowId(), 7);
  EXPECT_TRUE(manager().isOpen());
  model->dispose();
}

}  // namespace
