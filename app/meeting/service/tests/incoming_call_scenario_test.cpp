// Being called, against the scenario world and the RTC stand-in: the ring,
// the notice that opens the incoming-call window, a second call while one
// rings or runs, the short wait for the RTC engine, the ring time-out, and
// the media key of an encrypted meeting obtained from another member with
// the host's security stand-in. Time moves in small steps.
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_encrypt_service.h"
#include "platform/host/media_security_standin.h"

namespace {

using namespace meeting_testing;

constexpr int64_t kCallCid = 660001;

class IncomingCallTest : public MeetingWorldTest {
 protected:
  IncomingCallTest() {
    VoipConfig::multiVoipIncomingTimeout = 55;
    // Keep the notifies the world pushes, so a test can push one again.
    world.setPacketSink([this, kept = notifies](const service::TcpPacket& packet) {
      if (!connected) return;
      if (packet.notify) kept->push_back(packet);
      auto response = toBaseResponse(packet);
      if (tamper) tamper(response);
      engine::post([this, response] { host.onTCPResponse(response); });
    });
    host.answerHostEvent("meeting_encrypt_manager", [this](const Front2NAMessage& m) {
      return security.answer(m.params.value_or(""));
    });
  }

  // What is still due runs while the security stand-in is alive.
  ~IncomingCallTest() override { clock.runUntilIdle(); }

  void step(int64_t ms = 50) { clock.advance(ms); }

  const service::TcpPacket& lastNotify(const std::string& command) const {
    for (auto it = notifies->rbegin(); it != notifies->rend(); ++it)
      if (it->command == command) return *it;
    throw std::logic_error("no " + command);
  }
  // The create notify again, for another cid when one is given.
  void pushCreateAgain(std::optional<int64_t> cid = std::nullopt) {
    service::TcpPacket p = lastNotify("create_notify");
    if (cid)
      for (auto& [k, v] : p.heads)
        if (k == "cid") v = std::to_string(*cid);
    host.onTCPResponse(toBaseResponse(p));
  }
  std::vector<int64_t> announcedCids() const {
    std::vector<int64_t> out;
    for (const auto& c : hostCommands("on_new_conference_incoming"))
      out.push_back(c["conf_info"]["cid"].get<int64_t>());
    return out;
  }
  size_t ringPlays() const {
    return std::count_if(ring->lines.begin(), ring->lines.end(),
                         [](const std::string& l) { return l.rfind("play ", 0) == 0; });
  }
  void joinRunningMeeting() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    step();
    engine::detach(service().joinConference(meetingRecord()));
    step(3000);
    ASSERT_EQ(service().currentConf->clientStatus(), ConfClientStatus::onGoing);
  }

  // Alice adds the member written as this XML element to the running meeting.
  void pushAddedByAlice(const std::string& memberElement) {
    pushNotify("add_member_notify",
               {{"cid", std::to_string(kMeetingCid)},
                {"uid", std::to_string(kAlice)},
                {"id", std::to_string(kMeetingNumber)},
                {"meeting", "1"},
                {"type", "0"}},
               "<conference><inviter imid=\"10002\" name=\"Alice\" status=\"4\"/><member_set>" +
                   memberElement + "</member_set></conference>",
               false);
  }

  std::shared_ptr<std::vector<service::TcpPacket>> notifies =
      std::make_shared<std::vector<service::TcpPacket>>();
  devhost::MediaSecurityStandin security;
};

