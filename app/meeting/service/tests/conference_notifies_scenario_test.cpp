// The conference service's notify handling against the scenario world and
// the RTC stand-in: what the confirmation of the user's own call reports,
// the camera check of an old callee on the virtual clock, rejecting members
// in the gallery, the user's own leave by reason and keep-alive, the tips,
// and notifies of other conferences that the service does not take.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

// Completes with true as soon as it is awaited, so neither permission holds up a call or a join.
QCoro::Task<bool> granted() { co_return true; }

// Records the tips word for word, in the order they came, and counts the announcements about
// members who are not in the meeting. Tests reset these before the step they want to measure.
struct Heard : ZelkConferenceServiceDelegate {
  int notIn = 0;
  std::vector<std::string> tips;
  void onNotInMemberChanged() override { ++notIn; }
  void onConferenceCustomTip(const std::string& text) override { tips.push_back(text); }
};

class ConferenceNotifiesTest : public MeetingWorldTest {
 protected:
  // Both permissions are replaced before any call is started, since entering one may ask for them.
  ConferenceNotifiesTest() {
    service().microphonePermission = granted;
    service().cameraPermission = granted;
    service().registerListener(heard);
  }

  void step(int64_t ms = 50) { clock.advance(ms); }

  // The user's own two-party call to Alice, entered as a voice call; the
  // user is in it from the start.
  std::shared_ptr<Conference> callAliceByVoice() {
    // The call record is completed by hand before the start: the user is put among the joined
    // members and the entry type is set to audio. The id is given only by starting the call, so
    // callers can use cid only afterwards. The recorded commands are dropped on return.
    auto call = callToAlice(ConferenceCallType::double_);
    call->joinedMembers.push_back(call->currentMember());
    call->setEntryMediaType(ConfEntryMediaType::audio);
    engine::detach(service().startConference(call));
    step();
    EXPECT_GT(call->cid, 0);
    sent.clear();
    return call;
  }

  // The meeting of the world, run by Alice, with the user in it and
  // `invited` rung but not answering.
  std::shared_ptr<Conference> joinMeetingWith(std::vector<int64_t> invited) {
    // Alice joins before the user does, so the meeting is already running. The invited are listed
    // but never join here, which leaves them waiting.
    std::vector<int64_t> members = {kSelf};
    members.insert(members.end(), invited.begin(), invited.end());
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, members);
    world.join(kMeetingCid, kAlice);
    step();
    return joinMeeting();
  }
  // Can be called again for the meeting already scheduled, as the table of the user's own leaves
  // does. The recorded commands and host messages are emptied once the join is complete.
  std::shared_ptr<Conference> joinMeeting() {
    auto conference = meetingRecord();
    engine::detach(service().joinConference(conference));
    step(3000);
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
    sent.clear();
    host.clearSent();
    return conference;
  }

  // The abilities the user's status reports name (4 mute, 8 unmute, 16
  // camera on, 32 camera off).
  std::vector<std::string> reportedAbilities() const {
    std::vector<std::string> out;
    for (const auto& s : sent)
      if (s.key == "multimedia:status") out.push_back(s.head("ability"));
    return out;
  }
  // The management commands that turn a member's camera off.
  std::vector<std::string> cameraOffs() const {
    // Returns the command bodies and not just a count, so a test can check which member was meant.
    std::vector<std::string> out;
    for (const auto& s : sent)
      if (s.key == "multimedia:manage" && s.head("action") == "mute_video") out.push_back(s.body);
    return out;
  }
  size_t bars() const { return hostCommands("update_conf_bluebar_status").size(); }

  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(ConferenceNotifiesTest, TheCreateNotifyOfTheOwnCallReportsTheMemberStatusOnce) {
  // The same notify is sent with two platforms. Only the one naming "mac" makes the service report
  // the audio and camera state; with "iphone" nothing may go out.
  struct Case {
    const char* plat;
    size_t reports;  // audio and camera, once each
  };
  host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  for (const Case& c : {Case{"mac", 2}, Case{"iphone", 0}}) {
    SCOPED_TRACE(c.plat);
    auto call = callAliceByVoice();
    world.join(call->cid, kAlice);
    step();
    ASSERT_EQ(call->clientStatus(), ConfClientStatus::onGoing);
    // Cleared after the call has come to be on going, so whatever the join reported by itself is
    // not counted as an effect of the create notify.
    sent.clear();
    logs.clear();
    pushNotify("create_notify", {{"cid", std::to_string(call->cid)},
                                 {"uid", std::to_string(kSelf)},
                                 {"type", "1"},
                                 {"meeting", "0"},
                                 {"media_type", "2"},
                                 {"plat", c.plat}},
               "<conference><inviter imid=\"10001\" name=\"Me\" status=\"4\"/><member_set>"
               "<member imid=\"10002\" name=\"Alice\" status=\"4\"/></member_set></conference>",
               false);
    step();
    const auto abilities = reportedAbilities();
    ASSERT_EQ(abilities.size(), c.reports);
    if (c.reports) {
      // Either state is accepted, as the test is about the order and number of reports: first the
      // microphone, 4 or 8, then the camera, 16 or 32.
      EXPECT_TRUE(abilities[0] == "4" || abilities[0] == "8") << abilities[0];
      EXPECT_TRUE(abilities[1] == "16" || abilities[1] == "32") << abilities[1];
      EXPECT_TRUE(logged("create video call successed, so begin reportCurrentMemberStatus"));
    }
    engine::detach(service().leaveConference(call));
    step(3000);
  }
}

