/*
 * Checks ZelkMultiMediaProtocolProcessor in both directions. Notifies are handed to it directly
 * with deliver, or by way of host.onTCPResponse, and recorders write down which delegate method
 * was called. Requests are started as futures, read back from host.sentCommands(), and answered
 * with a record that carries the seq of the sent command. The clock is moved by hand, so queued
 * work and timeouts happen when a test asks for them. The processor is shared, and the fixture
 * gives it a current user and clears earlier traffic before each test.
 */
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"

#include <functional>

#include "app/meeting/channels/tests/signalling_test_support.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/api2_front_impl.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/tests/services_fixture.h"

namespace {

// Writes down which method heard which notify; a hook runs inside a call.
class Recorder : public ZelkMultiMediaProtocolProcessorDelegate {
 public:
  explicit Recorder(std::string name) : name(std::move(name)) {}
  std::string description() const override { return name; }
  // Every delegate method ends here with its own short name, so an entry such as "join
  // join_notify" shows both the method chosen and the command that led to it. The entry is made
  // before the hook runs, so a hook that throws does not lose it.
  void heard(const std::string& method, const BaseWrapperNotifyResponse& n) {
    calls.push_back(method + " " + n.command.value_or(""));
    if (hook) hook();
  }
  void onLightImMsgNotify(const LightMessageNotifyEntity& n) override { heard("light", n); }
  void onJoinNotify(const MultimediaJoinNotify& n) override { heard("join", n); }
  void onLeaveNotify(const MultimediaLeaveNotify& n) override { heard("leave", n); }
  void onCreateNotify(const MultimediaCreateNotify& n) override { heard("create", n); }
  void onManageNotify(const MultimediaManageNotify& n) override { heard("manage", n); }
  void onStatusNotify(const MultimediaStatusNotify& n) override { heard("status", n); }
  void onApplyNotify(const ApplyNotifyEntity& n) override { heard("apply", n); }
  void onApplyAckNotify(const ApplyAckNotifyEntity& n) override { heard("applyAck", n); }
  void onJoinLiveNotify(const JoinLiveNotifyEntity& n) override { heard("joinLive", n); }
  void onQuitLiveNotify(const QuitLiveNotifyEntity& n) override { heard("quitLive", n); }
  void onCancelNotify(const MultimediaCancelNotify& n) override { heard("cancel", n); }
  void onLiveMsgNotify(const LiveMsgNotifyEntity& n) override { heard("liveMsg", n); }
  void onAddMemberNotify(const MultimediaAddMemberNotify& n) override { heard("addMember", n); }
  void onRejectNotify(const MultimediaRejectNotify& n) override { heard("reject", n); }
  void onMediaEventNotify(const MultimediaEventNotify& n) override { heard("mediaEvent", n); }
  void onSyncKeyNotify(const MultimediaSyncKeyNotify& n) override { heard("syncKey", n); }
  void onCheckNotify(const MultimediaCheckNotify& n) override { heard("check", n); }
  void onReportNotify(const MultimediaReportNotify& n) override { heard("report", n); }
  void onEventNotify(const MultimediaReportNotify& n) override { heard("event", n); }
  void onTimerNotify(const MultimediaTimerNotify& n) override { heard("timer", n); }

  std::string name;
  std::vector<std::string> calls;
  std::function<void()> hook;
};

class ProcessorTest : public ServicesTest {
 protected:
  // The runtime, the front API and the current user are set up before the processor is first asked
  // for. The flush then lets start-up work finish and clearSent drops what it sent, so tests can
  // count commands from zero.
  ProcessorTest() {
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    User me;
    me.imid = 10001;
    me.account = "me@corp";
    me.nickName = "Me";
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    processor();
    clock.flush();
    host.clearSent();
  }
  // The directory is a member and dies after this body has run, so the global pointer to it is
  // taken back first.
  ~ProcessorTest() override { MeetingUserDirectory::setCurrent(nullptr); }

  static ZelkMultiMediaProtocolProcessor& processor() {
    return ZelkMultiMediaProtocolProcessor::shard();
  }
  std::shared_ptr<Recorder> listen(const std::string& name) {
    auto r = std::make_shared<Recorder>(name);
    processor().registerListener(r);
    return r;
  }
  // Calls the processor directly, without the host's queue, so listeners have been called by the
  // time this returns and no flush is needed.
  void deliver(const BaseResponse& notify) {
    processor().onNotify(BaseWrapperNotifyResponse(notify));
  }

