// The invite panel's search: dial entries, conference members and the
// host's "search_member" answer merged by key and ranked; the number
// comparison; and the add-member flow's answers of the scripted service.
#include "app/meeting/flows/add_member_service.h"
#include "app/meeting/flows/search_service.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/services/channel_host_api_monitor.h"
#include "platform/host/member_search_events.h"
#include "platform/service/scenario_world.h"

namespace {

using namespace meeting_testing;

// The table pins a comparison that drops blanks, a leading plus and surrounding quotation marks,
// then accepts the dialled number if it is a tail of the candidate and no shorter than the
// candidate's last blank-separated group. For "+86 138 0013 8000" that group is "8000": dialling
// "8000" matches, while "000" is a tail too but one digit short.
TEST(PhoneNumberMatchTest, BlanksAndPlusAreIgnoredAndTheDialledNumberIsATail) {
  // A missing or empty dialled number matches nothing, and neither does a candidate that is empty,
  // blank or just a pair of quotes. Without that rule an empty text would count as a tail of any
  // number.
  const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, bool>>
      cases = {
          {"138 0013 8000", "+86 138 0013 8000", true},
          {"13800138000", "\"+86 13800138000\"", true},
          {"8000", "+86 138 0013 8000", true},  // as long as the last group
          {"000", "+86 138 0013 8000", false},  // shorter than the last group
          {"+8613800138000", "86 138 0013 8000", true},
          {"13800138001", "+86 138 0013 8000", false},
          {"", "123", false},
          {"123", "", false},
          {std::nullopt, "123", false},
          {"123", "   ", false},
          {"123", "\"\"", false},
      };
  for (const auto& [dialled, candidate, same] : cases) {
    EXPECT_EQ(SearchService::_isTheSamePhoneNum(dialled, candidate), same)
        << dialled.value_or("<none>") << " / " << candidate.value_or("<none>");
  }
}

// The meeting record is set as the service's current conference directly, without a join. The
// fixture and the service share the pointer, so a member put into conference's map is one the
// search can find.
class MemberSearchTest : public MeetingWorldTest {
 protected:
  MemberSearchTest() {
    User me = directory.current_.value();
    me.corpId = 1;
    me.allowPstn = true;
    // me is a copy of the directory's user, so the corporation and the telephone right take effect
    // only with this assignment.
    directory.current_ = me;
    conference = meetingRecord();
    service().currentConf = conference;
  }
  // Results pile up here over the calls of one test, which is what lets the merge be checked. A
  // test that needs a fresh start has to clear it.
  SearchService::ResultMap map;
  std::shared_ptr<Conference> conference;
};

// Lower ranks are listed first. The dial kind wins over the membership flags, being in the call
// gives 1 to users and rooms alike, and membership gives 2 even to a recent contact. Recency and
// kind separate the rest: it lifts a user from 4 to 3, but a recent phone contact stays at 5.
TEST(SearchMemberEntityTest, HitsRankByKindAndMembership) {
  using T = VoipSearchMemberType;
  struct Case {
    const char* name;
    T type;
    bool inCall, member, latest;
    int64_t rank;
  };
  const Case cases[] = {
      {"a number to dial", T::dial, false, false, false, 0},
      {"a dial entry of a member", T::dial, true, true, false, 0},
      {"a member in the call", T::user, true, true, false, 1},
      {"a room member in the call", T::room, true, true, false, 1},
      {"a member not in the call", T::user, false, true, true, 2},
      {"a recent contact", T::user, false, false, true, 3},
      {"another user", T::user, false, false, false, 4},
      {"a phone contact", T::phoneContact, false, false, true, 5},
      {"a room", T::room, false, false, false, 6},
  };
  for (const auto& c : cases) {
    SearchMemberEntity hit;
    hit.type = c.type;
    hit.isInCall = c.inCall;
    hit.isInConference = c.member;
    hit.isLatest = c.latest;
    EXPECT_EQ(hit.orderValue(), c.rank) << c.name;
  }
  SearchMemberEntity room;
  room.displayName = "<em>Room</em> 5";
  EXPECT_EQ(room.getCleanName(), "Room 5");
  // With no phone number set, the clean phone is absent rather than an empty text.
  EXPECT_EQ(room.getCleanPhone(), std::nullopt);
}

// The dial entry sits under the fixed key "dial", the phone contact under its kind and the number
// as the host wrote it. The keys differ, so only the number comparison can tell that 13800138000
// and +86 138 0013 8000 are one line; without it the same number would be offered twice.
TEST_F(MemberSearchTest, ADialEntryGivesWayToAContactWithTheSameNumber) {
  SearchService::_searchPhoneMember("13800138000", map);
  ASSERT_TRUE(map.count("dial"));
  // Type 2 becomes a phone contact, type 1 a room, and an entry without a type a user. The phone
  // contact's imid of 0 does no harm, because that kind is keyed by its number.
  SearchService::_addNativeResults(
      R"([{"imid": 0, "type": 2, "display_name": "Li <em>Lei</em>", "phone_num": "+86 138 0013 8000"},
          {"imid": 12, "display_name": "Han", "isLatest": true},
          {"imid": 13, "display_name": "Zed"},
          {"imid": 14, "type": 1, "room_info": {"room_id": "R9"}},
          {"imid": 16, "type": "1", "display_name": "Kind as text"}])",
      map);
  EXPECT_FALSE(map.count("dial"));
  ASSERT_TRUE(map.count("phoneContact_+86 138 0013 8000"));
  // The contact is nobody in the conference, so its hit comes with a telephone member of its own,
  // named without the highlight marks.
  EXPECT_EQ(map.at("phoneContact_+86 138 0013 8000").member->plat, "pstn");
  EXPECT_EQ(map.at("phoneContact_+86 138 0013 8000").member->displayName, "Li Lei");
  const auto list = SearchService::ranked(map);
  std::vector<int64_t> order;
  // The expected ranks are 3 for Han, 4 for Zed and for the user whose kind came as text, and 5
  // for the phone contact. The check is on ranks and not on uids, as entries of equal rank may
  // stand in either order here.
  for (const auto& e : list) order.push_back(e.orderValue());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(list.front().imid, 12);  // latest contact before other users
  // A room without a way to call it is not offered.
  EXPECT_FALSE(map.count("room_R9"));
  // Only an integer names a kind: a kind given as text is a user.
  EXPECT_TRUE(map.count("user_16"));
}

