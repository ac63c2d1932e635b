// The duration, volume and cast-mode models, following the main box's states.
#include "app/casting/viewmodel/wireless_state_view_models.h"

#include <gtest/gtest.h>

#include "app/casting/viewmodel/tests/casting_page_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class WirelessStateViewModelsTest : public CastingPageTest {};

// Time comes from the fixture's clock, so the texts are exact: 75000 ms is 1 minute 15 seconds,
// and 3725000 ms is 1 hour, 2 minutes and 5 seconds. The hours field is left out in the shorter
// text.
TEST_F(WirelessStateViewModelsTest, TheDurationCountsFromTheLatestCastStartAndClearsOnAnyOtherState) {
  auto& d = WirelessDurationViewModel::instance();
  castTo("888888");
  EXPECT_EQ(d.castStartTimeMs(), clock.now());
  clock.advance(75000);
  EXPECT_EQ(d.castDurationText(), "01:15");
  // A second start counts from then.
  plugin.reportState("888888", 200000);
  clock.flush();
  clock.advance(3725000);
  EXPECT_EQ(d.castDurationText(), "01:02:05");
  plugin.reportState("888888", 200001);
  clock.flush();
  // Leaving the cast state empties the text and also puts the start time back to 0.
  EXPECT_EQ(d.castDurationText(), "");
  EXPECT_EQ(d.castStartTimeMs(), 0);
  const std::string before = d.castDurationText();
  clock.advance(5000);
  EXPECT_EQ(d.castDurationText(), before) << "the timer is gone";
}

// The two entry points differ in direction: volumeChange takes a level in, volumeControl also
// sends it to the plugin. A missing level does nothing in either, not even notify.
TEST_F(WirelessStateViewModelsTest, TheVolumeFollowsTheHostAndDropsToZeroWithoutACast) {
  auto& v = WirelessVolumeViewModel::instance();
  int notified = 0;
  v.addListener([&] { ++notified; });
  v.volumeChange(std::nullopt);
  v.volumeControl(std::nullopt);
  clock.flush();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(callsOf("setVolume").empty());
  v.volumeChange(60);
  EXPECT_DOUBLE_EQ(v.castVolume(), 0.6);
  EXPECT_TRUE(callsOf("setVolume").empty()) << "a reported level is not sent back";
  v.volumeControl(35);
  clock.flush();
  EXPECT_DOUBLE_EQ(v.castVolume(), 0.35);
  // One notification for 60 and one for 35; the two empty calls added none.
  EXPECT_EQ(notified, 2);
  ASSERT_EQ(callsOf("setVolume").size(), 1u);
  EXPECT_NE(callsOf("setVolume")[0].find("35"), std::string::npos) << callsOf("setVolume")[0];
  // No state at all resets it too.
  WirelessLogic::getCurrState(std::nullopt);
  EXPECT_DOUBLE_EQ(v.castVolume(), 0);
}

// A change during a cast runs in steps: stop, take the new mode, wait 500 ms, then start again
// with the same code.
TEST_F(WirelessStateViewModelsTest,
       ChangingTheModeWhileCastingStopsInMirrorModeAndRestartsTheSameCode) {
  auto& mode = WirelessModeViewModel::instance();
  // Not casting: the mode changes at once and nothing reaches the plugin.
  mode.onExtendModeCheckBoxClick();
  EXPECT_EQ(mode.castMode(), 1);
  mode.onMirrorModeCheckBoxClick();
  EXPECT_EQ(mode.castMode(), 0);
  EXPECT_EQ(plugin.calls().size(), 1u);

  castTo("888888");
  const int asks = calendarAsks;
  mode.onExtendModeCheckBoxClick();
  // The flag is up as soon as the click returns, before the queue runs, and drops once the stop
  // has been answered.
  EXPECT_TRUE(mode.isChangingMode());
  clock.flush();
  EXPECT_EQ(callsOf("stopScreen"), Strings{R"({"cast_mode":0})"});
  EXPECT_FALSE(mode.isChangingMode());
  EXPECT_EQ(mode.castMode(), 1) << "the stop's own end state keeps the new mode";
  EXPECT_EQ(WirelessMainViewModel::instance().viewType(), ViewType::SCENE_INPUT_CODE);
  // Pins the pause: at 499 ms there is still one start, and the next millisecond brings the
  // second.
  clock.advance(499);
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  clock.advance(1);
  clock.flush();
  ASSERT_EQ(callsOf("startScreen").size(), 2u);
  EXPECT_EQ(callsOf("startScreen")[1], R"({"code":"888888","cast_mode":1,"share_audio":false})");
  EXPECT_EQ(WirelessMainViewModel::instance().viewType(), ViewType::SCENE_CASTING);
  EXPECT_EQ(calendarAsks, asks) << "a mode change asks for no suggestions";

  // Back to mirror: the extend cast is stopped as a mirror cast is.
  mode.onMirrorModeCheckBoxClick();
  clock.advance(500);
  clock.flush();
  // The stop carries cast_mode 0 although the running cast was started with 1.
  EXPECT_EQ(callsOf("stopScreen").back(), R"({"cast_mode":0})");
  EXPECT_EQ(callsOf("startScreen").back(), R"({"code":"888888","cast_mode":0,"share_audio":false})");

  // A stop that hears nothing keeps the mode.
  plugin.silentMethods = {"stopScreen"};
  mode.onExtendModeCheckBoxClick();
  // Once the wait for a state runs out, the change is given up: the flag drops, the mode stays 0
  // and the start count stays at three, the first cast plus two restarts.
  clock.advance(WirelessLogic::kStateWaitMs);
  EXPECT_FALSE(mode.isChangingMode());
  EXPECT_EQ(mode.castMode(), 0);
  EXPECT_EQ(callsOf("startScreen").size(), 3u);
}

// A mode picked before casting survives the start but not the end. This differs from the stop made
// by a mode change, which keeps the new mode.
TEST_F(WirelessStateViewModelsTest, TheModeGoesBackToMirrorWhenTheCastEnds) {
  auto& mode = WirelessModeViewModel::instance();
  mode.onExtendModeCheckBoxClick();
  castTo("888888");
  EXPECT_EQ(mode.castMode(), 1);
  plugin.reportState("888888", 4046);
  clock.flush();
  EXPECT_EQ(mode.castMode(), 0);
}

}  // namespace
