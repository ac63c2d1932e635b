/*
 * Covers the conference model itself: status changes, member lookup and merging, room suggestions,
 * the current member, text output and the server clock. Helpers build members either loose or
 * already joined, and the tests compare pointers as well as values, since the model is expected to
 * update the stored member object instead of replacing it. Time comes from the fixture's virtual
 * clock, so durations and time-outs are exact. The server time tests also script the host's
 * answers and let the clock run to deliver them.
 */
#include "app/meeting/model/data/conference.h"

#include "app/meeting/model/tests/model_test_support.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/testing/host_api_script.h"

namespace {
class ConferenceTest : public MeetingModelTest {
 protected:
  // Makes a loose member named after its uid, such as "m2". Nothing is registered with a
  // conference, so the test decides which collections will hold it.
  MemberPtr member(int64_t uid, ConfMemberStatus status = ConfMemberStatus::inCall) {
    auto m = ConferenceMember::create(uid, std::nullopt, "m" + std::to_string(uid));
    m->setStatus(status);
    return m;
  }
  // Enters the member in the map and the joined list alike, as the model keeps two collections
  // that the lookups read separately.
  MemberPtr join(Conference& c, int64_t uid) {
    auto m = member(uid);
    c.allMembersMap.put(uid, m);
    c.joinedMembers.push_back(m);
    return m;
  }
};
}  // namespace

TEST_F(ConferenceTest, freshConference) {
  Conference c;
  EXPECT_EQ(c.cid, 0);
  // The status is unset at first, which is distinct from idle and counts as not started.
  EXPECT_FALSE(c.clientStatus());
  EXPECT_FALSE(c.isStarted());
  EXPECT_FALSE(c.isMultiPersonStyle());
  EXPECT_TRUE(c.isMultiCall());
  EXPECT_EQ(c.disconnectCause, -1);
  EXPECT_EQ(c.startTime, clock.now());
  // The start time was taken from the same virtual clock, so advancing it by 2500 ms gives a
  // duration of exactly 2500.
  clock.advance(2500);
  EXPECT_EQ(c.getCallDuration(), 2500);
}

TEST_F(ConferenceTest, clientStatusPredicates) {
  using S = ConfClientStatus;
  struct Case {
    S status;
    bool started, active, incoming, connected, outGoing, waitingMaster;
  };
  // A status can satisfy several predicates: connected is started, connected and outgoing at once.
  // Redirecting to the phone network counts as not started, like idle and ended.
  const Case cases[] = {
      {S::idle, false, false, false, false, false, false},
      {S::connecting, true, false, false, false, true, false},
      {S::connected, true, false, false, true, true, false},
      {S::incoming, true, false, true, false, false, false},
      {S::joining, true, false, false, false, false, false},
      {S::onGoing, true, true, false, false, false, false},
      {S::waitingMasterJoin, true, false, false, false, false, true},
      {S::redirectingPstn, false, false, false, false, false, false},
      {S::ended, false, false, false, false, false, false},
  };
  for (const auto& k : cases) {
    Conference c;
    c.setClientStatus(k.status);
    SCOPED_TRACE(enumText(k.status));
    EXPECT_EQ(c.isStarted(), k.started);
    EXPECT_EQ(c.isActive(), k.active);
    EXPECT_EQ(c.isInComing(), k.incoming);
    EXPECT_EQ(c.isConnected(), k.connected);
    // An outgoing call that rings is the connected status here; connecting satisfies isOutGoing()
    // but not isOutCalling().
    EXPECT_EQ(c.isOutCalling(), k.connected);
    EXPECT_EQ(c.isOutGoing(), k.outGoing);
    EXPECT_EQ(c.isWaitingMasterJoin(), k.waitingMaster);
    EXPECT_EQ(c.isDisconnected(), k.status == S::ended);
  }
}