// The panel shows the name as text with the highlight marks taken out, so a
// name is kept as it was written, signs and all.
TEST_F(MemberSearchTest, ConferenceMembersAreHighlightedWithTheirNameAsWritten) {
  auto alice = ConferenceMember::create(kAlice, std::nullopt, "<b>Al</b>ice & \"Co\"");
  alice->setStatus(ConfMemberStatus::inCall);
  // Being in allMembersMap is enough to be found; the test adds her to no joined list. That the
  // hit counts as in the call comes from her status.
  conference->allMembersMap.put(kAlice, alice);
  SearchService::_searchFromMeetingMember("Al", map);
  ASSERT_TRUE(map.count("user_10002"));
  const auto& hit = map.at("user_10002");
  // The mark goes around the matched letters inside the name's own tags. Cleaning then takes out
  // just the em pair, so the b tags, the ampersand and the quotes come back unchanged.
  EXPECT_EQ(hit.displayName, "<b><em>Al</em></b>ice & \"Co\"");
  EXPECT_EQ(hit.getCleanName(), "<b>Al</b>ice & \"Co\"");
  EXPECT_TRUE(hit.isInCall);
  EXPECT_EQ(hit.orderValue(), 1);
}

// A host hit for a member of the conference is that member, in the
// conference, and gives it the hit's name without the highlight.
TEST_F(MemberSearchTest, AHostHitForAConferenceMemberNamesThatMember) {
  auto alice = ConferenceMember::create(kAlice, std::nullopt, "Alice");
  conference->allMembersMap.put(kAlice, alice);
  SearchService::_addNativeResults(R"([{"imid": 10002, "display_name": "<em>Ali</em>ce Wang"}])",
                                   map);
  ASSERT_TRUE(map.count("user_10002"));
  const auto& hit = map.at("user_10002");
  EXPECT_TRUE(hit.isInConference);
  // The hit points to the very member object the conference holds, not to a copy, which is why the
  // new name shows on alice below.
  EXPECT_EQ(hit.member, alice);
  EXPECT_EQ(hit.displayName, "<em>Ali</em>ce Wang");
  EXPECT_EQ(alice->displayName, "Alice Wang");
  // A hit without a name keeps the member's.
  SearchService::_addNativeResults(R"([{"imid": 10002}])", map);
  EXPECT_EQ(alice->displayName, "Alice Wang");
}

