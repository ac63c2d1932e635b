#pragma once
// The casting state behind the host-drawn casting window: the host draws the
// window and drives the casts, this model keeps what that logic needs (the
// main box, the boxes cast to, the boxes whose status the host polls) and
// reports every polled box's status to the host each 10 s.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/casting/logic/wireless_logic.h"
#include "app/casting/model/cast_request.h"
#include "app/casting/model/wireless_device_item_entity.h"
#include "app/devices/models/base_view_model.h"
#include "platform/engine/scheduler.h"

class MultimediaInviteAckNotifyProcess;

class WirelessFeMainViewModel : public device_link::BaseViewModel {
 public:
  static constexpr int64_t kStatusPollingMs = 10000;

  static WirelessFeMainViewModel& instance();
  // The plugin's states, as the casting logic's listeners.
  static void onCurrState(const std::optional<ScreenStateEntity>& state) { instance().getCurrState(state); }
  static void onChildCurrState(const std::optional<ScreenStateEntity>& state) {
    instance().getChildCurrState(state);
  }
  // Tests: a fresh model, its timer stopped.
  static void resetForTest();

  ~WirelessFeMainViewModel() override;

  // Page start: the casting module as the host-driven variant, the invite
  // receivers, the polling timer and the page-opened report.
  void onWirelessFeMainPageInitState(const LaunchWireLessMainPageParam& param);
  void onWirelessFeMainPageDispose();
  void startStatusPollingTimer();
  void stopStatusPollingTimer();

  void getCurrState(const std::optional<ScreenStateEntity>& state);
  void getChildCurrState(const std::optional<ScreenStateEntity>& state);

  // Empty codes are ignored.
  void addCastingDevice(const std::string& code);
  void removeCastingDevice(const std::string& code);
  // Looks the code up at once and polls it from then on.
  void addStatusPolling(const std::string& code);
  void removeStatusPolling(const std::string& code);
  void removePollingAll();

  void updateMainScreenName(const std::string& name);
  const std::string& getMainScreenName() const { return _mainScreenInfo.roomName; }
  void updateMainScreenCode(const std::string& code);
  void updateMainScreenShareAudio(bool shareAudio);
  // An empty address keeps the one known.
  void updateMainScreenIp(const std::string& ip);
  void updateMainScreenIpForCastCode(const std::string& code);
  std::string _getDeviceIp(const std::string& code) const;

  // The boxes cast to, counted only while the main box is.
  size_t queryCastingDeviceNum() const;
  // True as soon as one of the codes is polled and its box is busy.
  bool isTargetDevicesContainsCasting(const std::vector<std::string>& codes) const;
  // Asks the plugin; fails when it knows no box of that code.
  QCoro::Task<bool> isCodeCastingByCheckFromMivo(std::string code);

  bool isCasting() const { return _isCasting; }
  const CastScreenInfo& mainScreenInfo() const { return _mainScreenInfo; }
  const std::string& mainScreenIp() const { return _mainScreenIp; }
  const std::set<std::string>& castingDevices() const { return _castingDevices; }
  const std::map<std::string, WirelessDeviceItemEntity>& pollingDevices() const { return _pollingDevices; }
  bool isPolling() const { return _statusPollingTimer != 0; }

  // The host's device status of a box's "box_status", as the lookup's
  // answer gives it (cast_receiver::deviceStatusOfBox).
  static int64_t hostDeviceStatusOf(const std::optional<std::string>& boxStatus);

 private:
  WirelessFeMainViewModel() = default;

  void _initTcp();
  void _refreshCastingDevices();
  void _refreshOne(const std::string& code);
  void _onGetSearchResponse(const SearchResultEntity& result);
  void _onMainScreenCastStart(const std::optional<ScreenStateEntity>& state);
  void _reset();
  // The receiver box's control link: opened for the main cast only with the
  // link's key, closed with the cast.
  QCoro::Task<void> _socketForStartCast(std::string code);
  void _socketForStopCast();

  bool _isCasting = false;
  std::map<std::string, WirelessDeviceItemEntity> _pollingDevices;
  engine::TimerId _statusPollingTimer = 0;
  CastScreenInfo _mainScreenInfo;
  std::string _mainScreenIp;
  std::set<std::string> _castingDevices;
  std::shared_ptr<MultimediaInviteAckNotifyProcess> _inviteAckNotifyProcess;
  // Lookups still in flight must not touch a model the tests replaced.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The host-driven page's state listeners, in the order they hear states,
// for WirelessLogic::initWirelessModule.
WirelessPageListeners wirelessFeMainPageListeners();
