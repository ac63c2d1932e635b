#pragma once
// The casting window's small models that follow the main box's state: the
// cast's duration, its volume and its cast mode. One of each per engine; each
// forgets the cast when a state other than "casting" (200000) arrives.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/devices/models/base_view_model.h"
#include "app/casting/logic/vuduvizu_plugin_platform.h"
#include "platform/engine/scheduler.h"

class WirelessDurationViewModel : public device_link::BaseViewModel {
 public:
  static WirelessDurationViewModel& instance();
  static void getCurrState(const std::optional<ScreenStateEntity>& state);

  // Counts from now, every second; a second start counts from then.
  void onCastStart();
  void reset();

  int64_t castStartTimeMs() const { return _castStartTimeMs; }
  const std::string& castDurationText() const { return _castDurationText; }

 private:
  int64_t _castStartTimeMs = 0;
  engine::TimerId _castDurationTimer = 0;
  std::string _castDurationText;
};

class WirelessVolumeViewModel : public device_link::BaseViewModel {
 public:
  static WirelessVolumeViewModel& instance();
  static void getCurrState(const std::optional<ScreenStateEntity>& state);

  // The host reports a level from 0 to 100; an absent one is ignored.
  void volumeChange(std::optional<int64_t> level);
  // The host asks for a level: kept, then sent to the plugin.
  void volumeControl(std::optional<int64_t> level);
  void reset();

  double castVolume() const { return _castVolume; }

 private:
  double _castVolume = 0;
};

// The cast mode a start asks for: 0 mirror, 1 extend (AirPlay).
class CastModeViewModelBase : public device_link::BaseViewModel {
 public:
  // Back to mirror, unless a mode change causes the stop.
  void reset();

  int32_t castMode() const { return _castMode; }
  bool isChangingMode() const { return _isChangingMode; }

 protected:
  explicit CastModeViewModelBase(std::string tag) : tag_(std::move(tag)) {}

  std::string tag_;
  int32_t _castMode = 0;
  bool _isChangingMode = false;
};

class WirelessModeViewModel : public CastModeViewModelBase {
 public:
  static WirelessModeViewModel& instance();
  static void getCurrState(const std::optional<ScreenStateEntity>& state);

  void onMirrorModeCheckBoxClick() { changeCastMode(0); }
  void onExtendModeCheckBoxClick() { changeCastMode(1); }
  // Not casting: takes the mode. Casting: stops the cast in the mode it runs
  // in, then takes the mode and starts the same code again 500 ms later; a
  // failed stop keeps the mode.
  void changeCastMode(int32_t mode);

  WirelessModeViewModel() : CastModeViewModelBase("QZWirelessModeVM") {}
};

// The same for the host-driven casting page.
class WirelessFeModeViewModel : public CastModeViewModelBase {
 public:
  static WirelessFeModeViewModel& instance();
  static void getCurrState(const std::optional<ScreenStateEntity>& state);

  // Not casting: takes the mode. Casting: stops the cast with `code` in the
  // mode it runs in, then takes the mode and runs `restart` 500 ms later; a
  // failed stop keeps the mode.
  void changeCastMode(int32_t mode, bool isCasting, const std::string& code, std::function<void()> restart);

  WirelessFeModeViewModel() : CastModeViewModelBase("QZWirelessFeModeVM") {}
};

// Tests: fresh models.
void resetWirelessStateViewModelsForTest();