// A user is keyed by uid and a room by room id, so the two hits would stand side by side in the
// map. What they have in common is uid 5001, and by it the room takes the user's place.
TEST_F(MemberSearchTest, ARoomFoundTwiceIsListedOnceAndReplacesTheUser) {
  auto room = std::make_shared<ConferenceRoom>();
  room->roomId = "R1";
  room->oskUid = 5001;
  SearchMemberEntity user;
  user.imid = 5001;
  user.displayName = "TV";
  SearchService::_addSearchResult(user, map);
  SearchMemberEntity asRoom;
  asRoom.type = VoipSearchMemberType::room;
  asRoom.imid = 5001;
  asRoom.roomInfo = room;
  SearchService::_addSearchResult(asRoom, map);
  // The second adding falls on the key room_R1 again and must not make the map grow.
  SearchService::_addSearchResult(asRoom, map);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_TRUE(map.count("room_R1"));
  // A user whose room is already listed is shown as the room only.
  SearchMemberEntity sameRoomUser;
  // Uid 77 is not among the hits added before, so it is the shared room information that tells
  // this user belongs to R1.
  sameRoomUser.imid = 77;
  sameRoomUser.roomInfo = room;
  SearchService::_addSearchResult(sameRoomUser, map);
  EXPECT_EQ(map.size(), 1u);
}

TEST_F(MemberSearchTest, AnAnonymousUserFindsOnlyConferenceMembers) {
  conference->allMembersMap.put(kAlice, ConferenceMember::create(kAlice, std::nullopt, "Alice"));
  User me = directory.current_.value();
  me.isAnonymous = true;
  directory.current_ = me;
  // "12" fits no member's name. The empty list therefore shows that no dial entry was offered for
  // the digits, and the host's empty message list that it was not even asked.
  auto found = engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("12"));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(host.sentMessages("search_member").empty());
  // The same anonymous user still gets members of the conference, found without the host.
  found = engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("Ali"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].displayName, "<em>Ali</em>ce");
}

// An entry that does not read fails the host's answer as a whole; the search
// that asked ends with the error.
TEST_F(MemberSearchTest, AnEntryThatDoesNotReadFailsTheAnswer) {
  // A good first entry does not save an answer with a bad second one. Fields are strict about
  // their kind: a uid given as text, a name given as a number or a phone number without quotes
  // throws instead of being skipped. This differs from the entry's type, where a text quietly
  // falls back to a user.
  for (const char* answer : {
           R"([{"imid": 12, "display_name": "Han"}, {"imid": 15, "room_info": {"room_id": 7}}])",
           R"([{"imid": 12, "display_name": "Han"}, "not a map"])",
           R"({"imid": 12})",
           "no json",
           R"([{"imid": "12", "display_name": "Han"}])",
           R"([{"imid": 12, "display_name": 5}])",
           R"([{"imid": 12, "email": true}])",
           R"([{"imid": 12, "type": 2, "phone_num": 13800138000}])",
           R"([{"imid": 12, "room_info": "R1"}])",
           R"([{"display_name": "No uid"}])",
           R"([{"imid": null, "display_name": "No uid"}])",
       }) {
    SCOPED_TRACE(answer);
    // Entries of one answer must not meet those of the next, since hits are merged by key.
    map.clear();
    // The kind of exception is left open, as broken JSON, a wrong type and a missing uid need not
    // throw the same one.
    EXPECT_ANY_THROW(SearchService::_addNativeResults(answer, map));
  }
}

