/*
 * Builds typed notifies from synthetic signals and checks what they take from the heads and from
 * the XML body. Malformed input is expected to throw a SignallingFormatError during construction,
 * so no half-read notify comes into being. The fixture installs a user directory with a known
 * user, which the notifies need to find the user's own member and the opposite side. Further tests
 * send invite acks over an event bus to listeners held by a process, driven by a virtual clock,
 * and compare the shared timer entity built from a notify with the one built from a reply.
 */
#include "app/meeting/channels/multimedia_notifies.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/channels/tests/signalling_test_support.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/base64_text.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

// The bodies below spell this uid out as imid="10001", so the literals must change together with
// it.
constexpr int64_t kSelf = 10001;

// Makes a directory in memory the current one for the length of a test. The destructor clears the
// global pointer before the directory member is destroyed, so the pointer does not outlive its
// target.
class NotifiesTest : public ::testing::Test {
 protected:
  NotifiesTest() {
    User me;
    me.imid = kSelf;
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
  }
  ~NotifiesTest() override { MeetingUserDirectory::setCurrent(nullptr); }
  InMemoryUserDirectory directory;
};

std::string conference(const std::string& inner) { return "<conference>" + inner + "</conference>"; }

TEST_F(NotifiesTest, CreateNotifyReadsCallTypeInviterAndEveryMemberSet) {
  const std::vector<std::pair<std::optional<std::string>, ConferenceCallType>> types = {
      {"1", ConferenceCallType::double_},
      {"2", ConferenceCallType::double2multi},
      {"7", ConferenceCallType::multi},
      {std::nullopt, ConferenceCallType::multi}};
  // An unlisted type such as "7" and a missing type both give multi.
  for (const auto& [text, type] : types) {
    HeadMap heads;
    // The row without a text leaves the head out altogether; setting it to an empty string would
    // test another case.
    if (text) heads.set("type", *text);
    EXPECT_EQ(MultimediaCreateNotify(signal("create_notify", heads)).callType, type)
        << text.value_or("absent");
  }

  // With heads but no body the notify still builds. The inviter is then an object with uid 0 and
  // not null, which is why it can be dereferenced without a check, while the opposite member is
  // missing.
  const MultimediaCreateNotify bare(signal("create_notify", HeadMap{}));
  EXPECT_EQ(bare.inviter->uid, 0);
  EXPECT_TRUE(bare.members.empty());
  EXPECT_FALSE(bare.oppositeMember());
  EXPECT_FALSE(bare.canPrecipitationMessage());
  EXPECT_EQ(bare.mediaType, MediaType::unknown);
  // A meeting with an id passes without any opposite member, so the rule for calls between two
  // people is not the only way to get true.
  EXPECT_TRUE(MultimediaCreateNotify(signal(
                  "create_notify", HeadMap{{"meeting", "1"}, {"id", "5"}, {"media_type", "2"}}))
                  .canPrecipitationMessage());

  // The body holds two member sets and two inviters. The sets are joined in document order, so
  // member 8 comes second. The inviter taken is 7, which is both the later element and the uid in
  // the head, and its plat comes from the head because the element has none.
  const MultimediaCreateNotify call(signal(
      "create_notify", HeadMap{{"type", "1"}, {"plat", "win"}, {"uid", "7"}},
      conference(R"(<member_set><member imid="10001"/></member_set><inviter imid="6"/>)"
                 R"(<inviter imid="7" name="Caller"/><member_set><member imid="8"/></member_set>)")));
  ASSERT_EQ(call.members.size(), 2u);
  EXPECT_EQ(call.members[1]->uid, 8);
  EXPECT_EQ(call.inviter->uid, 7);
  EXPECT_EQ(call.inviter->plat, "win");
  // The user is a member and not the inviter here, so the inviter is the opposite side.
  EXPECT_EQ(call.oppositeUid(), 7);
  EXPECT_TRUE(call.isFromDoubleAIO());
  EXPECT_TRUE(call.canPrecipitationMessage());
}

