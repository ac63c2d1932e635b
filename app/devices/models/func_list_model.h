#pragma once
// The linked device's state as it reports it in answer to function 7: the
// main functions the entrance page offers, the device's state code, its cast
// code and the call that rings on it. It opens the manage-meeting page while
// the device is in a meeting, hands the device's meeting information to the
// current-conference model, and answers or rejects calls for the device.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/global.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/models/base_view_model.h"
#include "app/devices/models/cur_conf_info_states.h"
#include "app/services/event_bus.h"

namespace device_link {

// One main function of the entrance page: 1 start a video meeting, 2 join
// by PIN or meeting id, 3 cast, 4 start an encrypted video meeting.
struct QeTvFuncEntity {
  bool enable = false;
  int64_t id = 0;
  // The device's function ids that fell into this group, as they came.
  std::vector<int64_t> realFuncId;
  // Only on group 1: the encrypted-meeting entity shown with it.
  std::shared_ptr<QeTvFuncEntity> assistQeTvFuncEntity;
  std::string toString() const;
  bool operator==(const QeTvFuncEntity& other) const;
};

// The call that rings on the device. `callLine`: 0 none, 1 a call, 2 a
// second call during a meeting.
struct IncomingEntity {
  int64_t callLine = 0;
  bool isCasting = false;
  std::string inviterName = "未知联系人";
  bool isEncrypted = false;
  int64_t callMediaType = 2;
  std::optional<MemberEntity> inviter;
  int64_t inviterImid = 0;
};

// The arguments of the incoming-call pages.
struct InComingCallArgument {
  bool isSecondCall = false;
  // "InComingCallArgument{isSecondCall: true}".
  std::string toString() const;
};

struct HasNewCallState {
  bool hasNewCall = false;
};
struct IsCastingNewCallState {
  bool isCastingNewCall = false;
};
struct IncomingInviterNameState {
  std::string name;
};
struct NumbersInCall {
  int64_t count = 1;
};
struct TpCodeState {
  std::string code;
};
struct FuncListInUIState {
  std::vector<QeTvFuncEntity> funcList;
};
struct TvStateEntity {
  static constexpr int64_t kNone = -1000;
  explicit TvStateEntity(int64_t resCode);
  int64_t resCode = kNone;
};

class FuncListModel : public BaseViewModel,
                      public QeTvConfChangeListener,
                      public QueryMemberInfoListener {
 public:
  // Device functions: 7 functions and state, 15 answer, 16 answer a second
  // call (ending the meeting), 27 answer while casting, 17 reject.
  static constexpr int64_t kGetFuncId = 7;
  static constexpr int64_t kAnswerFuncId = 15;
  static constexpr int64_t kAnswerSecondFuncId = 16;
  static constexpr int64_t kRejectFuncId = 17;
  static constexpr int64_t kAnswerWhileCastingFuncId = 27;
  // Device states.
  static constexpr int64_t kStateIdle = 200;
  static constexpr int64_t kStateInMeeting = 17001;
  static constexpr int64_t kStateFree = 17002;
  static constexpr int64_t kStateFreeToo = 17003;
  static constexpr int64_t kStateRinging = 17004;
  static constexpr int64_t kStateSecondCall = 17005;
  static constexpr int64_t kStateRingingToo = 17006;

  static FuncListModel& instance();

  // Empty ids: the default functions 12, 30, 24 and 18, disabled; otherwise
  // these, enabled. No notify.
  void init(const std::vector<int64_t>& realdIds = {});
  // Groups the device's function ids into the entrance page's entities:
  // group 1 (with group 4 as its assist, or group 4 alone), then 2, then 3.
  static std::vector<QeTvFuncEntity> _processRealFuncId(const std::vector<int64_t>& funcIds,
                                                        bool enable = true);

  void onGetQeTvDeviceEvent(const DeviceEventEntity& entity);
  void updateFuncListFromServer(const DeviceEventEntity& entity);
  void updateCastCodeFromServer(const std::string& code);
  void tvStateChange(int64_t code, std::optional<int64_t> funcSeq);
  void processFuncIds(const std::vector<int64_t>& ids);
  QCoro::Task<void> processConfManageNotify(std::optional<std::string> data);
  QCoro::Task<void> processConfInfoAndConfMedia(DeviceEventEntity entity);
  void beginStartConf();
  // The call card's answer and hang-up; `label` names the button.
  void processJoinBtnTap(const std::string& label);
  void processRejectBtnTap(const std::string& label);

  void onConfCancelNotify() override;
  void onSecondCallEnd() override;

  Held<HasNewCallState> hasNewCallState;
  Held<IsCastingNewCallState> isCastingNewCallState;
  Held<IncomingInviterNameState> incomingInviterNameState;
  Held<NumbersInCall> numbersInCall;
  Held<TpCodeState> tpCodeState;
  Held<FuncListInUIState> funcListInUIState;
  Held<TvStateEntity> tvStateEntity;
  IncomingEntity incomingEntity;

  // The start values, as a new model has them (tests).
  void reset();

 private:
  FuncListModel();
  QCoro::Task<void> answer(int64_t funcId, std::string label);

  std::vector<EventBus::Subscription> subscriptions_;
};

}  // namespace device_link