TEST_F(IncomingCallTest, AnIncomingCallRingsAndOpensTheWindow) {
  world.startCall(kCallCid, kAlice, kSelf);
  step();
  auto& current = *service().currentConf;
  EXPECT_EQ(current.cid, kCallCid);
  EXPECT_EQ(current.clientStatus(), ConfClientStatus::incoming);
  EXPECT_EQ(current.callDirection, 1);
  EXPECT_EQ(current.entry, VoipEntry::added_by_inviter);
  ASSERT_TRUE(current.inviter);
  EXPECT_EQ(current.inviter->uid, kAlice);
  EXPECT_EQ(current.traceReport.joinType, 2);
  EXPECT_EQ(service().cidNeedStopRing, (std::vector<int64_t>{kCallCid}));
  EXPECT_EQ(ringPlays(), 1u);
  // The RTC engine knew the call, so the window opens without the 1 s wait.
  EXPECT_EQ(announcedCids(), (std::vector<int64_t>{kCallCid}));
  const Json notice = hostCommands("on_new_conference_incoming")[0];
  EXPECT_TRUE(notice["members"].is_array());
  EXPECT_FALSE(notice["members"].empty());
  // The ringing receipt goes to the service.
  bool receipt = false;
  for (const auto& s : sent)
    receipt = receipt || (s.key == "multimedia:status" && s.head("status") == "5");
  EXPECT_TRUE(receipt);
  EXPECT_TRUE(logged("1st calling, need play ring, cid:660001"));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(IncomingCallTest, TheRingTimeOutRejectsWithReason4) {
  for (const int64_t configured : {int64_t{55}, int64_t{0}}) {
    SCOPED_TRACE(configured);
    VoipConfig::multiVoipIncomingTimeout = configured;
    // The configured time, 0 included: a 0 refuses the call at once.
    const int64_t expected = configured * 1000;
    const int64_t cid = kCallCid + configured;
    sent.clear();
    world.startCall(cid, kAlice, kSelf);
    step();
    auto call = service().currentConf;
    ASSERT_EQ(call->cid, cid);
    if (expected > 0) {
      step(expected - 200);
      EXPECT_EQ(call->clientStatus(), ConfClientStatus::incoming);
    }
    step(200);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().key, "multimedia:reject");
    EXPECT_EQ(sent.back().head("reason"), "4");
    EXPECT_EQ(call->clientStatus(), ConfClientStatus::ended);
    EXPECT_EQ(call->disconnectCause, 9);
    step(5000);
  }
}

TEST_F(IncomingCallTest, ASecondCallWhileOnGoingOpensTheWindowWithoutRing) {
  joinRunningMeeting();
  auto running = service().currentConf;
  ring->lines.clear();
  world.startCall(kCallCid, kBob, kSelf);
  step();
  EXPECT_EQ(service().currentConf, running);
  ASSERT_TRUE(service().secondConference);
  EXPECT_EQ(service().secondConference->cid, kCallCid);
  EXPECT_EQ(ringPlays(), 0u);
  EXPECT_EQ(announcedCids(), (std::vector<int64_t>{kCallCid}));
  EXPECT_TRUE(logged("2nd calling, 1st is ongoing, needn't play ring."));
  EXPECT_EQ(running->clientStatus(), ConfClientStatus::onGoing);
}

TEST_F(IncomingCallTest, TheSameCidTwiceWhileRingingRingsOnce) {
  world.startCall(kCallCid, kAlice, kSelf);
  step();
  ASSERT_EQ(service().currentConf->cid, kCallCid);
  pushCreateAgain();
  step();
  EXPECT_EQ(service().cidNeedStopRing, (std::vector<int64_t>{kCallCid}));
  EXPECT_EQ(ringPlays(), 1u);
  EXPECT_TRUE(logged("2nd calling, 1st is still calling, already have cid:660001"));
  // A different call while the first still rings rings as well.
  pushCreateAgain(kCallCid + 1);
  step();
  EXPECT_EQ(service().cidNeedStopRing, (std::vector<int64_t>{kCallCid, kCallCid + 1}));
  EXPECT_EQ(ringPlays(), 2u);
  EXPECT_EQ(service().currentConf->cid, kCallCid);
}