TEST_F(ConferenceNotifiesTest, AnOldCalleesCameraGoesOffAfterItsDelay) {
  // A callee older than 9.8 has the camera turned off after 200 ms, or after 1600 ms on the mini
  // program. An absent or unreadable version is handled as older, and so is "9.8.1", while "10.2"
  // is newer. On "windows" even 9.7 is left alone.
  struct Case {
    const char* name;
    std::string version;  // empty: the member element names none
    std::string plat;
    std::optional<int64_t> delayMs;  // none: the camera stays on
  };
  const std::vector<Case> cases = {
      {"older", "9.7", "android", 200},
      {"older on the mini program", "9.7", "mini", 1600},
      {"no version counts as 0.0", "", "iphone", 200},
      {"unreadable", "x.8", "android", 200},
      {"more parts than 9.8", "9.8.1", "android", 200},
      {"the same", "9.8", "android", std::nullopt},
      {"newer", "10.2", "mac", std::nullopt},
      {"older on a platform without the check", "9.7", "windows", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.addUser(kAlice, "Alice").version = c.version;
    auto call = callAliceByVoice();
    world.join(call->cid, kAlice, c.plat);
    // The join is handled without using up any of the delay. A step here would shift the start,
    // and the check one millisecond before the end would no longer be exact.
    clock.flush();
    MemberPtr alice = call->getMemberById(kAlice);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->status(), ConfMemberStatus::inCall);
    if (c.delayMs) {
      // The delay is pinned to the millisecond: for 200, nothing at 199 and one command at 200.
      step(*c.delayMs - 1);
      EXPECT_TRUE(cameraOffs().empty());
      step(1);
      const auto offs = cameraOffs();
      ASSERT_EQ(offs.size(), 1u);
      EXPECT_NE(offs[0].find("imid=\"10002\""), std::string::npos) << offs[0];
      EXPECT_TRUE(logged("mute callee after join, callee version: " + c.version));
      EXPECT_TRUE(logged("mute callee after join, send mute action: "));
    } else {
      // Well beyond the longest delay in the table, 1600 ms, so a late command would be seen.
      step(3000);
      EXPECT_TRUE(cameraOffs().empty());
    }
    engine::detach(service().leaveConference(call));
    step(3000);
  }
}

