/*
 * Conference elements from one XML fixture become ServerConference objects, which the tests then
 * query, match against member lists and turn into JSON or text. Each test that calls parseFixture
 * gets its own list, so it can change entries to steer a lookup without touching another test. The
 * position in the list matters, because the tests pick conferences by index. The remaining cases
 * build conferences, create replies and offline lists by hand to reach states they set field by
 * field.
 */
#include "app/meeting/model/data/server_conference.h"

#include "app/meeting/model/data/xml_element.h"
#include "app/meeting/model/tests/model_test_support.h"

namespace {
class ServerConferenceTest : public MeetingModelTest {
 protected:
  // The elements are parsed directly, so no query sets isQuerySuccess and it is set here. The loop
  // keeps document order, which gives index 0 for conference 501.
  QueryUsrConfResponse parseFixture() {
    QueryUsrConfResponse r;
    r.isQuerySuccess = true;
    for (const auto& conf : XmlElement::parse(fixture("conf_set.xml")).children) {
      r.conferenceList.push_back(ServerConference::fromConfElement(conf));
    }
    return r;
  }
  // Without a phone argument the member has no number at all, which the matching tests treat
  // differently from one that carries "555".
  MemberPtr given(int64_t uid, std::optional<std::string> phone = std::nullopt) {
    return ConferenceMember::create(uid, std::nullopt, "", std::move(phone));
  }
};
}  // namespace

TEST_F(ServerConferenceTest, confElementAttributesAndMembers) {
  auto r = parseFixture();
  ASSERT_EQ(r.conferenceList.size(), 3u);
  const auto& c = r.conferenceList[0];
  EXPECT_EQ(c.cid, 501);
  EXPECT_EQ(c.confEntryType, ConfEntryMediaType::audio);
  EXPECT_EQ(c.sid, "s-501");
  EXPECT_EQ(c.confType, ConferenceCallType::multi);
  EXPECT_EQ(c.upgrade, 1);
  EXPECT_EQ(c.confSta, ConfServerStatus::onGoing);
  EXPECT_EQ(c.mediaType, MediaType::video);
  EXPECT_EQ(c.confName, "Standup");
  EXPECT_EQ(c.meeting, 1);
  EXPECT_EQ(c.scene, MultimediaScene::live);
  EXPECT_EQ(c.sceneInfo, "si");
  EXPECT_EQ(c.adminImid, 1001);
  EXPECT_EQ(c.liveAdminUid, 2001);
  EXPECT_EQ(c.lockConf, 1);
  EXPECT_EQ(c.orderConf, "uuid-501");
  EXPECT_TRUE(c.encrypt);
  // The counters need not equal the size of currentMembers: here 3 alive and 4 in total stand
  // beside two entries.
  EXPECT_EQ(c.aliveNum, 3);
  EXPECT_EQ(c.beginTime, 1700000000000);
  EXPECT_EQ(c.allUserNum, 4);
  // The creator's own element becomes the inviter, not a current member.
  ASSERT_TRUE(c.inviter);
  EXPECT_EQ(c.inviter, c.selfMember);
  EXPECT_EQ(c.selfMember->account, "me@corp");
  EXPECT_EQ(c.selfMember->phoneType, MediaPhoneType::landline);
  ASSERT_EQ(c.currentMembers.size(), 2u);
  const auto& bo = *c.currentMembers[0];
  EXPECT_EQ(bo.uid, 2001);
  EXPECT_EQ(bo.nickName, "bo");
  EXPECT_EQ(bo.displayName, "Bo");
  EXPECT_EQ(bo.status(), ConfMemberStatus::waiting);
  const auto& phone = *c.currentMembers[1];
  EXPECT_EQ(phone.displayName, "");
  EXPECT_EQ(phone.roomId, "r-1");
  EXPECT_EQ(phone.phone, "555");

  // A sparse element still yields a non-null inviter with uid 0, whereas a default-constructed
  // ServerConference has none. Media type also differs: parsing gives unknown, the default prints
  // as video.
  const auto& bare = r.conferenceList[2];
  ASSERT_TRUE(bare.inviter);
  EXPECT_EQ(bare.inviter->uid, 0);
  EXPECT_FALSE(bare.scene);
  EXPECT_EQ(bare.mediaType, MediaType::unknown);
  EXPECT_EQ(bare.confEntryType, ConfEntryMediaType::unknown);

  // A number that cannot be read, in the conf itself or in a nested peer, throws out of
  // fromConfElement and is not turned into 0. A loop such as the one in parseFixture would stop at
  // that element.
  EXPECT_THROW(ServerConference::fromConfElement(XmlElement::parse(R"(<conf cid="x1"/>)")),
               MeetingFormatError);
  EXPECT_THROW(
      ServerConference::fromConfElement(XmlElement::parse(R"(<conf><peer id="-"/></conf>)")),
      MeetingFormatError);
}