TEST_F(IncomingCallTest, WithoutTheRtcEngineTheWindowOpensAfterOneSecond) {
  world.startCall(kCallCid, kAlice, kSelf);
  step();
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);
  host.clearSent();
  // A call the RTC stand-in never heard of.
  pushCreateAgain(770077);
  clock.flush();
  ASSERT_EQ(service().currentConf->cid, 770077);
  clock.advance(999);
  EXPECT_TRUE(announcedCids().empty());
  clock.advance(1);
  EXPECT_EQ(announcedCids(), (std::vector<int64_t>{770077}));
  EXPECT_TRUE(logged("wait SDK inComingCall timeout cid:770077"));
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);

  // A call that ends within the second is never announced.
  host.clearSent();
  pushCreateAgain(770078);
  clock.flush();
  clock.advance(500);
  engine::detach(service().rejectConference(service().currentConf));
  clock.advance(600);
  EXPECT_TRUE(announcedCids().empty());
  EXPECT_TRUE(logged("等待sdk回调期间会议结束,无需通知端来电 cid:770078"));
  step(3000);

  // The RTC wrapper holds one waiter, and the next call the engine announces
  // reaches it whatever its room: another call coming in as the second
  // meanwhile ends the wait for this one at once.
  host.clearSent();
  pushCreateAgain(770079);
  clock.flush();
  ASSERT_EQ(service().currentConf->cid, 770079);
  clock.advance(400);
  world.startCall(kCallCid + 7, kBob, kSelf);
  clock.advance(100);
  EXPECT_EQ(announcedCids(), (std::vector<int64_t>{770079, kCallCid + 7}));
  clock.advance(500);
  EXPECT_EQ(announcedCids(), (std::vector<int64_t>{770079, kCallCid + 7}));
  EXPECT_FALSE(logged("wait SDK inComingCall timeout cid:770079"));
  engine::detach(service().handleConferenceEndState(1, "test"));
  step(3000);
}

TEST_F(IncomingCallTest, BeingAddedToARunningMeetingRingsLikeACall) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kBob});
  world.join(kMeetingCid, kAlice);
  world.invite(kMeetingCid, kSelf, kAlice);
  step();
  auto& current = *service().currentConf;
  EXPECT_EQ(current.cid, kMeetingCid);
  EXPECT_EQ(current.oppositeId, kMeetingNumber);
  EXPECT_EQ(current.clientStatus(), ConfClientStatus::incoming);
  EXPECT_EQ(current.entry, VoipEntry::added_by_inviter);
  EXPECT_EQ(current.traceReport.joinType, 4);
  ASSERT_TRUE(current.inviter);
  EXPECT_EQ(current.inviter->uid, kAlice);
  EXPECT_EQ(ringPlays(), 1u);
  EXPECT_EQ(announcedCids(), (std::vector<int64_t>{kMeetingCid}));
}

