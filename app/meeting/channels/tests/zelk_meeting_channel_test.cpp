/*
 * Drives ZelkMeetingChannel from both ends. Messages pushed by the fake host run through the
 * handlers on the two front channels into recording listeners, while calls towards the host meet
 * replies that a test sets with host.answer. Queued and detached work runs in clock.flush(), so
 * results are checked after it. The channel is one object for the whole process, so tests that
 * register listeners take them off again. Errors that nobody awaits gather in uncaught, where
 * their texts are compared.
 */
#include "app/meeting/channels/zelk_meeting_channel.h"

#include "app/meeting/channels/zelk_meeting_host_api.h"
#include "app/meeting/model/data/conference.h"
#include "app/services/api2_host.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/tests/services_fixture.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// Writes down plain commands and answers requests with a text made of its name and the command.
// The two paths stay apart: a request leaves nothing in heard.
class Listener : public ZelkMeetingChannelListener {
 public:
  Listener(std::string name, std::vector<std::string> keys = {})
      : name(std::move(name)), keys(std::move(keys)) {}
  void toFrontCommand(const std::string& command, const EncodableValue&) override {
    heard.push_back(command);
    // The hook runs after the command is written down, so a hook that throws still leaves its
    // command in heard.
    if (hook) hook();
  }
  QCoro::Task<EncodableValue> toFrontCommandWithResponse(std::string command,
                                                         EncodableValue) override {
    co_return EncodableValue(name + " answers " + command);
  }
  std::vector<std::string> getExpectedResponseCommandKey() const override { return keys; }
  std::string listenerText() const override { return name; }

  std::string name;
  std::vector<std::string> keys;
  std::vector<std::string> heard;
  std::function<void()> hook;
};

class ZelkMeetingChannelTest : public ServicesTest {
 protected:
  // The channel's constructor runs once per process, so every test installs the handlers again
  // instead of relying on those set when the first test created the channel.
  ZelkMeetingChannelTest() { ZelkMeetingChannel::instance().installHandlers(); }

  // Wraps the command as [command, {}], the list shape the handlers decode, and gives back the
  // decoded reply. The flush comes before get() because a request is answered from a detached
  // coroutine.
  std::optional<EncodableValue> fromHost(const char* channel, EncodableValue command) {
    auto reply = host.push(channel, EncodableValue(EncodableList{std::move(command), EncodableMap{}}));
    clock.flush();
    EXPECT_TRUE(reply.isCompleted());
    return reply.get();
  }
};

TEST_F(ZelkMeetingChannelTest, HostCommandsReachEveryListenerOfTheListAsItStood) {
  auto& channel = ZelkMeetingChannel::instance();
  auto first = std::make_shared<Listener>("first");
  std::shared_ptr<Listener> late;
  // Registers a second listener from inside the delivery of the first command. The check on late
  // keeps the second command from registering another one.
  first->hook = [&] {
    if (!late) {
      late = std::make_shared<Listener>("late");
      channel.registerListener(late);
    }
  };
  channel.registerListener(first);
  const auto reply = fromHost(kMeetingToFrontCommand, EncodableValue("engine_state_sync"));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->isNull());
  EXPECT_EQ(first->heard, std::vector<std::string>{"engine_state_sync"});
  ASSERT_TRUE(late);
  // The late listener joined during the walk, which runs over a copy of the list, so it misses
  // engine_state_sync and hears "next" as its first command.
  EXPECT_TRUE(late->heard.empty());
  fromHost(kMeetingToFrontCommand, EncodableValue("next"));
  EXPECT_EQ(late->heard, std::vector<std::string>{"next"});
  // A null command reaches nobody.
  fromHost(kMeetingToFrontCommand, EncodableValue());
  // The two are engine_state_sync and "next"; the null command added nothing.
  EXPECT_EQ(first->heard.size(), 2u);
  channel.unregisterListener(first.get());
  channel.unregisterListener(late.get());
  EXPECT_TRUE(uncaught.empty());
}

