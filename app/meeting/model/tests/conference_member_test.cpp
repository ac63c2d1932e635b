/*
 * Checks the behaviour of a single ConferenceMember that doesn't depend on parsing: names, sort
 * keys, status changes, the ringing timer, merging and platform rules. Most tests are tables that
 * build a new member per row, fill in a few fields and compare one derived value. The status is
 * set through setStatus, which also logs and clears background data, so tests that count log lines
 * depend on each call. Timer tests move the virtual clock of the shared MeetingModelTest base by
 * hand, and the language test resets global text state when it ends.
 */
#include "app/meeting/model/data/conference_member.h"

#include <algorithm>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/tests/model_test_support.h"

using ConferenceMemberTest = MeetingModelTest;

TEST_F(ConferenceMemberTest, newMembers) {
  auto self = ConferenceMember::create(kSelf, std::nullopt, "Me");
  auto other = ConferenceMember::create(2, "h.png", "Bo", "123");
  // The current user starts with the camera closed and other members start with it open, so
  // creation depends on whether the uid is kSelf.
  EXPECT_EQ(self->camState, DeviceState::closeBySelf);
  EXPECT_EQ(other->camState, DeviceState::open);
  EXPECT_EQ(self->status(), ConfMemberStatus::disabled);
  EXPECT_EQ(other->status(), ConfMemberStatus::disabled);
  EXPECT_EQ(self->videoIndex(), -1);
  // A new member has partySequence 50000 and status disabled, which gives 50000 here and the
  // fallback 100000 as list order. The current user gets fixed keys that sort first in both.
  EXPECT_EQ(other->videoIndex(), 50000);
  EXPECT_EQ(self->memberOrder(), 0);
  EXPECT_EQ(other->memberOrder(), 100000);
  EXPECT_EQ(other->phone, "123");
  EXPECT_EQ(other->head, "h.png");
  EXPECT_EQ(other->networkQuality->toString(), "null,null,null,null");
  EXPECT_EQ(other->partySequence, 50000);
  EXPECT_EQ(other->statusSeq, -1);
}

TEST_F(ConferenceMemberTest, showNameFallbacks) {
  struct Case {
    const char* label;
    std::function<void(ConferenceMember&)> fill;
    std::string want;
  };
  // Rows that set two fields prove precedence, and rows that set one prove only that the field is
  // used at all. An anonymous member ignores displayName, so "D" is passed over and the phone
  // "555" is shown.
  const Case cases[] = {
      {"custom name first",
       [](ConferenceMember& m) {
         m.customName = "C";
         m.displayName = "D";
       },
       "C"},
      {"display name", [](ConferenceMember& m) { m.displayName = "D"; }, "D"},
      {"anonymous skips display name",
       [](ConferenceMember& m) {
         m.isAnonymous = true;
         m.displayName = "D";
         m.phone = "555";
       },
       "555"},
      {"nick before name",
       [](ConferenceMember& m) {
         m.nickName = "N";
         m.name = "X";
       },
       "N"},
      {"empty nick skipped",
       [](ConferenceMember& m) {
         m.nickName = "";
         m.name = "X";
       },
       "X"},
      {"phone contact name",
       [](ConferenceMember& m) {
         m.phoneContactName = "P";
         m.phone = "1";
       },
       "P"},
      {"account", [](ConferenceMember& m) { m.account = "acc"; }, "acc"},
      {"room name",
       [](ConferenceMember& m) {
         m.roomInfo = std::make_shared<ConferenceRoom>();
         m.roomInfo->name = "Lake";
       },
       "Lake"},
      {"nothing", [](ConferenceMember&) {}, ""},
  };
  for (const auto& c : cases) {
    // The third argument is the display name. Leaving it empty lets each row reach the fallback it
    // is about.
    ConferenceMember m(2, std::nullopt, "");
    c.fill(m);
    EXPECT_EQ(m._getShowName(), c.want) << c.label;
  }
}