TEST_F(IncomingCallTest, AMemberAddedByAnotherWhoNeverAnswersLeavesTheGalleryLater) {
  constexpr int64_t kCarol = 10004;
  constexpr int64_t kDave = 10005;
  joinRunningMeeting();
  auto& current = *service().currentConf;
  struct Counter : ZelkConferenceServiceDelegate {
    int notIn = 0;
    void onNotInMemberChanged() override { ++notIn; }
  };
  auto counter = std::make_shared<Counter>();
  service().registerListener(counter);
  // Alice adds Carol, later Dave; neither answers.
  auto pushAdded = [&](int64_t uid, const char* name) {
    pushAddedByAlice("<member imid=\"" + std::to_string(uid) + "\" name=\"" + name +
                     "\" status=\"1\"/>");
  };
  for (const bool gallery : {true, false}) {
    SCOPED_TRACE(gallery ? "gallery" : "speaker");
    current.videoLayoutMode =
        gallery ? ZelkVideoDisplayMode::gallery : ZelkVideoDisplayMode::speaker;
    const int64_t uid = gallery ? kCarol : kDave;
    pushAdded(uid, gallery ? "Carol" : "Dave");
    MemberPtr added = current.getMemberById(uid);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->status(), ConfMemberStatus::waiting);
    counter->notIn = 0;
    step(59'000);
    EXPECT_EQ(added->status(), ConfMemberStatus::waiting);
    const int beforeTimeOut = counter->notIn;
    step(1'000);
    EXPECT_EQ(added->status(), ConfMemberStatus::noResponse);
    EXPECT_EQ(counter->notIn, beforeTimeOut + 1);
    // The gallery keeps the unanswered member a moment longer, then tells
    // the member list once more; the speaker view drops it at once.
    EXPECT_EQ(current.galleryCache.pendingRemoval->size(), gallery ? 1u : 0u);
    step(2'000);
    EXPECT_TRUE(current.galleryCache.pendingRemoval->empty());
    EXPECT_EQ(counter->notIn, beforeTimeOut + (gallery ? 2 : 1));
  }
}

TEST_F(IncomingCallTest, ARoomAddedByItsNumberLeavesTheSuggestionsAsThatRoom) {
  joinRunningMeeting();
  auto& current = *service().currentConf;
  auto suggested = ConferenceMember::create(0, std::nullopt, "Tower R2");
  suggested->roomId = "room-r2";
  suggested->roomInfo = std::make_shared<ConferenceRoom>();
  suggested->roomInfo->roomId = "room-r2";
  suggested->roomInfo->name = "Tower R2";
  suggested->roomInfo->location = "Tower 2F";
  suggested->roomInfo->ciscoNum = "6102";
  current.suggestMeetingRooms = {suggested};
  // Alice calls the room's Cisco endpoint into the meeting by its number.
  pushAddedByAlice(
      "<member imid=\"4110000123\" name=\"6102\" phone=\"6102\" plat=\"cisco\" status=\"1\"/>");
  MemberPtr added = current.getMemberById(4110000123);
  ASSERT_TRUE(added);
  EXPECT_TRUE(current.suggestMeetingRooms.empty());
  EXPECT_EQ(added->roomId, "room-r2");
  ASSERT_TRUE(added->roomInfo);
  EXPECT_EQ(added->roomInfo->name, "Tower R2");
  EXPECT_EQ(added->roomInfo->location, "Tower 2F");
}

TEST_F(IncomingCallTest, AVoiceOnlyCallIsIgnored) {
  world.startCall(kCallCid, kAlice, kSelf, 0);
  step();
  EXPECT_NE(service().currentConf->cid, kCallCid);
  EXPECT_TRUE(announcedCids().empty());
  EXPECT_EQ(ringPlays(), 0u);
}

class EncryptedMeetingTest : public IncomingCallTest {
 protected:
  EncryptedMeetingTest() {
    // No member's client in the world holds this meeting's key: the tests
    // answer as the members themselves.
    world.scheduleMeeting(cid, "Secret", kAlice, kMeetingNumber, {kSelf, kBob}).encrypt = true;
    world.join(cid, kAlice);
    step();
    sent.clear();
    VoipMeetingEncryptConfig::reqTimeoutMs = 3000;
    VoipMeetingEncryptConfig::retryTimes = 2;
  }

  std::shared_ptr<Conference> joinEncrypted() {
    auto c = meetingRecord(cid);
    c->encrypt = true;
    engine::detach(service().joinConference(c));
    step();
    return c;
  }
  const Sent* lastSyncKey(const std::string& action) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->key == "multimedia:sync_key" && it->head("action") == action) return &*it;
    return nullptr;
  }
  void pushSyncKey(std::vector<std::pair<std::string, std::string>> heads, std::string body) {
    pushNotify("sync_key_notify", std::move(heads), std::move(body), false);
    step();
  }

  // The engine's key store outlives a test: each meeting is a new one.
  static inline int64_t nextCid = 550001;
  const int64_t cid = nextCid++;
  devhost::MediaSecurityStandin alice;
  devhost::MediaSecurityStandin bob;
};

TEST_F(EncryptedMeetingTest, WithoutACertificateTheJoinEndsWithTheKeyError) {
  // The host's security module has no certificate and cannot make one.
  host.answerHostEvent("meeting_encrypt_manager", [](const Front2NAMessage&) { return Value(); });
  logs.clear();
  auto conference = joinEncrypted();
  step(100);
  EXPECT_EQ(lastSyncKey("ask"), nullptr);
  EXPECT_TRUE(logged("generateConfKey error"));
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conference->disconnectCause, 1);
  EXPECT_TRUE(logged("context = joinConference generateConfKey error"));
}

// The cid of a sync-key notify is a number or absent; any other text fails the
// notify's handling, which the engine's report gets, and changes nothing.
TEST_F(EncryptedMeetingTest, ASyncKeyNotifyWhoseCidIsNoNumberFailsItsHandling) {
  auto conference = joinEncrypted();
  const Sent* ask = lastSyncKey("ask");
  ASSERT_NE(ask, nullptr);
  uncaught.clear();
  pushSyncKey({{"uid", std::to_string(kAlice)},
               {"action", "ack"},
               {"plat", "mac"},
               {"sync_id", ask->head("sync_id")},
               {"busi_info", std::to_string(cid) + "x"},
               {"sync_from", "auto"},
               {"reason", "0"}},
              "");
  step(100);
  EXPECT_EQ(uncaught, std::vector<std::string>{"not an integer: \"" + std::to_string(cid) + "x\""});
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::joining);
  EXPECT_EQ(rtcCount("joinConf"), 0);
}