TEST_F(MemberSearchTest, TheHostSearchIsAskedWithTheKeywordAndTypes) {
  host.answerHostEvent("search_member",
                       Value(std::string(R"([{"imid": 31, "display_name": "Q"}])")));
  // Asked of the host straight, not through the counted proxy.
  const size_t counted = ChannelHostApiMonitor::instance().frontToNACallTimes.size();
  const auto found = engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("Q"));
  EXPECT_EQ(ChannelHostApiMonitor::instance().frontToNACallTimes.size(), counted);
  const auto asks = host.sentMessages("search_member");
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].msgType, "front_msg_type_normal");
  // The parameters are compared as text, so the order of the keys, the order of the search types
  // and the spacing are part of what is expected. A change that merely reorders the keys fails
  // here.
  EXPECT_EQ(
      *asks[0].params,
      R"({"keyword":"Q","search_type":["recentSelect","smartRecommend","smartRoom","phoneContact"],"scene":"video_member_search"})");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].imid, 31);
  // The answer is the JSON text of a list: another kind fails the search.
  host.answerHostEvent("search_member", Value(int64_t{3}));
  // The type error travels through the coroutine to whoever awaits it; it is not turned into an
  // empty result.
  EXPECT_THROW(engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("Q")),
               HostAnswerTypeError);
}

// Hits of one rank keep the order they were found in: the host's own order
// of its people, then a hit merged later under a key already held in place.
TEST_F(MemberSearchTest, HitsOfOneRankKeepTheOrderTheyWereFoundIn) {
  // The uids come in an order that is sorted neither by uid nor by name, so sorting by either
  // would show. 10031 moves to the front by its rank, and 10004, 10002 and 10003 stay as the host
  // gave them. A plain std::sort by rank would not promise that.
  host.answerHostEvent("search_member", Value(std::string(R"([
      {"imid": 10004, "display_name": "Zo<em>e</em>"},
      {"imid": 10002, "display_name": "Am<em>e</em>lie"},
      {"imid": 10031, "display_name": "Ev<em>e</em>", "isLatest": true},
      {"imid": 10003, "display_name": "L<em>e</em>o"},
      {"imid": 10002, "display_name": "Am<em>e</em>lie B."}])")));
  const auto found = engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("e"));
  std::vector<int64_t> order;
  for (const auto& hit : found) order.push_back(hit.imid);
  EXPECT_EQ(order, (std::vector<int64_t>{10031, 10004, 10002, 10003}));
  ASSERT_EQ(found.size(), 4u);
  // Five entries give four hits: the second entry for 10002 keeps the place of the first, third
  // after ranking, but brings its own name.
  EXPECT_EQ(found[2].displayName, "Am<em>e</em>lie B.");
}

TEST_F(MemberSearchTest, TheDevHostsPeopleSearchIsRankedAndMerged) {
  // The dev host finds the world's people by their names in its language.
  const auto people = service::ScenarioWorld::withDefaultScenario();
  people->setLanguage("en");
  // The answer is worked out per request from the keyword in its parameters, so one handler serves
  // both searches below. It holds people by reference and must not be asked once this test's body
  // has ended.
  host.answerHostEvent("search_member", [&people](const Front2NAMessage& m) {
    return Value(devhost::searchMemberAnswer(Json::parse(*m.params)["keyword"].get<std::string>(),
                                             people.get()));
  });
  const auto colleagues =
      engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("an"));
  ASSERT_EQ(colleagues.size(), 2u);      // Xiaoming Wang, Wei Zhang
  EXPECT_EQ(colleagues[0].imid, 10002);  // the latest contact first
  // The hit keeps the highlight for display, while its member gets the name without it.
  EXPECT_EQ(colleagues[0].displayName, "Xiaoming W<em>an</em>g");
  EXPECT_EQ(colleagues[0].member->displayName, "Xiaoming Wang");
  EXPECT_EQ(colleagues[1].imid, 10004);
  const auto rooms =
      engine::testing::awaitTask(clock, SearchService::videoSearchMemberImpl("room"));
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].type, VoipSearchMemberType::room);
  EXPECT_EQ(rooms[0].roomInfo->quorbUid, 5101);
  // An empty text is contained in any name, yet an empty keyword must bring an empty list and not
  // everybody.
  EXPECT_TRUE(devhost::searchMemberAnswer("", people.get()) == "[]");
}