TEST_F(ConferenceTest, clientStatusSetterRules) {
  Conference c;
  c.setClientStatus(ConfClientStatus::onGoing);
  c.setClientStatus(ConfClientStatus::ended);
  // Ended is final: this third call is dropped whole, so the previous status also stays onGoing
  // instead of becoming ended.
  c.setClientStatus(ConfClientStatus::onGoing);
  EXPECT_EQ(c.clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(c.previousClientStatus(), ConfClientStatus::onGoing);
  EXPECT_TRUE(c.hasBeenOnGoing);
  Conference again;
  again.setClientStatus(ConfClientStatus::joining);
  // Setting the same status again is not skipped. It moves joining into the previous status, which
  // was unset after the first call.
  again.setClientStatus(ConfClientStatus::joining);
  EXPECT_EQ(again.previousClientStatus(), ConfClientStatus::joining);
  EXPECT_FALSE(again.hasBeenOnGoing);
}

TEST_F(ConferenceTest, entryMediaTypeIsTakenOnce) {
  Conference c;
  c.setEntryMediaType(ConfEntryMediaType::audio);
  // The first known type wins, so the later video is ignored.
  c.setEntryMediaType(ConfEntryMediaType::video);
  EXPECT_EQ(c.entryMediaType(), ConfEntryMediaType::audio);
  Conference d;
  // Unknown does not use up the one assignment, so a real type can still follow it.
  d.setEntryMediaType(ConfEntryMediaType::unknown);
  EXPECT_EQ(d.entryMediaType(), ConfEntryMediaType::unknown);
  d.setEntryMediaType(ConfEntryMediaType::video);
  EXPECT_EQ(d.entryMediaType(), ConfEntryMediaType::video);
}

TEST_F(ConferenceTest, getMemberCreatesAndFills) {
  addUser(2, "Bo");
  addContact("555", "Pat");

  Conference c;
  // Uid 0 yields a usable member that is not stored; otherwise unrelated callers without an id
  // would share one map entry.
  auto zero = c.getMember(0);
  EXPECT_TRUE(c.allMembersMap.empty());
  EXPECT_EQ(zero->uid, 0);
  auto m = c.getMember(2);
  EXPECT_EQ(m->displayName, "Bo");
  // The second request returns the same object, so state set on a member is seen by whoever asks
  // later.
  EXPECT_EQ(c.getMember(2), m);
  // This uid is above 2147483647, the largest signed 32-bit value, so it has to stay 64 bits wide
  // on its way through the map.
  auto phoneMember = ConferenceMember::create(4110000001, std::nullopt, "", "555");
  phoneMember->plat = "pstn";
  auto got = c.getMember(4110000001, phoneMember);
  // A member passed in is stored itself, not copied, and its contact name is filled in from the
  // phone number.
  EXPECT_EQ(got, phoneMember);
  EXPECT_EQ(got->phoneContactName, "Pat");
  EXPECT_EQ(c.allMembersMap.size(), 2u);
}

TEST_F(ConferenceTest, lookups) {
  Conference c;
  auto a = member(2);
  a->phone = "555";
  auto b = member(3);
  b->phone = "555";
  b->roomId = "r-1";
  auto tv = member(4);
  c.allMembersMap.put(2, a);
  c.allMembersMap.put(3, b);
  c.allMembersMap.put(4, tv);
  // Two members share the number 555 and the later one is returned. The "lync" case below depends
  // on the same rule.
  EXPECT_EQ(c.getMemberByPhoneNum("555"), b);
  EXPECT_EQ(c.getMemberByPhoneNum("556"), nullptr);

  struct Case {
    const char* label;
    ConferenceRoom room;
    MemberPtr want;
  };
  ConferenceRoom byOsk;
  byOsk.oskUid = 4;
  // The first device uid, 99, matches nobody, so the search goes on to the second one, 2, and
  // finds a.
  ConferenceRoom byBox;
  byBox.oskUid = 99;
  byBox.quorbUid = 2;
  // The room id alone would match b, yet a room without any device uid or number is not looked up
  // at all.
  ConferenceRoom noNumbers;
  noNumbers.roomId = "r-1";
  ConferenceRoom byLync;
  byLync.lyncNum = "555";
  ConferenceRoom byRoomId;
  byRoomId.roomId = "r-1";
  // A number that is set but empty is enough to let the search proceed; the match then comes from
  // the room id.
  byRoomId.ciscoNum = "";
  ConferenceRoom noMatch;
  noMatch.roomId = "r-9";
  noMatch.lyncNum = "000";
  const Case cases[] = {{"set-top uid", byOsk, tv},         {"box uid", byBox, a},
                        {"no numbers", noNumbers, nullptr}, {"lync, last match", byLync, b},
                        {"room id", byRoomId, b},           {"nothing", noMatch, nullptr}};
  for (const auto& k : cases) EXPECT_EQ(c.getMemberByRoom(k.room), k.want) << k.label;
}

TEST_F(ConferenceTest, collectionsAndOpposites) {
  Conference c;
  auto self = join(c, kSelf);
  auto other = join(c, 2);
  EXPECT_EQ(c.anyOtherMember(), other);
  EXPECT_EQ(c.getJoinedOpposite(), other);
  EXPECT_EQ(c.getDoubleConfOpposite(), other);
  EXPECT_EQ(c.getMasterMember(), other);
  auto waiting = member(3, ConfMemberStatus::waiting);
  auto noAnswer = member(4, ConfMemberStatus::noResponse);
  auto waitingJoin = member(5, ConfMemberStatus::waitingJoin);
  // These three enter the map alone. The joined list stays at two, yet the conference now has
  // multi-person style and no double-call opposite.
  for (auto& m : {waiting, noAnswer, waitingJoin}) c.allMembersMap.put(m->uid, m);
  EXPECT_EQ(c.waitingMembers(), std::vector<MemberPtr>{waiting});
  // Two of the three statuses count as being called, whereas waitingMembers() takes one of them.
  EXPECT_EQ(c.batchCallCount(), 2);
  EXPECT_TRUE(c.isMultiPersonStyle());
  EXPECT_EQ(c.getDoubleConfOpposite(), nullptr);
  EXPECT_EQ(c.allMembersList().size(), 5u);
  EXPECT_FALSE(c.containCiscoOriTV());
  // This platform text on one member is enough to mark the conference as containing such a device.
  other->plat = "mrlat";
  EXPECT_TRUE(c.containCiscoOriTV());
}

TEST_F(ConferenceTest, masterMember) {
  Conference c;
  auto self = join(c, kSelf);
  c.assignCurrentMember(self);
  join(c, 2);
  auto third = join(c, 3);
  auto autoMaster = member(4, ConfMemberStatus::waiting);
  // An automatic master who is not in the call is passed over, and with three people joined the
  // choice falls on self. Once he is in the call he is taken, and a forced master goes before
  // both.
  c.autoMasterMember = autoMaster;
  EXPECT_EQ(c.getMasterMember(), self);
  autoMaster->setStatus(ConfMemberStatus::inCall);
  EXPECT_EQ(c.getMasterMember(), autoMaster);
  c.forceMasterMember = third;
  EXPECT_EQ(c.getMasterMember(), third);
  // Without members the result is null, so callers have to expect no master.
  Conference alone;
  EXPECT_EQ(alone.getMasterMember(), nullptr);
}

TEST_F(ConferenceTest, doubleCallee) {
  struct Case {
    int joined, notJoined;
    bool meeting;
    int64_t want;  // 0 for none
  };
  // A callee exists when exactly two people are counted over both lists and self has joined: 1 + 1
  // gives the one not joined, 2 + 0 the other joined one. Three people, one person, two who have
  // not joined or a meeting give none.
  const Case cases[] = {{1, 1, false, 100}, {2, 0, false, 2}, {0, 2, false, 0},
                        {1, 1, true, 0},    {2, 1, false, 0}, {1, 0, false, 0}};
  for (const auto& k : cases) {
    Conference c;
    c.isMeeting = k.meeting;
    // The first joined member is self and the second uid 2; those not joined start at 100, so the
    // uid tells from which list the callee came.
    for (int i = 0; i < k.joined; ++i) c.joinedMembers.push_back(member(i == 0 ? kSelf : 2));
    for (int i = 0; i < k.notJoined; ++i) c.notJoinedMembers.push_back(member(100 + i));
    auto got = c.getDoubleCalleeMember();
    EXPECT_EQ(got ? got->uid : 0, k.want) << k.joined << "/" << k.notJoined;
  }
}

TEST_F(ConferenceTest, mergingMembers) {
  Conference c;
  auto old = member(2, ConfMemberStatus::waiting);
  old->displayName = "Old";
  old->roomInfo = std::make_shared<ConferenceRoom>();
  old->plat = "pc";
  c.allMembersMap.put(2, old);
  auto fresh = ConferenceMember::create(2, std::nullopt, "");
  fresh->setStatus(ConfMemberStatus::inCall);
  fresh->roomInfo = std::make_shared<ConferenceRoom>();
  fresh->roomInfo->roomId = "r-2";
  fresh->plat = "";
  fresh->version = "9";
  fresh->isCohost = true;
  // More than a question: when the uid is known, the call also merges the new data into the stored
  // member. Tests that just want to know of a member should use getMemberById().
  EXPECT_TRUE(c.containMember(fresh));
  EXPECT_EQ(fresh->displayName, "Old");  // an empty show name takes the old one
  EXPECT_EQ(old->displayName, "Old");
  EXPECT_EQ(old->roomInfo->roomId, "r-2");
  // Empty incoming text does not erase what is known, so "pc" survives, while the filled-in
  // version "9" is taken over.
  EXPECT_EQ(old->plat, "pc");
  EXPECT_EQ(old->version, "9");
  EXPECT_EQ(old->status(), ConfMemberStatus::inCall);
  EXPECT_TRUE(old->isCohost);
  auto renamed = ConferenceMember::create(2, std::nullopt, "New");
  c.addMultiConfCallMember(renamed);
  // Adding a known uid keeps the stored object and copies the new name into it, so pointers held
  // in other lists stay current.
  EXPECT_EQ(c.getMemberById(2), old);
  EXPECT_EQ(old->displayName, "New");
  auto newcomer = member(3);
  c.addMultiConfCallMember(newcomer);
  EXPECT_EQ(c.getMemberById(3), newcomer);
}

TEST_F(ConferenceTest, suggestedRoomsGiveWayToTheirMember) {
  Conference c;
  // Suggested rooms are member entries with uid 0, identified by their room data. The device uid
  // and the number are optional, so each entry can be matched in a different way.
  auto roomEntry = [](const char* roomId, std::optional<int64_t> osk, const char* lync) {
    auto e = ConferenceMember::create(0, std::nullopt, "");
    e->roomId = roomId;
    e->roomInfo = std::make_shared<ConferenceRoom>();
    e->roomInfo->roomId = roomId;
    e->roomInfo->location = std::string("at ") + roomId;
    e->roomInfo->oskUid = osk;
    if (lync) e->roomInfo->lyncNum = lync;
    return e;
  };
  // Two entries share "r-1", but just the first has device uid 50. Removing the last match first
  // is what leaves that one for byDevice below.
  c.suggestMeetingRooms = {roomEntry("r-1", 50, nullptr), roomEntry("r-2", std::nullopt, "777"),
                           roomEntry("r-1", std::nullopt, nullptr)};
  auto byId = member(60);
  byId->roomId = "r-1";
  byId->roomInfo = std::make_shared<ConferenceRoom>();
  c.addConfAllMember(byId);
  ASSERT_EQ(c.suggestMeetingRooms.size(), 2u);  // the last "r-1" entry went
  EXPECT_EQ(byId->roomInfo->location, "at r-1");
  // This member has no room id. His uid 50 equals the device uid of the remaining "r-1" entry,
  // from which he receives both the id and the room.
  auto byDevice = member(50);
  c.addConfAllMember(byDevice);
  EXPECT_EQ(byDevice->roomId, "r-1");
  ASSERT_TRUE(byDevice->roomInfo);
  auto byPhone = member(70);
  byPhone->phone = "777";
  c.addConfAllMember(byPhone);
  EXPECT_TRUE(c.suggestMeetingRooms.empty());
  // Called by the room's number, the member is that room.
  EXPECT_EQ(byPhone->roomId, "r-2");
  ASSERT_TRUE(byPhone->roomInfo);
  EXPECT_EQ(byPhone->roomInfo->location, "at r-2");
  EXPECT_EQ(c.allMembersMap.size(), 3u);
  // A null member has to be accepted without a crash.
  c.addConfAllMember(nullptr);
}

TEST_F(ConferenceTest, currentMember) {
  directory.current_->head = "me.png";
  directory.current_->roomId = "r-me";
  Conference c;
  // The flag has to be set before the update, as it decides the initial devices: closed by self in
  // a meeting, an open microphone in a call.
  c.isMeeting = true;
  c.updateCurrentMember();
  auto self = c.currentMember();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->uid, kSelf);
  EXPECT_EQ(self->displayName, "Me");
  EXPECT_EQ(self->head, "me.png");
  EXPECT_EQ(self->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(self->plat, "mac");
  EXPECT_EQ(self->micState, DeviceState::closeBySelf);
  EXPECT_EQ(self->camState, DeviceState::closeBySelf);
  EXPECT_EQ(self->roomId, "r-me");
  EXPECT_EQ(self->corpId, 1);
  EXPECT_EQ(c.getMemberById(kSelf), self);
  EXPECT_EQ(c.joinedMembers, std::vector<MemberPtr>{self});
  // A repeated update must not enter self twice in the joined list.
  c.updateCurrentMember();
  EXPECT_EQ(c.joinedMembers.size(), 1u);

  directory.current_->displayName.reset();
  Conference call;
  call.updateCurrentMember();
  EXPECT_EQ(call.currentMember()->displayName, "tarvo");
  EXPECT_EQ(call.currentMember()->micState, DeviceState::open);
  EXPECT_EQ(call.networkStatus(), MemberNetworkStatus::unKnow);
  // Without a current member there is no network status at all, unlike the unknown status of a
  // member not yet measured.
  EXPECT_EQ(Conference().networkStatus(), std::nullopt);
}

TEST_F(ConferenceTest, recordSceneAndText) {
  Conference c;
  // The live scene leaves the field unset; audio recording is stored as its wire text.
  c.setRecordScene(MultimediaScene::live);
  EXPECT_FALSE(c.recordScene);
  c.setRecordScene(MultimediaScene::audioRecording);
  EXPECT_EQ(c.recordScene, "audio_recording");
  c.cid = 77;
  c.setClientStatus(ConfClientStatus::onGoing);
  c.meetingSource = MeetingSource::order;
  c.bookingInfo.invitationId = "inv";
  c.calledPosition = Json{{"x", 1}};
  // Unset values print as the word null, and the position prints its keys without quotes, unlike
  // JSON. The whole text is compared, so a change of order or spacing breaks the test.
  EXPECT_EQ(c.toString(),
            "confId: 77, confStatus:ConfClientStatus.onGoing, isPlaceholderConf:false, "
            "ending:false, beginTime:0, invitationId:inv, meetingSource:MeetingSource.order, "
            "engineInfo:null, position: {x: 1}");
}

// The clock read goes to the host API itself, past the traffic monitor.
TEST_F(ConferenceTest, serverTimeIsNotCountedAsAppTraffic) {
  app_testing::HostApiScript host;
  host.answerHostEvent("get_server_time", app_testing::HostApiScript::Value(int64_t(42)));
  auto& monitor = ChannelHostApiMonitor::instance();
  // Work already due gets its turn before the counters are cleared, so that it cannot be mistaken
  // for traffic of the clock read.
  clock.advance(10);
  monitor.frontToNACallTimes.clear();
  Conference c;
  auto future = c.getServerTime();
  clock.advance(10);
  ASSERT_TRUE(future.isCompleted());
  EXPECT_EQ(future.get(), 42.0);
  EXPECT_TRUE(monitor.frontToNACallTimes.empty());
  // Without this check an empty counter could also mean that the request was not sent at all.
  EXPECT_FALSE(host.sentMessages("get_server_time").empty());
}

TEST_F(ConferenceTest, serverTime) {
  app_testing::HostApiScript host;
  // Keeps the unanswered replies alive. They are completed at the end of the test, so that no
  // waiting request is left over.
  std::vector<engine::testing::ScriptedHost::Reply> held;
  const std::string kToHostMessage = "dev.front.hostapi.Api2Host.toHostMessage";
  Conference c;
  struct Case {
    const char* label;
    std::function<void()> script;
    int64_t advanceMs;
    std::optional<double> want;  // none: the local clock
    bool fails;
  };
  // Silence, an empty answer and a late answer fall back to the local clock; a channel error and
  // an absent handler make the future fail. The rows build on each other, since the host script
  // and its reply delay persist from row to row.
  const Case cases[] = {
      {"host answers an integer",
       [&] {
         host.answerHostEvent("get_server_time", app_testing::HostApiScript::Value(int64_t(42)));
       },
       10, 42.0, false},
      {"host answers a real",
       [&] { host.answerHostEvent("get_server_time", app_testing::HostApiScript::Value(7.5)); }, 10,
       7.5, false},
      {"host never answers",
       [&] {
         host.answerEventAsync(kToHostMessage, "get_server_time",
                               [&](const auto&, auto reply) { held.push_back(std::move(reply)); });
       },
       1000, std::nullopt, false},
      {"host answers nothing",
       [&] { host.answerHostEvent("get_server_time", app_testing::HostApiScript::Value()); }, 1000,
       std::nullopt, false},
      {"host answers too late",
       [&] {
         host.answerHostEvent("get_server_time", app_testing::HostApiScript::Value(int64_t(43)));
         // The reply comes 5000 ms after the request and the clock runs for 6000, so it does
         // arrive, but must no longer change the result.
         host.setReplyDelay(5000);
       },
       6000, std::nullopt, false},
      {"channel error",
       [&] {
         // Clears the delay of the previous row, which would hold the error back beyond the 10 ms
         // allowed here.
         host.setReplyDelay(0);
         host.failHostEvent("get_server_time", "channel-error");
       },
       10, std::nullopt, true},
      {"host without a handler", [&] { host.ignoreHostEvent("get_server_time"); }, 10, std::nullopt,
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    k.script();
    // Taken before the request, because the fallback is expected to equal this moment plus the
    // time-out.
    const int64_t askedAt = clock.now();
    auto future = c.getServerTime();
    clock.advance(k.advanceMs);
    ASSERT_TRUE(future.isCompleted()) << k.label;
    EXPECT_EQ(future.hasError(), k.fails) << k.label;
    // get() would throw the stored error, so a failed case ends here.
    if (k.fails) continue;
    double got = future.get();
    if (k.want) {
      EXPECT_EQ(got, *k.want) << k.label;
    } else {
      // The local clock is read when the time-out fires, not when the test looks. Asking at 1000
      // with a limit of L gives 1000 + L, however much further the clock was advanced.
      EXPECT_EQ(got, double(askedAt + Conference::kServerTimeTimeoutMs)) << k.label;
    }
  }
  auto sent = host.sentMessages("get_server_time");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].msgType, "front_msg_type_normal");
  // The held asks end as the host connection ends them when it closes, with an
  // empty reply: the ask that waits on one finishes instead of staying behind.
  for (auto& reply : held) reply(std::nullopt);
  // Lets the requests released above run to their end before the local objects go away.
  clock.flush();
}
