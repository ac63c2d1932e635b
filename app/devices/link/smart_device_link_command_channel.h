#pragma once
// The protocol object behind LinkChannel: linking by the code a room device
// shows (two HTTP calls to the device service, then device function 7),
// the authorisation and its renewal, requests as device events, and the
// smart-device events to the host that only the host can serve.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/devices/link/base_device_notify_processor.h"
#include "app/devices/link/device_link_info.h"

namespace device_link {

struct CastCodeEvent;

inline constexpr char kDeviceIdPath[] = "/sdevice/get_device_id";
inline constexpr char kAuthConfirmPath[] = "/gecs/auth/confirm";
inline constexpr char kWrongCodeMessage[] = "会议码错误，请重新输入";

class SmartDeviceLinkCommandChannel : public BaseCommandChannel {
 public:
  using NotifyCallback = std::function<void(const DeviceEventEntity& event)>;
  using ShareConfInfoHook = std::function<void(const Json& map)>;

  // The default domain of the device service; empty: the host's own address.
  static inline std::string gatewayDomain;

  explicit SmartDeviceLinkCommandChannel(EventBus& eventBus);

  // Every device event that passed the screening.
  NotifyCallback notifyCallback;
  // Opens the meeting detail for a map of meeting fields.
  ShareConfInfoHook shareConfInfoHook;

  // Looks the device up, authorises, stores the link and sends function 7:
  // its sequence number. DeviceLinkException(-1, …) for a wrong code or a
  // refused authorisation; HTTP failures and answers that are no JSON object
  // pass through.
  QCoro::Task<std::optional<int64_t>> linkSmartDeviceByCode(std::string code);
  // DeviceLinkException(-1, …) for any "code" but 200 (also a missing one).
  QCoro::Task<SmartDeviceInfoBean> getDeviceId(std::string code);
  // Stores the token and the device uid of an accepted authorisation; the
  // link keeps its previous values otherwise.
  QCoro::Task<AuthDeviceInfo> authConfirm(SmartDeviceInfoBean bean);
  // authConfirm with the device id and agent id of the current link.
  QCoro::Task<AuthDeviceInfo> reRequestConfirm();

  // A request of this client: function type 1, the current user as sender,
  // the link's token and `data` in Base64.
  QCoro::Task<CDeviceEventEntity> createRequest(int64_t funcId, std::string data);
  QCoro::Task<std::optional<int64_t>> startLinkQeTV();
  QCoro::Task<std::optional<int64_t>> qetvOperation(int64_t funcId);
  QCoro::Task<std::optional<int64_t>> qetvOperationWithData(int64_t funcId, std::string data);

  // Nothing on this client.
  void quitLink(int64_t reason) {}
  void shareConfInfo(const Json& map);
  // The smart-device event "wireless_screen" with the event's JSON.
  void startCastCode(const CastCodeEvent& event);

  void onDeviceEventNotifyResponse(const CDeviceEventEntity& event) override;
};

}  // namespace device_link
