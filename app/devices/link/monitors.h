#pragma once
// What the user does with the linked device and how the device answers,
// turned into reports of the device-link log: one click report per decision
// outside a meeting, one report per meeting with every management action
// and the device's answer to it, and an alarm for every unexpected answer.
// None of them changes the link or the meeting.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/global.h"
#include "app/devices/link/linkage_records.h"
#include "app/devices/link/local_log.h"

namespace device_link {

enum class JoinConfType { unknown, accept, end_and_accept, end_cast_and_accept, tv_join_n };
enum class EndConfType { unknown, end_self, end_all, end_and_accept_second, tv_call_end_n };
// "JoinConfType.<value>", "EndConfType.<value>".
std::string toString(JoinConfType type);
std::string toString(EndConfType type);

class OpInConfMonitor : public QeTvConfChangeListener {
 public:
  static constexpr char kReportId[] = "12001.1.8";
  static OpInConfMonitor& instance();

  // Keyed by the request's number, else "<type>-<now>"; the same key
  // replaces the earlier action in its first place.
  void addConfManageOperation(const std::string& type, std::optional<int64_t> funcSeq = {},
                              std::optional<std::vector<int64_t>> members = {},
                              std::optional<int64_t> subType = {});

  void clickChangeModeButton(const std::string& mode, std::optional<int64_t> funcSeq);
  void clickVolumeSlider(std::optional<int64_t> funcSeq);
  void clickPageSlider(std::optional<int64_t> funcSeq);
  void clickToggleCameraMute(bool close, std::optional<int64_t> funcSeq);
  void clickToggleMute(bool close, std::optional<int64_t> funcSeq);
  void clickStartAddMemberPage();
  void clickMuteAll(std::optional<int64_t> funcSeq);
  void clickUnMuteAll(std::optional<int64_t> funcSeq);
  void clickToggleHideInfoBar(bool hide, std::optional<int64_t> funcSeq);
  void clickToggleChatPopState(bool open, std::optional<int64_t> funcSeq);
  void clickBatchCall(std::optional<int64_t> funcSeq);
  void clickToggleLock(bool lock, std::optional<int64_t> funcSeq);
  void clickSmartRecord(std::optional<int64_t> funcSeq);
  void clickLeaveConf(std::optional<int64_t> funcSeq);
  void clickCancelConf(std::optional<int64_t> funcSeq);
  // A member-menu entry by its label; labels of no action record nothing.
  void clickMemberManageAction(const std::string& label, std::optional<int64_t> memberId,
                               std::optional<int64_t> funcSeq);

  // The device's answer: its code and the time it took, on the action sent
  // with the same number.
  void onGetLinkProtocolResponse(const DeviceEventEntity& entity);
  void onTvSelfJoinNotify() override;
  // The incoming-call dialog's choice; hanging up to answer reports the
  // running meeting (`confId`, `connectTime`) at once.
  void clickAcceptOrEndCall(const std::string& label, int64_t confId, int64_t connectTime);
  // The meeting ended: reported and emptied, unless its id is 0, which
  // reports nothing and keeps what was recorded.
  void processConfCancel(int64_t confId, int64_t connectTime);
  // Back to no meeting and nothing recorded, as a new engine starts (tests).
  void reset() { _resetState(); }

  JoinConfType joinConfType() const { return joinConfType_; }
  EndConfType endConfType() const { return endConfType_; }
  const std::vector<std::pair<std::string, ConfManageOperation>>& operations() const {
    return operations_;
  }

 private:
  OpInConfMonitor() = default;
  void _uploadReport(int64_t confId, int64_t connectTime);
  void _resetState();

  JoinConfType joinConfType_ = JoinConfType::unknown;
  EndConfType endConfType_ = EndConfType::unknown;
  int64_t reportedConfId_ = 0;
  std::vector<std::pair<std::string, ConfManageOperation>> operations_;
};

class OpMonitor {
 public:
  static OpMonitor& instance();
  void uploadReport();
  void uploadReportWithSource(const std::string& reportId, int64_t source);
  // The incoming-call dialog's button: the meeting monitor first, then
  // "12001.1.10" (first line) or "12001.1.11" (second line).
  void clickAcceptOrEndCall(const std::string& label, int64_t confId, int64_t connectTime);
};

class OpNotInConfMonitor {
 public:
  static OpNotInConfMonitor& instance();
  // Joining a meeting by PIN.
  void clickIntoConf();
};

class AlarmMonitor : public CreateConfListener {
 public:
  // A text setting of the device-link log.
  static inline std::string alarmToken = "p2p_cmd_alarm";
  // Made by the window's start-up; joins the create-meeting listeners.
  static AlarmMonitor& instance();
  static std::string funcId2Description(std::optional<int64_t> funcId);
  // Codes the device answers in normal operation.
  static bool isExpectedCode(int64_t code);

  QCoro::Task<void> onGetLinkProtocolResponse(DeviceEventEntity entity);
  QCoro::Task<void> onGetManageCallOpProtocolResponse(DeviceEventEntity entity,
                                                      ConfManageResponseBean response);
  void onCreateConfTimeout(int64_t startConfType) override;

 private:
  AlarmMonitor();
  QCoro::Task<void> alarm(DeviceEventEntity entity, std::string detail);
};

}  // namespace device_link