// Unlike the search fixture, this one goes through a real join: Alice schedules the meeting with
// the user and Bob invited and joins it, then the user joins through the service. Bob is left as a
// member who has not joined.
class AddMemberTest : public MeetingWorldTest {
 protected:
  AddMemberTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    // Work queued by Alice's join has to finish before the user joins.
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    // The join's own late work must run before the records are emptied, or it would land among the
    // requests of the test. Afterwards sent[0] is the first request of the action under test.
    clock.runUntilIdle();
    sent.clear();
    host.clearSent();
  }
};

// The reply code alone does not decide. With 200 the info text is looked at too: "-1" gives none,
// "-2" processing, and no info means all were called. The toast column holds a part of the
// expected text, and no value there means that no toast may appear.
TEST_F(AddMemberTest, BatchCallAnswersOfTheServiceGiveTheirToasts) {
  const std::vector<std::tuple<int64_t, std::optional<std::string>, ZelkBatchCallStatus,
                               std::optional<std::string>>>
      cases = {
          {200, "-1", ZelkBatchCallStatus::none, "This function only supports call waiting"},
          {200, "-2", ZelkBatchCallStatus::processing, "Calling"},
          {200, std::nullopt, ZelkBatchCallStatus::all, "Calling"},
          {281, std::nullopt, ZelkBatchCallStatus::part, "Calling"},
          {467, std::nullopt, ZelkBatchCallStatus::allNo, "This function only supports call waiting"},
          {402, std::nullopt, ZelkBatchCallStatus::overLimit, "520"},
          {500, std::nullopt, ZelkBatchCallStatus::unknown, std::nullopt},
      };
  for (const auto& [code, info, status, toast] : cases) {
    // The mapping is checked on its own first and then through the whole flow with the same code
    // and info, so a failure tells which of the two is wrong.
    EXPECT_EQ(AddMemberService::batchCallStatus(code, info), status) << code;
    world.setBatchCallAnswer(code, info);
    host.clearSent();
    sent.clear();
    logs.clear();
    run(AddMemberService::callAllMemberImp());
    // Calling everybody uses the same request as inviting a single member; the scene in its head
    // tells the two apart.
    ASSERT_EQ(sentKeys(), std::vector<std::string>{"multimedia:add_member"});
    EXPECT_EQ(sent[0].head("scene"), "batch_call");
    EXPECT_TRUE(logged("callAllMemberImp " + enumText(status))) << code;
    const auto shown = toasts();
    if (toast) {
      ASSERT_EQ(shown.size(), 1u) << code;
      EXPECT_NE(shown[0].find(*toast), std::string::npos) << shown[0];
    } else {
      EXPECT_TRUE(shown.empty()) << code;
    }
  }
}

// Each of the first three rows lacks exactly one of the three needs, so its single toast names the
// check that refused. The last row has them all and is the one that sends the invitation.
TEST_F(AddMemberTest, TelephoneNumbersNeedTheRightsAndTemporaryUids) {
  struct Case {
    const char* name;
    bool authed, landline, allocator;
    std::vector<std::string> toasts;
    bool sends;
  };
  const std::vector<Case> cases = {
      {"not authenticated",
       false,
       true,
       true,
       {"Have no enterprise authorization. Call failed"},
       false},
      {"no landline right", true, false, true, {"Have no Tel. Call failed"}, false},
      {"no temporary uid", true, true, false, {"Create failed"}, false},
      {"all given", true, true, true, {}, true},
  };
  for (const auto& k : cases) {
    User me = directory.current_.value();
    me.corpAuthed = k.authed;
    me.allowPstn = k.landline;
    directory.current_ = me;
    // The allocator is a replaceable hook, reached by reference. Emptying it at the start of each
    // round keeps the previous row's lambda, or the one the services installed, from answering for
    // a row that should have none.
    AddMemberService::applyTempUid() = nullptr;
    if (k.allocator) {
      AddMemberService::applyTempUid() = [](std::shared_ptr<Conference>,
                                            AddMemberService::NumberList numbers,
                                            std::vector<MemberPtr>*) -> QCoro::Task<bool> {
        // The list is passed by value, but its entries point to the members, so the uid is set on
        // the caller's phone member.
        for (auto& [number, m] : numbers) m->uid = 4110000001;
        co_return true;
      };
    }
    // A telephone member starts with uid 0 and a number; the uid comes from the allocation.
    auto phone = ConferenceMember::create(0, std::nullopt, "P", std::string("13800000000"));
    phone->plat = "pstn";
    sent.clear();
    host.clearSent();
    const bool ok = engine::testing::awaitTask(
        clock, AddMemberService::addMembersImp(std::vector<MemberPtr>(1, phone)));
    EXPECT_EQ(toasts(), k.toasts) << k.name;
    EXPECT_EQ(ok, k.sends) << k.name;
    EXPECT_EQ(!sent.empty() && sent[0].key == "multimedia:add_member", k.sends) << k.name;
  }
  // The hook belongs to no fixture object, so the fixed uid 4110000001 must not be left behind for
  // a later test.
  AddMemberService::applyTempUid() = nullptr;
}

