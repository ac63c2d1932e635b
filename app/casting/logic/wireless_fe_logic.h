#pragma once
// The second casting page's logic: it tells the host what becomes of every
// added box, and reaches the audio-driver calls for the page's commands.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/casting/logic/wireless_logic.h"
#include "app/casting/model/booking_records.h"
#include "app/casting/model/casting_host_records.h"
#include "app/casting/model/invite_response_entity.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/model/data/invite_records.h"

class WirelessFeLogic : public MultimediaInviteAckNotifyDelegate {
 public:
  // Made on first use: started by hand (0), the code typed (1).
  static WirelessFeLogic& instance();
  // The same instance, for the invite-ack process's weak listener list.
  static std::shared_ptr<WirelessFeLogic> shared();

  int64_t startType() const { return startType_; }
  int64_t castCodeType() const { return castCodeType_; }

  // The main box's state as the host's cast events: started (200000), no
  // screen-recording right (4009) or ended; nothing while a mode change
  // stops and restarts the cast. Defined with the host-driven page's models.
  static void getCurrState(const std::optional<ScreenStateEntity>& state);
  void setStartType(int64_t type) { startType_ = type; }
  void setCastCodeType(int64_t type) { castCodeType_ = type; }

  // An added box's state as a "device_status_change" of the host: casting
  // (200) and ended (200001) are 0; 199999 and 4009 send nothing.
  static void getChildCurrState(const std::optional<ScreenStateEntity>& state);
  // The host's device status for an added box's state other than 200.
  static int64_t deviceStatusOf(const std::optional<ScreenStateEntity>& state);

  // Stops every cast of the host-driven page in its running mode, without
  // asking; failures are logged. Defined with that page's models
  // (wireless_fe_main_view_model.cpp), which hold the code and the mode.
  static void stopConnectDirectly();
  // The host's "start_connect": a busy box is replaced only once the user
  // confirms; the host hears how the start ended.
  static QCoro::Task<void> startConnect(StartConnectRequestParam param);
  static QCoro::Task<void> _startConnectDirectly(int64_t mode, std::string code, std::string name, bool shareAudio,
                                                 std::vector<std::string> otherCodes);
  // The further boxes of a started cast, added in one call; logged also
  // when there are none.
  static void _startAppendScreen(const std::vector<std::string>& codes);
  // The host's "mode_change": restarts a running cast in the new mode, with
  // the same box, room and audio sharing.
  static void modeChange(std::optional<int64_t> mode);
  // The host's "add_device": a busy box is added once the user confirms.
  static QCoro::Task<void> addDevice(AddDeviceRequest request);
  static void _startRemoteDeviceDirectly(const std::string& code);
  // The host's "stop_connect": with several boxes cast to, asks first.
  static QCoro::Task<void> stopConnect();
  // The computer sleeps: a mirror cast stops, an extend cast goes on.
  static void osSleep();
  // The host's "close_window": while casting, asks, then stops and closes.
  static QCoro::Task<void> closeWindow();
  // The host's "remove_device": {"cast_code", "code": true}, or {} for "".
  static nlohmann::ordered_json removeDevice(const std::string& code);

  // The host's "init_context": its record back, "cast_status" telling
  // whether the window casts to a main box now.
  static InitContextParam initContext(InitContextParam param);
  // The host's "search": a key is looked up through the plugin (3 s); a
  // failure or no result answers "code" 0; no key looks nothing up.
  static QCoro::Task<SearchResponse> search(SearchRequest request);

  // The host's "status_polling": the box is looked up at once and polled
  // from then on; "remove_status_polling" and "remove_polling_all" end it.
  static void statusPolling(const StatusPollingRequest& request);
  static void removeStatusPolling(const StatusPollingRequest& request);
  static void removePollingAll();

  // The host's "get_device_projection_code": the devices' cast codes, or
  // the asked devices back with the failing code (500 without devices or
  // on any failure).
  static QCoro::Task<QueryDeviceCastCodeResponseParam> getDeviceProjectionCode(QueryDeviceCastCodeRequestParam request);

  // The host's "get_meetingroom_list": the rooms of the current meetings
  // with a free cast code first, then at most six booked rooms without;
  // {"data": null} on any failure.
  static QCoro::Task<GetMeetingRoomListResponse> getMeetingRoomList();
  // The host's "invite": invites the room's device into the meeting and
  // tells the host the device's status ("conf_device_status_change").
  static QCoro::Task<InviteResponse> invite(InviteRequest request);
  // The device's status in the invitation's answer, 0 when it is not there.
  static int64_t _queryDeviceStatusFromInviteResponse(const std::string& deviceId, const InviteResponseEntity& reply);
  // The host's "cancel_invite".
  static QCoro::Task<CancelInviteResponse> cancelInvite(CancelInviteRequest request);
  // A device answered an invitation: the host hears its new status.
  void onInviteAckNotify(const MultimediaInviteAckNotify& notify) override;

  engine::Future<void> setShareAudioStatus(bool status) { return WirelessLogic::setShareAudioStatus(status); }
  engine::Future<int64_t> installAudioDriver() { return WirelessLogic::installAudioDriver(); }
  engine::Future<bool> uninstallAudioDriver() { return WirelessLogic::uninstallAudioDriver(); }
  engine::Future<bool> getAudioDriveStatus() { return WirelessLogic::getAudioDriveStatus(); }

 private:
  WirelessFeLogic(int64_t startType, int64_t castCodeType)
      : startType_(startType), castCodeType_(castCodeType) {}
  int64_t startType_;
  int64_t castCodeType_;
};
