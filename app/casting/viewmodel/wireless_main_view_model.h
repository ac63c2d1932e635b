#pragma once
// The whole state of the casting window's main page and its main road: a
// typed (or suggested) cast code is looked up through the plugin, a box busy
// with another cast is confirmed with the user, the cast starts, and the
// states the plugin reports move the page between its scenes. Further boxes
// can join the cast; boxes can be suggested from the user's meetings.
//
// Lists hold shared entries: one entry can sit in several lists at once, and
// entries are the same box when their cast codes are equal.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/casting/logic/wireless_logic.h"
#include "app/casting/model/calendar_records.h"
#include "app/casting/model/wireless_device_item_entity.h"
#include "app/devices/models/base_view_model.h"
#include "platform/engine/scheduler.h"

class MultimediaInviteAckNotifyProcess;

class WirelessMainViewModel : public device_link::BaseViewModel {
 public:
  enum class ViewType { SCENE_INPUT_CODE, SCENE_SELECT_SUG_DEVICES, SCENE_CASTING, SCENE_CAST_GUIDE };
  using Entry = std::shared_ptr<WirelessDeviceItemEntity>;
  using Entries = std::vector<Entry>;

  static constexpr int64_t kCastingDevicesRefreshMs = 10000;
  static constexpr int64_t kSugDevicesRefreshMs = 300000;
  static constexpr int64_t kCalendarWindowS = 600;
  static constexpr int64_t kDefaultRemoteCount = 5;

  static WirelessMainViewModel& instance();
  // The plugin's states, as the casting logic's listeners.
  static void onCurrState(const std::optional<ScreenStateEntity>& state) { instance().getCurrState(state); }
  static void onChildCurrState(const std::optional<ScreenStateEntity>& state) {
    instance().getChildCurrState(state);
  }
  // Tests: a fresh model, its timers stopped.
  static void resetForTest();

  ~WirelessMainViewModel() override;

  // Page start and the typed code.
  QCoro::Task<void> onWirelessMainPageInitState(LaunchWireLessMainPageParam param);
  void autoConnect(const std::string& code);
  // Digits only, at most six: "1234" gives "123 4"; anything else gives "".
  static std::string checkCodeAndAmend(const std::optional<std::string>& code);
  void codeInputChange(const std::string& text);
  void initContext(QWidget* context);
  void stopTimer();

  // The main road.
  void onCastBtnTap();
  void checkAndStartMainScreen(const std::string& code, bool showCheckAlert = true);
  Entries getAllScreens() const;
  std::string getMainScreenCode() const;
  void getCurrState(const std::optional<ScreenStateEntity>& state);
  void getChildCurrState(const std::optional<ScreenStateEntity>& state);
  void updateViewType(ViewType viewType);
  void onMainScreenDeviceStatusTap();
  int64_t toCastDeviceNumInSceneInputCode() const;
  // Rebuild key of the code-input scene's cast button: the count's hash, exclusive-or the
  // starting and the complete flag's (1231 when set, 1237 when not).
  size_t listenAttributesInSceneInputCode() const;

  // Added boxes and stopping.
  void onClickAppendScreenBtn();
  void onSearchResultChange(const Entry& row, const std::string& text, const Entries& results);
  void onSearchItemClick(const Entry& row, const std::optional<SearchResultItemData>& target);
  bool checkContainsSearchItem(const SearchResultItemData& target) const;
  void onDeleteAppendDevice(const Entry& row);
  void appendOneDeviceWhenCasting(const Entry& entry);
  void onDeleteOneDeviceWhenCasting(const Entry& entry);
  void onOneInCastingDeviceTap(const Entry& entry, bool isMainScreen);
  void onCastDevicesInMeetingItemTap(const Entry& entry);
  int64_t selectedAppendDevicesCount() const;
  void stopAllScreenAndQueryLocations(bool queryLocations = true, bool reset = true, bool stopMivoScreen = true);
  void stopAllScreens();
  void cancelScreen();
  void onCancelCastBtnClick();