TEST_F(ConferenceMemberTest, memberListOrder) {
  struct Case {
    int64_t uid;
    ConfMemberStatus status;
    bool host, cohost, room;
    int64_t want;
  };
  using S = ConfMemberStatus;
  // Smaller keys come first. The current user is 0 whatever the status, the host is 1 even when
  // also cohost, and a cohost is 2 even after leaving. For the rest the status decides, and
  // statuses without a place of their own, disabled and holding, go to 100000.
  const Case cases[] = {
      {kSelf, S::leave, true, false, false, 0},      {2, S::inCall, true, true, false, 1},
      {2, S::leave, false, true, false, 2},          {2, S::inCall, false, false, false, 3},
      {2, S::waiting, false, false, false, 4},       {2, S::waitingJoin, false, false, true, 5},
      {2, S::waitingJoin, false, false, false, 6},   {2, S::offline, false, false, false, 7},
      {2, S::noResponse, false, false, false, 8},    {2, S::busy, false, false, false, 9},
      {2, S::reject, false, false, false, 10},       {2, S::leave, false, false, false, 11},
      {2, S::disabled, false, false, false, 100000}, {2, S::holding, false, false, false, 100000},
  };
  for (const auto& c : cases) {
    ConferenceMember m(c.uid, std::nullopt, "");
    m.setStatus(c.status);
    m.isHost = c.host;
    m.isCohost = c.cohost;
    // An empty record is enough, because only the presence of roomInfo matters. It moves a
    // waitingJoin member from 6 to 5.
    if (c.room) m.roomInfo = std::make_shared<ConferenceRoom>();
    EXPECT_EQ(m.memberOrder(), c.want) << enumText(c.status);
  }
}

TEST_F(ConferenceMemberTest, galleryOrder) {
  struct Case {
    int64_t uid;
    ConfMemberStatus status;
    int64_t party;
    int64_t want;
  };
  using S = ConfMemberStatus;
  // Only a member in the call is placed by partySequence. The other rows also pass 3, yet get
  // fixed keys from 50009 to 50015, or 50000 for holding and disabled, so they sort after the
  // placed member.
  const Case cases[] = {
      {kSelf, S::inCall, 3, -1},     {2, S::inCall, 3, 3},         {2, S::inCall, 50000, 50000},
      {2, S::waiting, 3, 50009},     {2, S::reject, 3, 50010},     {2, S::leave, 3, 50011},
      {2, S::busy, 3, 50012},        {2, S::noResponse, 3, 50013}, {2, S::offline, 3, 50014},
      {2, S::waitingJoin, 3, 50015}, {2, S::holding, 3, 50000},    {2, S::disabled, 3, 50000},
  };
  for (const auto& c : cases) {
    ConferenceMember m(c.uid, std::nullopt, "");
    m.setStatus(c.status);
    m.partySequence = c.party;
    EXPECT_EQ(m.videoIndex(), c.want) << enumText(c.status);
  }
  // Sorting a gallery by the key puts self first and the placed members in
  // sequence before everyone without a place.
  std::vector<MemberPtr> gallery;
  // The keys are 50009 for uid 5, 2 for uid 4, -1 for the current user and 1 for uid 3, which
  // sorts to self, 3, 4, 5. The self row carries party 50000 to show that its sequence is ignored.
  for (auto [uid, st, party] : {std::tuple{5, S::waiting, 50000},
                                {4, S::inCall, 2},
                                {kSelf, S::inCall, 50000},
                                {3, S::inCall, 1}}) {
    auto m = ConferenceMember::create(uid, std::nullopt, "");
    m->setStatus(st);
    m->partySequence = party;
    gallery.push_back(m);
  }
  // Many members can share a key such as 50000, and a stable sort keeps those in the order they
  // arrived.
  std::stable_sort(gallery.begin(), gallery.end(), [](const MemberPtr& a, const MemberPtr& b) {
    return a->videoIndex() < b->videoIndex();
  });
  std::vector<int64_t> order;
  for (auto& m : gallery) order.push_back(m->uid);
  EXPECT_EQ(order, (std::vector<int64_t>{kSelf, 3, 4, 5}));
}

