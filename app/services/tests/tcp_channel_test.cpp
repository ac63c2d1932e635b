/*
 * Sends join commands through the host proxy to a scripted host and moves a virtual clock by hand
 * to see how each one ends: by a reply, a time-out, a newer send or a lack of sequence number. A
 * sent command waits in TcpChannel's pending table under its seq, and the reply helper feeds
 * responses back through the host to complete it. Commands with retry information may be sent
 * again after a time-out, which TCPRetryManager's task table tracks. Tests that look at waiting
 * commands flush the clock first, because the seq arrives only when the host's answer has run.
 */
#include "app/services/tcp_channel.h"

#include "app/services/api2_front_impl.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/base_command_processor.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Smallest command the tests can send, with a fixed body. Without retry information it gets a
// single attempt.
class JoinCommand : public BaseWrapperCommand {
 public:
  explicit JoinCommand(std::shared_ptr<CommonRetryInfo> retry = nullptr)
      : BaseWrapperCommand("join", "multimedia", "9.8", std::move(retry)) {}
  std::optional<std::string> createCommandBody() override {
    xmlBuilder.element("join", [&] { xmlBuilder.attribute("cid", "12"); });
    return xmlBuilder.buildDocument();
  }
};

class TcpChannelTest : public ServicesTest {
 protected:
  // The front implementation has to be set up before any response comes in, since reply() goes
  // through the scripted host and does not touch the channel directly.
  TcpChannelTest() {
    AppRuntime::instance().init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
  }

