#pragma once
// The facade every part of the device linkage calls. It holds the window's
// command channel once the start-up hands it over (init); before that each
// operation does what its comment says for "no channel".
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/device_link_info.h"

namespace device_link {

class SmartDeviceLinkCommandChannel;
struct CastCodeEvent;

class LinkChannel {
 public:
  // What a channel that gave no sequence number reports.
  static constexpr int64_t kNoSeq = -1000;

  static LinkChannel& getInstance();

  // Stores the channel and installs its notify callback: the waiting request
  // is completed first, then the event is dispatched.
  void init(std::shared_ptr<SmartDeviceLinkCommandChannel> channel);
  SmartDeviceLinkCommandChannel* channel() const { return channel_.get(); }
  // Where dispatched events go (the operation dispatcher of the window).
  using Dispatch = std::function<void(const DeviceEventEntity& event)>;
  void setDispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }

  // Function 7 and its answer, at most 5 s (TimeOutException).
  QCoro::Task<DeviceEventEntity> startLinkSmartDevice();
  // The number of the function-7 request (kNoSeq when none).
  // No channel: NoCommandChannelError, as for every operation with a result.
  QCoro::Task<int64_t> startLinkQeTV();
  QCoro::Task<int64_t> qetvOperationWithData(int64_t funcId, std::string data);
  // The number, none when the channel gave none.
  QCoro::Task<std::optional<int64_t>> qetvOperation(int64_t funcId);
  QCoro::Task<AuthDeviceInfo> reRequestConfirm();
  // The number of the function-7 request, -1 when there is none; -1 with no
  // channel.
  QCoro::Task<int64_t> linkSmartDeviceByCode(std::string code);

  // No channel: nothing.
  void quitLink(int64_t reason);
  void shareConfInfo(const nlohmann::ordered_json& map);
  void startCastCode(const CastCodeEvent& event);
  // Only logs: this client forwards nothing.
  void finishAddCallItemActivity();
  // With a trace id (of the feedback page open on the device): the
  // smart-device event "close_feedback_page" {"trace_id", "finish": true},
  // and the id is emptied. Without one, or without a channel, it only logs.
  void finishFeedbackActivity(std::string& traceId);
  // The host opens the feedback page of the device's survey `traceId`.
  void startFeedbackPage(const std::string& traceId);
  // The survey was submitted: the page closes with the device's code; on
  // 200 the trace id is emptied.
  void onSubmitFeedbackFinish(int64_t funcSeq, int64_t resCode, std::string& traceId);
  // The host opens its member picker over the meeting's members (the JSON
  // text of their identities); its answer comes back as "add_members_reply".
  void startAddCallItemActivity(const std::string& memberList, bool isEncrypt);
  void queryEmployeeName(const std::string& imidListJson);
  void notifyNativeFrontIsReady();
  // A toast of a non-empty text (while there is a channel); "" at once
  // after logging for an empty one.
  QCoro::Task<std::string> showToast(std::optional<std::string> content);

  // UnimplementedError on this client; "" (an empty failure) with no channel
  // for getDeviceInfo.
  QCoro::Task<std::optional<nlohmann::ordered_json>> getDeviceInfo();
  QCoro::Task<std::string> encryptReportJson(std::string json);
  QCoro::Task<std::string> decryptReportResponse(std::string response);

  // Base64 of UTF-8, blanks removed; "" (and an error line) for "".
  static QCoro::Task<std::string> decryptData(std::string data);

 private:
  LinkChannel();
  SmartDeviceLinkCommandChannel& require() const;

  std::shared_ptr<SmartDeviceLinkCommandChannel> channel_;
  Dispatch dispatch_;
};

}  // namespace device_link