TEST_F(ConferenceMemberTest, phoneContactRange) {
  struct Case {
    int64_t uid;
    const char* plat;
    bool want;
  };
  // Both conditions are needed: platform "pstn" and a uid from 4110000000 up to but not including
  // 4120000000. These ids are larger than a signed 32-bit integer can hold, so uid has to stay
  // int64_t.
  const Case cases[] = {{4110000000, "pstn", true},  {4119999999, "pstn", true},
                        {4110000000, "mac", false},  {4109999999, "pstn", false},
                        {4120000000, "pstn", false}, {4115000000, nullptr, false}};
  for (const auto& c : cases) {
    ConferenceMember m(c.uid, std::nullopt, "");
    if (c.plat) m.plat = c.plat;
    EXPECT_EQ(m.isPhoneContact(), c.want) << c.uid << " " << (c.plat ? c.plat : "none");
    // An audio call is the wider notion: uid 4109999999 on "pstn" is one without being a phone
    // contact.
    EXPECT_EQ(m.isAudioCall(), c.want || (c.plat && std::string(c.plat) == "pstn"));
  }
}

TEST_F(ConferenceMemberTest, statusSetterLogsAndClearsBackground) {
  ConferenceMember m(7, std::nullopt, "");
  // A new member is already disabled, so this sets the same status again and must not log.
  m.setStatus(ConfMemberStatus::disabled);
  EXPECT_TRUE(lines.empty());
  m.backgroundStatus = 1;
  m.backgroundTime = 99;
  m.setStatus(ConfMemberStatus::inCall);
  // Stops the test before lines[0] is read from an empty vector.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 'i');
  EXPECT_EQ(lines[0].tag, "member");
  EXPECT_EQ(lines[0].text,
            "[VideoConf][normal]uid=7 member status=ConfMemberStatus.inCall "
            "oldstatus=ConfMemberStatus.disabled");
  // Entering the call keeps the background data. Leaving it resets both fields to 0, so they don't
  // outlive the member's time in the call.
  EXPECT_EQ(m.backgroundStatus, 1);
  m.setStatus(ConfMemberStatus::inCall);
  EXPECT_EQ(lines.size(), 1u);
  m.setStatus(ConfMemberStatus::leave);
  EXPECT_EQ(m.backgroundStatus, 0);
  EXPECT_EQ(m.backgroundTime, 0);
}

