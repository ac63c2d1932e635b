/*
 * Exercises the method codec on raw bytes, then message and method channels talking over a
 * loopback messenger. In most channel tests a host end on `first` handles what an app end on
 * `second` sends: the value or call is encoded, decoded for the handler, and the answer travels
 * back the same way to the caller's callbacks. Where bad bytes are needed, a test talks to the
 * messenger directly and leaves a channel on the other end. Delivery happens inside the send
 * except in the last test, which queues it.
 */
#include "platform/channels/method_channel.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/testing/loopback_messenger.h"

namespace channels {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::LoopbackMessenger;

TEST(StandardMethodCodecTest, EncodesCallsAndEnvelopes) {
  StandardMethodCodec codec;
  // A call is its name as a string value (7, size 1, 'm') followed by its arguments as one more
  // value, here 3 and a little-endian int32.
  EXPECT_EQ(codec.encodeMethodCall({"m", EncodableValue(int32_t{1})}),
            (Bytes{7, 1, 'm', 3, 1, 0, 0, 0}));
  EXPECT_EQ(codec.encodeMethodCall({"go", EncodableValue()}), (Bytes{7, 2, 'g', 'o', 0}));
  EXPECT_EQ(codec.encodeSuccessEnvelope(EncodableValue()), (Bytes{0, 0}));
  // The float is aligned from the start of the envelope, its leading byte included.
  EXPECT_EQ(codec.encodeSuccessEnvelope(EncodableValue(1.0)),
            (Bytes{0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
  // An absent message is written as a null value, the first of the two closing zeros. Code,
  // message and details thus keep fixed places after the leading 1.
  EXPECT_EQ(codec.encodeErrorEnvelope({"c", std::nullopt, EncodableValue()}),
            (Bytes{1, 7, 1, 'c', 0, 0}));
  EXPECT_EQ(codec.encodeErrorEnvelope({"c", "msg", EncodableValue(true)}),
            (Bytes{1, 7, 1, 'c', 7, 3, 'm', 's', 'g', 1}));
}

TEST(StandardMethodCodecTest, DecodesCallsAndEnvelopes) {
  StandardMethodCodec codec;
  // After the name "m" come a list of one element (12, 1) and in it the string "a" (7, 1, 'a').
  Bytes call = {7, 1, 'm', 12, 1, 7, 1, 'a'};
  MethodCall decoded = codec.decodeMethodCall(call.data(), call.size());
  EXPECT_EQ(decoded.method, "m");
  EXPECT_EQ(decoded.arguments, EncodableValue(EncodableList{"a"}));

  using Kind = StandardMethodCodec::Envelope::Kind;
  Bytes success = {0, 3, 5, 0, 0, 0};
  auto s = codec.decodeEnvelope(success.data(), success.size());
  EXPECT_EQ(s.kind, Kind::success);
  EXPECT_EQ(s.result, EncodableValue(int32_t{5}));

  // Leading 1 for an error, code "c", message "x", then a uint8 list of one byte (8, 1, 9) as the
  // details.
  Bytes error = {1, 7, 1, 'c', 7, 1, 'x', 8, 1, 9};
  auto e = codec.decodeEnvelope(error.data(), error.size());
  EXPECT_EQ(e.kind, Kind::error);
  EXPECT_EQ(e.error.code, "c");
  EXPECT_EQ(e.error.message, std::optional<std::string>("x"));
  EXPECT_EQ(e.error.details, EncodableValue(std::vector<uint8_t>{9}));

  // A null in the message's place must come back as nullopt, not as an empty string.
  Bytes errorNoMessage = {1, 7, 1, 'c', 0, 0};
  auto n = codec.decodeEnvelope(errorNoMessage.data(), errorNoMessage.size());
  EXPECT_EQ(n.error.message, std::nullopt);
  EXPECT_TRUE(n.error.details.isNull());

  // No bytes at all mean "not implemented". That is how the messenger's empty reply for a channel
  // without a handler reaches the caller of a method.
  EXPECT_EQ(codec.decodeEnvelope(nullptr, 0).kind, Kind::notImplemented);
}

TEST(StandardMethodCodecTest, RejectsMalformedCallsAndEnvelopes) {
  StandardMethodCodec codec;
  // The empty input must throw here, although decodeEnvelope accepts zero bytes: a call has to
  // hold a name and arguments, and nothing after them.
  const std::vector<std::pair<const char*, Bytes>> calls = {
      {"empty", {}},
      {"name is not a string", {3, 1, 0, 0, 0, 0}},
      {"no arguments", {7, 1, 'm'}},
      {"trailing bytes", {7, 1, 'm', 0, 0}},
  };
  for (const auto& [name, bytes] : calls)
    EXPECT_THROW(codec.decodeMethodCall(bytes.data(), bytes.size()), DecodeError) << name;

  // The code must be a string, while the message may be a string or null; the true (1) in the
  // message's place is therefore refused. Each kind also has to end exactly where its last value
  // ends.
  const std::vector<std::pair<const char*, Bytes>> envelopes = {
      {"unknown kind", {2, 0}},
      {"success without value", {0}},
      {"success with trailing bytes", {0, 0, 0}},
      {"error code not a string", {1, 0, 0, 0}},
      {"error message not a string", {1, 7, 1, 'c', 1, 0}},
      {"error without details", {1, 7, 1, 'c', 0}},
      {"error with trailing bytes", {1, 7, 1, 'c', 0, 0, 0}},
  };
  for (const auto& [name, bytes] : envelopes)
    EXPECT_THROW(codec.decodeEnvelope(bytes.data(), bytes.size()), DecodeError) << name;
}

TEST(BasicMessageChannelTest, SendsAndAnswersValues) {
  LoopbackMessenger loop;
  BasicMessageChannel host(&loop.first(), "echo");
  // Both channels use the same name on opposite ends of the loop; that is what connects them.
  BasicMessageChannel app(&loop.second(), "echo");
  host.setMessageHandler([](const EncodableValue& message, BasicMessageChannel::Reply reply) {
    reply(EncodableValue(EncodableList{message, "seen"}));
  });
  std::optional<EncodableValue> answer;
  app.send(EncodableValue(int32_t{3}), [&](const EncodableValue& v) { answer = v; });
  // The reply has already arrived, as this loop delivers inside send. ASSERT stops the test before
  // an unset optional is dereferenced.
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, EncodableValue(EncodableList{int32_t{3}, "seen"}));
}

TEST(BasicMessageChannelTest, NoHandlerAnswersNull) {
  LoopbackMessenger loop;
  BasicMessageChannel app(&loop.second(), "nobody");
  std::optional<EncodableValue> answer;
  // Nobody listens on this name, so the messenger answers with zero bytes, which the channel
  // decodes to a null value.
  app.send(EncodableValue("hi"), [&](const EncodableValue& v) { answer = v; });
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->isNull());
}

TEST(BasicMessageChannelTest, HandlerThatDropsTheReplyStillAnswersEmpty) {
  LoopbackMessenger loop;
  BasicMessageChannel host(&loop.first(), "c");
  // The reply goes away unused when the handler returns. The sender still has to hear back, once
  // and with null, or it would wait forever.
  host.setMessageHandler([](const EncodableValue&, BasicMessageChannel::Reply) {});
  int replies = 0;
  std::optional<EncodableValue> answer;
  BasicMessageChannel(&loop.second(), "c").send(EncodableValue(true), [&](const EncodableValue& v) {
    ++replies;
    answer = v;
  });
  EXPECT_EQ(replies, 1);
  EXPECT_TRUE(answer && answer->isNull());
}

TEST(BasicMessageChannelTest, AnsweringTwiceIsRefused) {
  LoopbackMessenger loop;
  BasicMessageChannel host(&loop.first(), "c");
  bool secondRefused = false;
  host.setMessageHandler([&](const EncodableValue&, BasicMessageChannel::Reply reply) {
    reply(EncodableValue(int32_t{1}));
    try {
      // The second call throws inside the handler, where it is caught, and sends nothing: the
      // caller's list ends up holding just the 1.
      reply(EncodableValue(int32_t{2}));
    } catch (const std::logic_error&) {
      secondRefused = true;
    }
  });
  std::vector<EncodableValue> answers;
  BasicMessageChannel(&loop.second(), "c").send(EncodableValue(), [&](const EncodableValue& v) {
    answers.push_back(v);
  });
  EXPECT_TRUE(secondRefused);
  EXPECT_EQ(answers, (std::vector<EncodableValue>{EncodableValue(int32_t{1})}));
}

TEST(BasicMessageChannelTest, UndecodableReplyGoesToOnError) {
  LoopbackMessenger loop;
  // Set on the messenger itself, below any channel, so that it can answer with bytes that are no
  // valid value.
  loop.first().setMessageHandler("c", [](const uint8_t*, size_t, BinaryReply reply) {
    const uint8_t bad[] = {99};
    reply(bad, sizeof bad);
  });
  std::string error;
  bool replied = false;
  // The caller gets exactly one kind of outcome: the error callback runs with the decoder's text,
  // and the reply callback does not run.
  BasicMessageChannel(&loop.second(), "c")
      .send(
          EncodableValue(), [&](const EncodableValue&) { replied = true; },
          [&](const std::exception& e) { error = e.what(); });
  EXPECT_FALSE(replied);
  EXPECT_NE(error.find("unknown type byte 99"), std::string::npos) << error;
}

TEST(BasicMessageChannelTest, UndecodableMessageIsAnsweredEmptyWithoutCallingTheHandler) {
  LoopbackMessenger loop;
  bool called = false;
  BasicMessageChannel(&loop.first(), "c")
      .setMessageHandler([&](const EncodableValue&, BasicMessageChannel::Reply) { called = true; });
  std::optional<size_t> replySize;
  // Announces a string of 9 bytes but ends right after the size, so decoding fails before there is
  // a value to hand over.
  const uint8_t bad[] = {7, 9};
  loop.second().send("c", bad, sizeof bad, [&](const uint8_t*, size_t n) { replySize = n; });
  EXPECT_FALSE(called);
  EXPECT_EQ(replySize, std::optional<size_t>(0));
}

// What one call brought back. `count` goes up with each callback, so a second answer shows even if
// it lands in a field that was already set.
struct Outcome {
  std::optional<EncodableValue> success;
  std::optional<MethodError> error;
  bool notImplemented = false;
  int count = 0;
};

// Builds the success, error and not-implemented callbacks in that order. They refer to `o`, which
// must therefore live until the answer has been delivered, also when the messenger queues it.
MethodChannel::Callbacks record(Outcome& o) {
  return {[&o](const EncodableValue& v) { o.success = v, ++o.count; },
          [&o](const MethodError& e) { o.error = e, ++o.count; },
          [&o] { o.notImplemented = true, ++o.count; }};
}

TEST(MethodChannelTest, HandlerResultsReachTheCaller) {
  LoopbackMessenger loop;
  MethodChannel host(&loop.first(), "velacord_test");
  host.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "add") {
      // longValue reads either integer width: the int32 2 and the int64 40 add up to the int64 42
      // that the caller expects.
      const auto& args = call.arguments.as<EncodableList>();
      result->success(EncodableValue(args[0].longValue() + args[1].longValue()));
    } else if (call.method == "fail") {
      result->error("bad", "it failed", EncodableValue(int32_t{7}));
    } else {
      result->notImplemented();
    }
  });
  MethodChannel app(&loop.second(), "velacord_test");

  Outcome add;
  app.invokeMethod("add", EncodableValue(EncodableList{int32_t{2}, int64_t{40}}), record(add));
  EXPECT_EQ(add.count, 1);
  EXPECT_EQ(add.success, std::optional<EncodableValue>(int64_t{42}));

  Outcome fail;
  app.invokeMethod("fail", EncodableValue(), record(fail));
  ASSERT_TRUE(fail.error);
  EXPECT_EQ(fail.error->code, "bad");
  EXPECT_EQ(fail.error->message, std::optional<std::string>("it failed"));
  EXPECT_EQ(fail.error->details, EncodableValue(int32_t{7}));

  Outcome other;
  app.invokeMethod("other", EncodableValue(), record(other));
  EXPECT_TRUE(other.notImplemented);
  EXPECT_EQ(other.count, 1);
}

