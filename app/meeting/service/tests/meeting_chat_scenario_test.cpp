// The in-meeting chat against the scenario world: messages the others post
// reach the store once, the user's messages reach the others, the send rate
// limit, paging back through the room's history and the read acknowledgement.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/services/asset_bundle.h"
#include "app/services/emotions_manager.h"

namespace {

using namespace meeting_testing;

// The fixture puts the user into a running meeting with Alice and Bob before each test body
// starts. Tests then act through chat() or by posting in the world, drain the fake clock, and
// compare what the current conference holds, what the listener heard, which packets left the
// client and what arrived in Bob's outbox. The conference state, the clock and the world are
// shared by all steps of a test, so the table-driven cases build on what earlier rows left behind
// unless they reset it.
class MeetingChatTest : public MeetingWorldTest {
 protected:
  MeetingChatTest() {
    // Server time is read from the fake clock at the moment of each ask, so a test can work out
    // the exact time and basemsgid heads of a message.
    host.answerHostEvent("get_server_time",
                         [this](const Front2NAMessage&) { return Value(clock.now()); });
    // The meeting has to exist and the two others have to be in it before the user joins. Draining
    // the clock between the steps settles their joins first.
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    // The recording starts only now, after the join has settled. The listener, the sent list and
    // bobSeen thus leave out the join's own traffic, and the exact comparisons in the tests see
    // chat traffic alone.
    listener = std::make_shared<Listener>();
    chat().registerListener(listener);
    sent.clear();
    bobSeen = world.outbox(kBob).size();
  }

  // Writes every callback as a short string into one list, so a single comparison checks which
  // callbacks came, with what values and in what order.
  struct Listener : ZelkMeetingIMServiceDelegate {
    std::vector<std::string> heard;
    void onConferenceMessageReceive(const std::shared_ptr<ConferenceMessage>& m) override {
      heard.push_back("message " + std::to_string(m->msgId));
    }
    void onFetchMsgFinish() override { heard.push_back("fetched"); }
    void onUnreadMsgCountChanged(int64_t count) override {
      heard.push_back("unread " + std::to_string(count));
    }
    void onPullMoreMsgFinish() override { heard.push_back("pulled"); }
  };

  ZelkMeetingIMService& chat() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkMeetingIMService>();
  }
  // Looks up currentConf on every call, so it follows a test that swaps the conference. It must
  // not be null when this is called.
  Conference& conf() { return *service().currentConf; }
  // Ids come in the order of messageList, so comparing them checks the sorting and the absence of
  // duplicates as well as the contents.
  std::vector<int64_t> heldIds() {
    std::vector<int64_t> out;
    for (const auto& m : conf().messageList) out.push_back(m->msgId);
    return out;
  }
  // Returns the chat bodies that reached Bob since the previous call, then moves bobSeen to the
  // end of his outbox. Each body is therefore returned once: a second call with no new traffic
  // gives an empty list. Packets with other commands are skipped but still count as seen.
  std::vector<std::string> bobGot() {
    std::vector<std::string> out;
    const auto& box = world.outbox(kBob);
    for (size_t i = bobSeen; i < box.size(); ++i)
      if (box[i].command == "msg_notify") out.push_back(box[i].body);
    bobSeen = box.size();
    return out;
  }
  // Both ends are included: range(26, 45) holds 20 ids. With from above to it is empty.
  std::vector<int64_t> range(int64_t from, int64_t to) {
    std::vector<int64_t> out;
    for (int64_t i = from; i <= to; ++i) out.push_back(i);
    return out;
  }

  std::shared_ptr<Listener> listener;
  // Index of the first packet in Bob's outbox that bobGot() has not looked at yet.
  size_t bobSeen = 0;
};

