// The member context menu's entries by viewer role, member state and where
// the menu opened, and what the menu window receives.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/model/config/voip_feature_config.h"

namespace {

using namespace main_window_testing;
using Items = std::vector<TempMenuItem>;

// The fields are positional: text, tag, separator flag, enabled flag.
TempMenuItem on(std::string desc, std::string tag) { return {desc, tag, false, true}; }
// The tag may be left out for the title row, which shows the member's name, is disabled and
// triggers nothing.
TempMenuItem off(std::string desc, std::string tag = "") { return {desc, tag, false, false}; }
const TempMenuItem kSep{"", "", true, false};

// Turns a menu into one line per entry, so a mismatch reads as a text difference. An enabled entry
// gives "Mute <muteAction>", the title gives "Alice <> off", and a separator gives "---" whatever
// its other fields hold.
std::string text(const Items& items) {
  std::string out;
  for (const auto& i : items) {
    out += i.isSeparator ? "---" : i.desc + " <" + i.tag + ">" + (i.enable ? "" : " off");
    out += "\n";
  }
  return out;
}

enum class Viewer { host, coHost, participant };

// One row of the role table. The viewer is the user's role, and the member clicked on is always
// Alice.
struct Case {
  const char* name;
  Viewer viewer;
  // Changes the meeting or Alice after the role is set; null leaves the plain in-call state that
  // meeting() makes.
  std::function<void(Conference&, ConferenceMember&)> setup;
  MemberMenuSource source;
  // True when the menu was opened on the shared content rather than on the member.
  bool isShare;
  // A function, so the expected entries are built when the row is checked and not while the table
  // is being filled.
  std::function<Items()> expected;
};

// Provides a model and a host that answers the window, screen and mouse questions asked when a
// menu is placed. Tests either read the entries straight from getMenuItems() or let
// showMemberMenu() send them and look at the request.
class ConfMemberMenuTest : public MainWindowStatesTest {
 protected:
  ConfMemberMenuTest() {
    model = ConfMemberListViewModel::create();
    // A context menu opens at the mouse, which is on the screen already.
    host.answerHostEvent("get_view_frame_on_screen", rect(100, 50, 1440, 800));
    host.answerHostEvent("get_frame_of_screen", rect(0, 0, 1920, 1080));
    host.answerHostEvent("get_mouse_location",
                         Value(channels::EncodableMap{{"x", 300.0}, {"y", 200.0}}));
    host.answerHostEvent("show_global_float_page", Value());
  }
  // Takes a size, not a right and bottom edge: rect(100, 50, 1440, 800) ends at x 1540 and y 850.
  static Value rect(double left, double top, double width, double height) {
    return Value(channels::EncodableMap{
        {"left", left}, {"top", top}, {"width", width}, {"height", height}});
  }
  // The menus the host was asked to open: (entries, menu tag), once the
  // engine has run what the request waits for.
  std::vector<std::pair<Json, std::string>> shownMenus() {
    clock.runUntilIdle();
    std::vector<std::pair<Json, std::string>> out;
    // Collects every request since the last clearSent(), so a second look in the same test would
    // still find the earlier menus.
    for (const auto& m : host.sentMessages("show_global_float_page")) {
      const Json request = Json::parse(*m.params);
      // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
      // return void.
      EXPECT_EQ(request["page"], "common_conf_menu");
      const Json& param = request["param"];
      out.push_back({param["menuItems"], param["tag"].get<std::string>()});
    }
    return out;
  }
  ~ConfMemberMenuTest() override {
    model->dispose();
    // These settings are static and would carry over into the next test, so both go back to off
    // and empty.
    VoipMeetingRoomStatusConfig::checkOfflineRoomStatus = false;
    VoipMeetingRoomStatusConfig::roomIdBlackList.clear();
  }