TEST_F(NotifiesTest, PrecipitationNeedsAnOppositeOutsideThePhoneRange) {
  // The uids sit on both sides of each end of the phone range: 4110000000 and 4119999999 are
  // inside and refuse the message, while 4109999999 and 4120000000 are just outside and allow it.
  const std::vector<std::pair<int64_t, bool>> cases = {{4119999999, false}, {4120000000, true},
                                                       {4110000000, false}, {4109999999, true}};
  for (const auto& [uid, expected] : cases) {
    // The user is the inviter in these signals, which makes the single member the opposite side;
    // the test above has the roles the other way round.
    const MultimediaCreateNotify n(signal(
        "create_notify", HeadMap{{"type", "1"}},
        conference(R"(<inviter imid="10001"/><member_set><member imid=")" + std::to_string(uid) +
                   R"("/></member_set>)")));
    EXPECT_EQ(n.oppositeUid(), uid);
    EXPECT_EQ(n.canPrecipitationMessage(), expected) << uid;
  }
  // The inviter's uid 8 is far from the phone range, so it is the room_id on the inviter that
  // makes this false.
  const MultimediaCreateNotify room(
      signal("create_notify", HeadMap{{"type", "1"}},
             conference(R"(<inviter imid="8" room_id="R1" name="Room"/><member_set><member imid="10001"/></member_set>)")));
  EXPECT_FALSE(room.canPrecipitationMessage());
}

TEST_F(NotifiesTest, AddMemberNotifyGivesStatusesFromMediaStates) {
  // Members of the member set carry a state and those of all_members a status, and the numbers are
  // mapped, not copied. State 1 becomes offline, 0 waiting and 6 leave, while status 4 becomes
  // inCall.
  const MultimediaAddMemberNotify n(signal(
      "add_member_notify", HeadMap{{"cid", "42"}, {"media_type", "2"}, {"scene", "live"}},
      conference(R"(<inviter imid="7"/><member_set><member imid="10001" state="1"/>)"
                 R"(<member imid="8" state="0"/><member imid="9" state="6"/></member_set>)"
                 R"(<all_members><member imid="7" plat="iphone" status="4"/></all_members>)")));
  EXPECT_TRUE(n.isVideo());
  EXPECT_EQ(n.scene, MultimediaScene::live);
  ASSERT_EQ(n.memberSet.size(), 3u);
  EXPECT_EQ(n.memberSet[0]->status(), ConfMemberStatus::offline);
  EXPECT_EQ(n.memberSet[1]->status(), ConfMemberStatus::waiting);
  EXPECT_EQ(n.memberSet[2]->status(), ConfMemberStatus::leave);
  // These are pointers, so the comparison asks for the same object: a change made through
  // selfMember is seen in memberSet too.
  EXPECT_EQ(n.selfMember, n.memberSet[0]);
  // The inviter element has no plat; "iphone" is found on the entry with the same imid 7 in
  // all_members.
  EXPECT_EQ(n.inviter->plat, "iphone");
  EXPECT_EQ(n.allMembers[0]->status(), ConfMemberStatus::inCall);
  // A body with another root is accepted here and leaves the inviter null, whereas the create
  // notify rejects such a body.
  EXPECT_FALSE(MultimediaAddMemberNotify(signal("add_member_notify", HeadMap{}, "<other/>")).inviter);
}

TEST_F(NotifiesTest, MemberNotifiesReadTheirHeads) {
  // When several members are listed the last one is kept, here 3. Whether the user joined is
  // decided by the uid head, which is why the answer is true although the kept member is someone
  // else.
  const MultimediaJoinNotify join(
      signal("join_notify", HeadMap{{"uid", "10001"}, {"status_seq", "4"}, {"plat", "mac"}},
             R"(<join_notify><member imid="1"/><member imid="2"/><member imid="3"/></join_notify>)"));
  EXPECT_EQ(join.member->uid, 3);
  EXPECT_TRUE(join.isSelfJoinedNotify());
  EXPECT_EQ(join.statusSeq, 4);

  // Without heads the media type is audio, unlike the create notify, which gives unknown when the
  // head is missing.
  EXPECT_EQ(MultimediaCancelNotify(signal("cancel_notify", std::nullopt)).mediaType,
            MediaType::audio);
  EXPECT_EQ(MultimediaCancelNotify(signal("cancel_notify", HeadMap{{"media_type", "2"}})).mediaType,
            MediaType::video);
  EXPECT_EQ(MultimediaLeaveNotify(signal("leave_notify", std::nullopt)).callType,
            ConferenceCallType::multi);
  const MultimediaRejectNotify reject(
      signal("reject_notify", HeadMap{{"uid", "7"}, {"cn_dis", "忙"}},
             R"(<reject_notify><member imid="7" name="B"/></reject_notify>)"));
  EXPECT_EQ(reject.member->name, "B");
  EXPECT_EQ(reject.cnDis, "忙");

  EXPECT_EQ(MultimediaCheckNotify(signal("check_notify", HeadMap{{"action", "SIGN_IN"}})).action,
            MultimediaCheckAction::unknown);
  const MultimediaCheckNotify check(
      signal("check_notify", HeadMap{{"action", "sign_in"}, {"cid", "0042"}}));
  EXPECT_EQ(check.action, MultimediaCheckAction::sign_in);
  // The cid is kept as text, so its leading zeros survive.
  EXPECT_EQ(check.cid, "0042");

  // The root element is called x, which shows that this notify does not check the name of its
  // root. It does look for the member set and the list of all members inside.
  const MultimediaManageNotify manage(signal(
      "manage_notify",
      HeadMap{{"action", "mute"}, {"to", "8"}, {"status_seq", "3"}, {"refer_from", "4"}},
      R"(<x><member_set><member imid="10001" code="0"/></member_set><all_members><member imid="8"/></all_members></x>)"));
  EXPECT_EQ(manage.action, MultimediaManageAction::mute);
  EXPECT_EQ(manage.toUid, 8);
  EXPECT_EQ(manage.statusSeq, 3);
  // A missing type stays unset here instead of turning into multi as it does in the leave and
  // create notifies.
  EXPECT_FALSE(manage.callType);
  EXPECT_EQ(manage.referFrom, MediaReferFrom::app);
  // Member 10001 in the member set is recognised as the user through the directory.
  ASSERT_TRUE(manage.selfMember);
  EXPECT_EQ(manage.allMembers.size(), 1u);

  // This notify builds without heads and leaves its fields unset; unset fields are printed as
  // null.
  const MultimediaInviteAckNotify ack(signal("invite_ack", std::nullopt));
  EXPECT_EQ(ack.toString(),
            "MultimediaInviteAckNotify{action: null, cid: null, inviter: null, referFrom: null, "
            "uid: null, plat: null}");
}

// A sequence counts only when it is above zero and the signal also carries a change that is
// ordered by it. With status_seq 1, ability 8 counts and ability 2 does not, pause_lum_share
// counts and ask_record does not. A media_status counts when it is not empty, whatever its text.
TEST_F(NotifiesTest, StatusNotifyDecidesWhetherItsSequenceCounts) {
  struct Case {
    HeadMap heads;
    bool check;
  };
  const std::vector<Case> cases = {
      {HeadMap{{"self_action", "share_screen"}}, false},
      {HeadMap{{"status_seq", "0"}, {"ability", "8"}}, false},
      {HeadMap{{"status_seq", "1"}, {"ability", "8"}}, true},
      {HeadMap{{"status_seq", "1"}, {"ability", "2"}}, false},
      {HeadMap{{"status_seq", "1"}, {"self_action", "pause_lum_share"}}, true},
      {HeadMap{{"status_seq", "1"}, {"self_action", "ask_record"}}, false},
      {HeadMap{{"status_seq", "1"}, {"media_status", "x"}}, true},
      {HeadMap{{"status_seq", "2"}, {"media_status", ""}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MultimediaStatusNotify(signal("status_notify", c.heads)).needCheckStatusSeq(),
              c.check);
  }
  // The head carries JSON in base64, so the value passes through two decoding steps before its
  // fields can be read.
  const MultimediaStatusNotify background(signal(
      "status_notify",
      HeadMap{{"background_data",
               base64_text::encode(R"({"status":1,"begin_time":5,"end_time":9})")}}));
  ASSERT_TRUE(background.backgroundData);
  EXPECT_EQ(background.backgroundData->beginTime, 5);
}

TEST_F(NotifiesTest, EventAndOtherNotifies) {
  // Each e element becomes one tag operation, and the event_list itself gives one idle entry from
  // its own attributes. The uid 7 on the operation comes from the head and is not the uid 5 of the
  // speaker.
  const MultimediaEventNotify event(signal(
      "event", HeadMap{{"uid", "7"}, {"event_type", "tag"}},
      R"(<event_list action_wait_time="30"><e text_id="1" tag="2" text="t"><user uid="5" name="N"/></e>)"
      R"(<e text_id="2"/></event_list>)"));
  EXPECT_EQ(event.eventType, MediaEventType::tag);
  ASSERT_EQ(event.tagOps.size(), 2u);
  EXPECT_EQ(event.tagOps[0].uid, 7);
  ASSERT_TRUE(event.tagOps[0].speaker);
  EXPECT_EQ(event.tagOps[0].speaker->name, "N");
  // Missing attributes become the four-letter text "null" and not an empty string, so code that
  // tests for absence must compare with that text. A missing user element, in contrast, leaves the
  // speaker unset.
  EXPECT_EQ(event.tagOps[0].speaker->account, "null");
  EXPECT_FALSE(event.tagOps[1].speaker);
  EXPECT_EQ(event.tagOps[1].text, "null");
  ASSERT_EQ(event.idleTimes.size(), 1u);
  EXPECT_EQ(event.idleTimes[0].actionWaitTime, "30");
  EXPECT_EQ(event.idleTimes[0].meetingIdleTime, "null");
  // An empty body is accepted here and gives empty lists, while the create and apply notifies
  // throw on one.
  const MultimediaEventNotify empty(signal("event", HeadMap{}, ""));
  EXPECT_TRUE(empty.tagOps.empty());
  EXPECT_TRUE(empty.idleTimes.empty());

  // The reason is read only when the action is ack; for ask it stays unset even though the head is
  // there. Within an ack, a missing or unlisted reason counts as success.
  const std::vector<std::pair<HeadMap, std::optional<SyncKeyAckReason>>> keys = {
      {HeadMap{{"action", "ack"}, {"reason", "4"}}, SyncKeyAckReason::confKeyAbnormal},
      {HeadMap{{"action", "ack"}, {"reason", "9"}}, SyncKeyAckReason::success},
      {HeadMap{{"action", "ack"}}, SyncKeyAckReason::success},
      {HeadMap{{"action", "ask"}, {"reason", "4"}}, std::nullopt},
  };
  for (const auto& [heads, reason] : keys)
    EXPECT_EQ(MultimediaSyncKeyNotify(signal("sync_key_notify", heads)).reason, reason);
  EXPECT_EQ(MultimediaReportNotify(signal("report_notify", HeadMap{})).scene, "");
  EXPECT_EQ(MultimediaTimerNotify(signal("timer_notify", HeadMap{{"running", "1"}})).running, 1);

  // The img element yields no content, so the url moves up to index 1 and the list has two entries
  // for three elements.
  const LightMessageNotifyEntity light(signal(
      "msg_notify", HeadMap{{"app_info", "meeting"}, {"room_id", "42"}, {"s_msgid2", "3"}},
      R"(<msg><text c="hi"/><img/><url c="https://x" ref="r"/></msg>)", 200, "lightim"));
  ASSERT_EQ(light.contents.size(), 2u);
  EXPECT_EQ(light.contents[0]->type, MessageContentType::text);
  EXPECT_EQ(light.contents[1]->toJson(),
            Json({{"type", 2}, {"urlStr", "https://x"}, {"ref", "r"}}));
  // The two message kinds accept different content: a url, which the light message above keeps, is
  // dropped here, and the face becomes the first entry.
  const LiveMsgNotifyEntity live(
      signal("msg_notify", HeadMap{}, R"(<msg><url c="u"/><face id="1" n="smile"/></msg>)"));
  ASSERT_EQ(live.contents.size(), 1u);
  EXPECT_EQ(live.contents[0]->type, MessageContentType::face);

  // The member is read although its element is called m, so the element name does not matter. The
  // display name and plat it lacks become the text "null".
  const ApplyNotifyEntity apply(
      signal("apply_notify", HeadMap{{"uid", "4"}}, R"(<member_set><m imid="5"/></member_set>)"));
  ASSERT_EQ(apply.members.size(), 1u);
  EXPECT_EQ(apply.lastMember->displayName, "null");
  EXPECT_EQ(apply.lastMember->plat, "null");
}

// One malformed signal. The construction is wrapped in a function so that it runs inside the try
// block of the loop and not while the table is being built; message is a fragment that the error
// text must contain.
struct DropCase {
  const char* name;
  std::function<void()> build;
  const char* message;
};

TEST_F(NotifiesTest, MalformedNotifiesFailAsAWhole) {
  const std::vector<DropCase> cases = {
      {"create without heads", [] { MultimediaCreateNotify(signal("create_notify", std::nullopt)); },
       "create_notify without heads"},
      {"create with an empty body", [] { MultimediaCreateNotify(signal("create_notify", HeadMap{}, "")); },
       "body"},
      {"create body of another root",
       [] { MultimediaCreateNotify(signal("create_notify", HeadMap{}, "<x/>")); },
       "body without the element conference"},
      {"create with a bad id that it does not keep",
       [] { MultimediaCreateNotify(signal("create_notify", HeadMap{{"ring", "r"}})); },
       "head ring"},
      {"join body of another root",
       [] { MultimediaJoinNotify(signal("join_notify", HeadMap{}, "<conference/>")); },
       "join_notify"},
      {"join member uid not a number",
       [] {
         // The error names the element that failed, hence the expected "m: " taken from the tag
         // used here.
         MultimediaJoinNotify(
             signal("join_notify", HeadMap{}, R"(<join_notify><m imid="x"/></join_notify>)"));
       },
       "m: "},
      {"status with a malformed timestamp",
       [] { MultimediaStatusNotify(signal("status_notify", HeadMap{{"timestamp", "t"}})); },
       "head timestamp"},
      {"status whose background data is no object",
       [] {
         // The encoded text is valid JSON, but a string. It gets past both decoding steps and is
         // refused only because an object is required.
         MultimediaStatusNotify(signal(
             "status_notify", HeadMap{{"background_data", base64_text::encode("\"x\"")}}));
       },
       "background_data is no JSON object"},
      {"timer running true",
       [] { MultimediaTimerNotify(signal("timer_notify", HeadMap{{"running", "true"}})); },
       "head running"},
      {"apply with an empty body",
       [] { ApplyNotifyEntity(signal("apply_notify", HeadMap{}, "")); }, "body"},
      {"apply ack without member set",
       [] { ApplyAckNotifyEntity(signal("apply_ack_notify", HeadMap{}, "<x/>")); },
       "member_set"},
      {"light message without heads",
       [] { LightMessageNotifyEntity(signal("msg_notify", std::nullopt, {}, 200, "lightim")); },
       "light message without heads"},
      {"leave with XML that does not close",
       [] { MultimediaRejectNotify(signal("reject_notify", HeadMap{}, "<reject_notify>")); },
       "body: "},
  };
  for (const auto& c : cases) {
    try {
      c.build();
      // Reached only when the constructor returned normally, which means the malformed signal was
      // accepted.
      ADD_FAILURE() << c.name << ": built";
    } catch (const SignallingFormatError& e) {
      // Searching for a fragment leaves the rest of the wording free to change, yet still proves
      // that the failure came from the intended check.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

// Writes down, in one shared list, which listener heard which ack.
struct AckListener : MultimediaInviteAckNotifyDelegate {
  // The list is held by reference, so it has to be declared before the listeners and outlive them.
  // Sharing one list is what makes the order between listeners visible.
  AckListener(std::string name, std::vector<std::string>& heard) : name(std::move(name)), heard(heard) {}
  void onInviteAckNotify(const MultimediaInviteAckNotify& n) override {
    heard.push_back(name + " " + n.action.value_or("-") + " " + std::to_string(n.uid.value_or(-1)));
    // Runs after the ack is noted and while the process is still handing it out, which lets a test
    // change the registrations in the middle of a round.
    if (hook) hook();
  }
  std::string name;
  std::vector<std::string>& heard;
  std::function<void()> hook;
};

TEST_F(NotifiesTest, TheInviteAckProcessHandsAcksToTheListenersStillAlive) {
  // The bus delivers through the scheduler installed here, so nothing is heard until the clock is
  // flushed. Each fire below is therefore followed by a flush before the list is checked, also
  // where the list is expected to stay empty.
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  EventBus bus;
  // Constructing the process with the bus is all it takes to subscribe; no separate start call is
  // made.
  MultimediaInviteAckNotifyProcess process(bus);
  std::vector<std::string> heard;
  auto first = std::make_shared<AckListener>("first", heard);
  auto gone = std::make_shared<AckListener>("gone", heard);
  auto last = std::make_shared<AckListener>("last", heard);
  process.registerListener(first);
  process.registerListener(gone);
  process.registerListener(last);
  // This drops the only strong reference the test holds. The listener then hears nothing, so the
  // process does not keep its listeners alive, and whoever registers one must hold on to it.
  gone.reset();
  // One registered while it hears an ack hears only the next one.
  auto late = std::make_shared<AckListener>("late", heard);
  first->hook = [&] {
    process.registerListener(late);
    // Clearing the hook makes the registration happen once; otherwise the second ack would
    // register the same listener again.
    first->hook = nullptr;
  };

  const auto ack = [](const std::string& action, const std::string& uid) {
    return BaseWrapperNotifyResponse(
        signal("invite_ack", HeadMap{{"action", action}, {"cid", "42"}, {"invite_id", "i1"}, {"uid", uid}}));
  };
  bus.fire(ack("join", "501"));
  clock.flush();
  EXPECT_EQ(heard, (std::vector<std::string>{"first join 501", "last join 501"}));

  // Other notifies are ignored: another command, another super command, a reply.
  heard.clear();
  // These two differ from a real ack in one respect each: the first has the command invite, the
  // second has the right command under the super command lightim.
  bus.fire(BaseWrapperNotifyResponse(signal("invite", HeadMap{{"action", "join"}})));
  bus.fire(BaseWrapperNotifyResponse(signal("invite_ack", HeadMap{{"action", "join"}}, std::nullopt, 200, "lightim")));
  clock.flush();
  EXPECT_TRUE(heard.empty());

  // The late listener is now served as well, and last, since listeners hear an ack in the order in
  // which they were registered.
  bus.fire(ack("reject", "502"));
  clock.flush();
  EXPECT_EQ(heard, (std::vector<std::string>{"first reject 502", "last reject 502", "late reject 502"}));

  // An ack it cannot read reaches nobody; the error goes to the dispatcher.
  heard.clear();
  // The process is called directly and not through the bus, so that the exception reaches the
  // test. The uid "5x" is not a number, and reading fails before any listener is called.
  EXPECT_THROW(process.onNotify(ack("leave", "5x")), SignallingFormatError);
  EXPECT_TRUE(heard.empty());
}

}  // namespace

TEST_F(NotifiesTest, TheSharedTimerIsReadHeadByHeadFromItsReplyAndNotify) {
  const HeadMap full{{"expiry", "180000"},         {"ttl", "170000"},       {"running", "1"},
                     {"ringing", "1"},             {"op_timestamp", "5"},   {"op_user", "7"},
                     {"creator", "8"},             {"timer_status_seq", "9"}, {"server_timestamp", "11"},
                     {"cost_time", "12"}};
  // Both sources go through the same expectation, so a head read in only one of them fails the
  // test. The numeric texts become numbers, the flags become booleans, and op_user turns up as
  // opUserId.
  for (const CustomTimerEntity& t :
       {CustomTimerEntity::fromNotify(MultimediaTimerNotify(signal("timer_notify", full))),
        CustomTimerEntity::fromResponse(MultimediaTimerResponse(reply("timer", full)))}) {
    EXPECT_EQ(t.toJson(), Json::parse(R"({"expiry":180000,"ttl":170000,"running":true,"ringing":true,)"
                                      R"("opTimestamp":5,"opUserId":7,"creator":8,"timerStatusSeq":9,)"
                                      R"("serverTimestamp":11,"costTime":12})"));
  }
  // Heads left out leave their fields unset; a flag holds only for 1.
  const struct {
    const char* running;
    bool expected;
  } flags[] = {{"1", true}, {"0", false}, {"2", false}, {nullptr, false}};
  // A missing flag reads as false, not as unset, so a stopped timer and a timer without the head
  // look alike.
  for (const auto& f : flags) {
    HeadMap heads{{"ttl", "0"}};
    // This replaces the whole map, which is why ttl is given again.
    if (f.running) heads = HeadMap{{"ttl", "0"}, {"running", f.running}, {"ringing", f.running}};
    const auto t = CustomTimerEntity::fromNotify(MultimediaTimerNotify(signal("timer_notify", heads)));
    EXPECT_EQ(t.running, f.expected) << (f.running ? f.running : "absent");
    EXPECT_EQ(t.ringing, f.expected) << (f.running ? f.running : "absent");
    // A ttl of "0" is a value of its own and must not be confused with a head that was left out.
    EXPECT_EQ(t.ttl, 0);
    EXPECT_FALSE(t.expiry);
    EXPECT_FALSE(t.timerStatusSeq);
    EXPECT_FALSE(t.serverTimestamp);
  }
}