TEST_F(AddMemberTest, InvitingAnAppUserSendsTheRequestAndCountsTheCodes) {
  // 281 stands beside 200 as a success, since a partly accepted invitation still returns true. 403
  // returns false.
  for (int64_t code : {200, 281, 403}) {
    auto bob = service().currentConf->getMemberById(kBob);
    ASSERT_TRUE(bob);
    // An earlier round may have left Bob ringing, and the 403 round compares against exactly this
    // status.
    bob->setStatus(ConfMemberStatus::noResponse);
    // 200 has to stay first in the list: the loop sets the reply code for the others and never
    // sets it back.
    if (code != 200) world.setReplyCode("multimedia:add_member", code);
    sent.clear();
    host.clearSent();
    const bool ok = engine::testing::awaitTask(
        clock, AddMemberService::addMembersImp(std::vector<MemberPtr>(1, bob)));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].key, "multimedia:add_member");
    EXPECT_EQ(ok, code != 403) << code;
    if (code == 403) {
      EXPECT_EQ(bob->status(), ConfMemberStatus::noResponse);  // restored, not ringing
      EXPECT_EQ(toasts().size(), 1u);
    }
  }
  // A member who already joined is not asked again.
  auto alice = service().currentConf->getMemberById(kAlice);
  sent.clear();
  logs.clear();
  // This calls the step below addMembersImp directly, where members who have already joined are
  // left out with a log line.
  engine::testing::awaitTask(
      clock, AddMemberService::_requestAddMembers(std::vector<MemberPtr>(1, alice)));
  EXPECT_TRUE(logged("member has joined uid:10002"));
}

// A telephone number goes through the start flow's allocation that the
// meeting services install: a temporary uid first, then the invitation.
TEST_F(AddMemberTest, AnInvitedNumberGetsATemporaryUidThenTheInvitation) {
  User me = directory.current_.value();
  me.corpAuthed = true;
  me.allowPstn = true;
  directory.current_ = me;
  auto phone = ConferenceMember::create(0, std::nullopt, "P", std::string("13800000000"));
  phone->plat = "pstn";
  ASSERT_TRUE(engine::testing::awaitTask(
      clock, AddMemberService::addMembersImp(std::vector<MemberPtr>(1, phone))));
  // The order matters: the invitation names the member by uid, so the allocation has to be
  // answered before the invitation is built. Finding the allocated uid in the second request's
  // body confirms it.
  ASSERT_EQ(sentKeys(), (std::vector<std::string>{"multimedia:id_alloc", "multimedia:add_member"}));
  EXPECT_GE(phone->uid, 4110000000);
  EXPECT_LE(phone->uid, 4119999999);
  EXPECT_NE(sent[1].body.find("13800000000"), std::string::npos) << sent[1].body;
  EXPECT_NE(sent[1].body.find(std::to_string(phone->uid)), std::string::npos) << sent[1].body;
  EXPECT_TRUE(toasts().empty());
}