TEST_F(ConferenceMemberTest, ringingTimerOnVirtualClock) {
  auto m = ConferenceMember::create(7, std::nullopt, "");
  m->setStatus(ConfMemberStatus::waiting);
  int calls = 0;
  m->startRingingTimer([&] { ++calls; });
  // One millisecond short of 60 s the member is still waiting; the next millisecond ends the
  // ringing and runs the callback.
  clock.advance(59999);
  EXPECT_EQ(m->status(), ConfMemberStatus::waiting);
  clock.advance(1);
  EXPECT_EQ(m->status(), ConfMemberStatus::noResponse);
  EXPECT_EQ(calls, 1);
  // Two more full periods pass without another call, so the timer fires once and doesn't repeat.
  clock.advance(120000);
  EXPECT_EQ(calls, 1);

  // Answered before the end: nothing happens.
  auto answered = ConferenceMember::create(8, std::nullopt, "");
  answered->setStatus(ConfMemberStatus::waiting);
  answered->startRingingTimer([&] { ++calls; });
  clock.advance(30000);
  answered->setStatus(ConfMemberStatus::inCall);
  // The full 60 s have now passed. The timer wasn't cancelled, but the member is no longer
  // waiting, so neither the status nor the counter moves.
  clock.advance(30000);
  EXPECT_EQ(answered->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(calls, 1);

  // A restart runs the full 60 s again; cancelling stops it.
  auto restarted = ConferenceMember::create(9, std::nullopt, "");
  restarted->setStatus(ConfMemberStatus::waiting);
  restarted->startRingingTimer([&] { ++calls; });
  clock.advance(40000);
  // The second callback adds 10 instead of 1, so the total tells which of the two timers fired.
  restarted->startRingingTimer([&] { calls += 10; });
  // This is 80 s after the first start and 40 s after the second. The first timer would have ended
  // at 60 s, so a member still waiting proves that the restart replaced it.
  clock.advance(40000);
  EXPECT_EQ(restarted->status(), ConfMemberStatus::waiting);
  clock.advance(20000);
  // The restarted timer ends 100 s after the first start. The earlier 1 plus 10 gives 11; had the
  // replaced callback also run, it would be 12.
  EXPECT_EQ(calls, 11);
  auto cancelled = ConferenceMember::create(10, std::nullopt, "");
  cancelled->setStatus(ConfMemberStatus::waiting);
  cancelled->startRingingTimer([&] { ++calls; });
  cancelled->cancelRingingTimer();
  // Cancelling also clears the ringingTimer field, so it can be used to tell whether a timer is
  // pending.
  EXPECT_FALSE(cancelled->ringingTimer);
  clock.advance(60000);
  EXPECT_EQ(cancelled->status(), ConfMemberStatus::waiting);
  EXPECT_EQ(calls, 11);
}

TEST_F(ConferenceMemberTest, updateWithUserAndPhoneContact) {
  ConferenceMember m(2, std::nullopt, "old", "555");
  m.email = "x@y";
  PhoneContact contact;
  contact.phone = "888";
  // With an empty contact name, the contact's phone "888" stands in for both the display name and
  // the contact name. The member's own phone and email are left alone.
  contact.name = "";
  m.updateWithUser(&contact);
  EXPECT_EQ(m.displayName, "888");
  EXPECT_EQ(m.phoneContactName, "888");
  EXPECT_EQ(m.phone, "555");
  EXPECT_EQ(m.email, "x@y");

  User user;
  user.imid = 2;
  user.displayName = "Bo";
  // An empty head in the user record ends up as no head at all, so the member doesn't keep an
  // empty string.
  user.head = "";
  user.nickName = "bobo";
  user.account = "bo";
  m.updateWithUser(&user);
  EXPECT_EQ(m.displayName, "Bo");
  EXPECT_EQ(m.nickName, "bobo");
  EXPECT_EQ(m.account, "bo");
  // Unlike a phone contact, a user record overwrites: phone and email, which this user doesn't
  // supply, are cleared instead of kept.
  EXPECT_FALSE(m.phone);  // no staff mobile clears the phone
  EXPECT_FALSE(m.email);
  EXPECT_FALSE(m.head);

  ConferenceMember anonymous(3, std::nullopt, "keep");
  anonymous.isAnonymous = true;
  anonymous.updateWithUser(&user);
  // An anonymous member keeps the name it joined with, even when the directory knows another.
  EXPECT_EQ(anonymous.displayName, "keep");
  // A null user is accepted and the call still returns true. The cast gives the null a definite
  // pointer type.
  EXPECT_TRUE(anonymous.updateWithUser(static_cast<const User*>(nullptr)));

  // Only the current user's record carries its anonymous flag over.
  User meAnon;
  meAnon.imid = kSelf;
  meAnon.isAnonymous = true;
  ConferenceMember self(kSelf, std::nullopt, "");
  self.updateWithUser(&meAnon);
  EXPECT_TRUE(self.isAnonymous);
}

// Shows how a stored member takes in a freshly parsed one. The parsed side supplies the name,
// platform, host flag, status and room, while display name, head and microphone state remain those
// of the stored member.
TEST_F(ConferenceMemberTest, updateWithServerMember) {
  auto stored = ConferenceMember::create(2, "h", "Shown", "555");
  stored->micState = DeviceState::closeByAdmin;
  auto parsed = ConferenceMember::create(2, std::nullopt, "");
  parsed->name = "N";
  parsed->plat = "iphone";
  parsed->isHost = true;
  parsed->setStatus(ConfMemberStatus::leave);
  parsed->roomInfo = std::make_shared<ConferenceRoom>();
  stored->backgroundStatus = 2;
  stored->updateWithServerMember(parsed);
  // parsed has no phone, so the stored one survives. Further down a real number, "777", does
  // replace it.
  EXPECT_EQ(stored->phone, "555");
  EXPECT_EQ(stored->name, "N");
  EXPECT_EQ(stored->plat, "iphone");
  EXPECT_TRUE(stored->isHost);
  EXPECT_EQ(stored->status(), ConfMemberStatus::leave);
  EXPECT_EQ(stored->backgroundStatus, 0);
  // Comparing shared pointers compares addresses, so stored now holds the same room record as
  // parsed, not a copy. A change made through one is seen through the other.
  EXPECT_EQ(stored->roomInfo, parsed->roomInfo);
  EXPECT_EQ(stored->networkQuality, parsed->networkQuality);
  EXPECT_EQ(stored->displayName, "Shown");
  EXPECT_EQ(stored->head, "h");
  EXPECT_EQ(stored->micState, DeviceState::closeByAdmin);
  parsed->phone = "777";
  stored->updateWithServerMember(parsed);
  EXPECT_EQ(stored->phone, "777");
  size_t before = lines.size();
  // Updating a member with itself must do nothing visible. The line count is taken just before,
  // because the updates above have already logged a status change.
  stored->updateWithServerMember(stored);
  EXPECT_EQ(lines.size(), before);
}

TEST_F(ConferenceMemberTest, platformPredicates) {
  struct Case {
    std::optional<std::string> plat;
    bool anonymous;
    bool mobile, desktop, tvOrBox, host, coAdmin, noCard;
  };
  // A missing or empty platform may still receive the host role but not co-admin. Platform names
  // are case sensitive: "Mac" matches none of the predicates. The "mini" row is the only anonymous
  // one, and there a desktop is refused co-admin and has no valid name card.
  const Case cases[] = {
      {std::nullopt, false, false, false, false, true, false, false},
      {"", false, false, false, false, true, false, false},
      {"mac", false, false, true, false, true, true, false},
      {"pc", false, false, true, false, true, true, false},
      {"mini", true, false, true, false, true, false, true},
      {"iphone", false, true, false, false, true, true, false},
      {"android", false, true, false, false, true, true, false},
      {"mrlat", false, false, false, true, true, false, true},
      {"mrlon", false, false, false, true, true, false, true},
      {"pstn", false, false, false, false, false, false, true},
      {"webim", false, false, false, false, false, false, true},
      {"cisco", false, false, false, false, false, false, true},
      {"Mac", false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    ConferenceMember m(2, std::nullopt, "");
    m.plat = c.plat;
    m.isAnonymous = c.anonymous;
    SCOPED_TRACE(c.plat.value_or("<none>"));
    EXPECT_EQ(m.isMobile(), c.mobile);
    EXPECT_EQ(m.isDesktop(), c.desktop);
    EXPECT_EQ(m.isTvOrBox(), c.tvOrBox);
    EXPECT_EQ(m.isValidTransferHostPlat(), c.host);
    EXPECT_EQ(m.isValidTransferCoAdminPlat(), c.coAdmin);
    EXPECT_EQ(m.isInValidNameCard(), c.noCard);
  }
}

TEST_F(ConferenceMemberTest, meetingRoomPlatformTexts) {
  struct Case {
    std::optional<std::string> roomId, plat;
    bool want;
  };
  // Either argument can make a meeting room. The room id counts unless it is missing, empty or
  // "0", and otherwise the platform decides, so "0" with "cisco" is a room while "0" with "pc" is
  // not.
  const Case cases[] = {{"0", "pc", false},
                        {"0", "cisco", true},
                        {"12", std::nullopt, true},
                        {"", "qetv", true},
                        {std::nullopt, "mrlat", true},
                        {std::nullopt, "mrlon", true},
                        {std::nullopt, "webim", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConferenceMember::isMeetingRoom(c.roomId, c.plat), c.want)
        << c.roomId.value_or("<none>") << " " << c.plat.value_or("<none>");
  }
  EXPECT_TRUE(ConferenceMember::isWebMember("webim"));
  EXPECT_TRUE(ConferenceMember::isPstn("pstn"));
  EXPECT_FALSE(ConferenceMember::isCiscoMember(std::nullopt));
}

TEST_F(ConferenceMemberTest, stateTextsAndAddMemberMap) {
  using S = ConfMemberStatus;
  struct StateText {
    S status;
    const char* en;
    const char* zh;
  };
  // Statuses without a text of their own, such as disabled and inCall, share the waiting text.
  const StateText texts[] = {{S::busy, "Line busy", "对方忙线"},
                             {S::reject, "Declined", "已拒绝"},
                             {S::leave, "Call ended", "通话已结束"},
                             {S::waitingJoin, "Waiting to join", "待入会"},
                             {S::offline, "Offline", "离线"},
                             {S::noResponse, "No response", "无应答"},
                             {S::disabled, "waiting", "等待中"},
                             {S::waiting, "waiting", "等待中"},
                             {S::inCall, "waiting", "等待中"}};
  // In the engine's language once it has one, English before.
  for (const char* language : {"", "zh", "en"}) {
    // The empty entry must come first, since it loads nothing and so tests the state before any
    // language is chosen. The leading :: is needed because the local alias S hides the global text
    // class.
    if (*language) ::S::load(Locale{language, std::nullopt, std::nullopt});
    for (const auto& t : texts) {
      ConferenceMember m(2, std::nullopt, "");
      m.setStatus(t.status);
      // Every row carries a rejected response, yet busy still reads "Line busy". The text follows
      // the status.
      m.responseType = MemberResponseType::rejection;
      EXPECT_EQ(m.memberStateString(), std::string(language) == "zh" ? t.zh : t.en) << language;
      // Passing true blanks the text for a member waiting to join.
      if (t.status == S::waitingJoin) EXPECT_EQ(m.memberStateString(true), "");
    }
  }
  ::S::resetForTest();
  // Loaded texts are global, so both stores are put back to their initial state for whichever test
  // runs next.
  MessageService::instance().reset();

  ConferenceMember both(5, std::nullopt, "", "555");
  both.roomId = "r1";
  // The room id wins when both are present, and the phone is used only once the id is empty. With
  // neither, the map holds just the imid.
  EXPECT_EQ(both.toAddMemMap().dump(), R"({"imid":5,"room_id":"r1"})");
  both.roomId = "";
  EXPECT_EQ(both.toAddMemMap().dump(), R"({"imid":5,"phone_number":"555"})");
  both.phone = "";
  EXPECT_EQ(both.toAddMemMap().dump(), R"({"imid":5})");
}

TEST_F(ConferenceMemberTest, updateVersionAndToString) {
  ConferenceMember a(2, std::nullopt, "A");
  ConferenceMember b(3, std::nullopt, "B");
  a.version = "1.0";
  b.version = "";
  // An empty incoming version must not wipe a known one.
  a.updateVersion(b);
  EXPECT_EQ(a.version, "1.0");
  b.version = "2.0";
  a.updateVersion(b);
  EXPECT_EQ(a.version, "2.0");
  std::string text = a.toString();
  // Searching backwards from position 0 can only match at the start, so this tests a prefix.
  // Absent values are printed as null.
  EXPECT_EQ(text.rfind("{uid: 2, display_name: A, head: null, live_role: 1, ", 0), 0u) << text;
  // The search stops right after the hashCode label, because the number behind it varies from
  // object to object.
  EXPECT_NE(text.find(", networkQuality: null,null,null,null, room_info: null, hashCode: "),
            std::string::npos)
      << text;
}