TEST_F(EncryptedMeetingTest, TheKeyComesFromAnotherMemberAndTheJoinGoesOn) {
  auto conference = joinEncrypted();
  const Sent* ask = lastSyncKey("ask");
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->head("busi_info"), std::to_string(cid));
  EXPECT_EQ(ask->head("sync_from"), "auto");
  EXPECT_EQ(ask->head("cert_type"), "0");
  EXPECT_EQ(ask->body, security.publicCert());
  EXPECT_EQ(ask->head("md5"), ZelkMeetingEncryptService::_generateMD5(ask->body));
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::joining);
  EXPECT_EQ(rtcCount("joinConf"), 0);

  // Alice holds the key and seals it for the certificate of the ask.
  const std::string key = alice.generateConfKey();
  const auto sealed = alice.encryptConfKey(key, ask->body);
  ASSERT_TRUE(sealed);
  const std::string syncId = ask->head("sync_id");
  std::vector<std::pair<std::string, std::string>> ack = {
      {"uid", std::to_string(kAlice)},
      {"action", "ack"},
      {"plat", "mac"},
      {"sync_id", syncId},
      {"busi_info", std::to_string(cid)},
      {"sync_from", "auto"},
      {"cert_type", "0"},
      {"busi_type", "0"},
      {"md5", ZelkMeetingEncryptService::_generateMD5(*sealed)},
      {"reason", "0"}};
  pushSyncKey(ack, *sealed);
  step(3000);
  EXPECT_EQ(ZelkMediaSecurityManager::instance().getConfKey(cid), key);
  EXPECT_EQ(conference->confKey, key);
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
  ASSERT_EQ(rtcCount("joinConf"), 1);
  // The key never reaches a log line.
  for (const auto& line : logs) EXPECT_EQ(line.find(key), std::string::npos) << line;

  // A second ack for the known key changes nothing.
  auto joins = [&] {
    const auto keys = sentKeys();
    return std::count(keys.begin(), keys.end(), "multimedia:join");
  };
  EXPECT_EQ(joins(), 1);
  pushSyncKey(ack, *sealed);
  step(3000);
  EXPECT_EQ(joins(), 1);

  // Bob asks from his phone: the answer is the key sealed for his certificate.
  const std::string bobCert = bob.publicCert();
  pushSyncKey({{"uid", std::to_string(kBob)},
               {"action", "ask"},
               {"plat", "android"},
               {"sync_id", "sync-bob"},
               {"busi_info", std::to_string(cid)},
               {"sync_from", "auto"},
               {"cert_type", "0"},
               {"busi_type", "0"},
               {"md5", ZelkMeetingEncryptService::_generateMD5(bobCert)}},
              bobCert);
  const Sent* answer = lastSyncKey("ack");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->head("sync_id"), "sync-bob");
  EXPECT_EQ(answer->head("sync_to"), std::to_string(kBob));
  EXPECT_EQ(answer->head("sync_to_plat"), "android");
  EXPECT_EQ(answer->head("reason"), "0");
  EXPECT_EQ(answer->head("md5"), ZelkMeetingEncryptService::_generateMD5(answer->body));
  EXPECT_EQ(bob.decryptConfCipherKey(answer->body), key);

  // The same user asking from this platform gets no answer; one without a
  // certificate gets an empty error answer after a second.
  sent.clear();
  pushSyncKey({{"uid", std::to_string(kSelf)},
               {"action", "ask"},
               {"plat", "mac"},
               {"sync_id", "s1"},
               {"busi_info", std::to_string(cid)},
               {"sync_from", "auto"}},
              bobCert);
  step(2000);
  EXPECT_EQ(lastSyncKey("ack"), nullptr);
  pushSyncKey({{"uid", std::to_string(kBob)},
               {"action", "ask"},
               {"plat", "android"},
               {"sync_id", "s2"},
               {"busi_info", std::to_string(cid)},
               {"sync_from", "auto"}},
              "");
  step(2000);
  const Sent* invalid = lastSyncKey("ack");
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->body, "");
  EXPECT_EQ(invalid->head("reason"), "1");
  EXPECT_EQ(invalid->head("md5"), "d41d8cd98f00b204e9800998ecf8427e");
  step(3000);
}