TEST_F(ConferenceNotifiesTest, ACalleeWhoTurnedTheCameraOffMeanwhileKeepsIt) {
  world.addUser(kAlice, "Alice").version = "9.7";
  auto call = callAliceByVoice();
  world.join(call->cid, kAlice, "mini");
  clock.flush();
  // The mini program's delay is 1600 ms. The camera state changes after 1000 and the check falls
  // within the next 1000, so it has to read the state at that moment and not the one at the join.
  step(1000);
  call->getMemberById(kAlice)->camState = DeviceState::closeBySelf;
  step(1000);
  EXPECT_TRUE(cameraOffs().empty());
}

TEST_F(ConferenceNotifiesTest, TheDelayedCameraCheckOnlyAsksThatTheInviterIsStillHost) {
  // The inviter is swapped or loses the host role after 1000 of the 1600 ms. The third row turns
  // the camera off although the inviter is a different member by then, so the check reads the
  // call's current inviter and does not compare it with the earlier one.
  struct Case {
    const char* name;
    bool otherInviter;  // the inviter is now another member
    bool host;          // the inviter is host when the delay ends
    bool cameraOff;
  };
  const std::vector<Case> cases = {
      {"the same inviter, still host", false, true, true},
      {"the same inviter, no longer host", false, false, false},
      {"another inviter who is host", true, true, true},
      {"another inviter who is not host", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.addUser(kAlice, "Alice").version = "9.7";
    auto call = callAliceByVoice();
    world.join(call->cid, kAlice, "mini");
    clock.flush();
    step(1000);
    ASSERT_TRUE(call->inviter);
    if (c.otherInviter) {
      call->inviter = std::make_shared<ConferenceMember>(kSelf + 100, std::nullopt, "Bob");
    }
    call->inviter->isHost = c.host;
    step(1000);
    EXPECT_EQ(cameraOffs().size(), c.cameraOff ? 1u : 0u);
    engine::detach(service().leaveConference(call));
    step(3000);
  }
}

TEST_F(ConferenceNotifiesTest, ARejectingMemberStaysTwoSecondsInTheGallery) {
  constexpr int64_t kFirst = 10010;
  struct Case {
    int64_t reason;
    ConfMemberStatus status;
  };
  // Reason 2 becomes busy, 4 and 13 become no response. Reason 1 is a plain rejection, and the
  // unknown 99 is treated the same way.
  const std::vector<Case> cases = {
      {2, ConfMemberStatus::busy},       {13, ConfMemberStatus::noResponse},
      {4, ConfMemberStatus::noResponse}, {1, ConfMemberStatus::reject},
      {99, ConfMemberStatus::reject},
  };
  std::vector<int64_t> invited;
  for (size_t i = 0; i < cases.size(); ++i) {
    invited.push_back(kFirst + static_cast<int64_t>(i));
    world.addUser(invited.back(), "Guest " + std::to_string(i));
  }
  auto conference = joinMeetingWith(invited);
  // The delay belongs to the gallery layout. In the speaker layout nothing is put on the pending
  // list.
  conference->videoLayoutMode = ZelkVideoDisplayMode::gallery;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].reason);
    const int64_t uid = invited[i];
    ASSERT_TRUE(conference->getMemberById(uid));
    heard->notIn = 0;
    world.reject(kMeetingCid, uid, cases[i].reason);
    clock.flush();
    const MemberPtr member = conference->getMemberById(uid);
    EXPECT_EQ(member->status(), cases[i].status);
    EXPECT_EQ(heard->notIn, 1);
    // A reference to the live list and not a copy, so the same name shows the member there at 1999
    // ms and gone at 2000.
    const auto& pending = *conference->galleryCache.pendingRemoval;
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], member);
    step(1999);
    EXPECT_EQ(pending.size(), 1u);
    step(1);
    EXPECT_TRUE(pending.empty());
    // The listener is told twice for one rejection, once when the status changes and again when
    // the member leaves the gallery.
    EXPECT_EQ(heard->notIn, 2);
  }
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
}