TEST(MethodChannelTest, NoHandlerIsNotImplemented) {
  LoopbackMessenger loop;
  Outcome o;
  // The channel is a temporary that is gone after this statement; the exchange has ended by then
  // because the loop delivers inside the send.
  MethodChannel(&loop.second(), "missing").invokeMethod("m", EncodableValue(), record(o));
  EXPECT_TRUE(o.notImplemented);
  EXPECT_EQ(o.count, 1);
}

TEST(MethodChannelTest, RemovedHandlerIsNotImplemented) {
  LoopbackMessenger loop;
  MethodChannel host(&loop.first(), "c");
  host.setMethodCallHandler(
      [](const MethodCall&, std::unique_ptr<MethodResult> r) { r->success(); });
  // A null handler takes the registration off the messenger itself, so later calls get the same
  // empty reply as on a channel that was never set up.
  host.setMethodCallHandler(nullptr);
  EXPECT_FALSE(loop.first().hasHandler("c"));
  Outcome o;
  MethodChannel(&loop.second(), "c").invokeMethod("m", EncodableValue(), record(o));
  EXPECT_TRUE(o.notImplemented);
}

TEST(MethodChannelTest, ResultDroppedUnansweredIsNotImplemented) {
  LoopbackMessenger loop;
  MethodChannel(&loop.first(), "c")
      .setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
  // The handler destroys its result without answering. The caller must still get one callback, so
  // a forgotten answer shows up as "not implemented".
  Outcome o;
  MethodChannel(&loop.second(), "c").invokeMethod("m", EncodableValue(), record(o));
  EXPECT_TRUE(o.notImplemented);
  EXPECT_EQ(o.count, 1);
}

