/*
 * Checks the channel between front and host in both directions. Api2Host sends a record and turns
 * the host's reply into a value or an error: a list of one element is a success, a list of three
 * led by a text code is a failure, and other shapes are malformed. Api2Front::setup serves the
 * opposite direction by passing incoming messages to the installed front. Calls to the host are
 * coroutines wrapped in futures, so the clock is flushed before a result is read.
 */
#include "app/services/api2_host.h"

#include <memory>
#include <vector>

#include "app/services/api2_front.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/future.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;

class Api2HostTest : public ServicesTest {
 protected:
  // The Api2Host is a temporary that is gone when ask returns, while the call is still waiting for
  // its reply. toHostMessage therefore must not refer back to it once it has suspended.
  engine::Future<Value> ask(const std::string& event) {
    return engine::toFuture(
        Api2Host().toHostMessage(Front2NAMessage{"front_msg_type_normal", event, "{}"}));
  }
};

TEST_F(Api2HostTest, SuccessEnvelopesGiveTheirOneElement) {
  struct Case {
    Value reply;
    Value expected;
  };
  const Case cases[] = {
      {EncodableList{Value("answer")}, Value("answer")},
      {EncodableList{Value(int64_t{42})}, Value(int64_t{42})},
      {EncodableList{Value()}, Value()},  // one null element: null, no error
      {EncodableList{host_api::wrap(User{.imid = 7})}, host_api::wrap(User{.imid = 7})},
  };
  for (const auto& c : cases) {
    // Each round puts a new answer on the same channel in place of the last one. The callback
    // refers to a row of cases, which outlives the round.
    host.answer(kApi2HostToHostMessage,
                [&](const Value&) { return std::optional<Value>(c.reply); });
    auto result = ask("e");
    clock.flush();
    ASSERT_TRUE(result.isCompleted());
    ASSERT_FALSE(result.hasError());
    // A row that holds a User is unwrapped on both sides and compared by its fields; for the other
    // rows unwrap gives null and the values are compared directly.
    if (const User* expected = host_api::unwrap<User>(c.expected)) {
      ASSERT_NE(host_api::unwrap<User>(result.get()), nullptr);
      EXPECT_EQ(*host_api::unwrap<User>(result.get()), *expected);
    } else {
      EXPECT_EQ(result.get(), c.expected);
    }
  }
}

// The number of elements decides, not their content: a triple whose message and details are null
// is still an error, and its null message stays nullopt instead of becoming an empty text.
TEST_F(Api2HostTest, ThreeElementsAlwaysFailWithTheTriple) {
  struct Case {
    Value reply;
    std::string code;
    std::optional<std::string> message;
    Value details;
  };
  const Case cases[] = {
      {EncodableList{Value("E1"), Value("bad"), Value(int32_t{3})}, "E1", "bad", int32_t{3}},
      // Only the code non-null: still a failure.
      {EncodableList{Value("only-code"), Value(), Value()}, "only-code", std::nullopt, Value()},
  };
  for (const auto& c : cases) {
    host.answer(kApi2HostToHostMessage,
                [&](const Value&) { return std::optional<Value>(c.reply); });
    auto result = ask("e");
    clock.flush();
    // EXPECT_THROW would check only the type, and here the code, message and details have to match
    // too.
    try {
      result.get();
      FAIL() << "no error for " << c.code;
    } catch (const HostChannelError& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.message, c.message);
      EXPECT_EQ(e.details, c.details);
    }
  }
}

TEST_F(Api2HostTest, NoReplyIsAChannelError) {
  // The host leaves this event without a reply, and the caller sees the same error code as when no
  // one serves the channel.
  host.ignoreHostEvent("silent");
  auto result = ask("silent");
  clock.flush();
  try {
    result.get();
    FAIL() << "no error";
  } catch (const HostChannelError& e) {
    EXPECT_EQ(e.code, "channel-error");
    EXPECT_EQ(e.message, "Unable to establish connection on channel.");
  }
}

