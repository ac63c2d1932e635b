/*
 * Drives the channels from the app's side over a loopback messenger, whose first end belongs to
 * the host and whose second end plays the app. For the host APIs, a table of rows gives each
 * operation's channel, arguments and result, and most tests walk it, sending a message and
 * checking both the decoded reply and what FakeHost recorded. For the front APIs the direction is
 * turned round: the senders write to a handler on the app's end, which keeps the bytes and answers
 * with prepared ones. Both halves check the failure paths as well as the plain exchange.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_codec.h"
#include "app/services/host_api/tests/host_api_fixtures.h"
#include "platform/channels/testing/allocation_limit.h"
#include "platform/channels/testing/loopback_messenger.h"
#include "plugins/domain_module/api2_front.h"
#include "plugins/domain_module/record_list.h"
#include "plugins/domain_module/tests/fake_host.h"
#include "plugins/domain_module/zelk_meeting_main_front_api.h"

namespace domain_module {
namespace {

using Bytes = std::vector<uint8_t>;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodError;
using channels::StandardMessageCodec;
using channels::testing::LoopbackMessenger;
using domain_module::testing::FakeHost;
using namespace host_api::testing;

const StandardMessageCodec kStandardCodec;

// The codec the app uses on a channel.
const StandardMessageCodec& appCodecFor(const std::string& channel) {
  // Only the start of the name is compared, so a bare API prefix ending in its dot selects the
  // same codec as a full channel name.
  bool records = channel.rfind("dev.front.hostapi.Api2Host.", 0) == 0 ||
                 channel.rfind("dev.front.hostapi.Api2Front.", 0) == 0;
  return records ? host_api::codec() : kStandardCodec;
}

// Values compared by their bytes, so that records inside them compare by content.
void expectSame(const EncodableValue& actual, const EncodableValue& expected,
                const std::string& what) {
  // Integer widths are part of the bytes, so an int32 3 and an int64 3 do not compare as the same.
  EXPECT_EQ(host_api::codec().encode(actual), host_api::codec().encode(expected)) << what;
}

// One operation and what is expected of it. Empty args mark an operation that takes none, and a
// null result stands for an operation that answers none, whose reply is still a list with one null
// in it.
struct Row {
  const char* operation;
  const char* channel;
  EncodableList args;          // as the app sends them
  EncodableList seen;          // as the host receives them, in list form
  EncodableList seenWhenNull;  // received when every argument is null
  EncodableValue result;       // for operations that answer one, else null
};

// A list as the only element of a list is written EncodableValue(EncodableList{...}):
// braces around a lone list copy it under clang and nest it under gcc.
std::vector<Row> rows() {
  const std::string p = "dev.front.hostapi.";
  const EncodableValue n;
  EncodableMap params{{"conf_id", "9"}, {"n", int32_t{1}}};
  // Where args and seen differ, the value was converted on its way to the host. Records are shown
  // in list form, and loadCase's int32 3 arrives as an int64 3. loadCase is also the one row whose
  // null argument arrives as a number, 0.
  return {
      {"toHostMessage",
       "dev.front.hostapi.Api2Host.toHostMessage",
       {host_api::wrap(seqRequest())},
       {EncodableValue(toList(seqRequest()))},
       {n},
       host_api::wrap(fullUser())},
      {"sendCommand",
       "dev.front.hostapi.Api2Host.sendCommand",
       {host_api::wrap(joinCommand())},
       {EncodableValue(toList(joinCommand()))},
       {n},
       n},
      {"registerReceiver",
       "dev.front.hostapi.Api2Host.registerReceiver",
       {EncodableValue(EncodableList{"contact:state_set", "multimedia:join"})},
       {EncodableValue(EncodableList{"contact:state_set", "multimedia:join"})},
       {n},
       n},
      {"getUsersInfoWith",
       "dev.front.hostapi.Api2Host.getUsersInfoWith",
       {EncodableValue(EncodableList{int32_t{12345}, int64_t{1} << 40})},
       {EncodableValue(EncodableList{int32_t{12345}, int64_t{1} << 40})},
       {n},
       EncodableList{host_api::wrap(fullUser()), host_api::wrap(User())}},
      {"toHostCommand",
       "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand",
       {"join", params},
       {"join", params},
       {n, n},
       n},
      {"toHostWithResponse",
       "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse",
       {"query", params},
       {"query", params},
       {n, n},
       EncodableMap{{"ok", true}}},
      {"setBeauty",
       "dev.front.hostapi.ARSettingHostApi.setBeauty",
       {int32_t{2}, 0.5},
       {int32_t{2}, 0.5},
       {n, n},
       n},
      {"startOrStopBeautiful",
       "dev.front.hostapi.ARSettingHostApi.startOrStopBeautiful",
       {true},
       {true},
       {n},
       n},
      {"getStringValueFromUserSharePref",
       "dev.front.hostapi.ARSettingHostApi.getStringValueFromUserSharePref",
       {"k", "d"},
       {"k", "d"},
       {n, n},
       "v"},
      {"setStringValueToUserSharePref",
       "dev.front.hostapi.ARSettingHostApi.setStringValueToUserSharePref",
       {"k", "v"},
       {"k", "v"},
       {n, n},
       n},
      {"getBooleanValueFromUserSharePref",
       "dev.front.hostapi.ARSettingHostApi.getBooleanValueFromUserSharePref",
       {"k", false},
       {"k", false},
       {n, n},
       true},
      {"setBooleanValueToUserSharePref",
       "dev.front.hostapi.ARSettingHostApi.setBooleanValueToUserSharePref",
       {"k", true},
       {"k", true},
       {n, n},
       n},
      {"loadCase",
       "dev.front.hostapi.ARSettingHostApi.loadCase",
       {int32_t{3}},
       {int64_t{3}},
       {int64_t{0}},
       n},
      {"clearCase", "dev.front.hostapi.ARSettingHostApi.clearCase", {}, {}, {}, n},
      {"updateBackground", "dev.front.hostapi.ARSettingHostApi.updateBackground", {}, {}, {}, n},
      {"changeMirror", "dev.front.hostapi.ARSettingHostApi.changeMirror", {false}, {false}, {n}, n},
      {"closeBeauty", "dev.front.hostapi.ARSettingHostApi.closeBeauty", {}, {}, {}, n},
      {"pickPicture", "dev.front.hostapi.ARSettingHostApi.pickPicture", {}, {}, {}, "/tmp/p.png"},
  };
}

// All three APIs are registered on the host's end with the same FakeHost, so its calls form one
// sequence whichever channel was used.
class HostApiChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override { setupAll(host); }

  // Setting an API up again on the same messenger replaces its host.
  void setupAll(const std::shared_ptr<FakeHost>& api) {
    Api2HostSetup(&loop.first(), api);
    ZelkMeetingMainHostApiSetup(&loop.first(), api);
    ARSettingHostApiSetup(&loop.first(), api);
  }

  // Sends as the app does; the decoded reply, or nothing while none has come.
  void send(const std::string& channel, const Bytes& bytes) {
    // Clears the last answer, so a test that sees a reply knows it belongs to this message.
    reply.reset();
    // The answer may come long after send has returned, when a held completion is run. The
    // callback therefore has its own copy of the channel name and writes to a member of the
    // fixture rather than to a local.
    loop.second().send(channel, bytes.data(), bytes.size(),
                       [this, channel](const uint8_t* data, size_t size) {
                         reply = appCodecFor(channel).decode(data, size);
                       });
  }
  void call(const std::string& channel, const EncodableValue& message) {
    send(channel, appCodecFor(channel).encode(message));
  }

  LoopbackMessenger loop;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::optional<EncodableValue> reply;
};

TEST_F(HostApiChannelsTest, EveryOperationAnswersItsResultInAOneElementList) {
  for (const Row& row : rows()) {
    host->calls.clear();
    host->result = row.result;
    // Operations without arguments get a null message here; the later tests send them an empty
    // list instead, and both have to work.
    call(row.channel, row.args.empty() ? EncodableValue() : EncodableValue(row.args));
    ASSERT_TRUE(reply) << row.operation;
    expectSame(*reply, EncodableList{row.result}, row.operation);
    // Exactly one call also shows that no other channel's handler took the message.
    ASSERT_EQ(host->calls.size(), 1u) << row.operation;
    EXPECT_EQ(host->calls[0].operation, row.operation);
    expectSame(host->calls[0].args, row.seen, row.operation);
  }
}

TEST_F(HostApiChannelsTest, ResultsKeepTheirRecords) {
  host->result = host_api::wrap(fullUser());
  call("dev.front.hostapi.Api2Host.toHostMessage", EncodableList{host_api::wrap(seqRequest())});
  ASSERT_TRUE(reply);
  const auto& list = reply->as<EncodableList>();
  ASSERT_EQ(list.size(), 1u);
  // Checks that the record comes back as a User and not merely as values with the same content,
  // which the comparison by bytes cannot state as directly.
  ASSERT_NE(host_api::unwrap<User>(list[0]), nullptr);
  EXPECT_EQ(*host_api::unwrap<User>(list[0]), fullUser());
}

TEST_F(HostApiChannelsTest, EveryOperationAnswersAnErrorAsTheTriple) {
  // The second error has neither a message nor details; both places must still be there as nulls,
  // so that the reply keeps its three elements.
  const std::vector<std::pair<MethodError, EncodableList>> errors = {
      {MethodError{"E1", "it failed", int32_t{7}}, {"E1", "it failed", int32_t{7}}},
      {MethodError{"E2", std::nullopt, EncodableValue()},
       {"E2", EncodableValue(), EncodableValue()}},
  };
  for (const auto& [error, expected] : errors) {
    for (const Row& row : rows()) {
      // A result given beside the error is not sent.
      host->result = row.result;
      // The same setting reaches the app by two routes: through the Error reference of the
      // synchronous operations and through the completion of the others.
      host->error = error;
      call(row.channel, EncodableValue(row.args));
      ASSERT_TRUE(reply) << row.operation;
      expectSame(*reply, expected, std::string(row.operation) + " " + error.code);
    }
  }
}

TEST_F(HostApiChannelsTest, NullArgumentsReachTheHostAsAbsent) {
  for (const Row& row : rows()) {
    // Null in every slot, and a null message in place of the list.
    for (const EncodableValue& message :
         {EncodableValue(EncodableList(row.args.size())), EncodableValue()}) {
      // The result is left null throughout, so the one element expected below is a null. For
      // toHostWithResponse and pickPicture this also covers a completion given neither a value nor
      // an error.
      host->calls.clear();
      call(row.channel, message);
      ASSERT_TRUE(reply) << row.operation;
      EXPECT_EQ(reply->as<EncodableList>().size(), 1u) << row.operation;
      ASSERT_EQ(host->calls.size(), 1u) << row.operation;
      expectSame(host->calls[0].args, row.seenWhenNull, row.operation);
    }
  }
}

TEST_F(HostApiChannelsTest, MalformedMessagesAnswerAnErrorAndReachNoHost) {
  const std::string a = "dev.front.hostapi.Api2Host.";
  const std::string m = "dev.front.hostapi.ZelkMeetingMainHostApi.";
  const std::string r = "dev.front.hostapi.ARSettingHostApi.";
  // The channel serves only to choose the codec, which is why the cases below can pass the bare
  // API prefix.
  auto encoded = [](const std::string& channel, const EncodableValue& v) {
    return appCodecFor(channel).encode(v);
  };
  struct Case {
    std::string channel;
    Bytes bytes;
    const char* code;
  };
  // Half of a valid message: the start is right, but the record breaks off before its end.
  Bytes cut = encoded(a + "sendCommand", EncodableList{host_api::wrap(joinCommand())});
  cut.resize(cut.size() / 2);
  // The code tells how far the message got. Bytes that do not decode, or that decode to something
  // other than a list, are malformed-message; a proper list with an argument of the wrong type is
  // invalid-argument. Nothing is converted to fit: loadCase refuses both the text "3" and the
  // number 1.5, and registerReceiver refuses the whole list of "a:b" and 1 because of its second
  // element.
  const std::vector<Case> cases = {
      {a + "toHostMessage", {0xff}, "malformed-message"},
      {a + "sendCommand", cut, "malformed-message"},
      // seq as a text: the record itself cannot be read.
      {a + "sendCommand", {12, 1, 128, 12, 1, 7, 1, '1'}, "malformed-message"},
      {a + "toHostMessage", {12, 1, 130, 7, 0}, "malformed-message"},
      {a + "registerReceiver", {12, 1, 12, 0, 0}, "malformed-message"},
      {a + "toHostMessage", encoded(a + "toHostMessage", "not a list"), "malformed-message"},
      {m + "toHostCommand", encoded(m, EncodableMap{}), "malformed-message"},
      {r + "loadCase", {0xff}, "malformed-message"},
      {a + "toHostMessage", encoded(a, EncodableList{host_api::wrap(fullUser())}),
       "invalid-argument"},
      {a + "sendCommand", encoded(a, EncodableList{"join"}), "invalid-argument"},
      {a + "registerReceiver", encoded(a, EncodableList{"a:b"}), "invalid-argument"},
      {a + "registerReceiver", encoded(a, EncodableList{EncodableValue(EncodableList{"a:b", int32_t{1}})}),
       "invalid-argument"},
      {a + "getUsersInfoWith", encoded(a, EncodableList{EncodableMap{}}), "invalid-argument"},
      {m + "toHostCommand", encoded(m, EncodableList{int32_t{1}, EncodableMap{}}),
       "invalid-argument"},
      {m + "toHostWithResponse", encoded(m, EncodableList{"c", EncodableList{}}),
       "invalid-argument"},
      {r + "loadCase", encoded(r, EncodableList{"3"}), "invalid-argument"},
      {r + "loadCase", encoded(r, EncodableList{1.5}), "invalid-argument"},
  };
  // Every case has to give the full error triple, with a text in the middle and null details, and
  // must leave calls empty, so the arguments are checked before the host is called.
  for (const auto& c : cases) {
    host->calls.clear();
    send(c.channel, c.bytes);
    ASSERT_TRUE(reply) << c.channel;
    const auto& list = reply->as<EncodableList>();
    ASSERT_EQ(list.size(), 3u) << c.channel;
    EXPECT_EQ(list[0], EncodableValue(c.code)) << c.channel;
    EXPECT_TRUE(list[1].is<std::string>()) << c.channel;
    EXPECT_TRUE(list[2].isNull()) << c.channel;
    EXPECT_TRUE(host->calls.empty()) << c.channel;
  }
}

// A message whose decode runs out of memory is answered as one that does not decode.
TEST_F(HostApiChannelsTest, AMessageWhoseDecodeRunsOutOfMemoryAnswersAnError) {
  // Small on the wire, large once decoded: every null becomes a value of its own.
  const EncodableValue manyNulls(EncodableList(200000));
  // One channel for each of the two codecs.
  for (const std::string channel : {"dev.front.hostapi.Api2Host.toHostMessage",
                                    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand"}) {
    SCOPED_TRACE(channel);
    host->calls.clear();
    // Encoded before the limit is set, so that only the exchange itself runs short of memory.
    const Bytes bytes = appCodecFor(channel).encode(EncodableList{manyNulls});
    {
      // The limit is 1048576 bytes. The message takes about 200000, one for each null, while the
      // decoded list needs a whole EncodableValue for each. The block ends before the reply is
      // examined, so the checks below can allocate freely.
      channels::testing::ScopedAllocationLimit limit(1 << 20);
      EXPECT_NO_THROW(send(channel, bytes));
      // Shows that an allocation really was refused; without it the error reply could have come
      // from some other cause.
      EXPECT_GE(limit.refused(), 1u);
    }
    ASSERT_TRUE(reply);
    const auto& list = reply->as<EncodableList>();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], EncodableValue("malformed-message"));
    EXPECT_TRUE(host->calls.empty());
  }
}

TEST_F(HostApiChannelsTest, OperationsWithoutArgumentsIgnoreTheirMessage) {
  const std::string r = "dev.front.hostapi.ARSettingHostApi.";
  // Bytes that cannot be decoded, a value that is not a list, and a list with arguments nobody
  // asked for: none of them may turn into an error here.
  const std::vector<Bytes> messages = {
      {0xff}, kStandardCodec.encode("not a list"), kStandardCodec.encode(EncodableList{1, 2})};
  for (const char* operation : {"clearCase", "updateBackground", "closeBeauty", "pickPicture"}) {
    for (const Bytes& message : messages) {
      host->calls.clear();
      // pickPicture only answers a text, so it gets one; the other three have no result and are
      // expected to answer a null.
      host->result = std::string(operation) == "pickPicture" ? EncodableValue("/tmp/p.png")
                                                             : EncodableValue();
      send(r + operation, message);
      ASSERT_TRUE(reply) << operation;
      expectSame(*reply, EncodableList{host->result}, operation);
      ASSERT_EQ(host->calls.size(), 1u) << operation;
      EXPECT_EQ(host->calls[0].operation, operation);
    }
  }
}

TEST_F(HostApiChannelsTest, HostFailuresAnswerAnError) {
  // One round throws a runtime_error and the other the int 42. FakeHost's exception carries the
  // same text that is expected for the int, so one expected triple serves both rounds.
  for (bool standard : {true, false}) {
    host->throws = standard;
    host->throwsNonStandard = !standard;
    for (const Row& row : rows()) {
      call(row.channel, EncodableValue(row.args));
      ASSERT_TRUE(reply) << row.operation;
      expectSame(*reply, EncodableList{"host-error", "the host failed", EncodableValue()},
                 row.operation);
    }
  }
  // Both switches have to be off again, or the host would throw before it could return the result
  // set next.
  host->throwsNonStandard = false;
  // A result the codec cannot write.
  host->throws = false;
  // Here the host succeeds and the failure comes only when the reply is encoded; the app must
  // still receive an error instead of no answer at all.
  host->result = EncodableValue(channels::CustomEncodableValue(3));
  call("dev.front.hostapi.Api2Host.getUsersInfoWith", EncodableList{EncodableValue(EncodableList{})});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->as<EncodableList>().at(0), EncodableValue("host-error"));
}

TEST_F(HostApiChannelsTest, AsynchronousOperationsAnswerWhenTheHostCompletes) {
  host->holdCompletions = true;
  for (const Row& row : rows()) {
    // Makes sure that held[0] belongs to this row and not to the one before.
    host->held.clear();
    host->result = row.result;
    call(row.channel, EncodableValue(row.args));
    // Synchronous operations never use held and are skipped; toHostMessage, toHostWithResponse and
    // pickPicture go on to the checks below.
    if (host->held.empty()) continue;
    EXPECT_FALSE(reply) << row.operation;
    host->held[0]();
    ASSERT_TRUE(reply) << row.operation;
    expectSame(*reply, EncodableList{row.result}, row.operation);
    // The entry is still in held after its first run, so this completes the same message a second
    // time. That has to throw, because a message may be answered only once.
    EXPECT_THROW(host->held[0](), std::logic_error) << row.operation;
  }
}

TEST_F(HostApiChannelsTest, DroppedCompletionAnswersAsNoHandler) {
  host->holdCompletions = true;
  call("dev.front.hostapi.ARSettingHostApi.pickPicture", EncodableValue());
  EXPECT_FALSE(reply);
  // Destroys the completion without running it. The app must not be left waiting, so the drop
  // itself sends a reply, which decodes to a plain null and not to a list with a null in it.
  host->held.clear();
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->isNull());
}

TEST_F(HostApiChannelsTest, SetupAgainRoutesToTheNewHostAndWithoutOneRemovesTheHandlers) {
  auto other = std::make_shared<FakeHost>();
  // Only this API moves to the new host. Its 4 operations are then recorded there and the other 14
  // of the 18 rows still reach the old one.
  Api2HostSetup(&loop.first(), other);
  for (const Row& row : rows()) call(row.channel, EncodableValue(row.args));
  EXPECT_EQ(other->calls.size(), 4u);
  EXPECT_EQ(host->calls.size(), rows().size() - 4);

  // Watches the host without owning it. Once the handlers are removed and the test's own pointer
  // is reset, it must have expired, which shows that no handler keeps a removed host alive.
  std::weak_ptr<FakeHost> released = other;
  Api2HostSetup(&loop.first(), nullptr);
  ZelkMeetingMainHostApiSetup(&loop.first(), nullptr);
  ARSettingHostApiSetup(&loop.first(), nullptr);
  other.reset();
  EXPECT_TRUE(released.expired());
  for (const Row& row : rows()) {
    EXPECT_FALSE(loop.first().hasHandler(row.channel)) << row.channel;
    call(row.channel, EncodableValue(row.args));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->isNull()) << row.channel;
  }
}

// Needs no fixture, because setup has to refuse a null messenger before any channel is touched.
TEST(HostApiSetupTest, NeedsAMessenger) {
  EXPECT_THROW(Api2HostSetup(nullptr, std::make_shared<FakeHost>()), std::invalid_argument);
}

// The app's end of the Api2Front and meeting front channels.
class SenderTest : public ::testing::Test {
 protected:
  // Replaces any earlier handler on the channel. The lambda keeps its own copy of the answer,
  // since it runs after this method has returned, and copies the message so that the test can look
  // at it later.
  void answerWith(const std::string& channel, Bytes answer) {
    loop.second().setMessageHandler(
        channel,
        [this, channel, answer](const uint8_t* data, size_t size, channels::BinaryReply reply) {
          received = Bytes(data, data + size);
          receivedOn = channel;
          reply(answer.data(), answer.size());
        });
  }

  LoopbackMessenger loop;
  // Points at the loop without owning it, through an empty owner that never deletes. It relies on
  // the loop being declared first, so that the loop is built before this pointer and destroyed
  // after it.
  std::shared_ptr<channels::BinaryMessenger> hostEnd{std::shared_ptr<void>(), &loop.first()};
  Bytes received;
  std::string receivedOn;
};

// A message of one argument: a list header, then the argument as it stands alone.
Bytes inList(const Bytes& record) {
  // Two bytes go in front, the list type and the count 1. An encoded null, the single byte 0,
  // becomes {12, 1, 0}.
  Bytes out(record.size() + 2);
  out[0] = channels::standard_type::kList;
  out[1] = 1;
  std::copy(record.begin(), record.end(), out.begin() + 2);
  return out;
}

TEST_F(SenderTest, Api2FrontWritesWhatTheAppReads) {
  Api2Front front(hostEnd);
  const std::string toFront = "dev.front.hostapi.Api2Front.toFrontMessage";
  const std::string onTcp = "dev.front.hostapi.Api2Front.onTCPResponse";

  answerWith(toFront, host_api::codec().encode("handled"));
  std::optional<EncodableValue> answer;
  // Starts out set, so the check for nullopt below proves that the callback was called with no
  // error and not merely that nobody touched the variable.
  std::optional<MethodError> error{MethodError{"unset", {}, {}}};
  NA2FrontMessage event = networkEvent();
  front.toFrontMessage(&event, [&](const EncodableValue& reply, const auto& e) {
    answer = reply;
    error = e;
  });
  // The stored bytes pin down the exact wire form; the decode that follows shows that the same
  // bytes also read back as an equal record.
  EXPECT_EQ(received, inList(readFixture("na2front_message.bin")));
  EXPECT_EQ(*host_api::unwrap<NA2FrontMessage>(
                host_api::codec().decode(received).as<EncodableList>().at(0)),
            networkEvent());
  EXPECT_EQ(answer, std::optional<EncodableValue>("handled"));
  EXPECT_EQ(error, std::nullopt);

  // The reply is dropped, whatever it holds.
  for (const Bytes& appReply : {Bytes{}, Bytes{0}, Bytes{0xff}}) {
    answerWith(onTcp, appReply);
    int done = 0;
    BaseResponse response = joinResponse();
    front.onTCPResponse(&response, [&] { ++done; });
    EXPECT_EQ(received, inList(readFixture("base_response.bin")));
    EXPECT_EQ(done, 1);
  }

  // Both the record and the callback may be null. The message is still sent, as a list whose one
  // element is null.
  front.toFrontMessage(nullptr, nullptr);
  EXPECT_EQ(received, (Bytes{12, 1, 0}));
}

TEST_F(SenderTest, Api2FrontPassesOnMissingAndUnreadableReplies) {
  Api2Front front(hostEnd);
  struct Case {
    const char* name;
    bool handler;
    Bytes appReply;
    const char* errorCode;  // null for none
  };
  // A missing handler and an empty reply look the same to the caller: a null answer and no error.
  // Only bytes that cannot be decoded give an error, and even then the callback runs once with a
  // null answer.
  const std::vector<Case> cases = {
      {"no handler", false, {}, nullptr},
      {"empty reply", true, {}, nullptr},
      {"unreadable reply", true, {0xff}, "malformed-reply"},
  };
  for (const auto& c : cases) {
    // Removes the handler of the previous case, so that the case without one really has none,
    // whatever order the cases are in.
    loop.second().setMessageHandler("dev.front.hostapi.Api2Front.toFrontMessage", nullptr);
    if (c.handler) answerWith("dev.front.hostapi.Api2Front.toFrontMessage", c.appReply);
    int calls = 0;
    std::optional<MethodError> error;
    // Starts as a text, so a null afterwards can only have come from the callback.
    EncodableValue answer("unset");
    NA2FrontMessage event = networkEvent();
    front.toFrontMessage(&event, [&](const EncodableValue& reply, const auto& e) {
      ++calls;
      answer = reply;
      error = e;
    });
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_TRUE(answer.isNull()) << c.name;
    // No error and no expected code both become an empty string, which lets one comparison serve
    // all the cases.
    EXPECT_EQ(error ? error->code : std::string(), c.errorCode ? c.errorCode : "") << c.name;
  }
}

TEST_F(SenderTest, MeetingFrontSendsCommandAndParams) {
  ZelkMeetingMainFrontApi front(hostEnd);
  const std::string command = "on_member_joined";
  // The uid is larger than an int32 can hold, 2147483647, so it has to travel as an int64.
  const EncodableMap params{{"uid", int64_t{4110000001}}, {"name", "Li"}};

  // These bytes cannot be decoded, yet done must still run: toFrontCommand hands no reply to its
  // caller.
  answerWith("dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand", {0xff});
  int done = 0;
  front.toFrontCommand(&command, &params, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(kStandardCodec.decode(received), EncodableValue(EncodableList{command, params}));

  answerWith("dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontWithResponse",
             kStandardCodec.encode(EncodableMap{{"ok", true}}));
  std::optional<EncodableValue> answer;
  // Absent arguments keep their places, so the app receives a list of two nulls and neither an
  // empty list nor a null message.
  front.toFrontWithResponse(nullptr, nullptr,
                            [&](const EncodableValue& reply, const auto&) { answer = reply; });
  EXPECT_EQ(kStandardCodec.decode(received),
            EncodableValue(EncodableList{EncodableValue(), EncodableValue()}));
  EXPECT_EQ(answer, std::optional<EncodableValue>(EncodableMap{{"ok", true}}));
}

TEST_F(SenderTest, SendersFollowTheirMessenger) {
  LoopbackMessenger other;
  int reached = 0;
  other.second().setMessageHandler("dev.front.hostapi.Api2Front.onTCPResponse",
                                   [&](const uint8_t*, size_t, channels::BinaryReply reply) {
                                     ++reached;
                                     reply(nullptr, 0);
                                   });
  Api2Front front(hostEnd);
  // From here on the sender must use the new messenger alone: the handler on the other loop is
  // reached once and the first loop counts no message on this channel.
  front.setBinaryMessenger(
      std::shared_ptr<channels::BinaryMessenger>(std::shared_ptr<void>(), &other.first()));
  front.onTCPResponse(nullptr, nullptr);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(loop.first().sentCount("dev.front.hostapi.Api2Front.onTCPResponse"), 0u);

  // Taking the messenger away is allowed; it is the next send that throws, instead of silently
  // losing the message.
  front.setBinaryMessenger(nullptr);
  EXPECT_THROW(front.onTCPResponse(nullptr, nullptr), std::logic_error);
}

}  // namespace
}  // namespace domain_module