TEST(MethodChannelTest, MalformedCallIsAnsweredWithAnError) {
  LoopbackMessenger loop;
  bool called = false;
  MethodChannel(&loop.first(), "c")
      .setMethodCallHandler(
          [&](const MethodCall&, std::unique_ptr<MethodResult>) { called = true; });
  StandardMethodCodec codec;
  std::optional<StandardMethodCodec::Envelope> envelope;
  // A well-formed value, the int32 1, but not a call, which has to start with a string for the
  // name.
  const uint8_t notACall[] = {3, 1, 0, 0, 0};
  loop.second().send("c", notACall, sizeof notACall, [&](const uint8_t* data, size_t size) {
    envelope = codec.decodeEnvelope(data, size);
  });
  EXPECT_FALSE(called);
  ASSERT_TRUE(envelope);
  // The host answers with an error envelope rather than an empty reply, so the caller can tell a
  // bad call from a method that is not implemented.
  EXPECT_EQ(envelope->kind, StandardMethodCodec::Envelope::Kind::error);
  EXPECT_EQ(envelope->error.code, "malformed-call");
}

TEST(MethodChannelTest, MalformedReplyIsAnError) {
  LoopbackMessenger loop;
  loop.first().setMessageHandler("c", [](const uint8_t*, size_t, BinaryReply reply) {
    // An envelope starts with 0 or 1, so 5 cannot be decoded. The calling channel turns the
    // failure into an error of its own, and the host never learns of it.
    const uint8_t bad[] = {5};
    reply(bad, sizeof bad);
  });
  Outcome o;
  MethodChannel(&loop.second(), "c").invokeMethod("m", EncodableValue(), record(o));
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, "malformed-reply");
  EXPECT_EQ(o.count, 1);
}

