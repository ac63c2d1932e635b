/*
 * Checks ScriptedHost, a messenger that stands in for the host: the app side sends over ordinary
 * channels, and answers registered on the host decide what comes back. Replies travel through the
 * virtual clock, so a test sends, sees that nothing has arrived, then moves the clock and looks at
 * the collected replies. Pushes go the other way, from the host to a handler the app has set.
 * Replies still owed can be ended early, either by endPendingReplies or by destroying the host.
 */
#include "platform/engine/testing/scripted_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/channels/method_channel.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace engine::testing {
namespace {

using channels::BasicMessageChannel;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::StandardMessageCodec;

// Messages of the form [event, argument]; the event is element 0.
std::optional<std::string> eventOf(const EncodableValue& message) {
  // Anything but a list that starts with a string has no event name, so such a message is left to
  // the channel's own answer.
  const auto* list = message.getIf<EncodableList>();
  if (!list || list->empty()) return std::nullopt;
  const auto* name = (*list)[0].getIf<std::string>();
  return name ? std::optional<std::string>(*name) : std::nullopt;
}

class ScriptedHostTest : public ::testing::Test {
 protected:
  ScriptedHostTest() : use(clock), host(codec) { host.setEventNameReader(eventOf); }

  // Sends like the app would and keeps what came back.
  std::vector<EncodableValue> replies;
  void sendFromApp(const std::string& channel, const EncodableValue& message) {
    // The channel object is a temporary and is gone before the reply comes, so the callback relies
    // only on the fixture.
    BasicMessageChannel(&host, channel, codec).send(message, [this](const EncodableValue& v) {
      replies.push_back(v);
    });
  }