// A success reply that does not read fails the invitation: nobody is rung and
// the failure goes to whoever invited.
TEST_F(AddMemberTest, ASuccessReplyThatDoesNotReadFailsTheInvitation) {
  auto bob = service().currentConf->getMemberById(kBob);
  ASSERT_TRUE(bob);
  // The reply keeps its success code and only its uid header turns into text, so what fails is the
  // reading and not a refusal. Other replies, and those without a command or a head, pass
  // unchanged.
  tamper = [](BaseResponse& r) {
    if (r.command.value_or("").find("add_member") != std::string::npos && r.responseHead)
      r.responseHead->set("uid", "not a uid");
  };
  host.rtcCalls.clear();
  EXPECT_ANY_THROW(engine::testing::awaitTask(
      clock, AddMemberService::addMembersImp(std::vector<MemberPtr>(1, bob))));
  tamper = nullptr;
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:add_member");
  // The request did go out, yet the RTC engine was not told: the reply must be read before anybody
  // is rung.
  EXPECT_EQ(rtcCount("addParty"), 0);
}

// Inviting only who already joined still goes to the service, without
// members, and its answer to the RTC engine, with nobody to ring.
TEST_F(AddMemberTest, InvitingOnlyJoinedMembersAsksForNobody) {
  auto alice = service().currentConf->getMemberById(kAlice);
  ASSERT_TRUE(alice);
  host.rtcCalls.clear();
  ASSERT_TRUE(engine::testing::awaitTask(
      clock, AddMemberService::addMembersImp(std::vector<MemberPtr>(1, alice))));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:add_member");
  // added starts as JSON null, so the object check below also tells whether a call was found.
  // Calls are recorded as the name, a blank and the JSON argument; "addParty " has 9 characters,
  // so substr(9) starts at the JSON. With several such calls the last one counts.
  Json added;
  for (const auto& call : host.rtcCalls)
    if (call.rfind("addParty ", 0) == 0) added = Json::parse(call.substr(9));
  ASSERT_TRUE(added.is_object()) << "no addParty call";
  EXPECT_TRUE(added["calleeInfoArray"].empty());
}

TEST_F(AddMemberTest, AnInvitedAppUserIsRungWithItsStrategiesAndAwaitsItsReceipt) {
  User me = directory.current_.value();
  me.corpAuthed = true;
  me.allowPstn = true;
  directory.current_ = me;
  auto bob = service().currentConf->getMemberById(kBob);
  ASSERT_TRUE(bob);
  bob->setStatus(ConfMemberStatus::noResponse);
  host.rtcCalls.clear();
  ASSERT_TRUE(engine::testing::awaitTask(
      clock, AddMemberService::addMembersImp(std::vector<MemberPtr>(1, bob))));
  Json added;
  for (const auto& call : host.rtcCalls)
    if (call.rfind("addParty ", 0) == 0) added = Json::parse(call.substr(9));
  ASSERT_TRUE(added.is_object()) << "no addParty call";
  // The context is compared whole, with the CR LF after its last line. The uid in it is that of
  // the user who invites, not Bob's.
  EXPECT_EQ(added["msgContext"], "uid:10001\r\nid:880001\r\ntype:0\r\n");
  ASSERT_EQ(added["calleeInfoArray"].size(), 1u);
  EXPECT_EQ(added["calleeInfoArray"][0]["userName"], std::to_string(kBob));
  // An app user is tried on every client kind, never by phone.
  std::vector<int64_t> kinds;
  // The strategies are a list of lists; the first belongs to Bob, the only one called.
  for (const auto& s : added["calleeStrategyInfoArray"].at(0)) kinds.push_back(s["devType"]);
  EXPECT_EQ(kinds, (std::vector<int64_t>{0, 1, 2, 5}));

  // Bob's client is waited for, and forwarded to a phone when it never confirms.
  EXPECT_TRUE(logged("start uids: [10003]"));
  // The clock is not moved by the test itself: by the time awaitTask returns, the wait for Bob's
  // receipt has already run out on virtual time.
  EXPECT_TRUE(logged("timeout start forward : [10003]"));
}

}  // namespace