TEST_F(MeetingChatTest, MessagesOfOthersAreStoredOnceAndCountedEachTimeTheyArrive) {
  world.postMessage(kMeetingCid, kAlice, "hi all");
  clock.runUntilIdle();
  ASSERT_EQ(heldIds(), std::vector<int64_t>{1});
  // Indexing is fine here because the assertion above stops the test unless exactly one message is
  // held.
  const auto& m = *conf().messageList[0];
  EXPECT_EQ(m.fromName.value_or(""), "Alice");
  EXPECT_EQ(m.fromUid, kAlice);
  EXPECT_FALSE(m.isSelfMsg);
  EXPECT_EQ(conf().unreadIMMsgCount, 1);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"message 1", "unread 1"}));
  // The same notify a second time: still one message held, but it is
  // counted and announced again.
  service::TcpPacket again = world.outbox(kBob).back();
  // Bob's copy of the notify is handed to the user's client as if the connection had delivered it
  // twice. The message id is already held, so the list stays at one while the unread count goes
  // from 1 to 2.
  host.onTCPResponse(toBaseResponse(again));
  clock.runUntilIdle();
  EXPECT_EQ(heldIds(), std::vector<int64_t>{1});
  EXPECT_EQ(conf().unreadIMMsgCount, 2);
  EXPECT_EQ(listener->heard,
            (std::vector<std::string>{"message 1", "unread 1", "message 1", "unread 2"}));
  listener->heard.clear();
  // Another room's message is not this meeting's.
  again.heads.emplace(again.heads.begin(), "room_id", "42");
  // The line above guarantees that a room_id head exists, and this loop changes every one of them.
  // Whether a reader takes the first or the last match, it finds 42 and not the old room.
  for (auto& [k, v] : again.heads)
    if (k == "room_id") v = "42";
  host.onTCPResponse(toBaseResponse(again));
  clock.runUntilIdle();
  EXPECT_EQ(heldIds(), std::vector<int64_t>{1});
  EXPECT_EQ(conf().unreadIMMsgCount, 2);
  EXPECT_TRUE(listener->heard.empty());
}

TEST_F(MeetingChatTest, TheUsersMessagesReachTheOthersAtMostOneASecond) {
  const S s;
  struct Case {
    std::string name;
    std::string text;
    // Counted from the previous case, not from the start of the test.
    int64_t waitMs;
    std::string body;  // empty: nothing sent
    std::vector<std::string> toasts;
  };
  // The clock runs on through the rows. The first message goes out at T, the second try at T+999
  // is refused, and the third at T+1000 passes, so a refused try does not restart the second. The
  // empty text at T+6000 sends nothing and does not start a new wait either, since the link right
  // after it with no delay is accepted. Order and waits must be changed together.
  const Case cases[] = {
      {"text and a link with a full stop after it",
       "see www.example.com/a.",
       0,
       R"(<msg><text c="see "/><url c="www.example.com/a" ref="www.example.com/a"/><text c="."/></msg>)",
       {}},
      {"999 ms later: too fast", "again", 999, "", {s.conf_send_too_fast_tip()}},
      {"a second after the first",
       "a <b> & \"c\"",
       1,
       R"(<msg><text c="a &lt;b&gt; &amp; &quot;c&quot;"/></msg>)",
       {}},
      {"an empty text", "", 5000, "", {}},
      {"only a link",
       "https://x.org",
       0,
       R"(<msg><url c="https://x.org" ref="https://x.org"/></msg>)",
       {}},
  };
  int64_t selfMessages = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Packets and host calls are emptied for each row, otherwise the toast of the refused message
    // would still show up in the rows after it.
    sent.clear();
    host.clearSent();
    clock.advance(c.waitMs);
    run(chat().sendMsg(c.text));
    clock.runUntilIdle();
    EXPECT_EQ(toasts(), c.toasts);
    // Read before the branch, so Bob's position advances in the rows that expect nothing too.
    const auto got = bobGot();
    if (c.body.empty()) {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(sentKeys(), std::vector<std::string>{"lightim:msg_request"});
    EXPECT_EQ(sent[0].body, c.body);
    const std::string now = std::to_string(clock.now());
    // The base id is the send time in milliseconds cut to its low 32 bits. For a time of
    // 1700000000000 that gives 3487918080.
    const std::string base = std::to_string(clock.now() % (int64_t{1} << 32));
    // The chat names its own platform; the user has no corporation or shown name.
    EXPECT_EQ(sent[0].heads, (std::vector<std::pair<std::string, std::string>>{
                                 {"uid", std::to_string(kSelf)},
                                 {"app_info", "meeting"},
                                 {"room_id", std::to_string(kMeetingCid)},
                                 {"from_platform", "8"},
                                 {"refer_from", "user"},
                                 {"corp_id", "0"},
                                 {"from_name", ""},
                                 {"from_lid", "me@corp"},
                                 {"from", std::to_string(kSelf)},
                                 {"time", now},
                                 {"basemsgid", base}}));
    // Bob receives the very body that was sent, with escapes and links unchanged.
    EXPECT_EQ(got, std::vector<std::string>{c.body});
    // Counts the accepted rows only. Each must add exactly one message to the store, and the
    // user's own messages must leave the unread count at 0.
    ++selfMessages;
    ASSERT_EQ(conf().messageList.size(), static_cast<size_t>(selfMessages));
    EXPECT_TRUE(conf().messageList.back()->isSelfMsg);
    EXPECT_EQ(conf().unreadIMMsgCount, 0);
  }
}

