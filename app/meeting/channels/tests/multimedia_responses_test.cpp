/*
 * Hands hand-written signalling replies to the records that parse them and checks the typed fields
 * that come out. Each test builds a reply from a command, optional heads, an optional XML body and
 * a code, and the record reads all of it while it is constructed, or in readCreateResponse for
 * create replies. The tests pin what a missing head means, which codes let conference data
 * through, and which malformed values raise SignallingFormatError. The fixture installs a current
 * user for the whole of each test, since the conference records tell that user apart from the
 * other members.
 */
#include "app/meeting/channels/multimedia_responses.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/channels/tests/signalling_test_support.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/base64_text.h"

namespace {

// Makes user 10001 the current one for each test. The bodies below use that id wherever an element
// or a creator stands for the user's own side.
class MultimediaResponsesTest : public ::testing::Test {
 protected:
  MultimediaResponsesTest() {
    User me;
    me.imid = 10001;
    directory.current_ = me;
    // Registers the address of a member, so the registration must not outlive the fixture.
    MeetingUserDirectory::setCurrent(&directory);
  }
  // The destructor body runs before members are destroyed, so the global pointer is cleared while
  // directory still exists.
  ~MultimediaResponsesTest() override { MeetingUserDirectory::setCurrent(nullptr); }
  InMemoryUserDirectory directory;
};

TEST_F(MultimediaResponsesTest, JoinReplyReadsTheConferenceOnlyOnSuccess) {
  // The refused reply carries cid and relay_id on purpose: with code 476 both must stay unset
  // although the heads are there.
  const MultimediaJoinResponse refused(
      reply("join", HeadMap{{"type", "0"}, {"cid", "42"}, {"relay_id", "9"}}, {}, 476));
  EXPECT_EQ(refused.code, 476);
  EXPECT_FALSE(refused.relayId);
  EXPECT_FALSE(refused.cid);
  EXPECT_FALSE(refused.confName);
  // No auto_mute head was sent here, yet the flag is true. The successful reply below also lacks
  // the head and gives false, so the default depends on the outcome.
  EXPECT_TRUE(refused.autoMute);

  const MultimediaJoinResponse joined(reply(
      "join", HeadMap{{"conf_name", "a:b"}, {"cid", "42"}, {"relay_id", "9"},
                      {"total_num", "3"}, {"meeting_source", "1"}}));
  EXPECT_EQ(joined.cid, 42);
  EXPECT_EQ(joined.relayId, 9);
  // The colon in the name must survive, so a head value is not cut at it.
  EXPECT_EQ(joined.confName, "a:b");
  EXPECT_EQ(joined.meetingSource, MeetingSource::instant);
  EXPECT_FALSE(joined.autoMute);
  EXPECT_TRUE(MultimediaJoinResponse(reply("join", HeadMap{{"auto_mute", "1"}})).autoMute);
}

TEST_F(MultimediaResponsesTest, CreateReplyReadsTheConferenceForItsThreeCodes) {
  // The second member has no status attribute and must still be listed.
  const std::string members =
      R"(<member_set><member imid="7" name="A" status="1"/><member imid="8" name="B"/></member_set>)";
  const HeadMap heads{{"type", "1"}, {"encrypt", "2"}, {"ring", "1"}, {"cid", "42"},
                      {"sid", "s"},  {"mediaType", "2"}, {"recording", "1"},
                      {"relayId", "9"}, {"upgrade", "1"}};
  const auto ok = readCreateResponse(reply("create", heads, members, 281));
  EXPECT_EQ(ok.type, ConferenceCallType::double_);
  // Only the value 1 is shown to switch encryption on: 2 reads as false here, and the last check
  // of this test reads 1 as true.
  EXPECT_EQ(ok.encrypt, false);
  EXPECT_EQ(ok.ring, 1);
  EXPECT_EQ(ok.cid, 42);
  EXPECT_EQ(ok.sid, "s");
  EXPECT_EQ(ok.mediaType, 2);
  EXPECT_EQ(ok.relayId, 9);
  EXPECT_EQ(ok.upgrade, 1);
  EXPECT_EQ(ok.recording, true);
  ASSERT_EQ(ok.memberList.size(), 2u);
  EXPECT_EQ(ok.memberList[1]->uid, 8);

  // Same heads and body, different code. Type and ring are still read from a refused reply, while
  // the ids, media type, upgrade and members stay empty.
  const auto refused = readCreateResponse(reply("create", heads, members, 400));
  EXPECT_EQ(refused.type, ConferenceCallType::double_);
  EXPECT_EQ(refused.ring, 1);
  EXPECT_FALSE(refused.cid);
  EXPECT_FALSE(refused.sid);
  EXPECT_FALSE(refused.relayId);
  EXPECT_FALSE(refused.upgrade);
  EXPECT_FALSE(refused.mediaType);
  EXPECT_TRUE(refused.memberList.empty());
  EXPECT_EQ(readCreateResponse(reply("create", HeadMap{{"encrypt", "1"}})).encrypt, true);
}

// One malformed reply: name labels it in the test output, read parses it and must throw, and
// message is a fragment the error text has to contain.
struct FailureCase {
  const char* name;
  std::function<void()> read;
  const char* message;
};

// A reply with std::nullopt has no heads at all, while HeadMap{} has an empty set of them. Join
// rejects the former; the body cases pass the latter so that the body is what fails.
TEST_F(MultimediaResponsesTest, MalformedRepliesFailTheirRecord) {
  const std::vector<FailureCase> cases = {
      {"join without heads",
       [] { MultimediaJoinResponse(reply("join", std::nullopt)); }, "join reply without heads"},
      {"join type not decimal",
       [] { MultimediaJoinResponse(reply("join", HeadMap{{"type", "0x1"}})); },
       "head type is no decimal integer: '0x1'"},
      {"create body of another root",
       [] { readCreateResponse(reply("create", HeadMap{}, "<members/>")); },
       "create reply body is no member_set"},
      {"create body not XML",
       [] { readCreateResponse(reply("create", HeadMap{}, "<member_set>")); }, "body: "},
      {"get member aigc status out of range",
       [] { MultimediaGetMemberResponse(reply("get_member", HeadMap{{"aigc_status", "3"}})); },
       "aigc_status 3 outside 0..2"},
      {"get member business extra not JSON",
       [] {
         // "[1]" is valid JSON and valid Base64 once encoded, so it gets past both decoders and
         // fails only because it is an array and not an object.
         MultimediaGetMemberResponse(
             reply("get_member", HeadMap{{"business_extra", base64_text::encode("[1]")}}));
       },
       "business_extra is no JSON object"},
      {"get member business extra not Base64",
       [] { MultimediaGetMemberResponse(reply("get_member", HeadMap{{"business_extra", "%%"}})); },
       "business_extra"},
      {"leave with a bad cid",
       [] { MultimediaLeaveResponse(reply("leave", HeadMap{{"cid", "1x"}})); },
       "head cid is no decimal integer"},
      {"manage member with a bad t_left",
       [] {
         // The bad attribute sits on a member two levels down, and still the whole record fails
         // instead of dropping that one member.
         MultimediaManageResponse(reply(
             "manage", HeadMap{},
             R"(<conference><member_set><member imid="1" t_left="soon"/></member_set></conference>)"));
       },
       "attribute t_left of member"},
      {"timer running that is no number",
       [] { MultimediaTimerResponse(reply("timer", HeadMap{{"running", "true"}})); },
       "head running"},
  };
  // A read that returns normally is the failure here. Only SignallingFormatError is caught, so an
  // error of another type leaves the loop and fails the test without reaching the remaining cases.
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.name << ": read";
    } catch (const SignallingFormatError& e) {
      // Matches a fragment, because entries such as "body: " give only the start of a longer text.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST_F(MultimediaResponsesTest, ManageMembersGetTheirCodeAndPhoneType) {
  const MultimediaManageResponse r(reply(
      "manage", HeadMap{},
      R"(<conference><member_set><member imid="1"/><member imid="2" code="9" phone_type=""/>)"
      R"(<member imid="3" code="8" phone_type="1" phone="555"/></member_set>)"
      R"(<other><member imid="9"/></other><member_set><member imid="4" code="-1"/></member_set></conference>)"));
  // Members of both member_set elements are joined in document order, 1, 2, 3, 4, and the one
  // inside <other> is left out.
  ASSERT_EQ(r.members.size(), 4u);
  // A member without a code counts as success, while 9 and -1, which match no known code, become
  // unknown.
  EXPECT_EQ(r.members[0].code, MultimediaMemberCode::success);
  EXPECT_FALSE(r.members[0].phoneType);
  EXPECT_EQ(r.members[1].code, MultimediaMemberCode::unknown);
  // An empty phone_type is not the same as a missing one: empty gives voip, missing leaves the
  // field unset as for the first member.
  EXPECT_EQ(r.members[1].phoneType, MediaPhoneType::voip);
  EXPECT_EQ(r.members[2].code, MultimediaMemberCode::inOtherConf);
  EXPECT_EQ(r.members[2].phoneType, MediaPhoneType::mobile);
  EXPECT_EQ(r.members[2].phone, "555");
  EXPECT_EQ(r.members[3].uid, 4);
  EXPECT_EQ(r.members[3].code, MultimediaMemberCode::unknown);
}

TEST_F(MultimediaResponsesTest, GetMemberReadsEveryBodyElementAndItsHeads) {
  // Written out as JSON, Base64-encoded into a head and parsed back by the record, so chatId 66
  // has to survive the round trip.
  BusinessExtra extra;
  extra.businessType = BusinessExtraType::group;
  extra.chatId = 66;
  const MultimediaGetMemberResponse r(reply(
      "get_member",
      HeadMap{{"cid", "42"}, {"lock_conf", "2"}, {"auto_ai_record", "2"}, {"aigc_status", "2"},
              {"scene", "live"}, {"mute_level", "-1"}, {"status_seq", "7"},
              {"business_extra", base64_text::encode(extra.toMap().dump())}},
      R"(<x><member imid="7"/><peer imid="8"/><anything imid="9"/></x>)"));
  EXPECT_EQ(r.cid, 42);
  // A lock_conf of 2 means true, unlike the encrypt head of a create reply, where 2 means false.
  EXPECT_EQ(r.lockConf, true);
  EXPECT_FALSE(r.meeting);
  EXPECT_EQ(r.autoAIRecord, MultimediaAutoAIRecord::needAutoStart);
  // 2 is the highest aigc_status accepted; the failure cases above reject 3.
  EXPECT_EQ(r.aigcStatus, ConferenceAigcStatus::neverOpened);
  EXPECT_EQ(r.scene, MultimediaScene::live);
  EXPECT_EQ(r.muteLevel, MediaMuteLevel::none);
  EXPECT_EQ(r.meetingSource, MeetingSource::unknown);
  EXPECT_EQ(r.statusSeq, "7");
  ASSERT_TRUE(r.businessExtra);
  EXPECT_EQ(r.businessExtra->chatId, 66);
  // Element names do not matter in this body: each child of the root gives its imid, in document
  // order.
  EXPECT_EQ(r.memberUids, (std::vector<int64_t>{7, 8, 9}));
}

TEST_F(MultimediaResponsesTest, SmallRepliesReadTheirHeadsAndItems) {
  const MultimediaQueryConfStaResponse sta(reply(
      "query_confsta", HeadMap{},
      R"(<conflist><conf cid="1" status="2"/><conf cid="1" status="0"/><conf cid="3" status="1"/></conflist>)"));
  // cid 1 occurs twice. The list keeps all three entries, while the map keeps one per cid and the
  // later one wins: status 2 comes first, status 0 replaces it, so the map says ended.
  ASSERT_EQ(sta.items.size(), 3u);
  ASSERT_EQ(sta.itemsByCid.size(), 2u);
  EXPECT_EQ(sta.itemsByCid.at(1).status, ConfServerStatus::ended);
  EXPECT_EQ(sta.items[0].status, ConfServerStatus::onGoing);

  // Unlike join, a timer reply may come without heads and then falls back to a query with zero
  // times.
  const MultimediaTimerResponse timer(reply("timer", std::nullopt));
  EXPECT_EQ(timer.action, TimerAction::query);
  EXPECT_EQ(timer.expiry, 0);
  EXPECT_EQ(timer.serverTimestamp, 0);

  const MultimediaIdAllocResponse ids(reply(
      "id_alloc", HeadMap{},
      R"(<data><phone value="5551" id="4110000001" name="n" need_append="1"/><phone id="4110000002"/></data>)"));
  ASSERT_EQ(ids.items.size(), 2u);
  // 4110000001 is above 2147483647, so the id needs more than a signed 32-bit integer.
  EXPECT_EQ(ids.items[0].id, 4110000001);
  EXPECT_EQ(ids.items[0].name, "n");
  // The two missing attributes differ: value falls back to an empty string, name stays unset.
  EXPECT_EQ(ids.items[1].value, "");
  EXPECT_FALSE(ids.items[1].name);

  EXPECT_EQ(MultimediaSyncKeyResponse(reply("sync_key", HeadMap{{"uid", "5"}})).uid, 5);
}

TEST_F(MultimediaResponsesTest, UserConferencesFindInviterAndSelf) {
  const std::string body =
      R"(<conf_set><conf cid="1" creator="7" type="1" status="2" media_type="0" conf_name="c">)"
      R"(<peer id="7" name="Caller"/><self id="10001" name="Me"/></conf>)"
      R"(<conf cid="2" creator="99"><peer id="7"/><self id="10001"/></conf>)"
      R"(<conf cid="3" creator="10001"><self id="10001"/><peer id="8"/></conf>)"
      R"(<skipped cid="4"/><conf cid="5"><peer id="8"/></conf></conf_set>)";
  const MultimediaQueryUsrConfResponse r(reply("query_usrconf", HeadMap{}, body));
  // Five children, four conferences: the <skipped> element is passed over.
  ASSERT_EQ(r.conferences.size(), 4u);
  // Creator 7 is also listed as a peer, so the inviter takes the name from that entry and is left
  // out of the current members, where only 10001 remains.
  EXPECT_EQ(r.conferences[0].inviter->displayName, "Caller");
  EXPECT_EQ(r.conferences[0].confType, ConferenceCallType::double_);
  EXPECT_EQ(r.conferences[0].mediaType, MediaType::audio);
  ASSERT_EQ(r.conferences[0].currentMembers.size(), 1u);
  EXPECT_EQ(r.conferences[0].currentMembers[0]->uid, 10001);
  // A creator who is no listed member stays a bare uid.
  EXPECT_EQ(r.conferences[1].inviter->uid, 99);
  EXPECT_EQ(r.conferences[1].currentMembers.size(), 2u);
  // The user who created it is inviter and self, and no current member.
  EXPECT_EQ(r.conferences[2].inviter, r.conferences[2].selfMember);
  ASSERT_EQ(r.conferences[2].currentMembers.size(), 1u);
  EXPECT_EQ(r.conferences[2].currentMembers[0]->uid, 8);
  // Without a creator the inviter is the bare uid 0.
  ASSERT_TRUE(r.conferences[3].inviter);
  EXPECT_EQ(r.conferences[3].inviter->uid, 0);
  EXPECT_EQ(r.conferences[3].currentMembers.size(), 1u);

  // The same body with code 404 gives no conferences, so the body counts only for a successful
  // reply.
  EXPECT_TRUE(MultimediaQueryUsrConfResponse(reply("query_usrconf", HeadMap{}, body, 404))
                  .conferences.empty());
}

// Wraps a notify as one list entry. Base64 is needed because the text holds line breaks, quotes
// and markup that would not survive inside an XML attribute.
std::string listed(const std::string& notify) {
  return R"(<conf flag="0" data=")" + base64_text::encode(notify) + R"("/>)";
}

TEST_F(MultimediaResponsesTest, ConferenceListReadsTheListedInvitationsWithSharedHeads) {
  // The entries vary in form: the first has a start line and a body, the second ends without the
  // blank line, and the last two write the method with a colon.
  const std::string body =
      "<conflist>" +
      listed("multimedia 9.8 N 0\r\nmethod=CREATE_NOTIFY\r\ntype=1\r\nuid=7\r\n\r\n"
             R"(<conference><inviter imid="7" state="0"/><member_set><member imid="10001" state="-1"/></member_set></conference>)") +
      listed("method=create_notify\r\nuid=8") +
      listed("METHOD:cancel_notify\r\nmethod=add_member_notify\r\ntype=0\r\nuid=9\r\n\r\n") +
      listed("method:leave_notify:x\r\nuid=5") + R"(<other data="x"/>)" + "</conflist>";
  const MultimediaQueryConfListResponse r(
      reply("query_conf_list", HeadMap{{"uid", "77"}}, body, 500));
  // Neither the reply's code 500 nor its uid 77 shows up in the record.
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.uid, 0);
  ASSERT_EQ(r.calls.size(), 4u);
  EXPECT_EQ(r.calls[0]->kind, 1);
  EXPECT_EQ(r.calls[0]->uid, 7);
  // "type" of the first listed notify holds for the second too.
  EXPECT_EQ(r.calls[1]->kind, 1);
  EXPECT_EQ(r.calls[1]->uid, 8);
  // This entry does carry type=0, yet its kind stays unset.
  EXPECT_FALSE(r.calls[2]->kind);
  EXPECT_EQ(r.calls[2]->uid, 9);
  // A method line with two colons sets nothing: the earlier method holds.
  EXPECT_FALSE(r.calls[3]->kind);
  EXPECT_EQ(r.calls[3]->uid, 5);
  // The later method=add_member_notify line does not replace the value under METHOD. The fallback
  // to an empty string makes a missing head a failed comparison instead of a null dereference.
  EXPECT_EQ(r.responseHead->find("METHOD") ? *r.responseHead->find("METHOD") : "",
            "cancel_notify");
  EXPECT_EQ(*r.responseHead->find("super_method"), "multimedia");

  // One bad entry fails the whole list: an inviter state of 10 is rejected, where the first entry
  // above got through with 0.
  EXPECT_THROW(MultimediaQueryConfListResponse(reply(
                   "query_conf_list", HeadMap{},
                   "<conflist>" +
                       listed("method=create_notify\r\n\r\n<conference><inviter imid=\"7\" "
                              "state=\"10\"/></conference>") +
                       "</conflist>")),
               SignallingFormatError);
}

}  // namespace
