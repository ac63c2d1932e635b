// The member panel's actions: menu clicks, muting with a missing own
// microphone, pinning over the user's own knowledge share, confirmations
// and switching the panel.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/title/tests/main_window_states_fixture.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/api2_front_impl.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using namespace main_window_testing;
using A = MultimediaStatusSelfAction;

// The content callbacks write into actions and notices and read micMissing, so a test steers the
// model through those members and then checks what was recorded.
class ConfMemberActionsTest : public MainWindowStatesTest {
 protected:
  ConfMemberActionsTest() {
    model = ConfMemberListViewModel::create();
    ConfMemberListViewModel::MainContent content;
    content.handleShareAction = [this](A a) { actions.push_back(a); };
    content.showInterviewSpace = [] { return false; };
    content.notifyNoMicException = [this](const std::string& scene) { notices.push_back(scene); };
    // Read when the model asks, so a case can make the microphone missing after construction.
    content.showMicError = [this] { return micMissing; };
    model->setMainContent(std::move(content));
  }
  // A test may have disposed the model already, as the share-ending test does, so dispose has to
  // bear a second call.
  ~ConfMemberActionsTest() override { model->dispose(); }

  // The user is made host so that the actions meant for host or co-host are open to him, and the
  // joined members are put in call, the state most menu entries require.
  std::shared_ptr<Conference> meeting() {
    auto c = current(ConfClientStatus::onGoing);
    c->cid = 4242;
    for (const auto& m : c->joinedMembers) m->setStatus(ConfMemberStatus::inCall);
    c->currentMember()->isHost = true;
    return c;
  }
  // The user shares knowledge; `pinned`: the share fills the main screen.
  void sharesKnowledge(Conference& c, bool pinned) {
    c.shareData.shareType = ZelkMeetingShareType::lumShare;
    c.shareData.shareMember = c.currentMember();
    c.currentMember()->localForceMasterType =
        pinned ? ZelkMeetingForceMasterType::lumShare : ZelkMeetingForceMasterType::none;
    if (pinned) c.forceMasterMember = c.currentMember();
  }
  // The event takes the menu's tag first and the entry's second, the reverse of this helper's
  // parameters. Both are strings, so a swap would compile and make the click look like another
  // menu's. Running the clock lets the handler finish before the caller checks anything.
  void click(const std::string& entry, Json value, const std::string& menu = "member_menu") {
    Api2FrontImpl::getEventBus().fire(ConfMenuItemClickEvent{menu, entry, std::move(value)});
    clock.runUntilIdle();
  }
  // Same keys as the map showMenuForMember builds, with memberInfo left null; source 0 is
  // memberList.
  static Json valueFor(int64_t uid, int source = 0) {
    return {{"memberUid", uid}, {"source", source}, {"isShare", false}, {"memberInfo", Json()}};
  }
  // A dialog sent without params still counts, as a null entry, so the size is the number of
  // dialogs sent since host.clearSent().
  std::vector<Json> dialogs() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("event_show_native_dialog"))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }
  bool logged(const std::string& part) const {
    for (const auto& line : logs)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<ConfMemberListViewModel> model;
  std::vector<A> actions;
  std::vector<std::string> notices;
  bool micMissing = false;
};

