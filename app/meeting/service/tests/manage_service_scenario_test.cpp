// The manage service and the management and status notifies against the
// scenario world: one member's mute, pin, host transfer or lock reaches the
// others through the world, checked by the traffic the engine sends, what the
// other members' clients receive, the toasts and the member states.
#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"

namespace {

using namespace meeting_testing;

// A meeting that is already on: Alice is its host, Bob a member, and the user has joined through
// the engine. Each test acts either through the manage service, as the user, or through the world,
// as Alice or Bob, then runs the clock and compares what was sent, heard, shown and stored. The
// tables of cases share one meeting per test, so a case can start from the state the case before
// it left.
class ManageScenarioTest : public MeetingWorldTest {
 protected:
  // Alice and Bob are in the world's meeting, and that traffic has settled, before the user joins.
  // The final check is an EXPECT because gtest's fatal ASSERT macros return from the function,
  // which a constructor does not allow.
  ManageScenarioTest() {
    host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    EXPECT_EQ(conf().clientStatus(), ConfClientStatus::onGoing);
    // Joining leaves packets, host commands and RTC calls behind. They are dropped here so that a
    // test can claim "nothing was sent" without clearing first.
    sent.clear();
    host.clearSent();
    host.rtcCalls.clear();
    // The outboxes belong to the world and are not emptied. Their present length is remembered
    // instead, and newNotifies starts reading there.
    for (int64_t uid : {kAlice, kBob}) outboxSeen[uid] = world.outbox(uid).size();
  }

  ZelkMeetingManageService& manage() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>();
  }
  // Looked up anew on each call, because the service swaps currentConf for a placeholder when the
  // meeting ends. A test that checks the ended conference must keep its own pointer to it
  // beforehand.
  Conference& conf() { return *service().currentConf; }
  // Gives null for somebody the conference no longer has, which the removal test relies on. Code
  // that needs the member after the meeting ended must fetch him before.
  MemberPtr member(int64_t uid) { return conf().getMemberById(uid); }
  MemberPtr me() { return conf().currentMember(); }

  // The notifies another member's client got since the last look, as
  // "command key=value ..." with the heads asked for.
  std::vector<std::string> newNotifies(int64_t uid, std::vector<std::string> heads) {
    std::vector<std::string> out;
    const auto& box = world.outbox(uid);
    // A uid without a mark starts at 0, since operator[] creates the entry, and so yields its
    // whole outbox.
    for (size_t i = outboxSeen[uid]; i < box.size(); ++i) {
      std::string line = box[i].command;
      // The heads come out in the order asked for, not in packet order, and an absent one is left
      // out silently. Asking for action, uid, from and ability thus gives "status_notify uid=10001
      // from=10001 ability=4" for a notify without an action.
      for (const auto& name : heads)
        for (const auto& [k, v] : box[i].heads)
          if (k == name) line += " " + k + "=" + v;
      out.push_back(line);
    }
    // Looking moves the mark, so the same notify is not returned twice. A case that skips the look
    // leaves its notifies to the next one that does.
    outboxSeen[uid] = box.size();
    return out;
  }
  std::string lastSent(const std::string& key) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->key == key) return it->body;
    return "<none>";
  }

  // Number of outbox entries already looked at, by uid. The constructor sets it for Alice and Bob.
  std::map<int64_t, size_t> outboxSeen;
};