// A listener that fails stops the command there; its failure is the engine's
// uncaught error and the host still gets its null reply. A message that is no
// command reaches nobody and is reported the same way.
TEST_F(ZelkMeetingChannelTest, AFailingListenerStopsTheDeliveryAndIsReported) {
  auto& channel = ZelkMeetingChannel::instance();
  auto first = std::make_shared<Listener>("first");
  auto failing = std::make_shared<Listener>("failing");
  auto last = std::make_shared<Listener>("last");
  failing->hook = [] { throw std::runtime_error("listener broke"); };
  // The order of registration is the order of delivery, which is why the listener after the
  // failing one hears nothing.
  for (const auto& l : {first, failing, last}) channel.registerListener(l);
  const auto reply = fromHost(kMeetingToFrontCommand, EncodableValue("engine_state_sync"));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->isNull());
  EXPECT_EQ(first->heard, std::vector<std::string>{"engine_state_sync"});
  EXPECT_EQ(failing->heard, std::vector<std::string>{"engine_state_sync"});
  EXPECT_TRUE(last->heard.empty());
  EXPECT_EQ(uncaught, std::vector<std::string>{"listener broke"});
  uncaught.clear();

  // A bare string in place of the [command, params] list fails while it is decoded, before a
  // listener is asked, and the host still gets a null reply.
  auto malformed = host.push(kMeetingToFrontCommand, EncodableValue("engine_state_sync"));
  clock.flush();
  ASSERT_TRUE(malformed.isCompleted());
  const auto nullReply = malformed.get();
  ASSERT_TRUE(nullReply);
  EXPECT_TRUE(nullReply->isNull());
  EXPECT_EQ(first->heard.size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"a meeting command is no list"});
  uncaught.clear();
  for (const auto& l : {first, failing, last}) channel.unregisterListener(l.get());
}

// The monitor still counts a call without a command, under a name of its
// own per channel; a data alarm is where that name shows.
TEST_F(ZelkMeetingChannelTest, CallsWithoutACommandAreCountedUnderTheirOwnNames) {
  auto& monitor = ChannelHostApiMonitor::instance();
  clock.flush();
  const auto dataMax = monitor.dataMax;
  // Above the alarm's own upload, below the params.
  monitor.dataMax = 1000;
  monitor.lastParamUpdate = clock.now() / 1000;
  host.clearSent();
  // 2000 characters of text put each call above the limit of 1000, so each raises one alarm.
  const EncodableValue params(EncodableMap{{"text", std::string(2000, 'x')}});
  for (const char* channel : {kMeetingToFrontCommand, kMeetingToFrontWithResponse}) {
    auto reply = host.push(channel, EncodableValue(EncodableList{EncodableValue(), params}));
    clock.flush();
    EXPECT_TRUE(reply.isCompleted());
  }
  monitor.dataMax = dataMax;
  std::vector<std::string> alarms;
  for (const auto& m : host.sentMessages("event_log_upload"))
    alarms.push_back(Json::parse(*m.params).at("info").at("message").get<std::string>());
  EXPECT_EQ(alarms,
            (std::vector<std::string>{"na_2_f_data_alarm:Conf1", "na_2_f_data_alarm:Conf2"}));
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ZelkMeetingChannelTest, RequestsGoToTheOneListenerRegisteredForThem) {
  auto& channel = ZelkMeetingChannel::instance();
  auto settings = std::make_shared<Listener>("settings", std::vector<std::string>{"meeting_setting_api"});
  channel.registerListener(settings);
  EXPECT_EQ(fromHost(kMeetingToFrontWithResponse, EncodableValue("meeting_setting_api")),
            EncodableValue("settings answers meeting_setting_api"));
  // An unknown command and a null command both come back as null, so the host cannot tell them
  // from a listener that answered null.
  EXPECT_EQ(fromHost(kMeetingToFrontWithResponse, EncodableValue("other")), EncodableValue());
  EXPECT_EQ(fromHost(kMeetingToFrontWithResponse, EncodableValue()), EncodableValue());
  channel.unregisterListener(settings.get());
  // Unregistering also drops the listener's command keys, so the same request now finds nobody,
  // though the listener object is still alive.
  EXPECT_EQ(fromHost(kMeetingToFrontWithResponse, EncodableValue("meeting_setting_api")),
            EncodableValue());
  EXPECT_TRUE(settings->heard.empty());
}

TEST_F(ZelkMeetingChannelTest, HostRepliesAreUnpackedOrFail) {
  // Plays the shapes a host reply can take: a list of one element is a success carrying its value,
  // which may be null, and a list of three is an error with code, message and details.
  host.answer(kMeetingToHostWithResponse, [](const Value& message) -> std::optional<Value> {
    const auto& args = message.as<EncodableList>();
    if (args[0] == EncodableValue("getServerTime"))
      return EncodableValue(EncodableList{EncodableMap{{"server_time", int64_t{42}}}});
    if (args[0] == EncodableValue("nothing")) return EncodableValue(EncodableList{EncodableValue()});
    return EncodableValue(EncodableList{"denied", "no", EncodableValue()});
  });
  // All three calls are started before the flush, so each has to come back with the reply to its
  // own command.
  auto time = engine::toFuture(ZelkMeetingChannel::toHostWithResponse("getServerTime", {}));
  auto none = engine::toFuture(ZelkMeetingChannel::toHostWithResponse("nothing", {}));
  auto denied = engine::toFuture(ZelkMeetingChannel::toHostWithResponse("x", {}));
  clock.flush();
  EXPECT_EQ(time.get(), EncodableValue(EncodableMap{{"server_time", int64_t{42}}}));
  EXPECT_TRUE(none.get().isNull());
  try {
    denied.get();
    // Reached only if get() does not throw; without this line a call that wrongly succeeded would
    // pass unnoticed.
    ADD_FAILURE() << "denied completed";
  } catch (const HostChannelError& e) {
    EXPECT_EQ(e.code, "denied");
    EXPECT_EQ(e.message, "no");
  }

  // The same null success that toHostWithResponse hands on as a value is an error for pickPicture,
  // which needs a path and fails with the code null-error.
  host.answer(kARSettingPickPicture, [](const Value&) -> std::optional<Value> {
    return EncodableValue(EncodableList{EncodableValue()});
  });
  auto picked = engine::toFuture(ARSettingHostApi().pickPicture());
  clock.flush();
  try {
    picked.get();
    ADD_FAILURE() << "picked a null path";
  } catch (const HostChannelError& e) {
    EXPECT_EQ(e.code, "null-error");
  }
}