TEST_F(ConferenceNotifiesTest, AJoinWithinTheTwoSecondsKeepsTheMemberInTheGallery) {
  auto conference = joinMeetingWith({kBob});
  conference->videoLayoutMode = ZelkVideoDisplayMode::gallery;
  world.reject(kMeetingCid, kBob, 1);
  clock.flush();
  const MemberPtr bob = conference->getMemberById(kBob);
  ASSERT_EQ(conference->galleryCache.pendingRemoval->size(), 1u);
  step(1000);
  world.join(kMeetingCid, kBob);
  clock.flush();
  EXPECT_EQ(bob->status(), ConfMemberStatus::inCall);
  // The join itself takes the member off the list, without waiting for the rest of the two
  // seconds.
  EXPECT_TRUE(conference->galleryCache.pendingRemoval->empty());
  heard->notIn = 0;
  // The pending step still runs; the member stays where the join put it.
  step(1000);
  EXPECT_EQ(heard->notIn, 1);
  EXPECT_EQ(bob->status(), ConfMemberStatus::inCall);
  EXPECT_NE(std::find(conference->joinedMembers.begin(), conference->joinedMembers.end(), bob),
            conference->joinedMembers.end());
}

TEST_F(ConferenceNotifiesTest, InTheSpeakerLayoutARejectingMemberLeavesAtOnce) {
  auto conference = joinMeetingWith({kBob});
  conference->videoLayoutMode = ZelkVideoDisplayMode::speaker;
  heard->notIn = 0;
  world.reject(kMeetingCid, kBob, 1);
  clock.flush();
  EXPECT_TRUE(conference->galleryCache.pendingRemoval->empty());
  step(3000);
  // A single announcement even after three seconds shows that no removal step was left to run
  // later, unlike in the gallery.
  EXPECT_EQ(heard->notIn, 1);
}

TEST_F(ConferenceNotifiesTest, TheUsersOwnLeaveByReasonAndKeepalive) {
  // The same notify about the user is sent with different reasons. Reason 15 never ends the
  // meeting here. Reason 3 does so only without keepalive, with cause 2; with keepalive 1 it just
  // leaves its mark in the trace report.
  struct Case {
    const char* name;
    int64_t reason;
    int64_t keepalive;
    bool ends;
    std::optional<int64_t> cause;
    std::string dcrMsg;  // what the trace report holds afterwards
  };
  const std::vector<Case> cases = {
      {"reason 15 with keepalive 1", 15, 1, false, std::nullopt, ""},
      {"reason 15", 15, 0, false, std::nullopt, ""},
      {"reason 3 with keepalive 1: the report only", 3, 1, false, std::nullopt,
       "trans_current_client"},
      {"reason 3 with others left in the meeting", 3, 0, true, 2, ""},
  };
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf});
  world.join(kMeetingCid, kAlice);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = joinMeeting();
    // Emptied so that the text found afterwards can only come from this row's notify.
    conference->traceReport.dcrMsg.clear();
    pushNotify("leave_notify", {{"cid", std::to_string(kMeetingCid)},
                                {"uid", std::to_string(kSelf)},
                                {"plat", "mac"},
                                {"type", "0"},
                                {"media_type", "2"},
                                {"alive_num", "1"},
                                {"keepalive", std::to_string(c.keepalive)},
                                {"reason", std::to_string(c.reason)}},
               {}, false);
    step();
    EXPECT_EQ(conference->clientStatus() == ConfClientStatus::ended, c.ends);
    if (c.cause) {
      EXPECT_EQ(conference->disconnectCause, *c.cause);
    } else {
      EXPECT_EQ(conference->traceReport.dcrMsg, c.dcrMsg);
      EXPECT_EQ(service().currentConf, conference);
    }
    if (c.ends) {
      // The notify was pushed by hand and the service ended the meeting on its side, so the world
      // is told separately that the user is gone. The other rows are still in the meeting and
      // leave the regular way.
      world.leave(kMeetingCid, kSelf);
    } else {
      engine::detach(service().leaveConference(conference));
    }
    step(3000);
  }
}

