#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/velacord_state_change_util.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/network_change_util.h"
#include "app/shell/velacord_state_change_util.h"

namespace {

TEST(DeviceChangeEventUtilTest, DeviceTypeIsSetBeforeTheListenersOfAChangeRun) {
  EXPECT_FALSE(DeviceChangeEventUtil::deviceType().has_value());
  std::vector<std::string> seen;
  auto both = makeListener<void(const std::string&)>([&](const std::string& name) {
    const bool output = DeviceChangeEventUtil::deviceType() == AudioDeviceChangeType::outputAudio;
    seen.push_back((output ? "out:" : "in:") + name);
  });
  DeviceChangeEventUtil::inputAudioDeviceChangeListener().add(both);
  DeviceChangeEventUtil::outputAudioDeviceChangeListener().add(both);
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("Speakers");
  DeviceChangeEventUtil::inputAudioDeviceChangeEvent("Mic");
  EXPECT_EQ(seen, (std::vector<std::string>{"out:Speakers", "in:Mic"}));
  DeviceChangeEventUtil::unregisterInputAudioDeviceChangeListener(both);
  DeviceChangeEventUtil::unregisterOutputAudioDeviceChangeListener(both);
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("Other");
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(DeviceChangeEventUtil::deviceType(), AudioDeviceChangeType::outputAudio);
}

TEST(DeviceChangeEventUtilTest, SpeakerListenersGetVolumeFirstAndMuteSecond) {
  std::vector<std::pair<double, bool>> volume;
  std::vector<bool> mic;
  auto speaker = makeListener<void(double, bool)>([&](double v, bool m) {
    volume.push_back({v, m});
  });
  auto microphone = makeListener<void(bool)>([&](bool m) { mic.push_back(m); });
  DeviceChangeEventUtil::speakerVolumeListener().add(speaker);
  DeviceChangeEventUtil::microphoneMuteListener().add(microphone);
  DeviceChangeEventUtil::speakerVolumeEvent(true, 0.25);
  DeviceChangeEventUtil::microphoneMuteEvent(false);
  DeviceChangeEventUtil::unregisterSpeakerVolumeListener(speaker);
  DeviceChangeEventUtil::unregisterMicrophoneMuteListener(microphone);
  DeviceChangeEventUtil::speakerVolumeEvent(false, 1);
  DeviceChangeEventUtil::microphoneMuteEvent(true);
  EXPECT_EQ(volume, (std::vector<std::pair<double, bool>>{{0.25, true}}));
  EXPECT_EQ(mic, std::vector<bool>{false});
}

TEST(NetworkChangeUtilTest, ListenersHearTheStatusUntilRemoved) {
  std::vector<int64_t> seen;
  auto listener = makeListener<void(int64_t)>([&](int64_t s) { seen.push_back(s); });
  NetworkChangeUtil::networkChangeListener().add(listener);
  NetworkChangeUtil::broadCastNetWorkChange(2);
  NetworkChangeUtil::unregisterNetworkChangeListener(listener);
  NetworkChangeUtil::broadCastNetWorkChange(3);
  EXPECT_EQ(seen, std::vector<int64_t>{2});
}

TEST(VelacordStateChangeUtilTest, SharedModuleKeepsTheCurrentStateAndTellsListeners) {
  EXPECT_EQ(VelacordStateChangeUtil::currentUserState(), ZelkUserState::noChanged);
  std::vector<ZelkUserState> seen;
  auto listener = makeListener<void(ZelkUserState)>([&](ZelkUserState s) {
    // The current state is already the new one.
    EXPECT_EQ(VelacordStateChangeUtil::currentUserState(), s);
    seen.push_back(s);
  });
  VelacordStateChangeUtil::velacordStateChangeListener().add(listener);
  VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState::loggedin);
  VelacordStateChangeUtil::unregisterVelacordStateChangeListener(listener);
  VelacordStateChangeUtil::broadCastVelacordStateChange(ZelkUserState::offline);
  EXPECT_EQ(seen, std::vector<ZelkUserState>{ZelkUserState::loggedin});
  EXPECT_EQ(VelacordStateChangeUtil::currentUserState(), ZelkUserState::offline);
}

TEST(VelacordStateChangeUtilTest, DesktopShellListenersGetTheIntegerStatus) {
  std::vector<int64_t> seen;
  auto listener = makeListener<void(int64_t)>([&](int64_t s) { seen.push_back(s); });
  shell::VelacordStateChangeUtil::velacordStateChangeListener().add(listener);
  shell::VelacordStateChangeUtil::broadCastVelacordStateChange(7);
  shell::VelacordStateChangeUtil::unregisterVelacordStateChangeListener(listener);
  shell::VelacordStateChangeUtil::broadCastVelacordStateChange(8);
  EXPECT_EQ(seen, std::vector<int64_t>{7});
}

}  // namespace