// All eight combinations of missing microphone, own or other target, and mute or unmute. With no
// own microphone even an action on Bob is stopped, and a notice is raised instead.
TEST_F(ConfMemberActionsTest, AMissingOwnMicrophoneStopsEveryMute) {
  struct Case {
    const char* name;
    bool missing;
    bool own;
    bool mute;
    bool reached;  // the request reached the manage service
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases = {
      {"own mute, microphone missing", true, true, true, false, {"ClickeMic"}},
      {"own unmute, microphone missing", true, true, false, false, {"ClickeMic"}},
      {"mute Bob, own microphone missing", true, false, true, false, {"ClickeMic"}},
      {"unmute Bob, own microphone missing", true, false, false, false, {"ClickeMic"}},
      {"own mute", false, true, true, true, {}},
      {"own unmute", false, true, false, true, {}},
      {"mute Bob", false, false, true, true, {}},
      {"unmute Bob", false, false, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = meeting();
    MemberPtr target = c.own ? conference->currentMember() : conference->getMemberById(kBob);
    // Starts from the state the action changes: open for a mute, closeByAdmin for an unmute, the
    // closed state a host can lift.
    target->micState = c.mute ? DeviceState::open : DeviceState::closeByAdmin;
    micMissing = c.missing;
    // notices and sent gather over the whole test; without clearing, one case would see the
    // previous one's entries.
    notices.clear();
    sent.clear();
    if (c.mute)
      model->muteAudio(target);
    else
      model->unMuteAudio(target);
    clock.runUntilIdle();
    // The user's own change is local at once; another member's goes out.
    if (c.own) {
      const DeviceState after = c.mute ? DeviceState::closeBySelf : DeviceState::open;
      // Compares two booleans: in a blocked own mute micState stays open, so the left side is
      // false and matches reached false.
      EXPECT_EQ(target->micState == after, c.reached);
    } else {
      EXPECT_EQ(sentKeys(), c.reached ? std::vector<std::string>{"multimedia:manage"}
                                      : std::vector<std::string>{});
    }
    EXPECT_EQ(notices, c.notices);
  }
}

// Alice is pinned while the user's own share may hold the main screen. The dialog's answer
// decides: 0 stops the pin, 1 pauses the share and pins, -1 or no answer pins without any share
// action.
TEST_F(ConfMemberActionsTest, PinOverTheOwnKnowledgeShareAsksFirst) {
  struct Case {
    const char* name;
    bool sharePinned;
    Value answer;
    std::vector<A> actions;
    bool pinned;
  };
  const std::vector<Case> cases = {
      {"share not on the main screen: no question", false, Value(), {A::continue_lum_share}, true},
      {"Cancel", true, Value(int64_t{0}), {}, false},
      {"closed without a button pins without pausing", true, Value(int64_t{-1}), {}, true},
      {"no answer pins without pausing", true, Value(), {}, true},
      {"Ok pauses the share and pins", true, Value(int64_t{1}), {A::pause_lum_share}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = meeting();
    sharesKnowledge(*conference, c.sharePinned);
    // Registered before the click, because the dialog asks for its answer while click() runs the
    // clock.
    host.answerHostEvent("event_show_native_dialog", c.answer);
    host.clearSent();
    actions.clear();
    const MemberPtr alice = conference->getMemberById(kAlice);
    click("pinToMainScreen", valueFor(kAlice));
    EXPECT_EQ(dialogs().size(), c.sharePinned ? 1u : 0u);
    if (c.sharePinned) {
      EXPECT_EQ(dialogs()[0]["content"], S().conf_lumshare_pause_tips2());
    }
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(alice->localForceMasterType == ZelkMeetingForceMasterType::speaker, c.pinned);
  }
}

TEST_F(ConfMemberActionsTest, UnpinResumesAPausedOwnKnowledgeShare) {
  auto conference = meeting();
  sharesKnowledge(*conference, false);
  const MemberPtr alice = conference->getMemberById(kAlice);
  // Alice's pin is set straight on the member, so the one recorded action can come from the unpin
  // click alone.
  alice->localForceMasterType = ZelkMeetingForceMasterType::speaker;
  click("unPinToMainScreen", valueFor(kAlice));
  EXPECT_EQ(actions, std::vector<A>{A::continue_lum_share});
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);

  // By the share's own state: only a paused share resumes.
  actions.clear();
  conference->shareData.lumShareData->shareState = ZelkShareState::sharing;
  model->checkContinueLumShareByState();
  EXPECT_TRUE(actions.empty());
  conference->shareData.lumShareData->shareState = ZelkShareState::pause;
  model->checkContinueLumShareByState();
  EXPECT_EQ(actions, std::vector<A>{A::continue_lum_share});
}

// Rejected clicks come first, then one that passes, then one with the conference gone. The passing
// click shows that the same member and entry do work, so the earlier silence comes from the
// checks.
TEST_F(ConfMemberActionsTest, ClicksAreCheckedBeforeTheyAct) {
  auto conference = meeting();
  const MemberPtr bob = conference->getMemberById(kBob);
  struct Case {
    const char* name;
    std::string menu;
    std::string entry;
    Json value;
    std::string log;
  };
  // Each row breaks one thing and keeps the rest valid: the "x" uid row still carries source 0, so
  // it fails at the member lookup and not at the source. An empty log means no line is checked.
  const std::vector<Case> cases = {
      {"another menu's click", "more_menu", "muteAction", valueFor(kBob), ""},
      {"unknown member", "member_menu", "muteAction", valueFor(999), "get member failed"},

      {"uid not a number", "member_menu", "muteAction", Json{{"memberUid", "x"}, {"source", 0}},
       "get member failed"},
      {"unknown entry", "member_menu", "dance", valueFor(kBob), "未知Action: dance-10003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    sent.clear();
    click(c.entry, c.value, c.menu);
    EXPECT_TRUE(sentKeys().empty());
    EXPECT_EQ(bob->micState, DeviceState::open);
    if (!c.log.empty()) {
      EXPECT_TRUE(logged(c.log));
    }
  }
  // The value's "source" indexes the menu sources: one outside them, or
  // none, fails the click, for the engine's report.
  uncaught.clear();
  // MemberMenuSource runs from 0 to 4, so 9 names no source. Together with the next click, which
  // has no source at all, this makes the two uncaught errors expected below.
  click("muteAction", valueFor(kBob, 9));
  click("muteAction", Json{{"memberUid", kBob}});
  EXPECT_EQ(uncaught.size(), 2u);
  EXPECT_TRUE(sentKeys().empty());
  uncaught.clear();
  // A click that passes mutes Bob.
  click("muteAction", valueFor(kBob));
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:manage"});
  // The conference ended: nothing.
  sent.clear();
  service().currentConf.reset();
  click("unMuteAction", valueFor(kBob));
  EXPECT_TRUE(sentKeys().empty());
  EXPECT_TRUE(logged("get conf failed"));
}

// Both actions ask before they send. The removal text depends on how many would stay in a call,
// and a request goes out just for answer 1.
TEST_F(ConfMemberActionsTest, RemovalAndTransferAreConfirmed) {
  S s;
  // Bob besides the user and Alice: called and not joined yet, or only
  // listed in the call's group (held in the member map all the same).
  enum class Bob { none, notJoined, groupOnly };
  struct Case {
    const char* name;
    bool meetingConf;
    Bob bob;
    std::string entry;
    Value answer;
    std::string text;
    std::string key;  // sent on Confirm
  };
  // In a call of the user and Alice, removing Alice gives the last-person text. Bob in
  // notJoinedMembers makes three and switches to the ordinary text; Bob in groupMembers doesn't
  // count, though the map holds him.
  const std::vector<Case> cases = {
      {"remove in a meeting", true, Bob::none, "removeMember", Value(int64_t{1}),
       s.remove_member_sure_tip("Alice"), "multimedia:manage"},
      {"remove the last other person of a call", false, Bob::none, "removeMember",
       Value(int64_t{1}), s.video_conf_remove_last_person_tips("Alice"), "multimedia:manage"},
      {"remove the last other person of a group call", false, Bob::groupOnly, "removeMember",
       Value(int64_t{1}), s.video_conf_remove_last_person_tips("Alice"), "multimedia:manage"},
      {"remove one of three in a call", false, Bob::notJoined, "removeMember", Value(int64_t{1}),
       s.remove_member_sure_tip("Alice"), "multimedia:manage"},
      {"remove cancelled", true, Bob::none, "removeMember", Value(int64_t{0}),
       s.remove_member_sure_tip("Alice"), ""},
      {"transfer", true, Bob::none, "transAdmin", Value(int64_t{1}),
       s.determined_to_transfer_host_to("Alice"), "multimedia:manage"},
      {"transfer closed", true, Bob::none, "transAdmin", Value(int64_t{-1}),
       s.determined_to_transfer_host_to("Alice"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference =
        c.meetingConf ? meeting() : current(ConfClientStatus::onGoing, false, {kAlice});
    conference->cid = 4242;
    for (const auto& m : conference->joinedMembers) m->setStatus(ConfMemberStatus::inCall);
    conference->currentMember()->isHost = true;
    if (c.bob != Bob::none) {
      // The conference's own lookup keeps every member it hands out.
      const MemberPtr bob = conference->getMember(kBob);
      bob->displayName = "Bob";
      (c.bob == Bob::notJoined ? conference->notJoinedMembers : conference->groupMembers)
          .push_back(bob);
    }
    host.answerHostEvent("event_show_native_dialog", c.answer);
    host.clearSent();
    sent.clear();
    click(c.entry, valueFor(kAlice));
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0]["content"], c.text);
    EXPECT_EQ(dialogs()[0]["title"], s.setting_remind());
    const auto keys = sentKeys();
    // Counts one key and doesn't compare the whole list, so other requests sent along the way
    // don't matter here.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:manage"), c.key.empty() ? 0 : 1);
  }
}

// The member's state has to be read again after the answer: Confirm is given, yet nothing may be
// sent, because Alice left between question and answer.
TEST_F(ConfMemberActionsTest, TransferDroppedWhenTheMemberLeftMeanwhile) {
  auto conference = meeting();
  const MemberPtr alice = conference->getMemberById(kAlice);
  // Alice leaves while the question is open.
  host.answerHostEvent("event_show_native_dialog", [&](const Front2NAMessage&) {
    // Runs when the dialog message arrives, so the status changes before the answer 1 is returned.
    alice->setStatus(ConfMemberStatus::leave);
    return Value(int64_t{1});
  });
  click("transAdmin", valueFor(kAlice));
  EXPECT_TRUE(sentKeys().empty());
  EXPECT_TRUE(logged("被转移主持人已不在会,不在转移,name:Alice"));
}

// Three flows on one conference: profile windows for several kinds of member, the rename page's
// answers, and the invite button of an anonymous viewer.
TEST_F(ConfMemberActionsTest, ProfileRenameAndInvite) {
  host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  auto conference = meeting();
  // A telephone member is one of the telephone platform, whatever its uid;
  // a value the member lacks goes as null.
  const int64_t kPhoneRangeUid = 4110000001;
  const int64_t kRoom = 10031;
  // room is an optional in an optional: the outer one says whether the member has a room, the
  // inner one whether the room has a box. std::nullopt gives no roomInfo, an empty
  // std::optional<int64_t> a room whose qeboxId is expected as null.
  const struct {
    const char* name;
    int64_t uid;
    std::optional<std::string> plat;
    std::optional<std::string> phone;
    std::optional<std::optional<int64_t>> room;  // the room's box uid
    Json data;
    // Expected 0 for an ordinary member, 1 for plat "pstn" and 2 for a room. The phone-range uid
    // with plat "mac" expects 0, so the uid doesn't decide.
    int contactType;
  } profileCases[] = {
      {"an ordinary member", kAlice, std::nullopt, std::nullopt, std::nullopt, Json::object(), 0},
      {"telephone platform, ordinary uid", kBob, "pstn", "+861012345", std::nullopt,
       Json{{"uid", kBob}, {"phone", "+861012345"}}, 1},
      {"telephone platform and uid, no number", kPhoneRangeUid, "pstn", std::nullopt, std::nullopt,
       Json{{"uid", kPhoneRangeUid}, {"phone", nullptr}}, 1},
      {"phone uid of another platform", kPhoneRangeUid, "mac", "+861012345", std::nullopt,
       Json::object(), 0},
      {"a room with its box", kRoom, "mrlon", std::nullopt, std::optional<int64_t>(77),
       Json{{"roomId", "r-1"}, {"roomName", "Blue"}, {"qeboxId", 77}}, 2},
      {"a room without a box", kRoom, "cisco", std::nullopt, std::optional<int64_t>(),
       Json{{"roomId", "r-1"}, {"roomName", "Blue"}, {"qeboxId", nullptr}}, 2},
  };
  for (const auto& c : profileCases) {
    SCOPED_TRACE(c.name);
    MemberPtr member = conference->getMemberById(c.uid);
    if (!member) {
      member = ConferenceMember::create(c.uid, std::nullopt, "Guest");
      conference->allMembersMap.put(c.uid, member);
      conference->joinedMembers.push_back(member);
    }
    // Members outlive a case: the room uid and the phone-range uid each serve two rows, so plat,
    // phone and roomInfo are set anew, and roomInfo is dropped even when the row has no room.
    member->plat = c.plat;
    member->phone = c.phone;
    member->roomInfo.reset();
    if (c.room) {
      member->roomInfo = std::make_shared<ConferenceRoom>();
      member->roomInfo->roomId = "r-1";
      member->roomInfo->name = "Blue";
      member->roomInfo->quorbUid = *c.room;
    }
    host.clearSent();
    click("showContactInfoAction", valueFor(c.uid));
    const auto profiles = host.sentMessages("show_person_info_window");
    ASSERT_EQ(profiles.size(), 1u);
    // Compared as dumped text: a value the member lacks must be present as null, and leaving the
    // key out would fail.
    EXPECT_EQ(*profiles[0].params,
              Json({{"uid", c.uid}, {"contactType", c.contactType}, {"data", c.data}}).dump());
  }

  // The rename page's answer renames the user in the meeting.
  sent.clear();
  Api2FrontImpl::getEventBus().fire(ConfMemberRenameEvent{{{"newName", "Captain"}}});
  uncaught.clear();
  // 7 isn't text and the empty object has no newName; each should end as one uncaught error and
  // send nothing, which leaves the single "multimedia:status" from "Captain".
  Api2FrontImpl::getEventBus().fire(ConfMemberRenameEvent{{{"newName", 7}}});
  Api2FrontImpl::getEventBus().fire(ConfMemberRenameEvent{Json::object()});
  clock.runUntilIdle();
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:status"});
  // A new name that is no text, or none, is the rename page's error.
  EXPECT_EQ(uncaught.size(), 2u);
  uncaught.clear();

  // The invite button does nothing while disabled; the anonymous viewer
  // gets the meeting details.
  std::vector<std::string> details;
  auto content = ConfMemberListViewModel::MainContent{};
  content.showMeetingDetailWhenShare = [&](const MeetingDetailEntity& detail, bool anonymousShare,
                                           bool topTips) {
    // Packs the subject and both flags into one string: "Weekly share tips" means subject Weekly
    // with both flags true.
    details.push_back(detail.subject.value_or("?") + (anonymousShare ? " share" : "") +
                      (topTips ? " tips" : ""));
  };
  model->setMainContent(content);
  model->isAnonymous = true;
  conference->bookingInfo.queryInfo = std::make_shared<MeetingQueryInfo>();
  conference->bookingInfo.queryInfo->subject = "Weekly";
  model->setButtonEnable(false);
  model->inviterMemberAction();
  clock.runUntilIdle();
  EXPECT_TRUE(details.empty());
  model->setButtonEnable(true);
  model->inviterMemberAction();
  clock.runUntilIdle();
  EXPECT_EQ(details, std::vector<std::string>{"Weekly share tips"});
  // A locked meeting gives no details to pass on.
  conference->locked = true;
  model->inviterMemberAction();
  clock.runUntilIdle();
  EXPECT_EQ(details.size(), 1u);
  EXPECT_EQ(toasts().back(), S().smart_device_home_share_conf_when_lock());
}

// Either flag is enough for isAdmin: the host flag alone, neither, then the co-host flag alone are
// tried.
TEST_F(ConfMemberActionsTest, PanelSwitchAndAdmin) {
  auto conference = meeting();
  EXPECT_TRUE(model->isAdmin());
  conference->currentMember()->isHost = false;
  EXPECT_FALSE(model->isAdmin());
  conference->currentMember()->isCohost = true;
  EXPECT_TRUE(model->isAdmin());
  EXPECT_FALSE(model->isRecording());
  conference->smartRecord.isRecording = true;
  EXPECT_TRUE(model->isRecording());

  EXPECT_FALSE(model->fromType.has_value());
  model->changeFromType(ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
  EXPECT_EQ(model->fromType, ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
  model->changeFromType(ZelkConferenceMemberViewModel::FROM::MEMBER_LIST);
  // Read through the base class by its qualified name, so the value set by changeFromType has to
  // be visible to the base class's code too.
  EXPECT_EQ(model->ZelkConferenceMemberViewModel::fromType,
            ZelkConferenceMemberViewModel::FROM::MEMBER_LIST);
}

TEST_F(ConfMemberActionsTest, TheMemberListClearsTheVisibleMembersExceptInGalleryView) {
  auto conference = meeting();
  const std::vector<MemberPtr> page = {conference->currentMember(),
                                       conference->getMemberById(kAlice)};
  for (auto [mode, kept] : {std::pair{ZelkVideoDisplayMode::speaker, false},
                            std::pair{ZelkVideoDisplayMode::gallery, true}}) {
    SCOPED_TRACE(kept ? "gallery" : "speaker");
    // Starting from the video list makes the next change a real switch to the member list in both
    // rounds.
    model->changeFromType(ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
    conference->videoLayoutMode = mode;
    // What the gallery's page, or the video list, made visible.
    conference->videoLayoutData.visibleMembers = page;
    model->changeFromType(ZelkConferenceMemberViewModel::FROM::MEMBER_LIST);
    EXPECT_EQ(conference->videoLayoutData.visibleMembers.size(), kept ? page.size() : 0u);
    // Leaving the member list neither clears nor restores: speaker mode stays at 0, gallery at the
    // page's two members.
    model->changeFromType(std::nullopt);
    EXPECT_EQ(conference->videoLayoutData.visibleMembers.size(), kept ? page.size() : 0u);
  }
  conference->videoLayoutMode = ZelkVideoDisplayMode::speaker;
}

// The switch is static and the desktop object shared, so both outlive a test; the destructor puts
// them back, or later tests would inherit the state.
class ConfMemberNameCardTest : public ConfMemberActionsTest {
 protected:
  ConfMemberNameCardTest() { VoipABTestConfig::confMemberNameCardConfig = Json{{"enable", 1}}; }
  ~ConfMemberNameCardTest() override {
    VoipABTestConfig::confMemberNameCardConfig.reset();
    auto& desktop = DesktopChannelManager::instance();
    desktop.lastShownFloatPage = "blank";
    desktop.floatPageTag = "";
  }
  int cardReports() const {
    int count = 0;
    for (const auto& m : host.sentMessages("local_report"))
      if (m.params && m.params->find("20002.1.4") != std::string::npos) ++count;
    return count;
  }
};

// Each call becomes one host command. Rectangles are optional: the second call gives none, and its
// command has no nameRect or portraitRect key at all.
TEST_F(ConfMemberNameCardTest, TheHostDrawsTheCardWithTheRectanglesGiven) {
  meeting();
  model->showNameCard(kAlice, 3, true, false, QRectF(10, 20, 30, 40), QRectF(1.5, 2, 3, 4));
  model->showNameCard(kAlice, 3, false, true);
  clock.runUntilIdle();
  const auto cards = hostCommands("show_name_card");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(
      cards[0],
      (Json{{"show", true},
            {"uid", kAlice},
            {"cardSource", 3},
            {"immediateHide", false},
            {"nameRect", {{"left", 10.0}, {"top", 20.0}, {"width", 30.0}, {"height", 40.0}}},
            {"portraitRect", {{"left", 1.5}, {"top", 2.0}, {"width", 3.0}, {"height", 4.0}}}}));
  EXPECT_EQ(cards[1],
            (Json{{"show", false}, {"uid", kAlice}, {"cardSource", 3}, {"immediateHide", true}}));
  // Only showing is reported.
  EXPECT_EQ(cardReports(), 1);
  EXPECT_TRUE(logged("showNameCard uid:" + std::to_string(kAlice) + ", source:3, bShow:true"));
}

// A card is held back when the page is "common_conf_menu" and its tag is "member_menu"; the two
// rows with one of them different still show it. A missing config counts as switched off.
TEST_F(ConfMemberNameCardTest, NothingWhileSwitchedOffOrWhileAMemberMenuIsOpen) {
  meeting();
  auto& desktop = DesktopChannelManager::instance();
  struct Case {
    const char* name;
    std::optional<Json> config;
    std::string page;
    std::string tag;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"switched off", Json{{"enable", 0}}, "blank", "", false},
      {"no switch", std::nullopt, "blank", "", false},
      {"member menu open", Json{{"enable", 1}}, "common_conf_menu", "member_menu", false},
      {"another menu open", Json{{"enable", 1}}, "common_conf_menu", "more_menu", true},
      {"another page with the tag", Json{{"enable", 1}}, "conf_manage_menu", "member_menu", true},
      {"nothing open", Json{{"enable", 1}}, "blank", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    VoipABTestConfig::confMemberNameCardConfig = c.config;
    desktop.lastShownFloatPage = c.page;
    desktop.floatPageTag = c.tag;
    model->showNameCard(kBob, 1, true);
    clock.runUntilIdle();
    EXPECT_EQ(hostCommands("show_name_card").size(), c.shown ? 1u : 0u);
    EXPECT_EQ(cardReports(), c.shown ? 1 : 0);
  }
}

// Here the page is opened and closed by the desktop object's own calls, so the test covers how
// that object keeps its record of the open page.
TEST_F(ConfMemberNameCardTest, ClosingTheMemberMenuLetsCardsShowAgain) {
  meeting();
  auto& desktop = DesktopChannelManager::instance();
  engine::detach(desktop.showGlobalFloatPage("common_conf_menu", Json{{"tag", "member_menu"}},
                                             QRectF(0, 0, 1, 1)));
  clock.runUntilIdle();
  model->showNameCard(kBob, 1, true);
  desktop.onDeskEventReceiver(
      NA2FrontMessage{"global_float_page_close", R"({"page":"common_conf_menu"})"});
  model->showNameCard(kBob, 1, true);
  clock.runUntilIdle();
  // Two cards were asked for; the one during the open menu is dropped and not shown later, which
  // leaves one.
  EXPECT_EQ(hostCommands("show_name_card").size(), 1u);
}

// The list size tells whether a refresh ran: Carol joins after `before` was taken, so it grows by
// one just when the list is rebuilt.
TEST_F(ConfMemberActionsTest, AnotherMembersShareEndingRefreshesTheVideoList) {
  auto conference = meeting();
  auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>();
  ASSERT_TRUE(content);
  model->changeFromType(ZelkConferenceMemberViewModel::FROM::VIDEO_LIST);
  model->refreshVideoMembersList();
  const size_t before = model->videoMembers.size();
  auto carol = ConferenceMember::create(10009, std::nullopt, "Carol");
  carol->setStatus(ConfMemberStatus::inCall);
  conference->allMembersMap.put(10009, carol);
  conference->joinedMembers.push_back(carol);
  // The user's own share ending, or another action, leaves the list alone.
  content->notifyScreenShareStateChanged(A::cancel_share, kSelf);
  content->notifyScreenShareStateChanged(A::share_screen, kAlice);
  EXPECT_EQ(model->videoMembers.size(), before);
  content->notifyScreenShareStateChanged(A::cancel_share, kAlice);
  EXPECT_EQ(model->videoMembers.size(), before + 1);
  // Not while the panel shows the member list, nor once disposed.
  conference->joinedMembers.pop_back();
  // Carol was taken out again, so a refresh now would bring the size back to `before`; staying at
  // before + 1 proves none ran.
  model->changeFromType(ZelkConferenceMemberViewModel::FROM::MEMBER_LIST);
  content->notifyScreenShareStateChanged(A::cancel_share, kAlice);
  EXPECT_EQ(model->videoMembers.size(), before + 1);
  model->dispose();
  // Set on the field and not through changeFromType, so the panel again counts as the video list
  // and disposal alone is what keeps the list still.
  model->fromType = ZelkConferenceMemberViewModel::FROM::VIDEO_LIST;
  content->notifyScreenShareStateChanged(A::cancel_share, kAlice);
  EXPECT_EQ(model->videoMembers.size(), before + 1);
}

}  // namespace