  // A video meeting of the user, Alice and Bob, all in the call, with the
  // user in the given role.
  std::shared_ptr<Conference> meeting(Viewer viewer) {
    // Every member is put in the call on a desktop platform, which gives the ordinary menu. Rows
    // then change only what they are about, such as the platform of a temporary user or of a
    // meeting room.
    auto c = current(ConfClientStatus::onGoing);
    for (const auto& m : c->joinedMembers) {
      m->setStatus(ConfMemberStatus::inCall);
      m->plat = "mac";
    }
    // Both flags are assigned for every role, so a participant surely has neither of them.
    c->currentMember()->isHost = viewer == Viewer::host;
    c->currentMember()->isCohost = viewer == Viewer::coHost;
    return c;
  }

  std::shared_ptr<ConfMemberListViewModel> model;
};

TEST_F(ConfMemberMenuTest, EntriesPerRoleAndMemberState) {
  const std::string alice = "Alice";
  S s;
  // Marks the share on the member and on the conference alike. It captures nothing, so it can
  // serve as a row's whole setup or be called from a larger one.
  const auto sharesScreen = [](Conference& c, ConferenceMember& m) {
    m.sharing = true;
    m.shareMode = MediaMemberShareStatus::sharing;
    m.shareType = ZelkMeetingShareType::screen;
    c.shareData.shareType = ZelkMeetingShareType::screen;
  };
  const std::vector<Case> cases = {
      {"host sees an in-call participant", Viewer::host, nullptr, MemberMenuSource::memberList,
       false,
       [&] {
         // The fullest menu, and the base for comparing the others: title and profile, then the
         // media and pin entries, then handing over roles, then removal.
         return Items{off(alice),
                      on(s.conf_member_view_data(), "showContactInfoAction"),
                      kSep,
                      on(s.voip_mute(), "muteAction"),
                      on(s.video_conf_close_camera(), "muteVideoAction"),
                      on(s.video_conf_pin_to_main_window(), "pinToMainScreen"),
                      on(s.video_conf_pin_to_all_main_window(), "pinToAllMainScreen"),
                      kSep,
                      on(s.video_trans_admin(), "transAdmin"),
                      on(s.coadmin_set_cohost(), "setCoAdminAction"),
                      kSep,
                      on(s.voip_remove_member(), "removeMember")};
       }},
      {"participant sees the same member", Viewer::participant, nullptr,
       MemberMenuSource::memberList, false,
       [&] {
         // Against the host's menu, a participant loses mute, camera, pinning for all, the role
         // entries and removal. Only the local pin is left.
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction"), kSep,
                      on(s.video_conf_pin_to_main_window(), "pinToMainScreen")};
       }},
      {"co-host sees a self-muted co-host without camera, pinned for all", Viewer::coHost,
       [](Conference& c, ConferenceMember& m) {
         // The microphone was closed by the member and the camera by an admin, and the two must
         // give different entries. The local pin is kept in localForceMasterType, while the pin
         // for all is known by forceMasterUid naming this member.
         m.micState = DeviceState::closeBySelf;
         m.camState = DeviceState::closeByAdmin;
         m.isCohost = true;
         m.localForceMasterType = ZelkMeetingForceMasterType::all;
         c.forceMasterUid = m.uid;
       },
       MemberMenuSource::videoList, false,
       [&] {
         // Unmuting someone who muted themselves is shown but disabled, while the camera closed by
         // an admin can be opened again. Both pins turn into their un-pin forms. As no role or
         // removal entry follows, no separator may be left at the end.
         return Items{off(alice),
                      on(s.conf_member_view_data(), "showContactInfoAction"),
                      kSep,
                      off(s.voip_unmute_for_self_mute(), "unMuteAction"),
                      on(s.video_conf_open_camera(), "unMuteVideoAction"),
                      on(s.video_conf_unpin_to_main_window(), "unPinToMainScreen"),
                      on(s.video_conf_unpin_to_all_main_window(), "unPinToAllMainScreen")};
       }},
      {"host sees a screen sharer: video wording and the share entry", Viewer::host,
       [&](Conference& c, ConferenceMember& m) {
         sharesScreen(c, m);
         m.camState = DeviceState::closeBySelf;
         m.isCohost = true;
         // This platform makes the member a temporary user: the title gets the suffix and the
         // profile entry disappears.
         m.plat = "webim";
       },
       MemberMenuSource::masterView, false,
       [&] {
         // While the member shares, the pin entries say "video" to set them apart from the added
         // share entry. The camera was closed by the member, so opening it is disabled even for
         // the host.
         return Items{off(alice + "(" + s.common_temporary_user() + ")"),
                      kSep,
                      on(s.voip_mute(), "muteAction"),
                      off(s.video_conf_open_camera_for_self(), "unMuteVideoAction"),
                      on(s.video_conf_pin_video_to_main_window(), "pinToMainScreen"),
                      on(s.video_conf_pin_video_to_all_main_window(), "pinToAllMainScreen"),
                      on(s.video_conf_pin_share_to_main_window(), "pinShareToMainScreen"),
                      kSep,
                      on(s.voip_remove_member(), "removeMember")};
       }},
      {"participant sees a pinned knowledge sharer", Viewer::participant,
       [](Conference& c, ConferenceMember& m) {
         // A paused share still counts as a share, so its entry must remain in the menu.
         m.sharing = true;
         m.shareMode = MediaMemberShareStatus::paused;
         m.localForceMasterType = ZelkMeetingForceMasterType::lumShare;
         c.shareData.shareType = ZelkMeetingShareType::lumShare;
       },
       MemberMenuSource::memberList, false,
       [&] {
         // The pin is of the share type, so only the share entry turns into un-pin. The video
         // entry still offers to pin, since the member's video is not what holds the main view.
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction"), kSep,
                      on(s.video_conf_pin_video_to_main_window(), "pinToMainScreen"),
                      on(s.video_conf_unpin_lumshare_to_main_window(), "unPinShareToMainScreen")};
       }},
      {"menu on shared content: title and share entry only", Viewer::host, sharesScreen,
       MemberMenuSource::masterView, true,
       [&] {
         // Even the host gets no profile, mute, role or removal entry here, because the menu
         // belongs to the content and not to the person.
         return Items{off(alice),
                      on(s.video_conf_pin_share_to_main_window(), "pinShareToMainScreen")};
       }},
      {"participant, not-joined member of a locked meeting", Viewer::participant,
       [](Conference& c, ConferenceMember& m) {
         // Status and lock work together: leaving brings up the recall entry, and the lock
         // disables it.
         m.setStatus(ConfMemberStatus::leave);
         c.locked = true;
       },
       MemberMenuSource::memberList, false,
       [&] {
         // The reason is appended to the entry's text in brackets, so the user can see why it
         // cannot be used. The tag stays the same as for an enabled recall.
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction"),
                      off(s.video_conf_recall_oppoiste() + "(" + s.voip_meeting_locked() + ")",
                          "reCallAction")};
       }},
      {"host, member being called", Viewer::host,
       [](Conference&, ConferenceMember& m) { m.setStatus(ConfMemberStatus::waiting); },
       MemberMenuSource::memberList, false,
       [&] {
         // A member who is still being called has no media or pin entries; the call can be
         // cancelled, and the host can also remove the member.
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction"),
                      on(s.voip_cancel(), "cancelAddCallAction"), kSep,
                      on(s.voip_remove_member(), "removeMember")};
       }},
      {"co-host, member being called: separator, no mute", Viewer::coHost,
       [](Conference&, ConferenceMember& m) { m.setStatus(ConfMemberStatus::waiting); },
       MemberMenuSource::memberList, false,
       [&] {
         return Items{off(alice),
                      on(s.conf_member_view_data(), "showContactInfoAction"),
                      on(s.voip_cancel(), "cancelAddCallAction"),
                      kSep,
                      kSep,
                      on(s.voip_remove_member(), "removeMember")};
       }},
      {"participant: cancel only for a member the user invited", Viewer::participant,
       [](Conference&, ConferenceMember& m) {
         m.setStatus(ConfMemberStatus::waiting);
         // This flag alone separates the row from the next one, where the same waiting member gets
         // no cancel entry.
         m.selfInviter = true;
       },
       MemberMenuSource::memberList, false,
       [&] {
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction"),
                      on(s.voip_cancel(), "cancelAddCallAction")};
       }},
      {"participant: someone else's invitee gets no cancel", Viewer::participant,
       [](Conference&, ConferenceMember& m) { m.setStatus(ConfMemberStatus::waiting); },
       MemberMenuSource::memberList, false,
       [&] {
         // Only the title and the profile remain, again without a separator at the end.
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction")};
       }},
      {"host, member asked to join: Call", Viewer::host,
       [](Conference&, ConferenceMember& m) { m.setStatus(ConfMemberStatus::waitingJoin); },
       MemberMenuSource::memberList, false,
       [&] {
         // waitingJoin is not waiting: the entry places a call instead of cancelling one. It
         // shares the tag reCallAction with the recall entry and differs from it only in its text.
         return Items{off(alice), on(s.conf_member_view_data(), "showContactInfoAction"),
                      on(s.voip_call(), "reCallAction"), kSep,
                      on(s.voip_remove_member(), "removeMember")};
       }},
      {"co-host cannot remove the host", Viewer::coHost,
       [](Conference&, ConferenceMember& m) { m.isHost = true; }, MemberMenuSource::memberList,
       false,
       [&] {
         // Being the host protects Alice from removal, yet a co-host may still mute her, close her
         // camera and pin her for everyone.
         return Items{off(alice),
                      on(s.conf_member_view_data(), "showContactInfoAction"),
                      kSep,
                      on(s.voip_mute(), "muteAction"),
                      on(s.video_conf_close_camera(), "muteVideoAction"),
                      on(s.video_conf_pin_to_main_window(), "pinToMainScreen"),
                      on(s.video_conf_pin_to_all_main_window(), "pinToAllMainScreen")};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The role is set first and the row's setup runs after it, so a setup can override anything
    // meeting() prepared.
    auto conference = meeting(c.viewer);
    const MemberPtr member = conference->getMemberById(kAlice);
    if (c.setup) c.setup(*conference, *member);
    // Both sides go through text(), so wording, tag, enabled state and order are all compared at
    // once.
    EXPECT_EQ(text(model->getMenuItems(member, c.isShare, c.source)), text(c.expected()));
  }
}

