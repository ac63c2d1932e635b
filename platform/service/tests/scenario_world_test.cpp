/*
 * Drives the scenario world from two sides: commands sent as the host's user 10001, and script
 * statements passed to run(). Effects are read in three places: the packets the sink collects in
 * got, the outbox() of other users, and the events a Recorder keeps. send() empties got first,
 * whereas run() adds to it, so tests clear it themselves before a script whose packets they count.
 * The fixture gives each of its tests a fresh default world and a fixed clock; the last test
 * covers the text helpers alone.
 */
#include "platform/service/scenario_world.h"

#include <gtest/gtest.h>

#include <tuple>

namespace service {
namespace {

// The first head with the key wins. An absent one gives nullopt, which equals no string, so a
// comparison with "" fails for a missing head.
std::optional<std::string> head(const Heads& heads, const std::string& key) {
  for (const auto& [k, v] : heads)
    if (k == key) return v;
  return std::nullopt;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Keeps a copy of each event in order of arrival. It ignores the conference passed along, since
// the tests read a conference's state from the world instead.
class Recorder : public WorldObserver {
 public:
  void onWorldEvent(const WorldEvent& event, const WorldConference&) override {
    events.push_back(event);
  }
  std::vector<WorldEvent> events;
};

class ScenarioWorldTest : public ::testing::Test {
 protected:
  ScenarioWorldTest() : world(ScenarioWorld::withDefaultScenario()) {
    // Set after the default scenario has been loaded, so packets from building that scenario do
    // not show up in got.
    world->setPacketSink([this](const TcpPacket& p) { got.push_back(p); });
    // A constant time makes stamps comparable as text; the timer and idle tests expect exactly
    // this number.
    world->setClock([] { return int64_t{1'700'000'000'000}; });
    world->addObserver(recorder);
  }

  // Gives each command the next seq, by which send() matches the reply to it. Commands can be
  // built ahead in a table and sent later, as each keeps its own number.
  TcpCommand command(const std::string& super, const std::string& cmd, Heads heads = {},
                     std::string body = {}) {
    TcpCommand c;
    c.seq = ++seq;
    c.superCommand = super;
    c.command = cmd;
    c.version = super == "lightim" ? "1.0" : "9.8";
    c.heads = std::move(heads);
    c.body = std::move(body);
    return c;
  }
  // The reply to the last command sent, and the notifies after it.
  const TcpPacket& send(TcpCommand c) {
    // Makes front() the reply to this command. It also invalidates the reference an earlier send()
    // returned, so tests that need a reply for longer copy it.
    got.clear();
    world->send(c);
    EXPECT_FALSE(got.empty());
    EXPECT_FALSE(got.front().notify) << "the reply comes before any notify";
    EXPECT_EQ(got.front().seq, c.seq);
    return got.front();
  }
  // Lists the notifies in got in order and skips the reply, so it covers what came since got was
  // last emptied.
  std::vector<std::string> notifyKeys() const {
    std::vector<std::string> out;
    for (const auto& p : got)
      if (p.notify) out.push_back(p.key());
    return out;
  }

  std::unique_ptr<ScenarioWorld> world;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<TcpPacket> got;
  int64_t seq = 0;
};

TEST_F(ScenarioWorldTest, TheHostsUserFindsAndJoinsTheScheduledMeeting) {
  const TcpPacket& list = send(command("multimedia", "query_usrconf", {{"plat", "mac"}}));
  EXPECT_EQ(list.code, 200);
  EXPECT_TRUE(contains(list.body, "<conf_set><conf sid=\"sid-880001\" cid=\"880001\" type=\"0\""));
  EXPECT_TRUE(contains(list.body, "conf_name=\"项目周会\""));
  EXPECT_TRUE(contains(list.body, "<peer id=\"10002\""));
  EXPECT_TRUE(contains(list.body, "<self id=\"10001\""));

  const TcpPacket join = send(command("multimedia", "join", {{"plat", "mac"}, {"cid", "880001"}}));
  EXPECT_EQ(join.code, 200);
  EXPECT_EQ(head(join.heads, "cid"), "880001");
  EXPECT_EQ(head(join.heads, "conf_name"), "项目周会");
  EXPECT_EQ(head(join.heads, "total_num"), "3");
  EXPECT_EQ(head(join.heads, "auto_mute"), "0");
  // The user's own join comes back as a notify from the mac client.
  ASSERT_EQ(notifyKeys(), std::vector<std::string>{"multimedia:join_notify"});
  EXPECT_EQ(head(got[1].heads, "uid"), "10001");
  EXPECT_EQ(head(got[1].heads, "plat"), "mac");
  EXPECT_TRUE(contains(got[1].body, "<join_notify><member imid=\"10001\""));
  // The others hear it too.
  ASSERT_FALSE(world->outbox(10003).empty());
  EXPECT_EQ(world->outbox(10003).back().key(), "multimedia:join_notify");
  // Two members were in already, so the user is the third; when 10003 leaves below, alive_num
  // falls to 2.
  EXPECT_EQ(world->conference(880001)->joinedCount(), 3u);
  ASSERT_FALSE(recorder->events.empty());
  EXPECT_EQ(recorder->events.back().kind, WorldEvent::Kind::memberJoined);
  EXPECT_EQ(recorder->events.back().uid, 10001);

  // Another member's actions reach the host's user with that member's platform.
  world->run("leave 880001 10003");
  ASSERT_EQ(notifyKeys().back(), "multimedia:leave_notify");
  EXPECT_EQ(head(got.back().heads, "uid"), "10003");
  EXPECT_EQ(head(got.back().heads, "plat"), "win");
  EXPECT_EQ(head(got.back().heads, "alive_num"), "2");
}

TEST_F(ScenarioWorldTest, ACallTheUserStartsRingsTheCalleeAndEndsWithItsRejection) {
  // Earlier statements may have left packets in this outbox, so the ring is checked as one more
  // than before.
  const size_t before = world->outbox(10002).size();
  const TcpPacket create = send(command(
      "multimedia", "create", {{"plat", "mac"}, {"type", "1"}, {"media_type", "0"}},
      R"(<create_multimedia><media_info conf_name=""/><member_set><member imid="10002" lid="u"/></member_set></create_multimedia>)"));
  ASSERT_EQ(create.code, 200);
  // The command names no cid; the world picks one for the new call and tells it in the reply.
  const int64_t cid = std::stoll(*head(create.heads, "cid"));
  EXPECT_EQ(head(create.heads, "type"), "1");
  EXPECT_TRUE(contains(create.body, "<member imid=\"10002\""));
  ASSERT_EQ(world->outbox(10002).size(), before + 1);
  const TcpPacket& ring = world->outbox(10002).back();
  EXPECT_EQ(ring.key(), "multimedia:create_notify");
  EXPECT_EQ(head(ring.heads, "plat"), "mac");
  EXPECT_TRUE(contains(ring.body, "<conference><inviter imid=\"10001\""));

  // Without this the reply to "create" and its notifies would mix with what the rejection causes.
  got.clear();
  world->run("reject " + std::to_string(cid) + " 10002");
  ASSERT_EQ(notifyKeys(), std::vector<std::string>{"multimedia:reject_notify"});
  EXPECT_TRUE(world->conference(cid)->ended);
  // Filtered by cid, so events of other conferences cannot disturb the expected order.
  std::vector<WorldEvent::Kind> kinds;
  for (const auto& e : recorder->events)
    if (e.cid == cid) kinds.push_back(e.kind);
  // With a single callee, the rejection leaves the caller alone, and the call ends right after it.
  EXPECT_EQ(kinds, (std::vector<WorldEvent::Kind>{
                       WorldEvent::Kind::conferenceCreated, WorldEvent::Kind::memberInvited,
                       WorldEvent::Kind::memberRejected, WorldEvent::Kind::conferenceEnded}));
}

// Who speaks is told while the meeting runs; an ended or unknown meeting
// has nobody to hear.
TEST_F(ScenarioWorldTest, TheSpeakerIsToldWhileTheMeetingRuns) {
  const TcpPacket create = send(command(
      "multimedia", "create", {{"plat", "mac"}, {"type", "1"}, {"media_type", "0"}},
      R"(<create_multimedia><media_info conf_name=""/><member_set><member imid="10002" lid="u"/></member_set></create_multimedia>)"));
  const int64_t cid = std::stoll(*head(create.heads, "cid"));
  // Two of the four setSpeaker() calls raise an event, those with 10002 and 0. The third names a
  // conference that does not exist, and the last comes after the rejection has ended this one.
  world->setSpeaker(cid, 10002);
  world->setSpeaker(cid, 0);
  world->setSpeaker(cid + 1000, 10002);
  world->run("reject " + std::to_string(cid) + " 10002");
  world->setSpeaker(cid, 10002);
  std::vector<int64_t> speakers;
  for (const auto& e : recorder->events)
    if (e.kind == WorldEvent::Kind::speakerChanged) speakers.push_back(e.uid);
  EXPECT_EQ(speakers, (std::vector<int64_t>{10002, 0}));
}

TEST_F(ScenarioWorldTest, AColleaguesCallRingsTheUser) {
  // Here the script picks the id: cid, caller, callee, then the kind of call, with "audio" showing
  // up as media_type 0.
  world->run("call 700500 10004 10001 audio");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].notify);
  EXPECT_EQ(got[0].key(), "multimedia:create_notify");
  EXPECT_EQ(head(got[0].heads, "type"), "1");
  EXPECT_EQ(head(got[0].heads, "media_type"), "0");
  EXPECT_EQ(head(got[0].heads, "plat"), "iphone");
  EXPECT_TRUE(contains(got[0].body, "<inviter imid=\"10004\""));
  EXPECT_TRUE(contains(got[0].body, "<member_set><member imid=\"10001\""));
  // Hanging up ends the call for both.
  send(command("multimedia", "join", {{"cid", "700500"}}));
  // Once the user has joined and left, the caller would be alone, so the call ends although 10004
  // never left.
  send(command("multimedia", "leave", {{"cid", "700500"}, {"reason", "0"}}));
  EXPECT_EQ(got.front().code, 200);
  EXPECT_TRUE(world->conference(700500)->ended);
  EXPECT_EQ(world->outbox(10004).back().key(), "multimedia:leave_notify");
}

TEST_F(ScenarioWorldTest, RefusalsAndScriptedCodesChangeNothing) {
  struct Case {
    const char* name;
    TcpCommand command;
    int64_t code;
  };
  // Makes the world answer this command with 477 whatever it asks for, until the same statement
  // with "-" lifts it at the end of the test.
  world->run("code multimedia:leave 477");
  // Each row fails for a different reason, from a scripted code to a body of 300 * 1024 = 307200
  // bytes. A conference id that is no number gets 400, one that is well formed but unknown gets
  // 404.
  const Case cases[] = {
      {"scripted code", command("multimedia", "leave", {{"cid", "880001"}}), 477},
      {"cid that is no number", command("multimedia", "join", {{"cid", "88x"}}), 400},
      {"no such conference", command("multimedia", "join", {{"cid", "1"}}), 404},
      {"member without imid", command("multimedia", "manage", {{"cid", "880001"}},
                                      "<conference><member_set><member/></member_set></conference>"),
       400},
      {"command the service lacks", command("multimedia", "transfer"), kUnknownCommandCode},
      {"body too large", command("multimedia", "create", {}, std::string(300 * 1024, ' ')), 413},
  };
  // Holds the number of members of 880001, so a refused command that still changed the member list
  // would show.
  const size_t conferences = world->conference(880001)->members.size();
  for (const auto& c : cases) {
    const TcpPacket reply = send(c.command);
    EXPECT_EQ(reply.code, c.code) << c.name;
    // A refusal goes to the sender alone and causes no notify.
    EXPECT_EQ(notifyKeys().size(), 0u) << c.name;
  }
  EXPECT_EQ(world->conference(880001)->members.size(), conferences);
  world->run("code multimedia:leave -");
  // The same command works again once the scripted code is lifted. The user never joined in this
  // test, and leaving is answered with 200 all the same.
  EXPECT_EQ(send(command("multimedia", "leave", {{"cid", "880001"}})).code, 200);
}

TEST_F(ScenarioWorldTest, MeetingChatReachesTheOtherMembersAndTheRoomHistory) {
  send(command("multimedia", "join", {{"cid", "880001"}}));
  const TcpPacket sent = send(command("lightim", "msg_request",
                                      {{"uid", "10001"}, {"app_info", "meeting"},
                                       {"room_id", "880001"}},
                                      R"(<msg><text c="大家好"/></msg>)"));
  EXPECT_EQ(sent.code, 200);
  // The first message of the room has number 1.
  EXPECT_EQ(head(sent.heads, "s_msgid2"), "1");
  EXPECT_EQ(world->outbox(10002).back().key(), "lightim:msg_notify");
  EXPECT_EQ(world->outbox(10002).back().body, R"(<msg><text c="大家好"/></msg>)");

  got.clear();
  // The statement takes the rest of the line as text, blanks included. The bare "&" is legal in a
  // script and is escaped when it goes into the XML attribute.
  world->run("message 880001 10002 收到 & 好的");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key(), "lightim:msg_notify");
  EXPECT_EQ(head(got[0].heads, "room_id"), "880001");
  EXPECT_EQ(head(got[0].heads, "from_name"), "王小明");
  EXPECT_EQ(got[0].body, R"(<msg><text c="收到 &amp; 好的"/></msg>)");