TEST_F(ServerConferenceTest, ongoingOnAnotherClient) {
  auto r = parseFixture();
  EXPECT_EQ(r.getOtherClientConfOngoing()->cid, 501);
  EXPECT_EQ(r.getOtherLiveConfigOngoing()->cid, 501);
  // Changing only the scene is enough to lose the live result, although 501 is still ongoing. 503
  // cannot step in because it has no scene.
  r.conferenceList[0].scene = MultimediaScene::normal;
  EXPECT_EQ(r.getOtherLiveConfigOngoing(), nullptr);
  r.conferenceList[0].confSta = ConfServerStatus::ended;
  // 502 is ended although the user is in it; 503 is created with self in call.
  EXPECT_EQ(r.getOtherClientConfOngoing()->cid, 503);
  EXPECT_EQ(r.getServerConfByCid(503)->cid, 503);
  // 502 is in the list, yet the lookup by cid answers null because ended conferences are passed
  // over here too.
  EXPECT_EQ(r.getServerConfByCid(502), nullptr);
  // The ended conference is tested alone, since in the full list 503 would be returned and hide
  // how 502 is treated.
  QueryUsrConfResponse endedOnly;
  endedOnly.conferenceList.push_back(r.conferenceList[1]);
  EXPECT_EQ(endedOnly.getOtherClientConfOngoing(), nullptr);
}

TEST_F(ServerConferenceTest, conferenceWithTheGivenMembers) {
  auto r = parseFixture();
  struct Case {
    const char* label;
    std::vector<MemberPtr> members;
    std::optional<int64_t> want;
  };
  // Three given members fit 501, which has two currentMembers plus the user's own entry. The phone
  // participant is recognised by number: uid 99 with "555" fits, while "556" fails even with a uid
  // in the phone range. Dropping uid 7 leaves two members against three, so the size check rejects
  // the list.
  const Case cases[] = {
      {"uids and phone", {given(7), given(2001), given(99, "555")}, 501},
      {"phone differs", {given(7), given(2001), given(4110000000, "556")}, std::nullopt},
      {"size differs", {given(2001), given(99, "555")}, std::nullopt},
      {"two-party call skipped", {given(2001), given(1001)}, std::nullopt},
  };
  for (const auto& k : cases) {
    auto got = r.currentConfOngoing(k.members);
    // No match is a null pointer, so it is mapped to nullopt before the cid is read.
    EXPECT_EQ(got ? std::optional<int64_t>(got->cid) : std::nullopt, k.want) << k.label;
  }
  // Just above the phone range a participant is matched by uid only.
  ServerConference above;
  // The type must be set, because it is null by default and two-party calls are skipped. No self
  // member is present here, so one given member is the right size.
  above.confType = ConferenceCallType::multi;
  above.currentMembers = {given(4120000000, "555")};
  QueryUsrConfResponse q;
  q.conferenceList.push_back(above);
  EXPECT_EQ(q.currentConfOngoing({given(5, "555")}), nullptr);
  EXPECT_NE(q.currentConfOngoing({given(4120000000)}), nullptr);
  EXPECT_EQ(QueryUsrConfResponse().currentConfOngoing({}), nullptr);
}

TEST_F(ServerConferenceTest, memberStateAndDoubleAio) {
  auto r = parseFixture();
  EXPECT_EQ(r.conferenceList[0].currentMemberState(), ConfMemberStatus::inCall);
  ServerConference none;
  // With no own member to read a state from, waiting is the fallback.
  EXPECT_EQ(none.currentMemberState(), ConfMemberStatus::waiting);
  struct Case {
    int64_t meeting;
    ConferenceCallType type;
    MediaType media;
    int64_t id;
    size_t members;
    bool want;
  };
  using T = ConferenceCallType;
  // A double_ call answers true even with audio, a nonzero id and three members. A multi call
  // needs video, id 0 and a single member; each of the last three rows breaks one of these and
  // turns the answer to false.
  const Case cases[] = {{1, T::double2multi, MediaType::video, 0, 1, false},
                        {1, T::double_, MediaType::audio, 5, 3, true},
                        {0, T::multi, MediaType::video, 0, 1, true},
                        {0, T::multi, MediaType::video, 3, 1, false},
                        {0, T::multi, MediaType::audio, 0, 1, false},
                        {0, T::multi, MediaType::video, 0, 2, false}};
  for (const auto& k : cases) {
    ServerConference s;
    s.meeting = k.meeting;
    s.confType = k.type;
    s.mediaType = k.media;
    s.id = k.id;
    for (size_t i = 0; i < k.members; ++i) s.currentMembers.push_back(given(int64_t(i) + 2));
    EXPECT_EQ(s.isFromDoubleAIO(), k.want) << enumText(k.type) << " " << k.id;
  }
}