TEST_F(ConfMemberMenuTest, OwnEntryAndTwoPartyCall) {
  S s;
  auto c = meeting(Viewer::host);
  const MemberPtr self = c->currentMember();
  // The same state gives a disabled entry when an admin looks at another member; on the user's own
  // entry it has to be enabled.
  self->micState = DeviceState::closeBySelf;
  self->camState = DeviceState::open;
  // The user shares a screen just as Alice does in the table above, but here no share entry may
  // appear and the pin entries keep their plain wording.
  self->sharing = true;
  self->shareType = ZelkMeetingShareType::screen;
  c->shareData.shareType = ZelkMeetingShareType::screen;
  const std::string me = "Me(" + s.live_cast_me() + ")";
  // The user's own screen share never gets the share entry, and a self-mute
  // can be undone by the user.
  EXPECT_EQ(
      text(model->getMenuItems(self, false, MemberMenuSource::memberList)),
      text({off(me), on(s.conf_member_view_data(), "showContactInfoAction"),
            on(s.conf_modify_conf_name(), "showModifyNameWindow"), kSep,
            on(s.voip_unmute(), "unMuteAction"), on(s.video_conf_close_camera(), "muteVideoAction"),
            on(s.video_conf_pin_to_main_window(), "pinToMainScreen"),
            on(s.video_conf_pin_to_all_main_window(), "pinToAllMainScreen")}));

  auto call = current(ConfClientStatus::onGoing, false, {kAlice});
  for (const auto& m : call->joinedMembers) m->setStatus(ConfMemberStatus::inCall);
  // The user is host here, so the missing mute, pin-for-all and removal entries come from the
  // two-party call and not from a lack of rights.
  call->currentMember()->isHost = true;
  const MemberPtr alice = call->getMemberById(kAlice);
  alice->sharing = true;
  // A speaker pin concerns the video only: that entry becomes un-pin, while the share entry still
  // offers to pin.
  alice->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  // Only the conference's share type is set, not the member's, and that is enough to choose the
  // wording of the share entry.
  call->shareData.shareType = ZelkMeetingShareType::rezizOdivi;
  EXPECT_EQ(text(model->getMenuItems(alice, false, MemberMenuSource::videoList)),
            text({off("Alice"), on(s.conf_member_view_data(), "showContactInfoAction"),
                  on(s.video_conf_unpin_to_main_window(), "unPinToMainScreen"),
                  on(s.video_conf_pin_rezizodivi_to_main_window(), "pinShareToMainScreen")}));
}