  InMemoryUserDirectory directory;
};

TEST_F(ProcessorTest, InitAsksTheHostForItsKeys) {
  processor().init();
  clock.flush();
  const auto keys = host.registeredKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], ZelkMultiMediaProtocolProcessor::commandKeys());
  // The size together with the first and last key catches an entry added, lost or moved at either
  // end of the list.
  EXPECT_EQ(keys[0].size(), 46u);
  EXPECT_EQ(keys[0].front(), "multimedia:manage");
  EXPECT_EQ(keys[0].back(), "lightim:get_diff_msgs");
}

// A service that leaves the description to the interface.
class QuietService : public ZelkMultiMediaProtocolProcessorDelegate {};

TEST_F(ProcessorTest, ARegistrationLogsTheListenersOwnDescription) {
  auto named = listen("recorder");
  auto quiet = std::make_shared<QuietService>();
  processor().registerListener(quiet);
  clock.flush();
  std::vector<std::string> lines;
  for (const auto& line : logLines())
    if (line.find("registerListener:") != std::string::npos) lines.push_back(line);
  // One line per registration, in the order the two listeners were registered.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("registerListener:recorder"), std::string::npos) << lines[0];
  // A listener without a description of its own is named by its class.
  EXPECT_NE(lines[1].find("registerListener:(anonymous namespace)::QuietService"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[1].find("MultimediaProtocolProcessor"), std::string::npos) << lines[1];
}

TEST_F(ProcessorTest, EachCommandReachesItsMethodAndOthersReachNone) {
  auto r = listen("recorder");
  struct Case {
    std::string super;
    std::string command;
    // Empty means that no delegate method may be called for this command.
    std::optional<std::string> method;
  };
  // The super command counts as much as the command: msg_notify goes to light under lightim and to
  // liveMsg under multimedia, and join_notify under device reaches nobody. The names event and
  // event_notify are different commands with different methods.
  const std::vector<Case> cases = {
      {"lightim", "msg_notify", "light"},          {"lightim", "msg_read_ack_notify", {}},
      {"multimedia", "join_notify", "join"},       {"multimedia", "leave_notify", "leave"},
      {"multimedia", "create_notify", "create"},   {"multimedia", "manage_notify", "manage"},
      {"multimedia", "status_notify", "status"},   {"multimedia", "apply_notify", "apply"},
      {"multimedia", "apply_ack_notify", "applyAck"}, {"multimedia", "join_live_notify", "joinLive"},
      {"multimedia", "quit_live_notify", "quitLive"}, {"multimedia", "cancel_notify", "cancel"},
      {"multimedia", "msg_notify", "liveMsg"},     {"multimedia", "add_member_notify", "addMember"},
      {"multimedia", "reject_notify", "reject"},   {"multimedia", "event", "mediaEvent"},
      {"multimedia", "sync_key_notify", "syncKey"}, {"multimedia", "check_notify", "check"},
      {"multimedia", "report_notify", "report"},   {"multimedia", "event_notify", "event"},
      {"multimedia", "timer_notify", "timer"},     {"multimedia", "transfer", {}},
      {"multimedia", "join", {}},                  {"device", "join_notify", {}},
  };
  for (const auto& c : cases) {
    r->calls.clear();
    // The heads are empty and there is no body, so each notify type also has to parse with all of
    // its fields absent.
    deliver(signal(c.command, HeadMap{}, std::nullopt, 200, c.super));
    if (c.method) {
      EXPECT_EQ(r->calls, std::vector<std::string>{*c.method + " " + c.command})
          << c.super << ":" << c.command;
    } else {
      EXPECT_TRUE(r->calls.empty()) << c.super << ":" << c.command;
    }
  }
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ProcessorTest, ANotifyFromTheHostReachesTheListenersInALaterTurn) {
  auto r = listen("recorder");
  // This goes the way of real host traffic, where the listener is called from queued work, so the
  // flush has to come before the check.
  host.onTCPResponse(signal("join_notify", HeadMap{{"uid", "7"}}));
  clock.flush();
  EXPECT_EQ(r->calls, std::vector<std::string>{"join join_notify"});
}

TEST_F(ProcessorTest, AMalformedNotifyReachesNoListenerAndIsReportedAsUncaught) {
  auto r = listen("recorder");
  // Two notifies that cannot be parsed, one for a head that is no number and one for a body whose
  // element is never closed, come ahead of a good one. The leave must still arrive, which shows
  // that a bad notify does not hold up those after it.
  deliver(signal("join_notify", HeadMap{{"cid", "4x2"}}));
  deliver(signal("create_notify", HeadMap{}, "<conference>"));
  deliver(signal("leave_notify", HeadMap{{"uid", "7"}}));
  clock.flush();
  EXPECT_EQ(r->calls, std::vector<std::string>{"leave leave_notify"});
  ASSERT_EQ(uncaught.size(), 2u);
  EXPECT_NE(uncaught[0].find("head cid"), std::string::npos) << uncaught[0];
  // Searching backwards from position 0 can match only at the very start, so the error text has to
  // begin with "body".
  EXPECT_EQ(uncaught[1].rfind("body", 0), 0u) << uncaught[1];
}

TEST_F(ProcessorTest, ARepeatedHeadFromTheHostKeepsItsFirstPlaceAndLastValue) {
  // The heads travel as a map; a peer that repeats a key ("cid") is read as
  // one entry, where the key first stood, with the later value.
  auto bytes = host_api::codec().encode(host_api::wrap(
      signal("join_notify", HeadMap{{"cid", "1"}, {"uid", "7"}, {"cix", "9"}})));
  const std::string wire(bytes.begin(), bytes.end());
  const size_t at = wire.find("cix");
  ASSERT_NE(at, std::string::npos);
  // Turns the third key "cix" into a second "cid" in the encoded bytes. Both have three letters,
  // so the lengths in the encoding stay right; the heads are now cid=1, uid=7, cid=9.
  bytes[at + 2] = 'd';
  const auto decoded = host_api::codec().decode(bytes);
  const auto* response = host_api::unwrap<BaseResponse>(decoded);
  ASSERT_NE(response, nullptr);
  // The entry cid stands before uid, where it first came, and holds 9 from its later appearance.
  EXPECT_EQ(*response->responseHead, (HeadMap{{"cid", "9"}, {"uid", "7"}}));
  // Keeps the parsed number, to show that the listener sees the later value and not just that the
  // decoded heads hold it.
  struct Cid : ZelkMultiMediaProtocolProcessorDelegate {
    void onJoinNotify(const MultimediaJoinNotify& n) override { cid = n.cid; }
    int64_t cid = 0;
  };
  auto listener = std::make_shared<Cid>();
  processor().registerListener(listener);
  deliver(*response);
  EXPECT_EQ(listener->cid, 9);
}

TEST_F(ProcessorTest, TheWalkUsesTheListAsItStoodWhenTheNotifyCame) {
  auto first = listen("first");
  auto second = listen("second");
  auto third = listen("third");
  processor().registerListener(third);  // twice: called twice
  std::shared_ptr<Recorder> late;
  // Changes the list in the middle of the walk in both ways: one listener is added and another is
  // destroyed before it is reached. The walk must neither call the new one nor touch the dead one.
  first->hook = [&] {
    if (!late) late = listen("late");
    second.reset();  // gone before its turn
  };
  deliver(signal("cancel_notify", HeadMap{}));
  EXPECT_EQ(first->calls.size(), 1u);
  // Two registrations give two calls for each notify, so the count is 2 here and 4 after the
  // second notify.
  EXPECT_EQ(third->calls.size(), 2u);
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->calls.empty());
  // Without the hook the second notify walks a list that nobody changes, and the late listener now
  // gets its first call.
  first->hook = nullptr;
  deliver(signal("cancel_notify", HeadMap{}));
  EXPECT_EQ(late->calls.size(), 1u);
  EXPECT_EQ(third->calls.size(), 4u);
}