  const TcpPacket diff =
      send(command("lightim", "get_diff_msgs", {{"room_id", "880001"}}, "<room/>"));
  // Both messages count as unread, the user's own and the one from 10002.
  EXPECT_TRUE(contains(diff.body, "<room result=\"0\" unread_count=\"2\" room_id=\"880001\""));
  size_t msgs = 0;
  // ++p steps past the start of each hit; without it find() would return the same position for
  // ever.
  for (size_t p = 0; (p = diff.body.find("<msgs body=\"", p)) != std::string::npos; ++p) ++msgs;
  EXPECT_EQ(msgs, 2u);
}

TEST_F(ScenarioWorldTest, MembersTimersAndPendingInvitationsAreAnswered) {
  send(command("multimedia", "join", {{"cid", "880001"}}));
  const TcpPacket members = send(command("multimedia", "get_member", {{"cid", "880001"}}));
  EXPECT_EQ(head(members.heads, "conf_name"), "项目周会");
  size_t listed = 0;
  for (size_t p = 0; (p = members.body.find("<member imid=", p)) != std::string::npos; ++p)
    ++listed;
  // Four are listed although three have joined at this point, as the join test counts, so the list
  // also covers members who are not in the meeting.
  EXPECT_EQ(listed, 4u);

  // Each member gets a code of its own in the reply: 10002 is muted with 0, while 999, who is no
  // member, gets 5 without failing the command as a whole.
  const TcpPacket mute = send(command("multimedia", "manage",
                                      {{"cid", "880001"}, {"action", "mute"}},
                                      R"(<conference><member_set><member imid="10002"/><member imid="999"/></member_set></conference>)"));
  EXPECT_TRUE(contains(mute.body, R"(<member imid="10002" code="0"/><member imid="999" code="5"/>)"));
  EXPECT_EQ(notifyKeys(), std::vector<std::string>{"multimedia:manage_notify"});
  EXPECT_TRUE(world->conference(880001)->member(10002)->muted);

  const TcpPacket timer = send(command("multimedia", "timer",
                                       {{"cid", "880001"}, {"action", "set"}, {"expiry", "300"}}));
  EXPECT_EQ(head(timer.heads, "running"), "1");
  EXPECT_EQ(head(timer.heads, "expiry"), "300");
  EXPECT_EQ(head(timer.heads, "server_timestamp"), "1700000000000");
  EXPECT_EQ(notifyKeys(), std::vector<std::string>{"multimedia:timer_notify"});

  // The user does not answer this call, so it stays pending and the query for stored invitations
  // has something to return.
  world->run("call 700600 10002 10001");
  const TcpPacket offline = send(command("multimedia", "query_conf_list", {{"time", "0"}}));
  const size_t data = offline.body.find("data=\"");
  ASSERT_NE(data, std::string::npos);
  // Cuts out the attribute's value: the + 6 skips the six characters of data=" and the search for
  // the next quote starts behind them.
  const std::string encoded =
      offline.body.substr(data + 6, offline.body.find('"', data + 6) - data - 6);
  // The stored invitation: heads as "key=value" lines, an empty line, the body.
  EXPECT_EQ(encoded.substr(0, 24), world_text::base64("multimedia 9.8 N 0"));
}