// The order of the cases matters: "unmute Bob" needs the mute before it, and "mute all again"
// finds nobody to mute because Bob is still closed by the admin. That repeated case still shows
// the success toast although no packet goes out.
TEST_F(ManageScenarioTest, MuteAndUnmuteOfSelfOthersAndAllReachEveryMember) {
  const S s;
  struct Case {
    std::string name;
    std::function<void()> act;
    std::vector<std::string> keys;      // what the engine sent
    std::vector<std::string> bobHears;  // what Bob's client received
    std::vector<std::string> toasts;
    // Members that are not listed here are not checked in that case.
    std::map<int64_t, DeviceState> mics;  // microphones afterwards
  };
  // The actions capture by reference and call member() when they run, so they see the conference
  // as the earlier cases left it and not as it was when the table was built.
  const Case cases[] = {
      {"self mute",
       [&] { manage().muteAudio(me()); },
       {"multimedia:status"},
       {"status_notify uid=10001 from=10001 ability=4"},
       {},
       {{kSelf, DeviceState::closeBySelf}}},
      {"self unmute",
       [&] { manage().unmuteAudio(me()); },
       {"multimedia:status"},
       {"status_notify uid=10001 from=10001 ability=8"},
       {},
       {{kSelf, DeviceState::open}}},
      {"mute Bob",
       [&] { manage().muteAudio(member(kBob)); },
       {"multimedia:manage"},
       {"manage_notify action=mute uid=10001"},
       {s.action_success()},
       {{kBob, DeviceState::closeByAdmin}}},
      {"unmute Bob",
       [&] { manage().unmuteAudio(member(kBob)); },
       {"multimedia:manage"},
       {"manage_notify action=unmute uid=10001"},
       {s.action_success()},
       {{kBob, DeviceState::open}}},
      {"mute all",
       [&] { manage().muteAllMembers(); },
       {"multimedia:manage"},
       {"manage_notify action=mute uid=10001"},
       {s.mute_all_success()},
       {{kBob, DeviceState::closeByAdmin},
        {kAlice, DeviceState::open},
        {kSelf, DeviceState::open}}},
      {"mute all again: nobody left to mute",
       [&] { manage().muteAllMembers(); },
       {},
       {},
       {s.mute_all_success()},
       {{kBob, DeviceState::closeByAdmin}}},
      {"unmute all",
       [&] { manage().unMuteAllMembers(); },
       {"multimedia:manage"},
       {"manage_notify action=unmute uid=10001"},
       {s.unmute_all_success()},
       {{kBob, DeviceState::open}}},
      {"Alice mutes the user",
       [&] { world.manage(kMeetingCid, kAlice, "mute", {kSelf}); },
       {},
       {"manage_notify action=mute uid=10002"},
       {s.video_you_have_been_muted()},
       {{kSelf, DeviceState::closeByAdmin}}},
      {"Alice unmutes the user",
       [&] { world.manage(kMeetingCid, kAlice, "unmute", {kSelf}); },
       {},
       {"manage_notify action=unmute uid=10002"},
       {s.video_your_mute_status_is_canceled()},
       {{kSelf, DeviceState::open}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    host.clearSent();
    c.act();
    // The replies and notifies travel on the test clock. Before it has run, neither Bob's outbox
    // nor the microphone states can be relied on.
    clock.runUntilIdle();
    // Empty for the cases in which Alice acts, since the user's engine receives those changes and
    // sends no request of its own for them.
    EXPECT_EQ(sentKeys(), c.keys);
    // One list of heads serves both kinds of notify: a manage_notify shows its action and the uid
    // of whoever acted, a status_notify its uid, from and ability.
    EXPECT_EQ(newNotifies(kBob, {"action", "uid", "from", "ability"}), c.bobHears);
    EXPECT_EQ(toasts(), c.toasts);
    for (const auto& [uid, state] : c.mics)
      EXPECT_EQ((uid == kSelf ? me() : member(uid))->micState, state) << uid;
    // A request names exactly the members it covers.
    if (!c.keys.empty() && c.keys[0] == "multimedia:manage")
      EXPECT_EQ(sent[0].body,
                "<conference><member_set><member imid=\"10003\"/></member_set></conference>");
  }
  // The user's own microphone followed every change in the RTC engine and the
  // trace report: the report on entering the meeting, self mute, self unmute,
  // muted by the host, unmuted.
  EXPECT_EQ(conf().traceReport.micStates.size(), 5u);
  // The streamed uncaught[0] is evaluated only when the check fails, that is when there is an
  // entry, so the index is valid.
  EXPECT_TRUE(uncaught.empty()) << uncaught[0];
}

TEST_F(ManageScenarioTest, AWebPageMutesTheUsersOwnMicrophoneOnly) {
  auto& channel = ZelkMeetingChannel::instance();
  // Hands a command to the channel as a page would and lets its effects settle. Sent packets are
  // cleared first, so each call is judged alone.
  auto webCommand = [&](const std::string& command, const Json& params) {
    sent.clear();
    channel.toFrontCommand(command, toEncodable(params));
    clock.runUntilIdle();
  };
  // Anything but a mute_audio action of the meeting's web API is ignored.
  const std::pair<std::string, Json> ignored[] = {
      {"meeting_js_api", {{"js_data", R"({"action":"unmute_audio"})"}}},
      {"meeting_js_api", {{"js_data", Json{{"action", "mute_audio"}}}}},
      {"other_api", {{"js_data", R"({"action":"mute_audio"})"}}},
  };
  for (const auto& [command, params] : ignored) {
    SCOPED_TRACE(params.dump());
    // The three entries fail on different conditions: another action, js_data given as a map
    // instead of as JSON text, and another command name.
    webCommand(command, params);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(me()->micState, DeviceState::open);
  }
  // A page's data that is no JSON object fails the command.
  for (const std::string data : {"not json", "[1]"}) {
    SCOPED_TRACE(data);
    // The two texts fail at different points: "not json" does not parse, while "[1]" parses but is
    // an array. Both must surface as an exception from the command, unlike the mismatches above,
    // which pass quietly.
    EXPECT_ANY_THROW(webCommand("meeting_js_api", {{"js_data", data}}));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(me()->micState, DeviceState::open);
  }
  webCommand("meeting_js_api", {{"js_data", R"({"action":"mute_audio"})"}});
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:status"});
  // Bob's outbox was not looked at since the fixture was set up, so this single entry also shows
  // that none of the ignored or failing commands reached him.
  EXPECT_EQ(newNotifies(kBob, {"from", "ability"}),
            std::vector<std::string>{"status_notify from=10001 ability=4"});
  EXPECT_EQ(me()->micState, DeviceState::closeBySelf);
  // The page has no say over others: Bob's microphone stays as it was.
  EXPECT_EQ(member(kBob)->micState, DeviceState::open);
}

TEST_F(ManageScenarioTest, AMuteNeverOpensOrClosesWhatTheMemberChoseItself) {
  // Bob closed his microphone himself: neither the host's mute nor an unmute
  // touches it, and the user's own report from another action is left alone.
  world.reportStatus(kMeetingCid, kBob, {{"ability", "4"}});
  clock.runUntilIdle();
  // Fatal, because the loop below proves its point only for a microphone Bob closed himself. One
  // closed by the admin would be reopened by an unmute.
  ASSERT_EQ(member(kBob)->micState, DeviceState::closeBySelf);
  for (const char* action : {"mute", "unmute"}) {
    SCOPED_TRACE(action);
    world.manage(kMeetingCid, kAlice, action, {kBob});
    clock.runUntilIdle();
    EXPECT_EQ(member(kBob)->micState, DeviceState::closeBySelf);
  }
  // A status report from the user's own uid does not change the user.
  world.reportStatus(kMeetingCid, kSelf, {{"ability", "4"}});
  clock.runUntilIdle();
  // The world passed on a report with the same ability that closed Bob's microphone above. The
  // user's own state comes from the engine's own actions, so an echo of it must not overwrite it.
  EXPECT_EQ(me()->micState, DeviceState::open);
  // Unmuting oneself before the meeting is on mutes the RTC microphone and
  // sends nothing.
  conf().setClientStatus(ConfClientStatus::joining);
  sent.clear();
  host.rtcCalls.clear();
  manage().unmuteAudio(me());
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  ASSERT_FALSE(host.rtcCalls.empty());
  // A recorded call is its name, a space and its arguments. Only the names of the first and last
  // call are compared; an entry without a space is compared whole, because substr takes npos as
  // "to the end".
  EXPECT_EQ(host.rtcCalls.back().substr(0, host.rtcCalls.back().find(' ')),
            host.rtcCalls.front().substr(0, host.rtcCalls.front().find(' ')));
}

TEST_F(ManageScenarioTest, AnUnansweredSelfReportShowsTheToastsOfNoReply) {
  const S s;
  struct Case {
    std::string name;
    std::function<void()> act;
    // A log line that a request error would leave. It must not appear, since a missing reply is
    // not treated as an error.
    std::string line;
    std::vector<std::string> toasts;
  };
  const Case cases[] = {
      {"own mute", [&] { manage().muteAudio(me()); },
       "_reportStatus mute error", {s.action_failed()}},
      {"re-announcing the own state", [&] { manage().reportCurrentMemberStatus(); },
       "_reportStatus unmute error", {}},
      {"rename", [&] { manage().changeMemberName("Me Again"); },
       "_reportStatus customize_name error",
       {s.failed_to_change_name()}},
  };
  // No reply to the status report within the command time-out: the command
  // layer gives none, which is no request error.
  dropped.insert("multimedia:status");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on the member directly instead of through the manage service, so that each case starts
    // with an open microphone and no extra report goes out for it.
    me()->micState = DeviceState::open;
    logs.clear();
    host.clearSent();
    c.act();
    // The command time-out runs on the test clock too, so it passes here without real waiting.
    clock.runUntilIdle();
    EXPECT_FALSE(logged(c.line));
    // The re-announcement was not asked for by the user, so its failure stays quiet, while the
    // mute and the rename each show their own text.
    EXPECT_EQ(toasts(), c.toasts);
  }
  dropped.clear();
  // Without a current member only the conference is logged.
  auto held = service().currentConf;
  // A fresh conference has no current member. The held pointer keeps the real one alive while it
  // is swapped out, and it is put back at the end.
  service().currentConf = std::make_shared<Conference>();
  logs.clear();
  sent.clear();
  manage().reportCurrentMemberStatus();
  clock.runUntilIdle();
  EXPECT_TRUE(logged("currentMember is null, conf=" + service().currentConf->toString()));
  EXPECT_TRUE(sent.empty());
  service().currentConf = held;
}

// The name goes out as the Base64 of its UTF-8 bytes, once: the service checks
// the name itself and the others' clients decode it once.
TEST_F(ManageScenarioTest, ANewNameReachesTheOthersAndTheServiceAsTyped) {
  const S s;
  // Makes the world refuse a name that contains this text: "广告小明" is turned down while "小明"
  // passes.
  world.refuseNamesWith("广告");
  struct Case {
    std::string name;
    std::string head;  // "customized_name" as Bob's client gets it
    std::string toast;
  };
  // "Neo" is the bytes 4E 65 6F, which give "TmVv"; encoding that a second time would give
  // "VG1Wdg==". "小明" is six UTF-8 bytes and gives eight characters without padding. The empty head
  // of the refused name means that Bob must hear nothing.
  const Case cases[] = {
      {"Neo", "TmVv", s.name_changed_successfully()},
      {"小明", "5bCP5piO", s.name_changed_successfully()},
      {"广告小明", "", s.name_no_compliance()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    manage().changeMemberName(c.name);
    clock.runUntilIdle();
    auto heard = newNotifies(kBob, {"self_action", "customized_name"});
    EXPECT_EQ(heard, c.head.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{
                                          "status_notify self_action=customize_name "
                                          "customized_name=" +
                                          c.head});
    // Exactly one toast: a refused name must not show the success text as well.
    EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
  }
}

TEST_F(ManageScenarioTest, PinsMoveTheMainPictureAndGiveItBackToTheSharer) {
  using F = ZelkMeetingForceMasterType;
  struct Case {
    std::string name;
    std::function<void()> act;
    // The members worth checking after the step, including the one who has to lose the pin.
    std::map<int64_t, F> pins;
    int64_t forced;  // 0: none
  };
  // updateVipState acts as a toggle: the same call that pins Alice in the second case unpins her
  // in the third. Because she shares her screen by then, she gets the shareScreen pin instead of
  // none. That share data stays in place, so when the engine's force on Bob ends, the main picture
  // goes back to her.
  const Case cases[] = {
      {"pin Bob",
       [&] { manage().updateVipState(member(kBob), false, true); },
       {{kBob, F::speaker}},
       kBob},
      {"pin Alice unpins Bob",
       [&] { manage().updateVipState(member(kAlice), false, true); },
       {{kBob, F::none}, {kAlice, F::speaker}},
       kAlice},
      {"Alice shares her screen, then is unpinned: the sharer is pinned again",
       [&] {
         // The share is written into the conference directly, so no share traffic mixes with the
         // check at the end that nothing was sent.
         conf().shareData.shareType = ZelkMeetingShareType::screen;
         conf().shareData.shareMember = member(kAlice);
         manage().updateVipState(member(kAlice), false, true);
       },
       {{kAlice, F::shareScreen}},
       kAlice},
      {"the RTC engine forces Bob to all",
       [&] {
         ZelkTeklSdkWrapper::instance();
         manage().teklSDKVideoMediaForce(kBob);
       },
       {{kBob, F::all}, {kAlice, F::none}},
       kBob},
      {"an unknown member forced to all is ignored",
       [&] { manage().sdkForceMasterToAll(42, true); },
       {{kBob, F::all}},
       kBob},
      {"the force ends",
       [&] { manage().teklSDKVideoMediaUnForce(kBob); },
       {{kBob, F::none}, {kAlice, F::shareScreen}},
       kAlice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    clock.runUntilIdle();
    for (const auto& [uid, pin] : c.pins) EXPECT_EQ(member(uid)->localForceMasterType, pin) << uid;
    // Fatal, since the next check dereferences the member.
    ASSERT_TRUE(conf().forceMasterMember);
    EXPECT_EQ(conf().forceMasterMember->uid, c.forced);
  }
  EXPECT_TRUE(logged("sdkForceMasterToAll member is null"));
  // These pins stay local. The uid is what forceMasterToAll sets when a member is pinned for
  // everybody, and it must remain empty here.
  EXPECT_FALSE(conf().forceMasterUid);
  // Nothing of a pin goes to the service.
  EXPECT_TRUE(sent.empty());
}

TEST_F(ManageScenarioTest, HostTransferCoHostsAndTheLockReachEveryMember) {
  const S s;
  struct Case {
    std::string name;
    std::function<void()> act;
    std::string bobHears;
    std::vector<std::string> toasts;
    std::function<void()> check;
  };
  // The cases build on each other. changeCoHost is the same call in both directions and goes by
  // Bob's present state, so the second call takes back what the first gave. The host role moves
  // from Alice to the user and on to Bob, who is therefore the host when he unlocks.
  const Case cases[] = {
      {"Alice makes the user co-host",
       [&] { world.manage(kMeetingCid, kAlice, "set_co_admin", {kSelf}); },
       "manage_notify action=set_co_admin uid=10002",
       {s.conf_video_self_become_co_admin()},
       [&] { EXPECT_TRUE(me()->isCohost); }},
      {"the user makes Bob co-host",
       [&] { manage().changeCoHost(member(kBob)); },
       "manage_notify action=set_co_admin uid=10001",
       {s.action_success()},
       [&] { EXPECT_TRUE(member(kBob)->isCohost); }},
      {"and takes it back",
       [&] { manage().changeCoHost(member(kBob)); },
       "manage_notify action=remove_co_admin uid=10001",
       {s.action_success()},
       [&] { EXPECT_FALSE(member(kBob)->isCohost); }},
      {"Alice hands the host role to the user",
       [&] { world.manage(kMeetingCid, kAlice, "trans_admin", {kSelf}); },
       "manage_notify action=trans_admin uid=10002",
       {s.conf_video_trans_be_admin_self()},
       [&] {
         EXPECT_TRUE(me()->isHost);
         EXPECT_FALSE(member(kAlice)->isHost);
         // The host is kept twice, as a flag on each member and as the conference's hostMember.
         // Both have to move together, and Alice's flag has to go.
         EXPECT_EQ(conf().hostMember, me());
       }},
      {"the user hands it to Bob: no success toast of its own",
       [&] { manage().transferHost(member(kBob)); },
       "manage_notify action=trans_admin uid=10001",
       {s.conf_video_trans_be_admin_suc()},
       [&] {
         EXPECT_TRUE(member(kBob)->isHost);
         EXPECT_FALSE(me()->isHost);
       }},
      {"the user locks",
       [&] { manage().changeLockState(false); },
       "manage_notify action=lock_conf uid=10001",
       {s.meeting_is_locked()},
       [&] {
         // changeLockState(false) is the call that locks. The result is checked on both sides, in
         // the local conference and in the world's.
         EXPECT_TRUE(conf().locked);
         EXPECT_TRUE(world.conference(kMeetingCid)->locked);
       }},
      {"Bob unlocks",
       [&] { world.manage(kMeetingCid, kBob, "unlock_conf"); },
       "manage_notify action=unlock_conf uid=10003",
       {s.meeting_is_unlocked()},
       [&] { EXPECT_FALSE(conf().locked); }},
  };
  std::vector<std::string> customToasts;
  // Some texts reach the user through the service's listeners instead of through a host toast.
  // This one gathers them so that both ways can be checked together.
  struct ToastListener : ZelkConferenceServiceDelegate {
    std::vector<std::string>* out;
    void onConferenceCustomTip(const std::string& text) override { out->push_back(text); }
  };
  auto listener = std::make_shared<ToastListener>();
  // Must be set before the listener is registered, because the callback writes through this
  // pointer without a check.
  listener->out = &customToasts;
  service().registerListener(listener);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearSent();
    customToasts.clear();
    c.act();
    clock.runUntilIdle();
    auto bob = newNotifies(kBob, {"action", "uid"});
    // Fatal because the first entry is read next. It also makes sure that one action is announced
    // to Bob once.
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_EQ(bob[0], c.bobHears);
    auto shown = toasts();
    // Host toasts come first, then the listener's. Each case expects a single text, so one shown
    // both ways would fail as two.
    shown.insert(shown.end(), customToasts.begin(), customToasts.end());
    EXPECT_EQ(shown, c.toasts);
    c.check();
  }
}

TEST_F(ManageScenarioTest, RefusedRequestsShowTheirReasons) {
  const S s;
  struct Case {
    std::string name;
    int64_t code;
    std::function<void()> act;
    std::string toast;
  };
  // The same action can end in different texts: changeCoHost shows one for 480 and another for
  // 466. Code 500 shows the text of the action that was refused, so the transfer and the lock
  // differ.
  const Case cases[] = {
      {"meeting ended", 465, [&] { manage().muteAudio(member(kBob)); },
       s.voip_meeting_end_action_failed()},
      {"co-host on an old version", 480, [&] { manage().changeCoHost(member(kBob)); },
       s.version_too_low_to_be_cohost()},
      {"another host was quicker", 466, [&] { manage().changeCoHost(member(kBob)); },
       s.other_host_has_operate()},
      {"transfer refused", 500, [&] { manage().transferHost(member(kBob)); },
       s.failed_to_transfer_host()},
      {"lock refused", 500, [&] { manage().changeLockState(false); }, s.action_failed()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The code stays in force until it is set again, so each case replaces the one before.
    world.setReplyCode("multimedia:manage", c.code);
    host.clearSent();
    c.act();
    clock.runUntilIdle();
    EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    // A refused request goes no further than the service; the other members must not hear of it.
    EXPECT_TRUE(newNotifies(kBob, {"action"}).empty());
  }
  // Back to normal replies, so that the code of the last case does not mix into the checks below.
  world.setReplyCode("multimedia:manage", std::nullopt);
  // No reply within the command time-out.
  dropped.insert("multimedia:manage");
  host.clearSent();
  manage().muteAudio(member(kBob));
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), std::vector<std::string>{s.action_failed()});
  EXPECT_EQ(member(kBob)->micState, DeviceState::open);
  // Any other failure, here a host that gives no sequence number, leaves the
  // request without an answer: the action failed, as the user hears.
  dropped.clear();
  // The drop has been lifted before this, so that the missing sequence number is what fails the
  // request and not the time-out.
  host.answerHostEvent("event_get_command_seq", Value());
  host.clearSent();
  manage().muteAudio(member(kBob));
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), std::vector<std::string>{s.action_failed()});
  EXPECT_EQ(member(kBob)->micState, DeviceState::open);
}