TEST_F(ConferenceNotifiesTest, AnInterviewNamesItsInterviewersByRole) {
  const S s;
  // The tip uses the meeting's kind in lower case, so the expected text has to be built the same
  // way.
  std::string kind = s.video_conference();
  std::transform(kind.begin(), kind.end(), kind.begin(), ::tolower);
  auto conference = joinMeetingWith({kBob});
  conference->meetingSource = MeetingSource::interview;
  // Sends a join notify with the given person type and returns only the tips it caused, as the
  // earlier ones are cleared first. Type "1" stands for an interviewer here and "0" for a
  // candidate.
  const auto joinAs = [&](int64_t uid, const char* name, const char* personType) {
    heard->tips.clear();
    pushNotify("join_notify",
               {{"cid", std::to_string(kMeetingCid)},
                {"uid", std::to_string(uid)},
                {"plat", "mac"},
                {"type", "0"},
                {"media_type", "2"},
                {"meeting", "1"},
                {"alive_num", "3"}},
               std::string("<join_notify><member imid=\"") + std::to_string(uid) + "\" name=\"" +
                   name + "\" display_name=\"" + name + "\" status=\"4\" person_type=\"" +
                   personType + "\"/></join_notify>",
               false);
    step();
    return heard->tips;
  };
  // One interviewer: the role alone.
  EXPECT_EQ(joinAs(kBob, "Bob", "1"),
            (std::vector<std::string>{s.video_Interviewer() + " " + s.conf_joined() + kind}));
  // With two, each carries its order.
  conference->getMemberById(kAlice)->personType = MeetingPersonType::staff;
  // Alice's type was set directly on the record, so the numbering has to be redone by hand before
  // the count and the order tags are right.
  conference->handleInterviewOrderTag();
  ASSERT_EQ(conference->interviewerCount, 2);
  const int64_t bobOrder = conference->getMemberById(kBob)->orderTag;
  EXPECT_EQ(joinAs(kBob, "Bob", "1"),
            (std::vector<std::string>{s.video_Interviewer() + std::to_string(bobOrder) + " " +
                                      s.conf_joined() + kind}));
  // Another candidate keeps the name.
  constexpr int64_t kCarol = 10004;
  User carol;
  carol.imid = kCarol;
  carol.displayName = "Carol";
  directory.users_[kCarol] = carol;
  EXPECT_EQ(joinAs(kCarol, "Carol", "0"),
            (std::vector<std::string>{"Carol " + s.conf_joined() + kind}));
}

TEST_F(ConferenceNotifiesTest, AVoiceOnlyNotifyOfAnotherConferenceChangesNothing) {
  auto conference = joinMeetingWith({kBob});
  const size_t members = conference->allMembersList().size();
  // Bob is a member of the current meeting too, and the foreign notifies are about him. He must
  // remain waiting here, since the conference id decides whom a notify concerns. With media type 0
  // nothing is passed on, with 2 the host's bar gets one update.
  struct Case {
    const char* command;
    std::string mediaType;
    std::string body;
    size_t bars;
  };
  const std::string joined = "<join_notify><member imid=\"10003\" status=\"4\"/></join_notify>";
  const std::string added =
      "<conference><inviter imid=\"10003\" name=\"Bob\" status=\"4\"/><member_set>"
      "<member imid=\"10001\" name=\"Me\" status=\"1\"/></member_set></conference>";
  const std::vector<Case> cases = {
      {"join_notify", "0", joined, 0},
      {"leave_notify", "0", "", 0},
      {"add_member_notify", "0", added, 0},
      // A video one of another conference: the status bar hears it.
      {"join_notify", "2", joined, 1},
      {"leave_notify", "2", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.mediaType);
    host.clearSent();
    sent.clear();
    pushNotify(c.command, {{"cid", "770099"},
                           {"uid", std::to_string(kBob)},
                           {"plat", "mac"},
                           {"type", "0"},
                           {"media_type", c.mediaType},
                           {"meeting", "1"},
                           {"alive_num", "2"}},
               c.body, false);
    step();
    EXPECT_EQ(bars(), c.bars);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(service().currentConf, conference);
    EXPECT_EQ(conference->allMembersList().size(), members);
    EXPECT_EQ(conference->getMemberById(kBob)->status(), ConfMemberStatus::waiting);
  }
}

}  // namespace