TEST_F(ConfMemberMenuTest, SearchResultsOutsideTheMeeting) {
  S s;
  meeting(Viewer::host);
  // Carol is never added to the meeting, so she stands for a contact that only the search knows.
  auto outsider = ConferenceMember::create(777, std::nullopt, "Carol");
  outsider->callType = MediaCallPhoneType::phoneContact;
  // Being external needs both an absent member and the search list as source: the same person
  // opened from the member list is not external.
  EXPECT_TRUE(model->isExternalMember(*outsider, MemberMenuSource::searchList));
  EXPECT_FALSE(model->isExternalMember(*outsider, MemberMenuSource::memberList));
  // No title, no Profile for a phone contact, no call entry, no Remove.
  EXPECT_EQ(text(model->getMenuItems(outsider, false, MemberMenuSource::searchList)), "");
  // With an app account behind the contact there is a profile to show, and it is the only entry,
  // without a title above it.
  outsider->callType = MediaCallPhoneType::voip;
  EXPECT_EQ(text(model->getMenuItems(outsider, false, MemberMenuSource::searchList)),
            text({on(s.conf_member_view_data(), "showContactInfoAction")}));
  // Found by the search but in the meeting: a member like any other.
  auto inMeeting = service().currentConf->getMemberById(kBob);
  // Even with a disabled status Bob is not external, because it is his place in the conference
  // that counts.
  inMeeting->setStatus(ConfMemberStatus::disabled);
  EXPECT_FALSE(model->isExternalMember(*inMeeting, MemberMenuSource::searchList));
}