  VirtualScheduler clock;
  ScopedScheduler use;
  StandardMessageCodec codec;
  // Declared last, so it is destroyed first. Its destruction can still run reply callbacks, which
  // write to replies, and it was built with codec, so both must outlive it.
  ScriptedHost host;
};

TEST_F(ScriptedHostTest, AnswersPerEventBeforePerChannelAndRepliesInALaterTurn) {
  // The counter goes up before it is returned, so the two next_seq messages get 101 and 102.
  // "other" has no event answer and "not a list" has no event name, so both fall back to
  // "channel".
  int64_t seq = 100;
  host.answer("ch", [](const EncodableValue&) { return EncodableValue("channel"); });
  host.answerEvent("ch", "next_seq",
                   [&](const EncodableValue&) { return EncodableValue(int64_t{++seq}); });
  sendFromApp("ch", EncodableList{"next_seq", EncodableValue()});
  sendFromApp("ch", EncodableList{"next_seq", EncodableValue()});
  sendFromApp("ch", EncodableList{"other", EncodableValue()});
  sendFromApp("ch", "not a list");
  EXPECT_TRUE(replies.empty());
  clock.flush();
  EXPECT_EQ(replies,
            (std::vector<EncodableValue>{int64_t{101}, int64_t{102}, "channel", "channel"}));
}

// A reply the script kept, or one still on its way, ends as the real host's
// connection ends it when it closes: with the empty reply, once.
TEST_F(ScriptedHostTest, UnansweredMessagesEndWithTheEmptyReply) {
  // Holding the reply objects without calling them keeps the first two messages unanswered.
  std::vector<ScriptedHost::Reply> kept;
  host.answerAsync("kept", [&](const EncodableValue&, ScriptedHost::Reply reply) {
    kept.push_back(std::move(reply));
  });
  sendFromApp("kept", int32_t{1});
  sendFromApp("kept", int32_t{2});
  // Nothing is registered for "slow", so its empty reply is scheduled 60 seconds out and is still
  // on its way after the 1000 ms advance below.
  host.setReplyDelay(60'000);
  sendFromApp("slow", int32_t{3});
  clock.advance(1000);
  ASSERT_TRUE(replies.empty());
  // Two kept replies and one delayed one make three, each delivered at once as a null value.
  EXPECT_EQ(host.endPendingReplies(), 3u);
  EXPECT_EQ(replies, (std::vector<EncodableValue>(3)));
  // Answers that come after the end reach nobody.
  kept[0](EncodableValue("late"));
  // This passes the 60 second mark, so the delayed reply would show up as a fourth entry if ending
  // it had not also cancelled its delivery.
  clock.advance(120'000);
  EXPECT_EQ(replies.size(), 3u);
  EXPECT_EQ(host.endPendingReplies(), 0u);

  // A host that goes away ends what it holds, and what is sent while it goes.
  auto gone = std::make_unique<ScriptedHost>(codec);
  gone->answerAsync("kept", [&](const EncodableValue&, ScriptedHost::Reply reply) {
    kept.push_back(std::move(reply));
  });
  // A raw pointer is needed because unique_ptr::reset clears gone before it runs the destructor,
  // and the callback below sends through the host during that destructor.
  ScriptedHost* going = gone.get();
  BasicMessageChannel(going, "kept", codec).send(int32_t{4}, [&](const EncodableValue& v) {
    replies.push_back(v);
    BasicMessageChannel(going, "kept", codec).send(int32_t{5}, [&](const EncodableValue& w) {
      // The distinct text shows that the nested send was ended too, and that its reply was null.
      // It comes after the reply to message 4, whose callback made the send.
      replies.push_back(w.isNull() ? EncodableValue("ended while going") : w);
    });
  });
  gone.reset();
  EXPECT_EQ(replies, (std::vector<EncodableValue>{{}, {}, {}, {}, "ended while going"}));
}

TEST_F(ScriptedHostTest, RecordsEverythingSentDecodedAndAnswersUnknownChannelsWithNothing) {
  sendFromApp("a", EncodableMap{{"k", int32_t{1}}});
  sendFromApp("b", "x");
  clock.flush();
  ASSERT_EQ(host.sent().size(), 2u);
  EXPECT_EQ(host.sent()[0].channel, "a");
  EXPECT_EQ(host.sent()[0].message, (EncodableValue(EncodableMap{{"k", int32_t{1}}})));
  EXPECT_EQ(host.sentOn("b"), std::vector<EncodableValue>{"x"});
  // An empty reply decodes to null on the app's side.
  EXPECT_EQ(replies, (std::vector<EncodableValue>{EncodableValue(), EncodableValue()}));
}

TEST_F(ScriptedHostTest, AsyncAnswersWaitUntilTheScriptReplies) {
  ScriptedHost::Reply held;
  host.answerAsync(
      "slow", [&](const EncodableValue&, ScriptedHost::Reply reply) { held = std::move(reply); });
  // The delay counts from the moment the script replies, not from the send: held is called at
  // 1000, so the reply arrives at 1250 and not at 1249.
  host.setReplyDelay(250);
  sendFromApp("slow", "q");
  clock.advance(1000);
  EXPECT_TRUE(replies.empty());
  held(EncodableValue("late"));
  clock.advance(249);
  EXPECT_TRUE(replies.empty());
  clock.advance(1);
  EXPECT_EQ(replies, std::vector<EncodableValue>{"late"});
}

TEST_F(ScriptedHostTest, PushesToTheAppsHandlersAndReturnsTheirReply) {
  // With no handler set on the channel, a push ends in logic_error and does not wait for one.
  EXPECT_THROW(host.push("front", "hello").get(), std::logic_error);
  BasicMessageChannel front(&host, "front", codec);
  front.setMessageHandler([](const EncodableValue& message, BasicMessageChannel::Reply reply) {
    reply(EncodableList{message, "seen"});
  });
  EXPECT_TRUE(host.hasHandler("front"));
  auto answer = host.push("front", "hello");
  // The handler replies before it returns, so the future is complete without moving the clock.
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_EQ(answer.get(), (std::optional<EncodableValue>(EncodableList{"hello", "seen"})));
  front.setMessageHandler(nullptr);
  EXPECT_FALSE(host.hasHandler("front"));
}

TEST_F(ScriptedHostTest, RawAnswersReachTheAppUndecoded) {
  // These bytes go out without passing through the codec. They do not decode on the app's side, so
  // the error callback runs, not the reply callback, which is null here.
  host.answerBytes("bad", {0xFF});
  std::string error;
  BasicMessageChannel(&host, "bad", codec).send("q", nullptr, [&](const std::exception& e) {
    error = e.what();
  });
  clock.flush();
  EXPECT_FALSE(error.empty());
}

TEST_F(ScriptedHostTest, AnswersAPluginsMethodCallsWithEnvelopes) {
  host.answerMethods("plugin", [](const channels::MethodCall& call) {
    if (call.method == "count") return ScriptedHost::MethodReply::success(int64_t{2});
    if (call.method == "fail") return ScriptedHost::MethodReply::failure("E", "no");
    return ScriptedHost::MethodReply::notImplemented();
  });
  channels::MethodChannel channel(&host, "plugin");
  std::vector<std::string> outcomes;
  const auto record = [&](const std::string& method) {
    channel.invokeMethod(
        method, EncodableMap{{"i", int64_t{1}}},
        {[&, method](const EncodableValue& v) {
           outcomes.push_back(method + " ok " + std::to_string(v.longValue()));
         },
         [&, method](const channels::MethodError& e) { outcomes.push_back(method + " " + e.code); },
         [&, method] { outcomes.push_back(method + " none"); }});
  };
  for (const char* method : {"count", "fail", "other"}) record(method);
  // A call that is no method call at all.
  host.send("plugin", nullptr, 0, [&](const uint8_t* data, size_t size) {
    const auto envelope = channels::StandardMethodCodec().decodeEnvelope(data, size);
    outcomes.push_back("garbage " + envelope.error.code);
  });
  EXPECT_TRUE(outcomes.empty());
  clock.flush();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"count ok 2", "fail E", "other none",
                                                "garbage malformed-call"}));
  const auto calls = host.callsOn("plugin");
  // Four messages were sent, but the undecodable one is not listed among the calls.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].method, "fail");
  EXPECT_EQ(calls[1].arguments, (EncodableValue(EncodableMap{{"i", int64_t{1}}})));
  // Traffic on a channel scripted with answerMethods shows up in callsOn, not in sentOn.
  EXPECT_TRUE(host.sentOn("plugin").empty());
}

}  // namespace
}  // namespace engine::testing