TEST_F(ProcessorTest, AListenersErrorEndsThatWalkOnly) {
  auto first = listen("first");
  auto second = listen("second");
  // The first listener throws after writing down its call, so the second is not reached in this
  // walk.
  first->hook = [] { throw std::runtime_error("listener failed"); };
  deliver(signal("timer_notify", HeadMap{}));
  EXPECT_TRUE(second->calls.empty());
  EXPECT_EQ(uncaught, std::vector<std::string>{"listener failed"});
  first->hook = nullptr;
  deliver(signal("timer_notify", HeadMap{}));
  // The one call comes from the second notify; the failed walk left both listeners registered.
  EXPECT_EQ(second->calls.size(), 1u);
}

TEST_F(ProcessorTest, AJoinGoesOutWithTheUsersHeadsAndReadsItsReply) {
  auto joined = engine::toFuture(processor().sendJoinRequest(
      false, 42, 1, 600, 30, 15, MediaType::video, 1, 0, "s", ConferenceCallType::multi));
  // The request is sent from queued work, so there is no command to read before this flush.
  clock.flush();
  const auto commands = host.sentCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].command, "join");
  // These heads come from the user the fixture put in the directory, not from an argument of the
  // call.
  EXPECT_EQ(*commands[0].commandHead->find("lid"), "me@corp");
  EXPECT_EQ(*commands[0].commandHead->find("name"), "Me");
  EXPECT_EQ(*commands[0].commandHead->find("person_type"), "1");
  BaseResponse r = reply("join", HeadMap{{"cid", "42"}, {"relay_id", "3"}});
  // The reply has to carry the seq of the command it answers, since that is what ties it to the
  // waiting request.
  r.seq = commands[0].seq;
  host.onTCPResponse(r);
  clock.flush();
  ASSERT_TRUE(joined.isCompleted());
  ASSERT_TRUE(joined.get());
  EXPECT_EQ(joined.get()->relayId, 3);
}