TEST_F(ConfMemberMenuTest, MeetingRoomAttendeesFollowTheRoomCheck) {
  auto c = meeting(Viewer::participant);
  const MemberPtr room = c->getMemberById(kBob);
  // The platform and the room id together make Bob a meeting room; the steps below then change one
  // condition at a time.
  room->plat = "mrlon";
  room->roomId = "R7";
  // Looks for the one tag only, so other entries may change without touching this test. The menu
  // is built anew on each call, so a changed setting counts immediately.
  const auto hasAttendees = [&] {
    for (const auto& item : model->getMenuItems(room, false, MemberMenuSource::memberList))
      if (item.tag == "showMeetingRoomAttendee") return true;
    return false;
  };
  EXPECT_FALSE(hasAttendees());  // the check is off
  VoipMeetingRoomStatusConfig::checkOfflineRoomStatus = true;
  EXPECT_TRUE(hasAttendees());
  // The list is comma-separated, and a room named in it gets no attendee entry although the check
  // is on.
  VoipMeetingRoomStatusConfig::roomIdBlackList = "R1,R7";
  EXPECT_FALSE(hasAttendees());
  // Ids are compared whole: "R7" is part of the text "R1,R70", but no item of the list equals it,
  // so the entry is back.
  VoipMeetingRoomStatusConfig::roomIdBlackList = "R1,R70";
  EXPECT_TRUE(hasAttendees());
  // The settings still allow the entry here, so it is the room's leaving that takes it away.
  room->setStatus(ConfMemberStatus::leave);
  EXPECT_FALSE(hasAttendees());
}

