#pragma once
// The casting main page's usage reports (local reports of type "click") and
// the reports of how its casts end.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/casting/logic/wireless_logic.h"
#include "app/casting/model/casting_host_records.h"

// What the main view model holds when a cast starts.
struct StartMainScreenFacts {
  bool inputCodeScene = true;
  bool castDevicesInMeetingEmpty = true;
  bool sugDevicesEmpty = true;
  bool anySuggestionTicked = false;
  size_t selectedDevices = 0;
  size_t selectedAppendDevices = 0;
};

class WirelessReport {
 public:
  static void onWirelessMainPageInit();
  static void clickToInputCode();
  static void clickAppendScreenBtn(bool casting);
  static void onRemoveOneDeviceWhenCasting();
  static void startMainScreen(const StartMainScreenFacts& facts);
  static void startMainScreenByMivo();
  static void clickStopScreenBtn();
  static void addRemoteDeviceToMivo();
  // 1: the cast code was bound to the calendar meeting, 2: it was not.
  static void secondWirelessWithoutInputCode(int64_t type);

  // The main box's and the added boxes' states.
  static void getCurrState(const std::optional<ScreenStateEntity>& state);
  static void getChildCurrState(const std::optional<ScreenStateEntity>& state);

  static void resetForTest();
};

// The second casting page's business reports, one per state.
class WirelessFeReport {
 public:
  static void reportWithOption(const std::string& code, int64_t opt, int64_t startType);
  // The current meeting holds a room TV or conference-room system.
  static void currentConfContainTvOrCisco();
  // A control the host draws was clicked; nothing for no event.
  static void clickEvent(std::optional<int64_t> event);
  // The host's own report; nothing without "rep_id", "click" when it names
  // no type.
  static void reportData(const ReportDataRequest& request);
  // A box was taken off the cast (option 4).
  static void removeDevice(const std::string& code, int64_t startType);
  static void getCurrState(const std::optional<ScreenStateEntity>& state);
  static void getChildCurrState(const std::optional<ScreenStateEntity>& state);
};