// Only an ask of the current member from this platform is this client's own;
// a conference without a current member has none, so the ask is answered.
TEST_F(EncryptedMeetingTest, AnAskIsTheClientsOwnOnlyWhenItNamesTheCurrentMember) {
  auto placeholder = std::make_shared<Conference>();
  ASSERT_EQ(placeholder->currentMember(), nullptr);
  service().currentConf = placeholder;
  sent.clear();
  pushSyncKey({{"uid", std::to_string(kSelf)},
               {"action", "ask"},
               {"plat", "mac"},
               {"sync_id", "s-own"},
               {"busi_info", std::to_string(cid)},
               {"sync_from", "auto"}},
              "");
  step(900);  // the error answer waits a second
  EXPECT_EQ(lastSyncKey("ack"), nullptr);
  step(100);
  const Sent* answer = lastSyncKey("ack");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->head("sync_id"), "s-own");
  EXPECT_EQ(answer->head("sync_to"), std::to_string(kSelf));
  EXPECT_EQ(answer->head("sync_to_plat"), "mac");
  EXPECT_EQ(answer->head("reason"), "1");
  EXPECT_FALSE(logged("[sync_key_notify][ask] ignore from current plat"));
}

// A refused ask refuses the meeting at once; its time-out dies with it, so a
// join of the same meeting made right after keeps its own ask and sync id.
TEST_F(EncryptedMeetingTest, ARefusedAsksTimeOutDoesNotReachTheNextJoin) {
  tamper = [](BaseResponse& r) {
    if (r.command.value_or("") == "sync_key" && r.type.value_or("") != "N") r.code = 500;
  };
  auto first = joinEncrypted();
  step(200);
  tamper = nullptr;
  ASSERT_NE(lastSyncKey("ask"), nullptr);
  EXPECT_EQ(sentKeys().back(), "multimedia:reject");
  EXPECT_EQ(first->clientStatus(), ConfClientStatus::ended);
  // The ended conference gives way to a placeholder once its end ring ran,
  // two seconds later: the same meeting can be joined again before the
  // refused ask's time-out is due.
  const int64_t asked = clock.now() - 250;
  while (!service().currentConf->isPlaceholderConf && clock.now() - asked < 2500) step(100);
  ASSERT_TRUE(service().currentConf->isPlaceholderConf);
  sent.clear();
  auto second = joinEncrypted();
  ASSERT_NE(second, first);
  const Sent* ask = lastSyncKey("ask");
  ASSERT_NE(ask, nullptr);
  const std::string syncId = ask->head("sync_id");
  // The refused ask's time-out would have come by now.
  step(asked + 3100 - clock.now());
  const auto keys = sentKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:sync_key"), 1);
  EXPECT_EQ(second->syncKeyRetryCount, 0);
  EXPECT_EQ(ZelkMediaSecurityManager::instance().getSyncId(cid), syncId);
  step(3000);
}