TEST_F(ProcessorTest, WithoutAReplySendsCompleteWithNothing) {
  // The timer request is started first, so it is commands[0] and the reject is commands[1]. Only
  // the reject gets a reply; the timer is left to run out.
  auto timer = engine::toFuture(processor().sendTimerRequest(
      BaseWrapperCommand::create<MultimediaTimerRequest>(TimerAction::query, "42")));
  auto reject = engine::toFuture(
      processor().sendRejectRequest(42, 0, MediaType::audio, 1, "s", ConferenceCallType::double_));
  clock.flush();
  // The reject's reply does not parse: it completes with nothing too.
  const auto commands = host.sentCommands();
  ASSERT_EQ(commands.size(), 2u);
  BaseResponse bad = reply("reject", HeadMap{{"cid", "?"}});
  bad.seq = commands[1].seq;
  host.onTCPResponse(bad);
  clock.flush();
  ASSERT_TRUE(reject.isCompleted());
  EXPECT_FALSE(reject.get());
  // The wait ends at 5000 ms: after 4999 the request is still open, and one more millisecond
  // completes it with nothing.
  clock.advance(4999);
  EXPECT_FALSE(timer.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(timer.isCompleted());
  EXPECT_FALSE(timer.get());
  const auto lines = logLines();
  auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("sendTimerRequest:failed response is null"));
  EXPECT_TRUE(has("sendRejectRequest time out head cid is no decimal integer"));
  // A missing reply and an unreadable one are both handled inside the send calls and logged, so
  // neither may turn up as an uncaught error.
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ProcessorTest, QueryUserConfSucceedsOnlyWith200) {
  // Both rounds send the same body with one conference, so the code alone decides: 200 gives
  // success and one entry, 404 still completes with an answer but marks it unsuccessful and leaves
  // the list empty.
  for (int64_t code : {200, 404}) {
    // Drops the command of the round before, so commands[0] is this round's query and its seq is
    // the right one.
    host.clearSent();
    auto answer = engine::toFuture(processor().queryUserConf());
    clock.flush();
    const auto commands = host.sentCommands();
    ASSERT_EQ(commands.size(), 1u);
    BaseResponse r = reply("query_usrconf", HeadMap{},
                           R"(<conf_set><conf cid="9" creator="7"><peer id="7"/></conf></conf_set>)",
                           code);
    r.seq = commands[0].seq;
    host.onTCPResponse(r);
    clock.flush();
    ASSERT_TRUE(answer.isCompleted());
    ASSERT_TRUE(answer.get());
    EXPECT_EQ(answer.get()->isQuerySuccess, code == 200);
    EXPECT_EQ(answer.get()->conferenceList.size(), code == 200 ? 1u : 0u);
  }
}

}  // namespace
