#pragma once
// The linkage controller: the requests that control the meeting on the
// linked device (device function 19 with a conference-manage request) and
// the order in which the device's members are shown. The engine's one
// instance listens for changes of the device's conference.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/conference_member.h"
#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/global.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/linkage_records.h"

namespace device_link {

class DeviceLinkageLogic : public QeTvConfChangeListener {
 public:
  static constexpr int64_t kManageFuncId = 19;

  static constexpr int64_t kCreateConfFuncId = 12;
  static constexpr int64_t kJoinWithPinFuncId = 24;
  static constexpr size_t kPinLength = 9;

  // Made on first use, and then in Global::confListeners for good.
  static DeviceLinkageLogic& getInstance();

  // Joins the booked meeting of a nine-character PIN (function 24) and
  // guards the start; any other PIN only shows "PIN错误". The request's
  // number, none when nothing was sent.
  QCoro::Task<std::optional<int64_t>> intoConf(std::optional<std::string> pin, bool isMicMute,
                                               bool isCamClose);
  // Starts a video meeting with these members: accounts first, then phone
  // numbers. `funcId` 0 or less means 12. No guard.
  QCoro::Task<int64_t> startQeTvCall(int64_t funcId, std::vector<int64_t> imids,
                                     std::vector<std::string> phones);
  // The host's picker chose whom to call: function 12 with its list, awaited
  // up to 5 s ("会议发起失败" when that fails). Null or empty: "未选择联系人".
  QCoro::Task<void> makeCallWithMemberSet(std::optional<std::string> memberSetJson);
  // The host's picker chose whom to add: "add_member" with its list.
  QCoro::Task<std::optional<int64_t>> onAddMemberFinished(std::optional<std::string> memberSetJson);
  // Told when a start or join is asked for (the function-list model).
  std::function<void()> beginStartConf;

  // A conference-manage request with only `action`; the function sequence
  // number (LinkChannel::kNoSeq when none). NoCommandChannelError before the
  // window's start-up.
  QCoro::Task<int64_t> action(std::string action);
  // "gallery_page_set" with the page index.
  QCoro::Task<int64_t> setPageIndex(int64_t index);
  // Sends one conference-manage request; logs "control action=<json>".
  // `logSuffix` follows the request in the log line.
  QCoro::Task<int64_t> sendManageRequest(ConfManageRequestBean request, std::string logSuffix = "");

  // `action` for these members ({"imid", "state": 0} each).
  QCoro::Task<int64_t> actionMemberList(std::string action, std::vector<ConferenceMember> members);
  QCoro::Task<int64_t> actionMember(std::string action, ConferenceMember member);
  // A pin: the member with its master type (1 video, 2 shared screen).
  QCoro::Task<int64_t> actionMaster(std::string action, ConferenceMember member,
                                    int64_t masterType);
  // "volume_adjust" with the size as decimal text.
  QCoro::Task<int64_t> actionWithSize(int64_t size);
  // `action` with "enable" 1 or 0.
  QCoro::Task<int64_t> sendManageRequestWithActionAndEnable(std::string action, bool enable);
  // "add_member" for everyone ("batch_call").
  QCoro::Task<int64_t> sendManageRequestWithActionAndScene();

  // How long a meeting start may take before its listeners hear of a
  // time-out.
  static constexpr int64_t kCreateConfTimeoutMs = 15000;
  // A guard still running keeps running and fires on its own; a cancel ends
  // only the latest one.
  void startCreateConfTimeoutTimer();
  void cancelCreateConfTimeoutTimer();
  void cancelBeforeCreateConfTimeoutTimer();
  bool createConfTimeoutRunning() const { return createConfTimeoutTimer_.has_value(); }

  // The device's answer to a start or join: 200 and 10281 succeed; anything
  // else ends the guard, asks the device for its state and reports the
  // device's message.
  void onGetStartConfResponse(const DeviceEventEntity& event);
  void startCastCode(const CastCodeEvent& event);
  void onTvStateChange(int64_t stateCode, std::optional<int64_t> funcSeq) override;

  // Sorted by ConferenceMember::compareTo, then the first member with the
  // host's id moved to the front; the same list.
  static std::vector<ConferenceMember>& getSortedConfMembers(std::vector<ConferenceMember>& members,
                                                             double hostId);

  // The number of the meeting start in progress; -1000 when none.
  int64_t requestFuncSeq = -1000;
  // 1 create, 2 join by conference id, 3 join by invitation; -1 when none.
  int64_t startConfType = -1;

 private:
  DeviceLinkageLogic() = default;
  std::optional<uint64_t> createConfTimeoutTimer_;
  // Counts the guards started, so a replaced one that fires leaves the
  // latest one's reference alone.
  uint64_t createConfTimeoutGeneration_ = 0;
};

}  // namespace device_link