TEST_F(ServerConferenceTest, calledWindowMapAndText) {
  auto r = parseFixture();
  Json j = r.conferenceList[0].toJson();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // The vector comparison checks the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"is_meeting", "sid", "cid", "confSta", "inviter",
                                            "encrypt", "media_type", "conf_name", "plat"}));
  // Status and media type are written as numeric strings, while the inviter's uid stays a number.
  EXPECT_EQ(j["confSta"], "2");
  EXPECT_EQ(j["media_type"], "2");
  EXPECT_EQ(j["plat"], "iphone");
  EXPECT_EQ(j["inviter"]["uid"], 1001);
  Json bare = r.conferenceList[2].toJson();
  EXPECT_EQ(bare["inviter"]["uid"], 0);
  EXPECT_EQ(bare["plat"], "");

  ServerConference s;
  // The text is compared character by character, including its mixed forms: absent scene and
  // confType print null, confSta prints a number, mediaType prints a name, and the last key is
  // quoted.
  EXPECT_EQ(s.toString(),
            "ServerConference{currentMembers: [], cid: 0, relayId: 0, inviter: null, "
            "conferenceName: , conferenceAutoName: , head: null, nowNum: 0, sid: null, confType: "
            "null, id: 0, upgrade: 0, confSta: 0, mediaType: MediaType.video, confName: , "
            "meeting: 0, scene: null, sceneInfo: , adminImid: 0, liveAdminUid: 0, lockConf: 0, "
            "orderConf: , encrypt: false, aliveNum: 0, beginTime: 0, allUserNum: 0, "
            "\"confEntryType\": -1}");
  QueryUsrConfResponse q;
  EXPECT_EQ(q.toString(), "QueryUsrConfResponse{isQuerySuccess: false, conferenceList: []}");
}

TEST_F(ServerConferenceTest, createReplies) {
  struct Case {
    int64_t code;
    bool success;
    int64_t errorCode;
  };
  // Both 200 and 281 count as success. The errorCode column is compared for failures only, so the
  // 0 in the success rows is not checked.
  const Case cases[] = {{200, true, 0},   {281, true, 0},   {400, false, 51}, {463, false, 52},
                        {464, false, 53}, {466, false, 55}, {467, false, 56}, {475, false, 61},
                        {480, false, 70}, {500, false, 65}, {506, false, 63}, {525, false, 64},
                        {565, false, 66}, {566, false, 67}, {401, false, 68}};
  for (const auto& k : cases) {
    MultiMediaCreateResponse reply;
    reply.code = k.code;
    reply.type = ConferenceCallType::double_;
    reply.cid = 9;
    reply.sid = "s";
    reply.ring = 1;
    reply.pstnCallerNum = "100";
    reply.memberList = {given(2)};
    CreateConferenceResponse r(reply);
    EXPECT_EQ(r.success, k.success) << k.code;
    // Type, ring, caller number and code are carried over whatever the outcome.
    EXPECT_EQ(r.confType, ConferenceCallType::double_);
    EXPECT_EQ(r.ring, 1);
    EXPECT_EQ(r.pstnCallerNum, "100");
    EXPECT_EQ(r.code, k.code);
    if (k.success) {
      EXPECT_EQ(r.cid, 9);
      EXPECT_EQ(r.sid, "s");
      ASSERT_TRUE(r.memberList);
      EXPECT_EQ(r.memberList->size(), 1u);
      EXPECT_EQ(r.memberList, r.reportMemberList);
    } else {
      // The reply was filled with a cid, sid and member list for failures too, so these checks
      // show that the constructor drops them when the code is an error.
      EXPECT_EQ(r.errorCode, k.errorCode) << k.code;
      EXPECT_FALSE(r.cid);
      EXPECT_FALSE(r.sid);
      EXPECT_FALSE(r.memberList);
    }
  }
}

TEST_F(ServerConferenceTest, offlineListAndOtherClient) {
  // Both entries are null pointers, which is enough because only the length of the list is
  // examined. A failing code must give an empty list even though two entries were passed in.
  std::vector<std::shared_ptr<OfflineIncomingCallNotify>> list(2);
  const std::pair<int64_t, bool> codes[] = {{200, true}, {210, true}, {500, false}};
  for (const auto& [code, ok] : codes) {
    OfflineIncomingCallResponse r(code, list);
    EXPECT_EQ(r.isSuccess, ok) << code;
    EXPECT_EQ(r.notifyList.size(), ok ? 2u : 0u) << code;
  }
  EXPECT_EQ(ConferenceUtil::getMediaDirection(), 15);
  // For the user's own uid the platform decides: "mac" and "unknown" give false, "iphone" gives
  // true. Another uid gives false even with "iphone".
  EXPECT_FALSE(ConferenceUtil::notifyFromMyOtherClient(kSelf, "mac"));
  EXPECT_FALSE(ConferenceUtil::notifyFromMyOtherClient(kSelf, "unknown"));
  EXPECT_TRUE(ConferenceUtil::notifyFromMyOtherClient(kSelf, "iphone"));
  EXPECT_FALSE(ConferenceUtil::notifyFromMyOtherClient(2, "iphone"));
  // With the current entry gone, uid 0 must not pass as the user's own. This comes last because
  // the checks above need the entry.
  directory.current_.reset();
  EXPECT_FALSE(ConferenceUtil::notifyFromMyOtherClient(0, "iphone"));
}