// A host that goes away without answering ends the call as no reply does: the
// caller's coroutine finishes instead of waiting for ever.
TEST_F(Api2HostTest, ACallTheHostNeverAnswersEndsWhenTheHostGoes) {
  // Holding on to the reply keeps the call open, neither answered nor dropped.
  std::vector<engine::testing::ScriptedHost::Reply> kept;
  host.answerEventAsync(kApi2HostToHostMessage, "kept",
                        [&](const Value&, engine::testing::ScriptedHost::Reply reply) {
                          kept.push_back(std::move(reply));
                        });
  auto result = ask("kept");
  // Ten minutes pass on the scripted clock and the call is still open, so toHostMessage has no
  // timeout of its own within that time.
  clock.advance(600'000);
  ASSERT_FALSE(result.isCompleted());
  EXPECT_EQ(host.endPendingReplies(), 1u);
  ASSERT_TRUE(result.isCompleted());
  try {
    result.get();
    FAIL() << "no error";
  } catch (const HostChannelError& e) {
    EXPECT_EQ(e.code, "channel-error");
  }

  // A second host, because this half ends the call by destroying the host, and the fixture's own
  // host has to stay alive.
  auto other = std::make_unique<app_testing::HostApiScript>();
  other->answerEventAsync(kApi2HostToHostMessage, "kept",
                          [&](const Value&, engine::testing::ScriptedHost::Reply reply) {
                            kept.push_back(std::move(reply));
                          });
  auto later = engine::toFuture(
      Api2Host(other.get()).toHostMessage(Front2NAMessage{"front_msg_type_normal", "kept", "{}"}));
  clock.flush();
  ASSERT_FALSE(later.isCompleted());
  // Destroying the host completes the call at once, with no further flush, even though the test
  // still holds the reply object.
  other.reset();
  ASSERT_TRUE(later.isCompleted());
  EXPECT_THROW(later.get(), HostChannelError);
  // Makes the fixture's host the default messenger again after the second host has come and gone.
  engine::setDefaultMessenger(&host);
}

TEST_F(Api2HostTest, RepliesThatAreNoEnvelopeAreMalformed) {
  // In turn: no list, an empty list, a length that is neither one nor three, and a triple whose
  // code is a number instead of text.
  const Value replies[] = {Value("text"), EncodableList{}, EncodableList{Value("a"), Value("b")},
                           EncodableList{Value(int32_t{1}), Value(), Value()}};
  for (const auto& reply : replies) {
    host.answer(kApi2HostToHostMessage, [&](const Value&) { return std::optional<Value>(reply); });
    auto result = ask("e");
    clock.flush();
    EXPECT_THROW(result.get(), MalformedHostReply);
  }
  // One raw byte that cannot be decoded fails earlier, in the codec, and so with a different error
  // type than the replies above.
  host.answerBytes(kApi2HostToHostMessage, {0xFF});
  auto undecodable = ask("e");
  clock.flush();
  EXPECT_THROW(undecodable.get(), channels::DecodeError);
}

TEST_F(Api2HostTest, EachCallSendsItsRecordOnItsOwnChannel) {
  Api2Host api;
  auto sent = engine::toFuture(api.sendCommand(BaseCommand{.seq = 9, .command = "join"}));
  auto registered = engine::toFuture(api.registerReceiver({"multimedia:join", "a:b"}));
  auto message = engine::toFuture(
      api.toHostMessage(Front2NAMessage{"front_msg_type_normal", "ping", std::nullopt}));
  clock.flush();
  EXPECT_NO_THROW(sent.get());
  EXPECT_NO_THROW(registered.get());
  EXPECT_NO_THROW(message.get());
  ASSERT_EQ(host.sentCommands().size(), 1u);
  EXPECT_EQ(host.sentCommands()[0].seq, 9);
  EXPECT_EQ(host.registeredKeys(),
            (std::vector<std::vector<std::string>>{{"multimedia:join", "a:b"}}));
  EXPECT_EQ(host.sentMessages("ping").size(), 1u);

  // The same call succeeded a moment ago; with its handler gone it fails as a channel error
  // instead of waiting.
  host.forget(kApi2HostSendCommand);  // nobody serves it now
  auto unserved = engine::toFuture(api.sendCommand(BaseCommand{}));
  clock.flush();
  EXPECT_THROW(unserved.get(), HostChannelError);
}

class RecordingFront : public Api2Front {
  using Value = channels::EncodableValue;

 public:
  // The message is recorded before the throw, so "boom" is in messages even though its handling
  // fails.
  Value toFrontMessage(const NA2FrontMessage& message) override {
    messages.push_back(message);
    if (message.event == "boom") throw std::runtime_error("handler failed");
    return Value("reply to " + message.event.value_or(""));
  }
  void onTCPResponse(const BaseResponse& response) override { responses.push_back(response); }
  std::vector<NA2FrontMessage> messages;
  std::vector<BaseResponse> responses;
};

TEST_F(Api2HostTest, FrontSetupServesBothChannelsAndReportsBadMessages) {
  RecordingFront front;
  Api2Front::setup(&front);
  auto reply = host.toFrontMessage(NA2FrontMessage{"hello", "{}"});
  EXPECT_EQ(reply.get(), std::optional<Value>(Value("reply to hello")));
  auto tcp = host.onTCPResponse(BaseResponse{.type = "R", .seq = 5});
  // A response without a result is answered with a null value. The failures below give an empty
  // optional, which is how the host side tells the two apart.
  EXPECT_EQ(tcp.get(), std::optional<Value>(Value()));
  ASSERT_EQ(front.responses.size(), 1u);
  EXPECT_EQ(front.responses[0].seq, 5);

  // A failing handler and a message without its record: reported, empty reply.
  EXPECT_EQ(host.toFrontMessage(NA2FrontMessage{"boom", std::nullopt}).get(), std::nullopt);
  EXPECT_EQ(host.push(kApi2FrontToFrontMessage, EncodableList{}).get(), std::nullopt);
  EXPECT_EQ(host.push(kApi2FrontOnTCPResponse, EncodableList{Value("not a record")}).get(),
            std::nullopt);
  // One error each for the throwing handler, the empty argument list and the value that is no
  // record.
  EXPECT_EQ(uncaught.size(), 3u);
  // Still one: the value that was no record was rejected before it reached the front.
  EXPECT_EQ(front.responses.size(), 1u);

  // The front is a local object, so both handlers are removed before it is destroyed.
  Api2Front::setup(nullptr);
  EXPECT_FALSE(host.hasHandler(kApi2FrontToFrontMessage));
  EXPECT_FALSE(host.hasHandler(kApi2FrontOnTCPResponse));
}

// Takes the reply of the events named "later" and keeps it for the test.
class LaterFront : public RecordingFront {
  using Value = channels::EncodableValue;

 public:
  // Taking the reply makes the returned value meaningless: the host waits for the stored reply
  // instead. Any other event is answered by the base class in the usual way.
  Value toFrontMessage(const NA2FrontMessage& message) override {
    if (message.event != "later") return RecordingFront::toFrontMessage(message);
    replies.push_back(Api2Front::replyLater());
    // Taken once: a second ask in the same handling gets nothing.
    secondTake = static_cast<bool>(Api2Front::replyLater());
    return Value("ignored: answered later");
  }
  std::vector<Api2Front::LaterReply> replies;
  // Starts as true so that a false in the test proves the second ask was made and got nothing.
  bool secondTake = true;
};

TEST_F(Api2HostTest, AHandlerCanAnswerLaterOnceAndADroppedReplyAnswersNull) {
  LaterFront front;
  Api2Front::setup(&front);
  EXPECT_FALSE(Api2Front::replyLater()) << "no message is being handled";

  auto first = host.toFrontMessage(NA2FrontMessage{"later", "{}"});
  auto second = host.toFrontMessage(NA2FrontMessage{"later", "{}"});
  ASSERT_EQ(front.replies.size(), 2u);
  ASSERT_TRUE(front.replies[0]);
  EXPECT_FALSE(front.secondTake);
  EXPECT_FALSE(first.isCompleted());
  EXPECT_FALSE(second.isCompleted());

  // Other messages meanwhile are answered at once, and cannot take a reply
  // after their handling.
  EXPECT_EQ(host.toFrontMessage(NA2FrontMessage{"hello", "{}"}).get(),
            std::optional<Value>(Value("reply to hello")));
  // A reply can be taken only during the handling of its own message, so even with one still open
  // this gives nothing.
  EXPECT_FALSE(Api2Front::replyLater());

  // Answered out of order: the second message completes while the first stays open, so each reply
  // is tied to its own message. The repeated call has no effect, and the result stays "second".
  front.replies[1](Value("second"));
  front.replies[1](Value("again"));
  ASSERT_TRUE(second.isCompleted());
  EXPECT_EQ(second.get(), std::optional<Value>(Value("second")));
  EXPECT_FALSE(first.isCompleted());

  // Letting go of an unused reply answers the host with null, so it is not left waiting, and
  // nothing is reported as uncaught.
  front.replies[0] = nullptr;
  ASSERT_TRUE(first.isCompleted());
  EXPECT_EQ(first.get(), std::optional<Value>(Value()));
  EXPECT_TRUE(uncaught.empty());
  Api2Front::setup(nullptr);
}

}  // namespace