TEST_F(ManageScenarioTest, RemovingMembersAndTheUser) {
  // A member only in the group list goes locally.
  auto groupOnly = ConferenceMember::create(20001, std::nullopt, "Group");
  // Put into the local list alone. The world does not have this uid in the meeting, so a request
  // about it would make no sense.
  conf().groupMembers.push_back(groupOnly);
  manage().removeMember(groupOnly);
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(conf().groupMembers.empty());
  // Bob is removed through the world: every member hears it, he is gone here.
  manage().removeMember(member(kBob));
  clock.runUntilIdle();
  EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:manage"});
  EXPECT_EQ(newNotifies(kAlice, {"action", "uid"}),
            std::vector<std::string>{"manage_notify action=remove_member uid=10001"});
  EXPECT_FALSE(member(kBob));
  // Counts the removals made by the user. Being removed by somebody else does not add to it.
  EXPECT_EQ(conf().traceReport.kickOutCount, 1);
  // The world keeps a record of a removed member and marks it as left, while the local conference
  // drops him.
  EXPECT_EQ(world.conference(kMeetingCid)->member(kBob)->state, service::MemberState::left);
  // Alice removes the user: the local conference ends.
  auto held = service().currentConf;
  world.manage(kMeetingCid, kAlice, "remove_member", {kSelf});
  clock.runUntilIdle();
  // Read from the held pointer, because currentConf is a placeholder by now.
  EXPECT_TRUE(held->isRemovedMe);
  EXPECT_EQ(held->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(held->disconnectCause, 1);
  EXPECT_TRUE(service().currentConf->isPlaceholderConf);
}

// After the meeting ended the current conference is a placeholder, which counts as none: a
// menu action that arrives late sends nothing, shows nothing and changes nothing.
TEST_F(ManageScenarioTest, ActionsAfterTheEndDoNothing) {
  // Taken before the end, since member() looks in the current conference, which will be the
  // placeholder. The actions below thus get a real member and have to stop because of the
  // conference, not because of a null.
  auto bob = member(kBob);
  run(service().handleConferenceEndState(1, "ended by the test"));
  clock.runUntilIdle();
  ASSERT_TRUE(service().currentConf->isPlaceholderConf);
  struct Case {
    std::string name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"mute all", [&] { manage().muteAllMembers(); }},
      {"unmute all", [&] { manage().unMuteAllMembers(); }},
      {"lock", [&] { manage().changeLockState(false); }},
      {"cancel a call", [&] { manage().cancelCall(bob); }},
      {"rename", [&] { manage().changeMemberName("Renamed"); }},
      {"remove", [&] { manage().removeMember(bob); }},
      {"co-host", [&] { manage().changeCoHost(bob); }},
      {"transfer", [&] { manage().transferHost(bob); }},
      {"pin", [&] { manage().forceMasterToAll(bob); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    host.clearSent();
    c.act();
    clock.runUntilIdle();
    EXPECT_TRUE(sentKeys().empty());
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(conf().forceMasterUid);
    // Bob's object outlives the conference through the pointer above, so a pin set on him by a
    // late action would still show.
    EXPECT_EQ(bob->localForceMasterType, ZelkMeetingForceMasterType::none);
  }
  // An action that threw in the background would send and show nothing too. This check tells the
  // two apart.
  EXPECT_TRUE(uncaught.empty()) << uncaught[0];
}

TEST_F(ManageScenarioTest, MembersTheRemoveReplyNoLongerListsLeaveTheMediaConferenceToo) {
  // The world's own reply is kept back so that the test can write one with a member list of its
  // choice.
  dropped.insert("multimedia:manage");
  auto bob = member(kBob);
  bob->phone = "5550100";
  manage().removeMember(bob);
  // Flushes instead of running until idle: the request has to be out but still waiting, and
  // running on would let its time-out pass before the reply is handed in.
  clock.flush();
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:manage"});
  service::TcpPacket p;
  p.superCommand = "multimedia";
  p.command = "manage";
  p.version = "9.8";
  // The reply must carry the sequence number of the request just sent, or it would not be matched
  // to it.
  p.seq = sent.back().seq;
  p.heads = {{"uid", std::to_string(kSelf)}};
  // Bob is missing from the returned list, so the engine takes him as gone and removes him from
  // the media conference as well.
  p.body = "<conference><member_set></member_set></conference>";
  p.code = 200;
  host.onTCPResponse(toBaseResponse(p));
  clock.runUntilIdle();
  ASSERT_EQ(rtcCount("kickParty"), 1);
  std::string call;
  for (const auto& c : host.rtcCalls)
    if (c.rfind("kickParty ", 0) == 0) call = c;
  // The recorded entry is "kickParty " followed by the arguments as JSON, so cutting off those ten
  // characters leaves text that parses.
  const Json args = Json::parse(call.substr(std::string("kickParty ").size()));
  // The engine's user record of a member: its uid and phone, no nick name.
  EXPECT_EQ(args.at("calleeInfoArray").dump(),
            R"([{"userName":")" + std::to_string(kBob) + R"(","userPhoneNum":"5550100"}])");
  // The message context of the members' call: one "key:value" line each.
  EXPECT_EQ(args.at("msgContext").get<std::string>(),
            "uid:" + std::to_string(kSelf) + "\r\nid:" + std::to_string(kMeetingNumber) +
                "\r\ntype:0\r\n");

  // A reply that still lists the member removes nobody: the engine is asked
  // with an empty list.
  sent.clear();
  // Cleared so that the count of one below is the second call's own.
  host.rtcCalls.clear();
  manage().removeMember(bob);
  clock.flush();
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:manage"});
  // The packet is reused, but the second request has a new number and needs it in its reply.
  p.seq = sent.back().seq;
  p.body = "<conference><member_set><member imid=\"" + std::to_string(kBob) +
           "\"/></member_set></conference>";
  host.onTCPResponse(toBaseResponse(p));
  clock.runUntilIdle();
  ASSERT_EQ(rtcCount("kickParty"), 1);
  for (const auto& c : host.rtcCalls)
    if (c.rfind("kickParty ", 0) == 0) call = c;
  EXPECT_EQ(Json::parse(call.substr(std::string("kickParty ").size())).at("calleeInfoArray"),
            Json::array());
}

// An error of the request other than its time-out, here a reply whose body
// does not read, ends the action without a toast and reaches no guarded zone.
TEST_F(ManageScenarioTest, AManageReplyThatDoesNotReadEndsTheActionSilently) {
  // The hook rewrites a reply before the engine reads it. Only "manage" replies get the body with
  // its two tags left open; the others pass unchanged.
  tamper = [](BaseResponse& r) {
    if (r.command.value_or("") == "manage") r.commandBody = "<conference><member_set>";
  };
  manage().muteAudio(member(kBob));
  clock.runUntilIdle();
  // Reset only after the clock has run, since the reply arrives during that run.
  tamper = nullptr;
  // Shows that the request did go out, so the missing toast comes from the reply and not from an
  // action that never started.
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:manage"});
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ManageScenarioTest, StatusNotifiesChangeOtherMembers) {
  struct Case {
    std::string name;
    service::Heads heads;
    std::function<void()> check;
  };
  // Some cases undo the one before: "back" needs the temporary leave, and the last one has a name
  // to clear only because "Qm9iYnk=", the Base64 of "Bobby", was set just before.
  const Case cases[] = {
      {"camera closed",
       {{"ability", "32"}},
       [&] { EXPECT_EQ(member(kBob)->camState, DeviceState::closeBySelf); }},
      {"camera open",
       {{"ability", "16"}},
       [&] { EXPECT_EQ(member(kBob)->camState, DeviceState::open); }},
      {"temporary leave",
       {{"self_action", "start_leave_temporary"}},
       [&] { EXPECT_TRUE(member(kBob)->isTempLeave); }},
      {"back",
       {{"self_action", "stop_leave_temporary"}},
       [&] { EXPECT_FALSE(member(kBob)->isTempLeave); }},
      {"renamed",
       {{"self_action", "customize_name"}, {"customized_name", "Qm9iYnk="}},
       [&] { EXPECT_EQ(member(kBob)->customName.value_or(""), "Bobby"); }},
      {"rename without a name clears it",
       {{"self_action", "customize_name"}},
       [&] { EXPECT_FALSE(member(kBob)->customName); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.reportStatus(kMeetingCid, kBob, c.heads);
    clock.runUntilIdle();
    c.check();
  }
  // A member the conference does not know is logged.
  world.addUser(10009, "Zed");
  world.invite(kMeetingCid, 10009, kAlice);
  // The world still knows Zed and passes his report on, but the entry is gone here, so the notify
  // meets a uid the conference cannot look up.
  conf().allMembersMap.erase(10009);
  world.reportStatus(kMeetingCid, 10009, {{"ability", "4"}});
  clock.runUntilIdle();
  EXPECT_TRUE(logged("onStatusNotify: no member in allMembersMap uid = 10009"));
}

TEST_F(ManageScenarioTest, ALoginAgainBringsTheConferenceInLineWithTheService) {
  // Still on in the world: the members are asked again and the own state
  // is announced again, without toasts.
  VelacordStateChangeUtil::velacordStateChangeListener().forEach(ZelkUserState::loggedin);
  clock.runUntilIdle();
  // Compared in order and with repeats: the state of the conference is asked for before anything
  // is announced or the members are fetched.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:query_confsta", "multimedia:status",
                                                  "multimedia:status", "multimedia:get_member",
                                                  "multimedia:timer", "multimedia:get_member"}));
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(conf().clientStatus(), ConfClientStatus::onGoing);
  // Ended meanwhile in the world: the ongoing meeting is left.
  world.leave(kMeetingCid, kAlice);
  world.leave(kMeetingCid, kBob);
  auto held = service().currentConf;
  sent.clear();
  // The user's own leave takes place while the connection is off, so that the query made by the
  // restore, and not a notify, is what finds the meeting over.
  connected = false;
  world.leave(kMeetingCid, kSelf);
  connected = true;
  run(service().restoreCurrentConferenceStatus());
  clock.runUntilIdle();
  // Sent was cleared before, so the first entry is the restore's own first request.
  EXPECT_EQ(sent.front().key, "multimedia:query_confsta");
  EXPECT_TRUE(logged("restore current conf status: allMemberLeave"));
  EXPECT_EQ(held->clientStatus(), ConfClientStatus::ended);
}

TEST_F(ManageScenarioTest, AMemberPinnedForEverybodyLosesThatPinWhenHeLeavesTheJoinedList) {
  struct Case {
    std::string name;
    // Takes the member as an argument because Bob is fetched anew in each round, after the table
    // was built.
    std::function<void(const MemberPtr&)> move;
  };
  const Case cases[] = {
      {"leaves the meeting", [&](const MemberPtr& m) { service()._removeJoinedMember(m); }},
      {"goes to the not-in list", [&](const MemberPtr& m) { service()._addNotInMember(m); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bob = member(kBob);
    // The first case moves Bob out of the joined list, so he has to be put back before the second
    // can pin him and move him out another way.
    service()._addJoinedMember(bob);
    manage().forceMasterToAll(bob);
    // Makes sure the pin was set. Without it the checks below would also pass for a pin that never
    // existed.
    ASSERT_EQ(conf().forceMasterUid, std::optional<int64_t>(kBob));
    c.move(bob);
    clock.runUntilIdle();
    // The pin leaves three traces, the conference's uid, the member's own pin type and the member
    // in the main picture. One left behind would keep pointing to somebody who is no longer
    // joined.
    EXPECT_FALSE(conf().forceMasterUid);
    EXPECT_EQ(bob->localForceMasterType, ZelkMeetingForceMasterType::none);
    EXPECT_FALSE(conf().forceMasterMember);
  }
}

}  // namespace