// Nobody waits for a plain command: its failure is the engine's uncaught error, which the
// guarded zone reports to the host; a command the host takes ends quietly.
TEST_F(ZelkMeetingChannelTest, AnUnawaitedCommandThatFailsIsTheEnginesUncaughtError) {
  ZelkMeetingChannel::sendToHostCommand("change_mic_state", EncodableMap{});
  clock.flush();
  EXPECT_TRUE(uncaught.empty());
  // One message on the channel shows that the quiet ending is a command taken by the host, not one
  // that was never sent.
  ASSERT_EQ(host.sentOn(kMeetingToHostCommand).size(), 1u);

  // The reply is what the host sends back, with nullopt for no reply at all; the text is the
  // expected error, built as "code: message", so {"busy", "later", null} gives "busy: later".
  struct Case {
    std::optional<EncodableValue> reply;
    std::string uncaught;
  };
  const Case cases[] = {
      {EncodableValue(EncodableList{"busy", "later", EncodableValue()}), "busy: later"},
      {std::nullopt, "channel-error: Unable to establish connection on channel."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uncaught);
    // Errors of the previous case would otherwise be compared with this one's.
    uncaught.clear();
    host.answer(kMeetingToHostCommand,
                [&c](const Value&) -> std::optional<Value> { return c.reply; });
    ZelkMeetingChannel::sendToHostCommand("change_mic_state", EncodableMap{});
    clock.flush();
    EXPECT_EQ(uncaught, std::vector<std::string>{c.uncaught});
  }
  // The failure must show up as an uncaught error alone, so no log line may report it with "
  // failed: " as well.
  const auto lines = logLines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find(" failed: ") != std::string::npos; }),
      0);
}

TEST_F(ZelkMeetingChannelTest, TheConferenceStateMapHasItsDefaults) {
  Conference conference;
  conference.cid = 42;
  // The start lies 1500 ms before the test clock's present time, and the clock is not moved before
  // the map is built, so the duration is exactly 1500.
  conference.startTime = clock.now() - 1500;
  const Json map = ZelkMeetingHostApi::conferenceStateMap(conference);
  std::vector<std::string> keys;
  for (const auto& [k, v] : map.items()) keys.push_back(k);
  // The vectors are compared in order, so the map has to keep its keys in this sequence as well as
  // contain them.
  EXPECT_EQ(keys, (std::vector<std::string>{"cid", "media_type", "conf_type", "is_meeting",
                                            "status", "encrypt", "duration", "invite_uid",
                                            "go_to_call_setting_page", "is_removed_me"}));
  // The media type is expected as a text and the invite uid as a number, even though neither was
  // set on the conference.
  EXPECT_EQ(map["media_type"], "2");
  EXPECT_EQ(map["invite_uid"], 0);
  EXPECT_EQ(map["duration"], 1500);
  auto sent = engine::toFuture(
      ZelkMeetingHostApi::notifyNativeConferenceStateChanged(&conference, "test"));
  clock.flush();
  const auto messages = host.sentMessages("conference_status_changed");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].msgType, "front_msg_type_custom");
  EXPECT_EQ(Json::parse(*messages[0].params)["cid"], 42);
  // A plain line of the host API, not one of the meeting log.
  const auto lines = logLines();
  ASSERT_FALSE(lines.empty());
  // The status was never set on this conference, and the line prints that as null.
  EXPECT_EQ(lines.back(),
            "[ZelkMeetingHostApi]--[VideoF] notifyNativeConferenceStateChanged context = test, "
            "currentConf.status = null");
  // A null conference is accepted and sends nothing, so the count stays at the one message from
  // before.
  auto nothing = engine::toFuture(ZelkMeetingHostApi::notifyNativeConferenceStateChanged(nullptr, "x"));
  clock.flush();
  EXPECT_EQ(host.sentMessages("conference_status_changed").size(), 1u);
}

}  // namespace