TEST_F(ConfMemberMenuTest, OpeningHandsTheMenuWindowOneValueMap) {
  auto c = meeting(Viewer::participant);
  const MemberPtr alice = c->getMemberById(kAlice);
  model->showMemberMenu(alice, MemberMenuSource::memberListRight, false);
  const auto shown = shownMenus();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].second, "member_menu");
  const Json& entries = shown[0].first;
  // Title, profile, separator and local pin, the same four entries a participant gets in the table
  // above.
  ASSERT_EQ(entries.size(), 4u);
  // A separator is sent as type 1 with no other key, while ordinary entries have type 0 and carry
  // text, state and value.
  EXPECT_EQ(entries[2], Json({{"type", 1}}));
  EXPECT_EQ(entries[0]["type"], 0);
  EXPECT_EQ(entries[0]["desc"], "Alice");
  EXPECT_EQ(entries[0]["enable"], false);
  EXPECT_EQ(entries[3]["tag"], "pinToMainScreen");
  EXPECT_EQ(entries[3]["enable"], true);
  // The map tells the receiver of a click which member was meant, where the menu was opened and
  // whether it was on shared content. Every entry checked here carries the same map, even the
  // disabled title.
  const Json& value = entries[3]["value"];
  EXPECT_EQ(value["memberUid"], kAlice);
  // The number stands for memberListRight, the source passed in above.
  EXPECT_EQ(value["source"], 3);
  EXPECT_EQ(value["isShare"], false);
  // The member travels as a map, so it has to survive being read back on the other side.
  EXPECT_EQ(ConferenceMember::fromMap(value["memberInfo"])->uid, kAlice);
  EXPECT_EQ(entries[0]["value"], value);
  // At the mouse, with no arrow.
  const Json request = Json::parse(*host.sentMessages("show_global_float_page")[0].params);
  EXPECT_EQ(request["param"]["origin"], (Json{{"x", 300.0}, {"y", 200.0}}));
  EXPECT_EQ(request["param"]["arrowEdge"], 2);

  // An empty menu is not opened; nor is one for an absent member seen by an
  // anonymous viewer.
  host.clearSent();
  c->currentMember()->setStatus(ConfMemberStatus::inCall);
  // Being anonymous and Alice having left are combined here; the viewer stays in the call, so the
  // viewer's own state is not the cause.
  model->isAnonymous = true;
  alice->setStatus(ConfMemberStatus::leave);
  model->showMemberMenu(alice, MemberMenuSource::memberList, false);
  EXPECT_TRUE(shownMenus().empty());
  model->isAnonymous = false;
  // The anonymous flag is already cleared, so the missing conference alone has to keep the menu
  // shut. The local pointer still holds the old conference and its members.
  service().currentConf.reset();
  model->showMemberMenu(alice, MemberMenuSource::memberList, false);
  EXPECT_TRUE(shownMenus().empty());
}

// The separator entry is the divider alone: no text, no action, not enabled,
// and the menu window gets nothing of it but its type.
TEST(TempMenuItemTest, TheSeparatorEntryIsADividerOnly) {
  // Compared as a whole entry, because text() prints "---" for any separator and would hide a
  // stray text, tag or enabled flag.
  EXPECT_EQ(TempMenuItem::getSeparatorItem(), kSep);
  // A value map is passed in, yet none of it may show up in the separator's data.
  EXPECT_EQ(memberMenuData({TempMenuItem::getSeparatorItem()}, Json{{"uid", 1}}),
            Json::parse(R"([{"type":1}])"));
}

}  // namespace
