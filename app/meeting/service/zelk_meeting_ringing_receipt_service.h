#pragma once
// Ringing receipts: the callee's client confirms that it rings, and the
// caller's client waits for each callee's confirmation. A callee that neither
// confirms nor answers within the configured wait, and whose mobile client is
// online, is forwarded to a telephone call; the forward the service then
// announces is carried out in the RTC engine here. Never for encrypted
// conferences, and only for users allowed to call telephones.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/meeting/service/zelk_meeting_base_service.h"
#include "platform/engine/scheduler.h"

class ZelkMeetingRingingReceiptService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "RingingReceiptService";
  static constexpr int64_t kTransPstnPauseMs = 100;

  // One batch of called members; `uids` shrinks as they are accounted for.
  struct WaitingReceipt {
    std::vector<int64_t> uids;
    engine::TimerId timer = 0;
  };

  ~ZelkMeetingRingingReceiptService() override;

  void startMemberRingingReceiptTimer(std::vector<int64_t> uids);
  // Sends "ringing" for the current conference, whatever `status` says.
  QCoro::Task<void> reportRingingReceipt(
      MultimediaStatusStatus status = MultimediaStatusStatus::ringing);
  void handleEndConfState();

  void onJoinNotify(const MultimediaJoinNotify& notify) override;
  void onLeaveNotify(const MultimediaLeaveNotify& notify) override;
  void onRejectNotify(const MultimediaRejectNotify& notify) override;
  void onManageNotify(const MultimediaManageNotify& notify) override;
  void onStatusNotify(const MultimediaStatusNotify& notify) override;

  bool _isValidConditionWithCid(int64_t cid) const;
  void _removeWaitingReceiptMember(int64_t uid);
  QCoro::Task<void> _startTryForwardToPSTN(std::vector<int64_t> uids);
  QCoro::Task<void> _handleTransPstnManageNotify(std::shared_ptr<Conference> conference,
                                                 MultimediaManageNotify notify);

  std::vector<std::shared_ptr<WaitingReceipt>> waitingReceipts;
};