// An error answer spends a retry a second later, with the same sync id; a
// certificate the answerer could not read is exported afresh first. A success
// without a key stops the exchange: no retry, no refusal.
TEST_F(EncryptedMeetingTest, ErrorAnswersRetryWithTheSameSyncIdASecondLater) {
  struct Case {
    std::string reason;
    std::string body;
    bool asksAgain;
    bool exports;
  };
  const Case cases[] = {
      {"1", "", true, true},  {"2", "", true, false}, {"3", "", true, false},
      {"4", "", true, false}, {"0", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("reason " + c.reason);
    std::vector<std::string> methods;
    host.answerHostEvent("meeting_encrypt_manager", [this, &methods](const Front2NAMessage& m) {
      methods.push_back(Json::parse(m.params.value_or("{}")).value("method", ""));
      return security.answer(m.params.value_or(""));
    });
    // Each case is a meeting of its own.
    const int64_t meeting = nextCid++;
    world.scheduleMeeting(meeting, "Secret", kAlice, kMeetingNumber, {kSelf, kBob}).encrypt = true;
    world.join(meeting, kAlice);
    step();
    auto conference = meetingRecord(meeting);
    conference->encrypt = true;
    engine::detach(service().joinConference(conference));
    step();
    const Sent* ask = lastSyncKey("ask");
    ASSERT_NE(ask, nullptr);
    const std::string syncId = ask->head("sync_id");
    sent.clear();
    methods.clear();
    pushSyncKey({{"uid", std::to_string(kAlice)},
                 {"action", "ack"},
                 {"plat", "mac"},
                 {"sync_id", syncId},
                 {"busi_info", std::to_string(meeting)},
                 {"sync_from", "auto"},
                 {"cert_type", "0"},
                 {"reason", c.reason}},
                c.body);
    step(900);
    EXPECT_EQ(lastSyncKey("ask"), nullptr);
    EXPECT_TRUE(methods.empty());
    step(200);
    const Sent* again = lastSyncKey("ask");
    ASSERT_EQ(again != nullptr, c.asksAgain);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "exportPublicCert"), c.exports ? 1 : 0);
    if (again) {
      EXPECT_EQ(again->head("sync_id"), syncId);
      EXPECT_EQ(again->body, security.publicCert());
      EXPECT_EQ(conference->syncKeyRetryCount, 1);
    } else {
      EXPECT_TRUE(logged("[sync_key_notify][ack] decode base64 result data is nil"));
      // Its time-out was cancelled by the answer: nothing more happens.
      step(5000);
      EXPECT_EQ(lastSyncKey("ask"), nullptr);
      EXPECT_EQ(conference->clientStatus(), ConfClientStatus::joining);
    }
    engine::detach(service().leaveConference(conference, 1));
    step(3000);
  }
}

TEST_F(EncryptedMeetingTest, AColleaguesEncryptedMeetingIsJoinedWithTheKeyOfItsMembers) {
  // Alice created it, so her client holds the key, and answers the ask.
  const int64_t theirs = nextCid++;
  world.run("meeting " + std::to_string(theirs) + " Secret creator=" + std::to_string(kAlice) +
            " members=" + std::to_string(kSelf) + "," + std::to_string(kBob) + " encrypt\n" +
            "join " + std::to_string(theirs) + " " + std::to_string(kAlice));
  step();
  const std::string key = world.conference(theirs)->mediaKey;
  ASSERT_FALSE(key.empty());
  auto c = meetingRecord(theirs);
  c->encrypt = true;
  engine::detach(service().joinConference(c));
  step(3000);
  EXPECT_EQ(c->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(c->confKey, key);
  EXPECT_EQ(ZelkMediaSecurityManager::instance().getConfKey(theirs), key);
  EXPECT_EQ(rtcCount("joinConf"), 1);
  const auto keys = sentKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:sync_key"), 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:reject"), 0);
  EXPECT_EQ(world.conference(theirs)->member(kSelf)->state, service::MemberState::joined);
  for (const auto& line : logs) EXPECT_EQ(line.find(key), std::string::npos) << line;
  step(3000);
}

TEST_F(EncryptedMeetingTest, UnansweredAsksAreRetriedThenTheMeetingIsRefused) {
  auto conference = joinEncrypted();
  auto asks = [&] {
    const auto keys = sentKeys();
    return std::count(keys.begin(), keys.end(), "multimedia:sync_key");
  };
  EXPECT_EQ(asks(), 1);
  std::set<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    step(3000);
    EXPECT_EQ(asks(), 2 + i);
    ids.insert(lastSyncKey("ask")->head("sync_id"));
  }
  EXPECT_EQ(ids.size(), 1u);  // the retries keep the sync id
  step(3000);
  EXPECT_EQ(asks(), 3);
  EXPECT_EQ(sentKeys().back(), "multimedia:reject");
  EXPECT_EQ(sent.back().head("reason"), "14");
  EXPECT_EQ(conference->disconnectCause, 78);
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
  EXPECT_TRUE(logged("[sync_key_notify][ack] retry synckey request times is over"));
  step(5000);
}

}  // namespace
