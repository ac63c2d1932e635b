// The casting main page's host commands, through the page's receiver and the
// engine's wireless slot.
#include "app/casting/viewmodel/wireless_message_receivers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"

namespace {

using Strings = std::vector<std::string>;

// Both helpers work on what the page fixture records: send pushes one value through a new desktop
// receiver, and closes reads the result back from the host events.
class WirelessMessageReceiversTest : public CastingPageTest {
 protected:
  // The flush runs what the command left queued on the fixture's clock, so checks after send see
  // the finished result. When receiveMessage throws, the flush is skipped.
  void send(const Json& value) {
    WirelessMessageDesktopReceiverF().receiveMessage(value);
    clock.flush();
  }
  // A running total over the whole test, so each check compares with the count so far, not with
  // zero.
  size_t closes() const {
    const Strings events = hostEvents();
    return std::count(events.begin(), events.end(), "close_window");
  }
};

// The steps build on each other: the close count goes 1, 1, 2, 2 as the window is closed idle,
// declined, confirmed and then asked for without a page.
TEST_F(WirelessMessageReceiversTest, ClosingTheWindowAsksOnlyWhileCastingAndStopsOnConfirm) {
  vm().initContext(page());
  send({{"cmd", "close_window"}});
  EXPECT_EQ(closes(), 1u) << "nothing cast: closed at once";
  EXPECT_EQ(dialog(), nullptr);

  castTo("888888");
  // An empty data object is accepted just as a missing one is.
  send({{"cmd", "close_window"}, {"data", Json::object()}});
  ASSERT_NE(dialog(), nullptr);
  // Declining must leave everything as it was: the cast runs on, the window stays and the plugin
  // gets no stop.
  answerDialog(false);
  EXPECT_TRUE(vm().isCasting());
  EXPECT_EQ(closes(), 1u);
  EXPECT_TRUE(callsOf("stopScreen").empty());

  send({{"cmd", "close_window"}});
  // Confirming does both: one stopScreen for the cast and one more close_window for the host.
  answerDialog(true);
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_EQ(closes(), 2u);

  // Without a page to ask on, a running cast keeps the window open.
  castTo("888888");
  vm().initContext(nullptr);
  send({{"cmd", "close_window"}});
  EXPECT_EQ(closes(), 2u);
  EXPECT_TRUE(vm().isCasting());
}

// The volume commands are sent after the cast has been stopped, so the model takes levels without
// a running cast.
TEST_F(WirelessMessageReceiversTest, SleepStopsAMirrorCastAndVolumeCommandsReachTheVolumeModel) {
  castTo("888888");
  // The empty stopScreen check below covers this command too, so neither it nor the miscased one
  // ends the cast.
  send({{"cmd", "switch_page"}, {"data", {{"page", 1}}}});
  send({{"cmd", "Os_sleep"}});  // commands match exactly
  EXPECT_TRUE(callsOf("stopScreen").empty());
  send({{"cmd", "os_sleep"}});
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_FALSE(vm().isCasting());

  auto& volume = WirelessVolumeViewModel::instance();
  // Levels arrive as percent and are kept as a fraction, 60 becoming 0.6. This command only
  // reports a level, so nothing goes to the plugin.
  send({{"cmd", "volume_change"}, {"data", {{"level", 60}}}});
  EXPECT_DOUBLE_EQ(volume.castVolume(), 0.6);
  EXPECT_TRUE(callsOf("setVolume").empty());
  // A level written as text is read as a number, "35" giving 0.35, and this command does pass it
  // on to the plugin.
  send({{"cmd", "volume_control"}, {"data", {{"level", "35"}}}});
  EXPECT_DOUBLE_EQ(volume.castVolume(), 0.35);
  EXPECT_EQ(callsOf("setVolume").size(), 1u);
  send({{"cmd", "volume_control"}, {"data", {{"level", "loud"}}}});
  EXPECT_DOUBLE_EQ(volume.castVolume(), 0.35) << "a level that is no number is absent";
  EXPECT_EQ(callsOf("setVolume").size(), 1u);
}

// Two kinds of bad input are kept apart: a message that is no object is logged and dropped, while
// an object whose data has the wrong type throws. The cast survives both.
TEST_F(WirelessMessageReceiversTest, ValuesThatAreNoCommandAreLoggedAndDataThatIsNoObjectFails) {
  castTo("888888");
  // Taken after the cast has started, so the comparison further down shows that no bad message
  // reached the plugin.
  const size_t calls = plugin.calls().size();
  const std::vector<std::pair<Json, std::string>> table = {
      {Json::array({"os_sleep"}), "receiveMessage data: array"},
      {Json("os_sleep"), "receiveMessage data: string"},
  };
  for (const auto& [value, logged] : table) {
    SCOPED_TRACE(value.dump());
    const size_t before = logCount(logged);
    send(value);
    WirelessMessageReceiver().receiveMessage(value);
    clock.flush();
    // Two more lines, because both receivers were given the same value.
    EXPECT_EQ(logCount(logged), before + 2);
  }
  const size_t caught = logCount("receiveMessage::");
  for (const Json& data : {Json("now"), Json::array()}) {
    SCOPED_TRACE(data.dump());
    EXPECT_THROW(send({{"cmd", "os_sleep"}, {"data", data}}), HostMessageFormatError);
    EXPECT_THROW(WirelessMessageReceiver().receiveMessage({{"cmd", "stop_all_screens"}, {"data", data}}),
                 HostMessageFormatError);
  }
  EXPECT_EQ(logCount("receiveMessage::"), caught) << "the message fails, nothing is caught";
  EXPECT_EQ(plugin.calls().size(), calls);
  EXPECT_TRUE(vm().isCasting());

  // A null "data" is data left out: the command runs with none.
  WirelessMessageReceiver().receiveMessage({{"cmd", "stop_all_screens"}, {"data", nullptr}});
  // This receiver was called directly and not through send, so the queue has to be run here.
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_FALSE(vm().isCasting());
  castTo("888888");
  send({{"cmd", "os_sleep"}, {"data", nullptr}});
  clock.flush();
  // The total includes the stop from the other receiver above, hence two.
  EXPECT_EQ(callsOf("stopScreen").size(), 2u);
  EXPECT_FALSE(vm().isCasting());
}

// Messages enter here as JSON text through the front, which hands them to whatever receiver sits
// in its slot.
TEST_F(WirelessMessageReceiversTest, TheEnginesSlotStopsEveryCastAndAsksTheCalendarAgain) {
  Api2FrontImpl front;
  castTo("888888");
  // An engine whose start left the slot empty fails the message.
  EXPECT_THROW(
      front.toFrontMessageProc(NA2FrontMessage{"wireless_event", R"({"cmd":"stop_all_screens"})"}),
      std::logic_error);
  EXPECT_TRUE(vm().isCasting());

  front.wirelessMessageReceiver = std::make_unique<WirelessMessageReceiver>();
  // The desktop receiver acts on this command, but the one in the slot ignores it without
  // throwing.
  front.toFrontMessageProc(NA2FrontMessage{"wireless_event", R"({"cmd":"close_window"})"});
  EXPECT_TRUE(vm().isCasting()) << "the slot knows only the stop";
  // Read just before the stop, so only a request made after it can satisfy the check below.
  const int asks = calendarAsks;
  front.toFrontMessageProc(
      NA2FrontMessage{"wireless_event", R"({"cmd":"stop_all_screens","data":{}})"});
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_FALSE(vm().isCasting());
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_TRUE(settle([&] { return calendarAsks > asks; })) << "the calendar is asked again";
  // Parameters that are no JSON fail before anything runs.
  EXPECT_ANY_THROW(front.toFrontMessageProc(NA2FrontMessage{"wireless_event", "stop"}));
}

// Needs no page or plugin, since it only turns JSON into the parameters and back. Both keys are
// written out even when the input lacked one.
TEST(WirelessEventParamsTest, TheEnvelopeReadsItsCommandAndDefaultsTheData) {
  using Json = nlohmann::ordered_json;
  const auto p = WirelessEventParams::fromMap(Json{{"cmd", "os_sleep"}});
  EXPECT_EQ(p.cmd, "os_sleep");
  EXPECT_TRUE(p.data.is_null()) << "no data";
  EXPECT_EQ(p.toJson().dump(), R"({"cmd":"os_sleep","data":null})");
  EXPECT_EQ(WirelessEventParams::fromMap(Json{{"cmd", "os_sleep"}, {"data", nullptr}}).toJson().dump(),
            R"({"cmd":"os_sleep","data":null})");
  // A missing command comes back as null and does not throw, and the data is kept unchanged.
  EXPECT_EQ(WirelessEventParams::fromMap(Json{{"data", {{"level", 3}}}}).toJson().dump(),
            R"({"cmd":null,"data":{"level":3}})");
  // A command given as a number is taken as its text.
  EXPECT_EQ(WirelessEventParams::fromMap(Json{{"cmd", 7}}).cmd, "7");
}

}  // namespace