  // Suggestions from the user's meetings.
  void queryCalendarLocations(bool switchScene);
  void onSugDeviceItemTap(const Entry& entry);
  int64_t selectedSugDevicesCount() const;
  // Rebuild key of the suggestion scene.
  size_t listenAttributesInSceneSelectSugDevices() const;

  const Entries& appendDevices() const { return _appendDevices; }
  const Entries& castDevicesInMeeting() const { return _castDevicesInMeeting; }
  const Entries& sugDevices() const { return _sugDevices; }
  const Entries& selectedDevices() const { return _selectedDevices; }
  const Entries& toSearchDevices() const { return _toSearchDevices; }
  bool isCasting() const { return _isCasting; }
  bool isStartCasting() const { return _isStartCasting; }
  ViewType viewType() const { return _viewType; }
  bool codeInputComplete() const { return _codeInputComplete; }
  MainDeviceQueryState mainDeviceQueryState() const { return _mainDeviceQueryState; }
  const std::optional<LaunchWireLessMainPageParam>& launchParam() const { return _launchParam; }
  bool sugDevicesTimerRunning() const { return _sugDevicesTimer != 0; }
  bool castingDevicesTimerRunning() const { return _castingDevicesTimer != 0; }
  // Shows the two-button question in the page; Confirm runs `onConfirm`.
  // Without a page nothing is shown.
  void confirm(const std::string& text, std::function<void()> onConfirm);

 private:
  WirelessMainViewModel();

  int64_t remoteCount() const;
  std::string _findMainScreenCode() const;
  void _startMainScreen(const std::string& code);
  QCoro::Task<void> _checkAndStartMainScreen(std::string code, bool showCheckAlert);
  QCoro::Task<void> _codeInputFinish(std::string code);
  QCoro::Task<void> searchOtherCastDevices(Entry entity);
  void _initTcp();
  void _updateSelectedDeviceOne(const SearchResultItemData& record);
  bool _checkSelectedDeviceBusy() const;
  void _updateCastStateInSelectedDevices(const std::string& code, bool retry, std::optional<bool> success);
  void _onCurScreenCastStartSuccess();
  void _onCurScreenCastStartFail(const std::optional<ScreenStateEntity>& state);
  void _startAppendScreen();
  Entries getAppendScreens() const;
  void _appendScreen(const Entry& entry);
  void _stopAllScreens(const std::string& code);
  void _clearRowPick(const Entry& row);
  void _reset();
  void _clearCodeInputData();
  void _clearSuggestionData();
  void _clearCastingData();
  void _startRefreshCastingDevicesTimer();
  void _stopRefreshCastingDevicesTimer();
  void _refreshCastingDevices();
  void _startRefreshSugDevicesTimer();
  void _stopRefreshSugDevicesTimer();
  QCoro::Task<void> _queryCalendarLocations(bool switchScene);
  QCoro::Task<void> queryCalendarLocationsSuccess(QeCalLocationListResult result, bool switchScene);
  void queryCalendarLocationsError(const std::string& error);

  QPointer<QWidget> _context;

 public:
  // The main box of the code-input scene.
  MainScreen mainScreen;

 private:
  Entries _appendDevices;
  Entries _castDevicesInMeeting;
  Entries _sugDevices;
  Entries _selectedDevices;
  bool _isCasting = false;
  bool _isStartCasting = false;
  ViewType _viewType = ViewType::SCENE_INPUT_CODE;
  bool _codeInputComplete = false;
  std::optional<LaunchWireLessMainPageParam> _launchParam;
  engine::TimerId _castingDevicesTimer = 0;
  engine::TimerId _sugDevicesTimer = 0;
  MainDeviceQueryState _mainDeviceQueryState = MainDeviceQueryState::UNKNOWN;
  Entries _toSearchDevices;
  std::shared_ptr<MultimediaInviteAckNotifyProcess> _inviteAckNotifyProcess;
  // Ends the model's pending coroutines' interest in it when it is replaced.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::string toString(WirelessMainViewModel::ViewType value);

// The state listeners of the casting main page's classes, in the order they
// hear states, for WirelessLogic::initWirelessModule.
WirelessPageListeners wirelessMainPageListeners();