  // Turning the coroutine into a future lets a test look at isCompleted() between clock steps
  // instead of awaiting the result.
  engine::Future<BaseResponse> send(std::shared_ptr<BaseWrapperCommand> command) {
    return engine::toFuture(Api2HostProxy::getInstance().sendCommand(std::move(command)));
  }
  // The seq picks the waiting command. Type "R" is a reply that ends it, while "N" is a notify
  // that does not.
  void reply(int64_t seq, const std::string& type = "R", int64_t code = 0) {
    host.onTCPResponse(BaseResponse{
        .superCommand = "multimedia", .command = "join", .type = type, .seq = seq, .code = code});
  }
  // Gives an empty text when the future holds a value. Reading does not use the future up, so a
  // test can check the error's type with get() and then its text here.
  static std::string errorOf(const engine::Future<BaseResponse>& f) {
    try {
      f.get();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(TcpChannelTest, ACommandWithoutSeqGetsOneFromTheHostAndOneWithSeqKeepsIt) {
  host.numberCommandsFrom(41);
  auto fresh = BaseWrapperCommand::create<JoinCommand>();
  auto numbered = BaseWrapperCommand::create<JoinCommand>();
  numbered->seq = 7;
  auto a = send(fresh);
  auto b = send(numbered);
  // Flushing runs only what is due now. The 5000 ms time-outs stay ahead, which is why both
  // commands are still pending at the end.
  clock.flush();
  EXPECT_EQ(fresh->seq, 41);
  EXPECT_EQ(numbered->seq, 7);
  // A single request for two commands: the one that already had seq 7 did not ask.
  EXPECT_EQ(host.sentMessages("event_get_command_seq").size(), 1u);
  const auto commands = host.sentCommands();
  // The numbered one goes at once; the other waits for its number.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].seq, 7);
  EXPECT_EQ(commands[1].seq, 41);
  EXPECT_EQ(commands[1].commandBody, "<join cid=\"12\"/>");
  EXPECT_EQ(commands[1].timeoutInMillis, 5000);
  EXPECT_EQ(commands[1].command, "join");
  EXPECT_EQ(commands[1].superCommand, "multimedia");
  EXPECT_EQ(commands[1].version, "9.8");
  EXPECT_EQ(TcpChannel::pendingCommands().size(), 2u);
}

TEST_F(TcpChannelTest, ARepliesCompletesThePendingCommandWithItsSeq) {
  auto first = BaseWrapperCommand::create<JoinCommand>();
  auto second = BaseWrapperCommand::create<JoinCommand>();
  auto a = send(first);
  auto b = send(second);
  clock.flush();
  // Answering the second command first shows that replies are matched by seq and not by order of
  // sending. The codes 200 and 201 tell the two answers apart.
  reply(*second->seq, "R", 200);
  EXPECT_FALSE(a.isCompleted());
  ASSERT_TRUE(b.isCompleted());
  EXPECT_EQ(b.get().code, 200);
  reply(*first->seq, "R", 201);
  EXPECT_EQ(a.get().code, 201);
  EXPECT_TRUE(TcpChannel::pendingCommands().empty());
  // A reply nobody waits for, or one without seq, completes nothing.
  reply(999);
  host.onTCPResponse(BaseResponse{.type = "R"});
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(TcpChannelTest, ACommandTimesOutAfter5000ms) {
  auto command = BaseWrapperCommand::create<JoinCommand>();
  auto result = send(command);
  // The limit is exact: still waiting at 4999 ms, ended at 5000 ms, and the pending entry goes
  // with it.
  clock.advance(4999);
  EXPECT_FALSE(result.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(result.isCompleted());
  EXPECT_THROW(result.get(), TcpCommandTimeout);
  EXPECT_EQ(errorOf(result),
            "timeout {BaseWrapperCommand superCommand: {multimedia} command: join }");
  EXPECT_TRUE(TcpChannel::pendingCommands().empty());
  // A late reply finds nothing.
  reply(*command->seq);
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(TcpChannelTest,
       ANotifyWithTheSameSeqGoesToProcessorsInALaterTurnAndLeavesTheCommandWaiting) {
  // Keeps each notify it hears, so that the test can tell when it was delivered as well as what it
  // held.
  struct Processor : BaseCommandProcessor {
    using BaseCommandProcessor::BaseCommandProcessor;
    void onNotify(const BaseWrapperNotifyResponse& notify) override { heard.push_back(notify); }
    std::vector<BaseWrapperNotifyResponse> heard;
  } processor(Api2FrontImpl::getEventBus());
  auto command = BaseWrapperCommand::create<JoinCommand>();
  auto result = send(command);
  clock.flush();
  // The seq is that of the waiting command, so the type alone must decide that this is no reply.
  reply(*command->seq, "N");
  EXPECT_TRUE(processor.heard.empty());  // not in the turn that received it
  clock.flush();
  ASSERT_EQ(processor.heard.size(), 1u);
  EXPECT_EQ(processor.heard[0].key(), "multimedia:join");
  EXPECT_FALSE(result.isCompleted());
  EXPECT_EQ(TcpChannel::pendingCommands().count(*command->seq), 1u);
  EXPECT_EQ(logLines().back(), "[TcpChannel]--receive notify seq=" + std::to_string(*command->seq));
}

TEST_F(TcpChannelTest, ProcessorsSendThroughTheProxyAndWrapTheReply) {
  struct Processor : BaseCommandProcessor {
    using BaseCommandProcessor::BaseCommandProcessor;
    void onNotify(const BaseWrapperNotifyResponse&) override {}
  } processor(Api2FrontImpl::getEventBus());
  auto command = BaseWrapperCommand::create<JoinCommand>();
  auto result = engine::toFuture(processor.sendCommand(command));
  clock.flush();
  reply(*command->seq, "R", 3);
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.get().code, 3);
  const auto lines = logLines();
  // The whole log is searched because the channel writes a line of its own for the same send, so
  // this one need not be the last.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[BaseCommandProcessor]--sendCommand " +
                          BaseWrapperCommand::create<JoinCommand>()->toString()),
            lines.end());
}

TEST_F(TcpChannelTest, ANewerSendOfTheSameCommandSupersedesTheOlderWithItsOwnError) {
  auto command = BaseWrapperCommand::create<JoinCommand>();
  auto older = send(command);
  clock.flush();
  // The command kept the seq from its first send, so this send claims the same place in the
  // pending table and the older waiter has to end now rather than at its time-out.
  auto newer = send(command);
  clock.flush();
  ASSERT_TRUE(older.isCompleted());
  EXPECT_THROW(older.get(), TcpCommandSuperseded);
  EXPECT_EQ(errorOf(older).find("sendCommand success"), std::string::npos);
  // One reply is enough: only the newer send still waits under this seq.
  reply(*command->seq);
  ASSERT_TRUE(newer.isCompleted());
  EXPECT_NO_THROW(newer.get());
}

TEST_F(TcpChannelTest, TheCommandGoesToTheHostBeforeItsSendLogLine) {
  // The log line depends on the retry information: the seq alone without it, the method, seq and
  // retry count with it.
  struct Case {
    std::shared_ptr<CommonRetryInfo> retry;
    std::string line;  // after "[TcpChannel]--sendCommand "
  };
  const Case cases[] = {
      {nullptr, "seq=5"},
      {std::make_shared<CommonRetryInfo>(
           CommonRetryInfo{"getGroupMembers", "getGroupMembers", 1, 0, 1, std::nullopt}),
       "method=join seq=5, retry=1"},
  };
  for (const auto& c : cases) {
    // Both cases use seq 5, so nothing from the previous round may remain under that number.
    TcpChannel::pendingCommands().clear();
    host.clearSent();
    auto command = BaseWrapperCommand::create<JoinCommand>(c.retry);
    command->seq = 5;
    auto result = send(command);
    // Where each step reached the host, in the order the host saw them.
    std::optional<size_t> handed, logged;
    const auto& sent = host.sent();
    for (size_t i = 0; i < sent.size(); ++i) {
      if (sent[i].channel == kApi2HostSendCommand && !handed) handed = i;
      const auto* list = sent[i].message.getIf<channels::EncodableList>();
      // Log lines travel as general host messages, whose first list element wraps the event.
      // Anything of another shape is passed over, including the command hand-over itself.
      if (sent[i].channel != kApi2HostToHostMessage || !list || list->empty()) continue;
      const auto* m = host_api::unwrap<Front2NAMessage>((*list)[0]);
      if (m && m->event == "log_event" &&
          Json::parse(*m->params).at("msg") == "[TcpChannel]--sendCommand " + c.line) {
        logged = i;
      }
    }
    ASSERT_TRUE(handed && logged) << c.line;
    EXPECT_LT(*handed, *logged) << c.line;
    reply(5);
    EXPECT_NO_THROW(result.get()) << c.line;
  }
}

TEST_F(TcpChannelTest, ACommandWithoutASequenceNumberIsNotHandedToTheHost) {
  // A null answer stands in the place of the number. The command must then fail within the flush,
  // without waiting 5000 ms and without leaving a pending entry.
  host.answerHostEvent("event_get_command_seq", Value());
  auto result = send(BaseWrapperCommand::create<JoinCommand>());
  clock.flush();
  ASSERT_TRUE(result.isCompleted());
  EXPECT_THROW(result.get(), TcpCommandSeqUnavailable);
  EXPECT_TRUE(host.sentCommands().empty());
  EXPECT_TRUE(TcpChannel::pendingCommands().empty());
}

TEST_F(TcpChannelTest, AFailedHandOverIsUncaughtAndTheCommandEndsByItsTimeout) {
  host.answer(kApi2HostSendCommand, [](const Value&) {
    // The channel takes this three-value list as an error and not as an answer to the hand-over.
    return std::optional<Value>(channels::EncodableList{Value("busy"), Value(), Value()});
  });
  auto result = send(BaseWrapperCommand::create<JoinCommand>());
  clock.flush();
  // The error goes to the engine's uncaught handler and not to the caller, whose future stays open
  // until the ordinary time-out ends it.
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_FALSE(result.isCompleted());
  clock.advance(5000);
  EXPECT_THROW(result.get(), TcpCommandTimeout);
}

// The count goes into two fields, on either side of the interval. The first field stays the same
// whatever the tag, so a test of tags changes nothing else.
std::shared_ptr<CommonRetryInfo> retryInfo(const std::string& tag, int64_t count,
                                           int64_t interval = 0) {
  return std::make_shared<CommonRetryInfo>(
      CommonRetryInfo{"getGroupMembers", tag, count, interval, count, std::nullopt});
}

TEST_F(TcpChannelTest, OnlyValidRetryTagsRetry) {
  auto command =
      BaseWrapperCommand::create<JoinCommand>(retryInfo("status_background_change_retry", 3));
  auto result = send(command);
  // Three retries are allowed here, yet the tag is not one that retries, so the first time-out at
  // 5000 ms is final.
  clock.advance(5000);
  ASSERT_TRUE(result.isCompleted());
  EXPECT_THROW(result.get(), TcpCommandTimeout);
  EXPECT_EQ(host.sentCommands().size(), 1u);
}

TEST_F(TcpChannelTest, RetriesKeepTheSeqAndAReplyDuringARetryIsReported) {
  struct Case {
    // Milliseconds after the send. The first attempt covers 0 to 5000 and, with an interval of 0,
    // the retry covers 5000 to 10000, so 7000 falls into the second attempt and 1000 into the
    // first.
    int64_t replyAt;  // -1: never
    size_t attempts;
    bool succeeds;
    bool reported;
  };
  const Case cases[] = {
      {-1, 2, false, false},   // two attempts of 5000 ms, then the time-out
      {7000, 2, true, true},   // reply during the retry
      {1000, 1, true, false},  // reply to the first attempt: no report
  };
  for (const auto& c : cases) {
    // The cases share one tag, so a task left by an earlier case could interfere with the next.
    TCPRetryManager::tasks().clear();
    host.clearSent();
    auto command = BaseWrapperCommand::create<JoinCommand>(retryInfo("getGroupMembers", 1, 0));
    const int64_t start = clock.now();
    auto result = send(command);
    clock.flush();
    if (c.replyAt >= 0) {
      clock.advance(c.replyAt);
      reply(*command->seq);
    }
    // Long enough for both attempts of the unanswered case. In the answered cases it gives an
    // unwanted further attempt time to show up in the count.
    clock.advance(10'000);
    ASSERT_TRUE(result.isCompleted()) << c.replyAt;
    EXPECT_EQ(result.hasError(), !c.succeeds) << c.replyAt;
    const auto sent = host.sentCommands();
    ASSERT_EQ(sent.size(), c.attempts) << c.replyAt;
    // A retry is the same command to the host, so a late answer to the first attempt can still
    // complete it.
    for (const auto& s : sent) EXPECT_EQ(s.seq, command->seq);
    const auto reports = host.sentMessages("event_log_upload");
    ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << c.replyAt;
    if (c.reported) {
      // Both sides are ordered JSON, so the order of the keys is compared along with their values.
      EXPECT_EQ(Json::parse(*reports[0].params), (Json{{"type", 3},
                                                       {"info",
                                                        {{"cid", 0},
                                                         {"command", "getGroupMembers"},
                                                         {"retryTag", "getGroupMembers"},
                                                         {"initalRetryCount", 1},
                                                         {"retryCount", 1},
                                                         {"seq", *command->seq},
                                                         {"result", true}}},
                                                       {"body_event", "tcp_retry"}}));
    }
    if (!c.succeeds) {
      EXPECT_EQ(clock.now() - start, 10'000);
    } else {
      EXPECT_TRUE(TCPRetryManager::tasks().empty());  // the reply ended the task
    }
  }
}

TEST_F(TcpChannelTest, ASecondCommandWithTheSameTagStopsTheFirstsRetriesButKeepsItsOwn) {
  auto first = BaseWrapperCommand::create<JoinCommand>(retryInfo("getGroupMembers", 2));
  auto second = BaseWrapperCommand::create<JoinCommand>(retryInfo("getGroupMembers", 1));
  auto a = send(first);
  clock.advance(1000);
  // The second command takes over the tag at 1000 ms. The first then times out at 5000 and the
  // second at 6000, which the next two clock steps reach one at a time.
  auto b = send(second);
  clock.advance(4000);  // the first times out: its tag was taken, so no retry
  ASSERT_TRUE(a.isCompleted());
  EXPECT_THROW(a.get(), TcpCommandTimeout);
  clock.advance(1000);  // the second times out and retries
  EXPECT_FALSE(b.isCompleted());
  reply(*second->seq);
  EXPECT_NO_THROW(b.get());
  size_t firstAttempts = 0, secondAttempts = 0;
  // Both commands have the same name and body, so only the seq tells whose attempt this was.
  for (const auto& s : host.sentCommands()) {
    (s.seq == first->seq ? firstAttempts : secondAttempts)++;
  }
  EXPECT_EQ(firstAttempts, 1u);
  EXPECT_EQ(secondAttempts, 2u);
}

TEST_F(TcpChannelTest, ARetryWaitsItsIntervalFirst) {
  auto command = BaseWrapperCommand::create<JoinCommand>(retryInfo("getNormalMembers", 1, 300));
  auto result = send(command);
  // The time-out falls at 5000 ms and the retry at 5300 ms, so at 5299 the host has still seen one
  // attempt.
  clock.advance(5000 + 299);
  EXPECT_EQ(host.sentCommands().size(), 1u);
  clock.advance(1);
  EXPECT_EQ(host.sentCommands().size(), 2u);
}

TEST_F(TcpChannelTest, RegisterReceiverPassesTheKeysToTheHost) {
  auto done = engine::toFuture(TcpChannel::registerReceiver({"http_proxy:common"}));
  // The registration ends only after the host's answer has run, which takes the flush below.
  EXPECT_FALSE(done.isCompleted());
  clock.flush();
  EXPECT_NO_THROW(done.get());
  EXPECT_EQ(host.registeredKeys(), (std::vector<std::vector<std::string>>{{"http_proxy:common"}}));
}

}  // namespace