// What the service answers to a sent message decides whether it appears:
// prohibited words are told, any other refusal is silent, and only a
// message that appears is reported.
TEST_F(MeetingChatTest, OnlyAnAcceptedMessageAppearsAndIsReported) {
  const S s;
  struct Case {
    std::string name;
    int64_t code;
    std::vector<std::string> toasts;
    // Serves both as the size of the list, which is never cleared between rows, and as the number
    // of callbacks heard in this row. The two agree because the accepted row comes last. A row
    // added after it would need separate numbers.
    size_t held;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"prohibited words", 413, {s.conf_im_msg_illegal()}, 0, {}},
      {"another refusal", 500, {}, 0, {}},
      {"accepted", 200, {}, 1, {R"(20003.7.11 {"cid":"770001"})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes only the code of the answer to msg_request on its way to the client, leaving every
    // other response as it was.
    tamper = [&](BaseResponse& r) {
      if (r.command == "msg_request") r.code = c.code;
    };
    host.clearSent();
    listener->heard.clear();
    // Two seconds keep each row clear of the send rate limit, so a missing message can only be due
    // to the answer's code.
    clock.advance(2000);
    run(chat().sendMsg("hello"));
    clock.runUntilIdle();
    EXPECT_EQ(toasts(), c.toasts);
    EXPECT_EQ(conf().messageList.size(), c.held);
    // An accepted message of the user's own is announced by a single callback, without an unread
    // count beside it.
    EXPECT_EQ(listener->heard.size(), c.held);
    EXPECT_EQ(reports(), c.reports);
  }
  // The lambda refers to the loop's c, which no longer exists here. A response handled later, such
  // as during teardown, must not reach it.
  tamper = nullptr;
}

TEST_F(MeetingChatTest, OnlyAnIntegerServerClockTimesTheMessage) {
  struct Case {
    std::string name;
    std::function<void()> answer;
    int64_t aheadMs;  // of the local clock in the sent time
    bool errorLogged;
  };
  // Only the integer moves the time, by its 5000 ms. The real is also about 5000 ms ahead, yet it
  // is neither rounded nor truncated: the local clock is used, just as for the text and the
  // failure. Only the failure writes a log line.
  const Case cases[] = {
      {"a real", [&] { host.answerHostEvent("get_server_time", Value(clock.now() + 5000.5)); }, 0,
       false},
      {"a text", [&] { host.answerHostEvent("get_server_time", Value(std::string("soon"))); }, 0,
       false},
      {"a failed ask", [&] { host.failHostEvent("get_server_time", "unavailable", "no clock"); }, 0,
       true},
      {"an integer", [&] { host.answerHostEvent("get_server_time", Value(clock.now() + 5000)); },
       5000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock.advance(2000);
    // Called after the clock has moved, because the answers compute their value from clock.now()
    // when they are installed.
    c.answer();
    sent.clear();
    logs.clear();
    const int64_t sentAt = clock.now();
    run(chat().sendMsg("hello"));
    clock.runUntilIdle();
    ASSERT_EQ(sentKeys(), std::vector<std::string>{"lightim:msg_request"});
    EXPECT_EQ(sent[0].head("time"), std::to_string(sentAt + c.aheadMs));
    EXPECT_EQ(logged("[MeetingIMService] [VideoConf][confIM]getServerTime error, "), c.errorLogged);
  }
  // The failed ask has to be handled within the send and may not escape as an unhandled error.
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(MeetingChatTest, HistoryPagesBackAndTheReadAcknowledgementNamesTheNewest) {
  // 45 messages while this client was away.
  connected = false;
  for (int i = 1; i <= 45; ++i) world.postMessage(kMeetingCid, kAlice, "m" + std::to_string(i));
  clock.runUntilIdle();
  connected = true;
  // Acknowledging with nothing held sends nothing.
  chat().reportReadAck();
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());

  struct Step {
    std::string name;
    std::function<void()> act;
    std::vector<int64_t> held;
    std::string heard;
  };
  // Each step goes on from the list the previous one left. Pages hold up to 20 messages: 45 down
  // to 26, then 25 down to 6, then the remaining 5. A further pull changes nothing but still
  // reports that it has finished.
  const Step steps[] = {
      {"the newest page",
       [&] { run([&]() -> QCoro::Task<void> { co_await chat().fetchMsg(); }()); }, range(26, 45),
       "fetched"},
      {"the page before", [&] { run(chat().pullToLoadMsg()); }, range(6, 45), "pulled"},
      {"the first five", [&] { run(chat().pullToLoadMsg()); }, range(1, 45), "pulled"},
      {"nothing older", [&] { run(chat().pullToLoadMsg()); }, range(1, 45), "pulled"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    listener->heard.clear();
    step.act();
    clock.runUntilIdle();
    EXPECT_EQ(heldIds(), step.held);
    ASSERT_FALSE(listener->heard.empty());
    // Only the first callback is compared, as the fetch into an empty store also announces the
    // unread count after it.
    EXPECT_EQ(listener->heard[0], step.heard);
  }
  EXPECT_EQ(conf().unreadIMMsgCount, 45);
  EXPECT_EQ(conf().messageList.front()->fromName.value_or(""), "Alice");
  sent.clear();
  // With 1 to 45 held, the acknowledgement names 45 and sets the unread count back to 0.
  chat().reportReadAck();
  clock.runUntilIdle();
  EXPECT_EQ(conf().unreadIMMsgCount, 0);
  ASSERT_EQ(sentKeys(), std::vector<std::string>{"lightim:msg_read_ack"});
  EXPECT_EQ(sent[0].heads, (std::vector<std::pair<std::string, std::string>>{
                               {"uid", std::to_string(kSelf)},
                               {"app_info", "meeting"},
                               {"room_id", std::to_string(kMeetingCid)},
                               {"from_platform", "8"}}));
  EXPECT_EQ(sent[0].body,
            "<msg_read_ack><ack room_id=\"770001\" s_msgid2=\"45\" s_basemsgid=\"45\" "
            "/></msg_read_ack>");
}

// A page that comes back after another conference became current is merged
// by the conference current then: the page's room is not its room.
// A fetch or a page back that another conference outlived: the answer is of
// the room that was asked, so the conference current when it arrives keeps
// its own messages, even ones with a gap between them.
TEST_F(MeetingChatTest, AnAnswerIsMergedByTheConferenceCurrentWhenItArrives) {
  connected = false;
  for (int i = 1; i <= 3; ++i) world.postMessage(kMeetingCid, kAlice, "m" + std::to_string(i));
  clock.runUntilIdle();
  connected = true;
  // Kept so that every combination starts from the same conference, which must still be empty at
  // the end of each.
  auto first = service().currentConf;
  struct Act {
    std::string name;
    std::function<QCoro::Task<void>()> run;
    std::vector<std::string> heard;
  };
  // Both ways of asking are written as functions that start a new task per call, because each is
  // run once for every kind of next conference.
  const Act acts[] = {
      {"fetch", [&]() -> QCoro::Task<void> { co_await chat().fetchMsg(); },
       {"fetched", "unread 0"}},
      {"page back", [&] { return chat().pullToLoadMsg(); }, {"pulled"}},
  };
  struct Next {
    std::string name;
    std::function<std::shared_ptr<Conference>()> make;
  };
  const Next nexts[] = {
      {"another meeting", [&] { return meetingRecord(kMeetingCid + 1); }},
      {"the ended conference's placeholder",
       [&] {
         auto placeholder = std::make_shared<Conference>();
         placeholder->isPlaceholderConf = true;
         return placeholder;
       }},
  };
  for (const auto& act : acts) {
    for (const auto& c : nexts) {
      SCOPED_TRACE(act.name + " / " + c.name);
      service().currentConf = first;
      // The request still leaves the client and is recorded, but gets no answer. That holds the
      // task open while the current conference is swapped.
      dropped.insert("lightim:get_diff_msgs");
      sent.clear();
      listener->heard.clear();
      auto asking = engine::toFuture(act.run());
      // Gets the request onto the wire without finishing the task. The two assertions below check
      // both halves of that, since an already completed task would make the swap meaningless.
      clock.flush();
      ASSERT_EQ(sentKeys(), std::vector<std::string>{"lightim:get_diff_msgs"});
      ASSERT_FALSE(asking.isCompleted());
      auto next = c.make();
      // The room that was asked holds 1 to 3, so any merge would show up as extra or lost ids next
      // to 50 and 60. The list and the map are filled together, as the store looks messages up in
      // both.
      for (int64_t id : {50, 60}) {
        next->messageList.push_back(std::make_shared<ConferenceMessage>(
            kBob, "Bob", std::nullopt, 1, id, id, "user", std::nullopt));
        next->messageMap.emplace(id, next->messageList.back());
      }
      service().currentConf = next;
      // The world answers the request that was held back.
      service::TcpCommand held;
      // The answer is matched to the waiting request by its sequence number, so the replayed
      // command must carry the original one along with its heads and body.
      held.seq = sent[0].seq;
      held.superCommand = "lightim";
      held.command = "get_diff_msgs";
      held.version = "1.0";
      held.heads = sent[0].heads;
      held.body = sent[0].body;
      // The drop has to be lifted before the command is replayed, or its answer would be held back
      // as well.
      dropped.clear();
      world.send(held);
      clock.runUntilIdle();
      ASSERT_TRUE(asking.isCompleted());
      std::vector<int64_t> kept;
      for (const auto& m : next->messageList) kept.push_back(m->msgId);
      EXPECT_EQ(kept, (std::vector<int64_t>{50, 60}));
      EXPECT_EQ(next->unreadIMMsgCount, 0);
      // The conference that asked gets nothing either: it is no longer current when the answer
      // arrives.
      EXPECT_TRUE(first->messageList.empty());
      EXPECT_EQ(listener->heard, act.heard);
    }
  }
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(MeetingChatTest, AFetchThatLeavesAGapKeepsOnlyTheFetchedPage) {
  // The room holds 1..11; what the store held before decides what stays.
  connected = false;
  for (int i = 1; i <= 11; ++i) world.postMessage(kMeetingCid, kAlice, "m" + std::to_string(i));
  clock.runUntilIdle();
  connected = true;
  struct Case {
    std::string name;
    std::vector<int64_t> held, after;
  };
  // The fetched page is 1 to 11. Held 30 to 32 do not connect to 11, so they are discarded. Held
  // 11 and 12 overlap it at 11, so 12 stays, 11 is kept once and the result is 1 to 12.
  const Case cases[] = {
      {"a gap to the held ones", {30, 31, 32}, range(1, 11)},
      {"continuous with the held ones", {11, 12}, range(1, 12)},
      {"nothing held", {}, range(1, 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // List and map have to be emptied together, otherwise ids from the row before would still be
    // known while their messages are gone.
    conf().messageList.clear();
    conf().messageMap.clear();
    for (int64_t id : c.held)
      chat().addMessage(std::make_shared<ConferenceMessage>(kBob, "Bob", std::nullopt, 1, id, id,
                                                            "user", std::nullopt));
    // Cleared after the seeding, so that anything addMessage announces is not counted against the
    // fetch.
    listener->heard.clear();
    run([&]() -> QCoro::Task<void> { co_await chat().fetchMsg(); }());
    clock.runUntilIdle();
    EXPECT_EQ(heldIds(), c.after);
    // The unread count is announced only when the store was empty before.
    EXPECT_EQ(listener->heard.size(), c.held.empty() ? 2u : 1u);
  }
}

// A fetch and a page back log the service's response as it came, then the
// list the store holds after the merge: both with the messages' texts.
TEST_F(MeetingChatTest, FetchAndPageBackLogTheResponseAndTheHeldList) {
  connected = false;
  world.postMessage(kMeetingCid, kAlice, "first words");
  world.postMessage(kMeetingCid, kAlice, "second words");
  clock.runUntilIdle();
  connected = true;
  struct Case {
    std::string name;
    std::function<QCoro::Task<void>()> act;
    // Prefixes of the two log lines. The fetch uses the same prefix for both, while the page back
    // has one for each.
    std::string result, list;
  };
  const Case cases[] = {
      {"fetch", [&]() -> QCoro::Task<void> { co_await chat().fetchMsg(); }, "fetchMsg result ",
       "fetchMsg result "},
      {"page back", [&] { return chat().pullToLoadMsg(); }, "pullToLoadMsg result ",
       "pullToLoadMsg list "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns what follows the prefix in each matching log line, in logging order, which leaves
    // bare JSON to parse.
    auto lines = [this](const std::string& prefix) {
      std::vector<std::string> out;
      for (const auto& l : logs) {
        const size_t at = l.find(prefix);
        if (at != std::string::npos) out.push_back(l.substr(at + prefix.size()));
      }
      return out;
    };
    // Logged in this order: the response, then the list.
    auto loggedLines = [&] {
      auto out = lines(c.result);
      // With equal prefixes the first search has already found both lines. Searching again would
      // return them twice and give four entries instead of two.
      if (c.list != c.result) {
        const auto list = lines(c.list);
        out.insert(out.end(), list.begin(), list.end());
      }
      return out;
    };
    conf().messageList.clear();
    conf().messageMap.clear();
    // The previous row ends with its answers dropped, so this has to be undone before the next row
    // asks.
    dropped.clear();
    logs.clear();
    run(c.act());
    auto got = loggedLines();
    ASSERT_EQ(got.size(), 2u);
    const Json response = Json::parse(got[0]);
    EXPECT_EQ(response["code"], 200);
    ASSERT_EQ(response["messages"].size(), 2u);
    EXPECT_EQ(response["messages"][0]["msgId"], 1);
    // The message is searched as dumped text, which checks that the words are logged without
    // fixing the field they sit in.
    EXPECT_NE(response["messages"][1].dump().find("second words"), std::string::npos);
    const Json held = Json::parse(got[1]);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0]["msgId"], 1);
    EXPECT_EQ(held[0]["fromName"], "Alice");
    EXPECT_NE(held[0].dump().find("first words"), std::string::npos);
    // No response: it logs as null, and the list as it stayed.
    dropped.insert("lightim:get_diff_msgs");
    logs.clear();
    run(c.act());
    got = loggedLines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "null");
    // A request without an answer must not empty the store: the two messages from the first run
    // are still listed.
    EXPECT_EQ(Json::parse(got[1]).size(), 2u);
  }
}

// A small catalogue of the chat's normal emoticons, written to a private
// asset folder and loaded before the test runs.
class ChatEmoticonTest : public MeetingChatTest {
 protected:
  // Runs after the base constructor, so the user is already in the meeting when the catalogue is
  // replaced. The file must be complete and closed before the manager is reset, the asset root
  // moved and a new instance created, because that instance loads from the root. The drain then
  // lets the load finish, which the last check confirms.
  ChatEmoticonTest() {
    EXPECT_TRUE(assets.isValid());
    const QString path = assets.filePath(
        QString::fromStdString(EmotionsManager::assetFileOf(EmotionType::normal)));
    // The catalogue's path may lie in subfolders of the temporary directory, and opening a file
    // for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Json list = Json::array();
    for (const auto& [code, id] : std::vector<std::pair<std::string, std::string>>{
             {"[Smile]", "e01"}, {"[Wave]", "e02"}, {"[+1]", "e03"}}) {
      Json entry = Json::object();
      // Each entry is an object with the code itself as its only key, as in "[Wave]" leading to id
      // e02 and icon e02.png.
      entry[code] = Json{{"id", id}, {"order", 1}, {"icon", id + ".png"}};
      list.push_back(entry);
    }
    file.write(QByteArray::fromStdString(Json{{"emotion", list}}.dump()));
    file.close();
    EmotionsManager::resetForTest();
    AssetBundle::setRoot(assets.path());
    EmotionsManager::instance();
    clock.runUntilIdle();
    EXPECT_TRUE(EmotionsManager::instance().isLoaded);
  }
  // Pending work is drained while the manager and the folder still exist. The root is then moved
  // off the folder, which QTemporaryDir deletes when the member is destroyed after this body.
  ~ChatEmoticonTest() override {
    clock.runUntilIdle();
    EmotionsManager::resetForTest();
    AssetBundle::setRoot({});
  }
  QTemporaryDir assets;
};

TEST_F(ChatEmoticonTest, KnownEmoticonCodesBecomeFacesAndTheRestStaysText) {
  struct Case {
    std::string text, body;
  };
  // A text is cut at every known code. "hi [Smile] there" gives text, face, text with the spaces
  // kept, while two codes side by side give two faces and no empty text between them. Escaping is
  // applied to each text piece, so the < before a face and the & after it are both converted.
  const Case cases[] = {
      {"hi [Smile] there",
       "<msg><text c=\"hi \"/><face id=\"e01\" n=\"[Smile]\"/><text c=\" there\"/></msg>"},
      {"[Smile][Wave]", "<msg><face id=\"e01\" n=\"[Smile]\"/><face id=\"e02\" n=\"[Wave]\"/></msg>"},
      // Not in the catalogue: the whole text is one piece.
      {"[Frown] ok", "<msg><text c=\"[Frown] ok\"/></msg>"},
      // Codes are matched literally, whatever characters their names hold.
      {"[+1]", "<msg><face id=\"e03\" n=\"[+1]\"/></msg>"},
      {"a<b [Wave]&",
       "<msg><text c=\"a&lt;b \"/><face id=\"e02\" n=\"[Wave]\"/><text c=\"&amp;\"/></msg>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZelkMeetingIMService::buildMsgBody(c.text), c.body);
  }
  // The body that reaches the others carries the face.
  run(chat().sendMsg("hi [Smile]"));
  clock.runUntilIdle();
  const auto got = bobGot();
  // Exactly one body must have arrived before got[0] may be read.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("<face id=\"e01\" n=\"[Smile]\"/>"), std::string::npos) << got[0];
}

}  // namespace