// A codec whose hook for type 150 fails as an allocation does, not with a DecodeError.
class FailingSerializer : public StandardCodecSerializer {
 protected:
  EncodableValue readValueOfType(uint8_t type, ByteStreamReader& reader, int depth) const override {
    // A channel that caught just DecodeError would let this exception through. Other type bytes go
    // to the base class, so the rest of a message decodes as usual.
    if (type == 150) throw std::bad_alloc();
    return StandardCodecSerializer::readValueOfType(type, reader, depth);
  }
};

// Whatever stops a decode, each of the four ends that decode answers with an error: none of
// them lets it out to the messenger.
TEST(MethodChannelTest, EveryFailedDecodeIsAnsweredAsAnError) {
  // Declared before the codecs built on it, and so destroyed after them.
  const FailingSerializer failing;
  const StandardMessageCodec messageCodec(failing);
  const StandardMethodCodec methodCodec(failing);
  // A call ("m", [150]) and a reply [150]; and a call whose arguments are headers nested in
  // their first element, each announcing about the whole message.
  const Bytes hookCall = {7, 1, 'm', 12, 1, 150};
  // Serves two purposes: whole, it is a success envelope around the failing value; from its second
  // byte on, it is the bare failing value that a message channel reads.
  const Bytes hookReply = {0, 150};
  Bytes nestedCall = {7, 1, 'm'};
  // Each header is a list with a 32-bit size of 0x0ff000, or 1044480 elements. All 64 take 384
  // bytes, so even after the last one more than that many bytes of the 1 MiB message remain, and a
  // check of the count against them passes.
  for (int i = 0; i < 64; ++i) nestedCall.insert(nestedCall.end(), {12, 255, 0x00, 0xf0, 0x0f, 0});
  // The filler 0xee is no type byte, so the first element of the innermost list fails to decode.
  nestedCall.resize(1 << 20, 0xee);

  // The cast gives both pointers the type const Bytes*, which the braced list needs in order to
  // have one element type.
  for (const Bytes* call : {&hookCall, static_cast<const Bytes*>(&nestedCall)}) {
    LoopbackMessenger loop;
    bool called = false;
    MethodChannel(&loop.first(), "c", methodCodec)
        .setMethodCallHandler(
            [&](const MethodCall&, std::unique_ptr<MethodResult>) { called = true; });
    std::optional<StandardMethodCodec::Envelope> envelope;
    // The handler side decodes within this send, so an exception it let out would surface right
    // here.
    EXPECT_NO_THROW(loop.second().send("c", call->data(), call->size(),
                                       [&](const uint8_t* data, size_t size) {
                                         // The error envelope holds nothing of type 150, so a
                                         // plain codec without the hook can read it.
                                         envelope = StandardMethodCodec().decodeEnvelope(data, size);
                                       }));
    EXPECT_FALSE(called);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->kind, StandardMethodCodec::Envelope::Kind::error);
    EXPECT_EQ(envelope->error.code, "malformed-call");
  }
  {
    LoopbackMessenger loop;
    loop.first().setMessageHandler("c", [&](const uint8_t*, size_t, BinaryReply reply) {
      reply(hookReply.data(), hookReply.size());
    });
    Outcome o;
    // Here the calling end decodes: the reply comes in during invokeMethod, and the failure must
    // go to the error callback instead of out of the call.
    EXPECT_NO_THROW(MethodChannel(&loop.second(), "c", methodCodec)
                        .invokeMethod("m", EncodableValue(), record(o)));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, "malformed-reply");
    EXPECT_EQ(o.count, 1);
  }
  {
    LoopbackMessenger loop;
    bool called = false;
    BasicMessageChannel(&loop.first(), "c", messageCodec)
        .setMessageHandler([&](const EncodableValue&, BasicMessageChannel::Reply) { called = true; });
    std::optional<size_t> replySize;
    // Skips the envelope byte and sends the single byte 150. A message channel has no error
    // envelope, so its answer to a failed decode is an empty reply.
    EXPECT_NO_THROW(loop.second().send("c", hookReply.data() + 1, 1,
                                       [&](const uint8_t*, size_t n) { replySize = n; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(replySize, std::optional<size_t>(0));
  }
  {
    LoopbackMessenger loop;
    loop.first().setMessageHandler("c", [&](const uint8_t*, size_t, BinaryReply reply) {
      reply(hookReply.data() + 1, 1);
    });
    bool replied = false;
    std::string error;
    EXPECT_NO_THROW(BasicMessageChannel(&loop.second(), "c", messageCodec)
                        .send(
                            EncodableValue(), [&](const EncodableValue&) { replied = true; },
                            [&](const std::exception& e) { error = e.what(); }));
    EXPECT_FALSE(replied);
    // The error callback is given the exception that stopped the decode, recognisable by its own
    // text.
    EXPECT_EQ(error, std::bad_alloc().what());
  }
}

TEST(MethodChannelTest, LaterAnswersArriveOverAQueuedMessenger) {
  LoopbackMessenger loop(LoopbackMessenger::Delivery::queued);
  std::unique_ptr<MethodResult> pending;
  MethodChannel(&loop.first(), "c")
      .setMethodCallHandler(
          [&](const MethodCall&, std::unique_ptr<MethodResult> r) { pending = std::move(r); });
  Outcome o;
  // Both channel objects are gone before runPending, so the handler and the callbacks must live on
  // without them.
  MethodChannel(&loop.second(), "c").invokeMethod("m", EncodableValue(), record(o));
  EXPECT_EQ(loop.pendingCount(), 1u);
  EXPECT_EQ(loop.runPending(), 1u);
  ASSERT_TRUE(pending);
  EXPECT_EQ(o.count, 0);
  // Answering merely queues the reply: `count` stays 0 until the second runPending delivers it.
  pending->success(EncodableValue("late"));
  EXPECT_EQ(o.count, 0);
  EXPECT_EQ(loop.runPending(), 1u);
  EXPECT_EQ(o.success, std::optional<EncodableValue>("late"));
  EXPECT_EQ(loop.second().sentCount("c"), 1u);
}

}  // namespace
}  // namespace channels