TEST_F(ScenarioWorldTest, ScriptErrorsNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"user 10009 甲\nfly 1 2", "scenario line 2: unknown statement 'fly'"},
      {"join abc 10001", "scenario line 1: 'abc' is no number"},
      {"meeting 5 周会", "scenario line 1: a meeting needs creator=UID"},
      {"meeting 5 周会 creator=404", "scenario line 1: no user 404"},
      {"join 1 10001", "scenario line 1: no conference 1"},
      {"# only a comment\n\nleave", "scenario line 3: 'leave' needs 2 arguments"},
      {"user 10009 甲 mobile=on", "scenario line 1: mobile= is online or offline, not 'on'"},
  };
  for (const auto& c : cases) {
    try {
      world->run(c.script);
      // Reached when run() did not throw; without this a script that is wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << c.script << ": ran";
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A person's name may have an English form, which English windows show;
// "_" stands for a blank in a script's names.
TEST_F(ScenarioWorldTest, PeopleAreNamedInTheWindowsLanguage) {
  // The first user has an English form and the second has none, so Anna Schmidt has to read the
  // same in both languages.
  world->run("user 20001 林_乔 en=Qiao_Lin plat=win\nuser 20002 Anna_Schmidt\n");
  const struct {
    int64_t uid;
    const char* lang;
    const char* name;
  } cases[] = {{20001, "zh", "林 乔"},         {20001, "en", "Qiao Lin"},
               {20002, "zh", "Anna Schmidt"}, {20002, "en", "Anna Schmidt"},
               {10002, "zh", "王小明"},        {10002, "en", "Xiaoming Wang"}};
  for (const auto& c : cases) {
    const WorldUser* user = world->user(c.uid);
    ASSERT_NE(user, nullptr) << c.uid;
    EXPECT_EQ(user->nameIn(c.lang), c.name) << c.uid << " " << c.lang;
  }
  EXPECT_EQ(world->user(20001)->plat, "win");
}

// The host's windows speak one language: the world's meeting titles, the
// names of its people and a call's title (its caller) reach them in it.
TEST_F(ScenarioWorldTest, MeetingsAndPeopleAreNamedInTheHostsLanguage) {
  // The user 10001 is a member of both meetings, so both appear in the list queried below. 880003
  // has no English title on purpose.
  world->run("meeting 880002 安全评审 en=Security_review creator=10003 members=10001\n"
             "meeting 880003 周会 creator=10003 members=10001\n");
  const struct {
    const char* lang;
    const char* weekly;
    const char* review;
    const char* host;
    const char* caller;
  } cases[] = {{"zh", "项目周会", "安全评审", "王小明", "林乔"},
               {"en", "Weekly sync", "Security review", "Xiaoming Wang", "Qiao Lin"}};
  // Raised before each use, so the rounds use the calls 700501 and 700502 and do not share one id.
  int64_t call = 700500;
  for (const auto& c : cases) {
    // The same meetings read differently in each round, so a name is chosen when an answer is
    // written, not fixed when the meeting is set up.
    world->setLanguage(c.lang);
    EXPECT_EQ(world->language(), c.lang);
    const TcpPacket list = send(command("multimedia", "query_usrconf", {{"plat", "mac"}}));
    EXPECT_TRUE(contains(list.body, std::string("conf_name=\"") + c.weekly + "\"")) << c.lang;
    EXPECT_TRUE(contains(list.body, std::string("conf_name=\"") + c.review + "\"")) << c.lang;
    // A title without an English form reads the same in both.
    EXPECT_TRUE(contains(list.body, "conf_name=\"周会\"")) << c.lang;
    EXPECT_TRUE(contains(list.body, std::string("<peer id=\"10002\" lid=\"user10002\" name=\"") +
                                        c.host + "\""))
        << list.body;
    // Drops the list reply, so that back() can only be a packet of the new call.
    got.clear();
    world->run("call " + std::to_string(++call) + " 10005 10001");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().key(), "multimedia:create_notify");
    EXPECT_EQ(head(got.back().heads, "conf_name"), c.caller) << c.lang;
    EXPECT_TRUE(contains(got.back().body, std::string("<inviter imid=\"10005\" lid=\"user10005\" "
                                                      "name=\"") + c.caller + "\""))
        << got.back().body;
    // c.lang is a plain character pointer; comparing it with a std::string compares the text, not
    // two addresses.
    EXPECT_EQ(world->nameOf(10003), c.lang == std::string("en") ? "Hua Li" : "李华");
    // The meeting room too, also as the member its device is in a meeting.
    const char* room = c.lang == std::string("en") ? "Galaxy Room" : "星河会议室";
    EXPECT_EQ(world->roomDevice().roomName(), room);
    world->roomDevice().startMeeting({});
    ASSERT_TRUE(world->roomDevice().meeting().has_value());
    ASSERT_FALSE(world->roomDevice().meeting()->members.empty());
    EXPECT_EQ(world->roomDevice().meeting()->members.front().displayName, room);
  }
  const TcpPacket join = send(command("multimedia", "join", {{"plat", "mac"}, {"cid", "880001"}}));
  // The language set by the last round, English, still holds here.
  EXPECT_EQ(head(join.heads, "conf_name"), "Weekly sync");
  // An unknown user is named by the number itself rather than by an empty string.
  EXPECT_EQ(world->nameOf(424242), "424242");
  // nameIn() takes the language as an argument, so it gives the Chinese title while the world is
  // set to English.
  EXPECT_EQ(world->conference(880002)->nameIn("zh"), "安全评审");
}

TEST_F(ScenarioWorldTest, AnObserverThatIsGoneIsNotCalled) {
  auto second = std::make_shared<Recorder>();
  world->addObserver(second);
  // Dropping the pointer is all an observer does to stop; no call takes it off the world's list.
  // The join below must still reach the second one, once.
  recorder.reset();
  world->run("join 880001 10004");
  EXPECT_EQ(second->events.size(), 1u);
}

// A colleague's start of AI minutes or recording holds for the meeting, so
// that, for example, its captions reach every member.
TEST_F(ScenarioWorldTest, AMembersMinutesAndRecordingHoldForTheMeeting) {
  const int64_t creator = world->conference(880001)->creator;
  // The rows run in order on one meeting and each builds on the state before it: "start_record"
  // leaves minutes on, and "stop_aigc" leaves the recording running. Changing the order changes
  // the expected values.
  for (const auto& [action, aigc, recording] :
       std::vector<std::tuple<std::string, bool, bool>>{{"start_aigc", true, false},
                                                        {"start_record", true, true},
                                                        {"stop_aigc", false, true},
                                                        {"stop_record", false, false}}) {
    SCOPED_TRACE(action);
    got.clear();
    world->manage(880001, creator, action);
    EXPECT_EQ(world->conference(880001)->aigc, aigc);
    EXPECT_EQ(world->conference(880001)->recording, recording);
  }
}

// The idle hang-up warning reaches the joined user as the meeting's media
// event, with the service's two times in the event list.
TEST_F(ScenarioWorldTest, TheIdleWarningReachesTheMembersWithItsTimes) {
  send(command("multimedia", "join", {{"cid", "880001"}}));
  got.clear();
  // The first number becomes action_wait_time and the second meeting_idle_time in the event's
  // body.
  world->run("idle 880001 60 300");
  ASSERT_EQ(notifyKeys(), std::vector<std::string>{"multimedia:event"});
  const TcpPacket& event = got.back();
  EXPECT_EQ(head(event.heads, "event_type"), "idle_notify_cancel");
  EXPECT_EQ(head(event.heads, "cid"), "880001");
  // The statement names no user; the event goes out in the name of the meeting's creator.
  EXPECT_EQ(head(event.heads, "uid"), std::to_string(world->conference(880001)->creator));
  EXPECT_EQ(head(event.heads, "ctime"), "1700000000000");
  EXPECT_EQ(event.body, R"(<event_list action_wait_time="60" meeting_idle_time="300"/>)");

  got.clear();
  for (const auto& [script, message] : std::vector<std::pair<std::string, std::string>>{
           {"idle 880001 -1 300", "scenario line 1: idle times cannot be negative"},
           {"idle 1 60 300", "scenario line 1: no conference 1"},
           {"idle 880001 60", "scenario line 1: 'idle' needs 3 arguments"}}) {
    try {
      world->run(script);
      ADD_FAILURE() << script << ": ran";
    } catch (const ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A statement that fails, be it for its numbers, its conference or a missing argument, sends
  // nothing.
  EXPECT_TRUE(got.empty());
}

TEST_F(ScenarioWorldTest, TheStatusQuerySaysHowAConferenceEndedForTheUser) {
  // Brings five conferences to different states before asking once. 700105 still runs for 10002,
  // so its status tells how the user went, not how the conference ended. 700101 keeps ringing
  // until the last statement cancels it.
  world->run(R"(call 700101 10002 10001
call 700102 10001 10002
reject 700102 10002
call 700103 10001 10002
join 700103 10002
leave 700103 10002
meeting 700104 周会 creator=10002 members=10001
join 700104 10002
join 700104 10001 plat=android
meeting 700105 例会 creator=10002 members=10001
join 700105 10002
join 700105 10001
manage 700105 10002 remove_member 10001
cancel 700101 10002
)");
  std::string body;
  // 799999 is never set up; it has to come back with a status of its own instead of failing the
  // whole query.
  for (const char* cid : {"700101", "700102", "700103", "700104", "700105", "799999"})
    body += std::string("<conf cid=\"") + cid + "\"/>";
  const TcpPacket& reply =
      send(command("multimedia", "query_confsta", {}, "<conflist>" + body + "</conflist>"));
  EXPECT_EQ(reply.code, 200);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"700101", "4"},  // the caller called it off
      {"700102", "5"},  // the callee rejected
      {"700103", "6"},  // all left
      {"700104", "2"},  // still on
      {"700105", "7"},  // the user was removed
      {"799999", "0"},  // unknown
  };
  for (const auto& [cid, status] : expected)
    EXPECT_TRUE(contains(reply.body, "cid=\"" + cid + "\" status=\"" + status + "\""))
        << cid << " " << reply.body;
  // The user's conferences name the client the user is in them on.
  const TcpPacket& list = send(command("multimedia", "query_usrconf", {{"plat", "mac"}}));
  // Of the user's joins, just the one to 700104 was made from "android", so this entry shows that
  // the platform of the join is kept.
  EXPECT_TRUE(contains(list.body, "plat=\"android\" status=\"4\"")) << list.body;
  // 700104 belongs to 10002, so the user may not cancel it. A script statement throws for this,
  // where the command of the same kind is answered with 403.
  EXPECT_THROW(world->run("cancel 700104 10001"), ScenarioError);
}

TEST_F(ScenarioWorldTest, AMeetingNameIsTakenOrRefusedAsNotCompliant) {
  send(command("multimedia", "join", {{"cid", "880001"}}));
  // The word is refused wherever it occurs in a name: the third case below has it in the middle
  // and gets 401.
  world->run("refuse-name 广告");
  struct Case {
    const char* name;
    std::optional<std::string> head;  // the "customized_name" head, none left out
    int64_t code;
  };
  // A name that decodes but is not acceptable gets 401, and text that cannot be decoded gets 400.
  const Case cases[] = {
      {"a new name", world_text::base64("林乔 (产品)"), 200},
      {"no name: the own name again", std::nullopt, 200},
      {"a refused word", world_text::base64("便宜广告位"), 401},
      {"blank", world_text::base64("  "), 401},
      {"not Base64", std::string("%%%"), 400},
  };
  for (const auto& c : cases) {
    Heads heads = {{"cid", "880001"}, {"action", "broadcast"}, {"self_action", "customize_name"}};
    // A case without a name leaves the head out altogether, which asks for the user's own name
    // again; sending an empty head would be a different request.
    if (c.head) heads.emplace_back("customized_name", *c.head);
    const size_t before = world->outbox(10002).size();
    // This local hides the fixture's counter inside the loop, while command() goes on using the
    // member.
    const int64_t seq = world->conference(880001)->statusSeq;
    EXPECT_EQ(send(command("multimedia", "status", heads)).code, c.code) << c.name;
    if (c.code != 200) {
      // Refused: nobody hears of it and the status sequence stays.
      EXPECT_EQ(world->outbox(10002).size(), before) << c.name;
      EXPECT_EQ(world->conference(880001)->statusSeq, seq) << c.name;
      continue;
    }
    ASSERT_EQ(world->outbox(10002).size(), before + 1) << c.name;
    const TcpPacket& told = world->outbox(10002).back();
    EXPECT_EQ(told.key(), "multimedia:status_notify") << c.name;
    EXPECT_EQ(head(told.heads, "self_action"), "customize_name") << c.name;
    // Compares two optionals: when the command had no name, the notify must lack the head too,
    // rather than carry an empty one.
    EXPECT_EQ(head(told.heads, "customized_name"), c.head) << c.name;
    EXPECT_EQ(head(told.heads, "from"), "10001") << c.name;
  }
}

TEST_F(ScenarioWorldTest, TheCallerAddsAColleagueAndCallsTheCallOff) {
  const TcpPacket create = send(command(
      "multimedia", "create", {{"plat", "mac"}, {"type", "1"}},
      R"(<create_multimedia><media_info conf_name=""/><member_set><member imid="10002"/></member_set></create_multimedia>)"));
  ASSERT_EQ(create.code, 200);
  // Kept as text because it goes into further heads; the lookups in the world convert it to a
  // number.
  const std::string cid = *head(create.heads, "cid");
  const TcpPacket added = send(command(
      "multimedia", "add_member", {{"cid", cid}},
      R"(<conference><member_set><member imid="10003"/></member_set></conference>)"));
  EXPECT_EQ(added.code, 200);
  EXPECT_TRUE(contains(added.body, "imid=\"10003\"")) << added.body;
  const WorldMember* invited = world->conference(std::stoll(cid))->member(10003);
  ASSERT_NE(invited, nullptr);
  // Invited and not yet joined, so this colleague is still ringing when the call is cancelled
  // below.
  EXPECT_EQ(invited->state, MemberState::invited);
  EXPECT_EQ(world->outbox(10003).back().key(), "multimedia:add_member_notify");

  // Only the caller calls it off; both who were still ringing hear of it.
  EXPECT_EQ(send(command("multimedia", "cancel", {{"cid", "880001"}, {"reason", "1"}})).code, 403);
  EXPECT_FALSE(world->conference(880001)->ended);
  const TcpPacket cancelled = send(command("multimedia", "cancel", {{"cid", cid}, {"reason", "1"}}));
  EXPECT_EQ(cancelled.code, 200);
  EXPECT_EQ(head(cancelled.heads, "type"), "1");
  EXPECT_TRUE(world->conference(std::stoll(cid))->ended);
  // Neither of the two has answered, yet both must learn that the call is off, or their clients
  // would go on ringing.
  for (int64_t uid : {10002, 10003}) {
    EXPECT_EQ(world->outbox(uid).back().key(), "multimedia:cancel_notify") << uid;
    EXPECT_EQ(head(world->outbox(uid).back().heads, "cid"), cid) << uid;
  }
  // A call that is over takes nobody more.
  EXPECT_EQ(send(command("multimedia", "add_member", {{"cid", cid}},
                         R"(<conference><member_set><member imid="10004"/></member_set></conference>)"))
                .code,
            404);
}

// Lengths 0 to 4 cover each remainder by three: one byte left over ends in "==", two end in "=",
// none needs padding.
TEST(WorldTextTest, Base64OfEveryTailLength) {
  EXPECT_EQ(world_text::base64(""), "");
  EXPECT_EQ(world_text::base64("f"), "Zg==");
  EXPECT_EQ(world_text::base64("fo"), "Zm8=");
  EXPECT_EQ(world_text::base64("foo"), "Zm9v");
  EXPECT_EQ(world_text::base64("foob"), "Zm9vYg==");
  // Bytes above 0x7f have to be taken as unsigned; a sign-extended char would spoil the
  // neighbouring bits.
  EXPECT_EQ(world_text::base64("\xff\xfe"), "//4=");
  // The ampersand has to be escaped before or together with the others, else "&lt;" would turn
  // into "&amp;lt;".
  EXPECT_EQ(world_text::escapeAttribute(R"(<a & "b">)"), "&lt;a &amp; &quot;b&quot;&gt;");
}

}  // namespace
}  // namespace service
