#pragma once
// The hub of the meeting signalling of one engine: it tells the host which
// keys to forward, sends the meeting requests and reads their replies, and
// turns each notify into its record for every registered listener.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/light_im_commands.h"
#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/multimedia_command.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/services/base_command_processor.h"

// Every method does nothing unless a listener overrides it.
class ZelkMultiMediaProtocolProcessorDelegate {
 public:
  virtual ~ZelkMultiMediaProtocolProcessorDelegate() = default;
  // What the registration line names the listener by: its class, unless it says otherwise.
  virtual std::string description() const;
  virtual void onLightImMsgNotify(const LightMessageNotifyEntity&) {}
  virtual void onJoinNotify(const MultimediaJoinNotify&) {}
  virtual void onLeaveNotify(const MultimediaLeaveNotify&) {}
  virtual void onCreateNotify(const MultimediaCreateNotify&) {}
  virtual void onManageNotify(const MultimediaManageNotify&) {}
  virtual void onStatusNotify(const MultimediaStatusNotify&) {}
  virtual void onApplyNotify(const ApplyNotifyEntity&) {}
  virtual void onApplyAckNotify(const ApplyAckNotifyEntity&) {}
  virtual void onJoinLiveNotify(const JoinLiveNotifyEntity&) {}
  virtual void onQuitLiveNotify(const QuitLiveNotifyEntity&) {}
  virtual void onCancelNotify(const MultimediaCancelNotify&) {}
  virtual void onLiveMsgNotify(const LiveMsgNotifyEntity&) {}
  virtual void onAddMemberNotify(const MultimediaAddMemberNotify&) {}
  virtual void onRejectNotify(const MultimediaRejectNotify&) {}
  virtual void onMediaEventNotify(const MultimediaEventNotify&) {}
  virtual void onSyncKeyNotify(const MultimediaSyncKeyNotify&) {}
  virtual void onCheckNotify(const MultimediaCheckNotify&) {}
  virtual void onReportNotify(const MultimediaReportNotify&) {}
  virtual void onEventNotify(const MultimediaReportNotify&) {}
  virtual void onTimerNotify(const MultimediaTimerNotify&) {}
};

class ZelkMultiMediaProtocolProcessor : public BaseCommandProcessor {
 public:
  static constexpr char kTag[] = "MultimediaProtocolProcessor";
  // The keys whose pushes this engine wants, "superCommand:command".
  static const std::vector<std::string>& commandKeys();

  // The engine's one processor, made on first use; making it asks the host
  // for the keys without waiting for the answer.
  static ZelkMultiMediaProtocolProcessor& shard();
  // Asks the host to forward commandKeys(); not awaited, nothing waits for it.
  void init();

  // Held weakly, in order; a listener registered twice is called twice. A
  // registration drops the listeners that are gone.
  void registerListener(std::weak_ptr<ZelkMultiMediaProtocolProcessorDelegate> listener);

  // One record per notify, handed to every live listener of the list as it
  // stood when the notify came. A notify whose record cannot be built
  // reaches no listener and its error is reported as uncaught; so is a
  // listener's error, which ends the walk. Nothing escapes.
  void onNotify(const BaseWrapperNotifyResponse& notify) override;

  // Requests. "Nothing" (none) means no reply came; codes are the caller's.
  QCoro::Task<std::optional<MultimediaManageResponse>> sendManageRequest(
      std::shared_ptr<MultimediaManageRequest> request);
  QCoro::Task<std::optional<MultimediaStatusResponse>> sendStatusRequest(
      std::shared_ptr<MultimediaStatusRequest> request);
  QCoro::Task<std::optional<BaseWrapperResponse>> sendAddMemberRequest(
      int64_t cid, MediaType mediaType, ConferenceCallType callType,
      ConfEntryMediaType entryMediaType, int64_t id, std::string sid, int64_t meeting,
      bool encrypt, MultimediaScene scene, std::vector<MemberPtr> members);
  QCoro::Task<std::optional<BaseWrapperResponse>> sendCreateRequest(
      MediaType mediaType, ConfEntryMediaType entryMediaType, int64_t mediaDirection,
      int64_t codecType, ConferenceCallType callType, int64_t id, std::string confName,
      int64_t meeting, int64_t ring, bool encrypt, bool recording, bool orderConf,
      int64_t hostUid, std::vector<MemberPtr> members,
      std::optional<BusinessExtra> businessExtra = std::nullopt);
  QCoro::Task<std::optional<MultimediaJoinResponse>> sendJoinRequest(
      bool anonymous, int64_t cid, int64_t codecType, int64_t id, int64_t keepAlive,
      int64_t mediaDirection, MediaType mediaType, int64_t meeting, int64_t referFrom,
      std::string sid, ConferenceCallType callType);
  QCoro::Task<std::optional<MultimediaCancelResponse>> sendCancelRequest(
      int64_t cid, int64_t id, MediaType mediaType, int64_t reason, std::string sid,
      ConferenceCallType callType);
  QCoro::Task<std::optional<MultimediaLeaveResponse>> sendLeaveRequest(
      int64_t cid, int64_t id, MediaType mediaType, int64_t meeting, int64_t reason,
      MultimediaScene scene, std::string sid, ConferenceCallType callType);
  QCoro::Task<std::optional<MultimediaRejectResponse>> sendRejectRequest(
      int64_t cid, int64_t id, MediaType mediaType, int64_t reason, std::string sid,
      ConferenceCallType callType);
  QCoro::Task<std::optional<MultimediaCheckResponse>> sendCheckRequest(
      std::shared_ptr<MultimediaCheckRequest> request);
  QCoro::Task<std::optional<MultimediaGetMemberResponse>> sendGetMemberRequest(
      std::shared_ptr<MultimediaGetMemberRequest> request);
  QCoro::Task<std::optional<MultimediaTimerResponse>> sendTimerRequest(
      std::shared_ptr<MultimediaTimerRequest> request);
  QCoro::Task<std::optional<MultimediaSyncKeyResponse>> sendSyncKeyRequest(
      std::string action, std::string busiInfo, int64_t certType, int64_t cid, std::string body,
      int64_t id, std::string digest, std::optional<SyncKeyAckReason> reason, std::string sid,
      std::string syncFrom, std::string syncId, std::optional<int64_t> syncTo,
      std::optional<std::string> syncToPlat, ConferenceCallType callType);
  QCoro::Task<std::optional<QueryUsrConfResponse>> queryUserConf();
  QCoro::Task<std::optional<MultimediaIdAllocResponse>> sendIdAllocRequest(
      std::shared_ptr<MultimediaIdAllocRequest> request);
  QCoro::Task<std::optional<MultimediaQueryConfStaResponse>> sendQueryConfStaRequest(
      std::vector<int64_t> cids);
  QCoro::Task<std::optional<ZelkMultimediaReportResponse>> sendConferenceReport(
      std::shared_ptr<ZelkMultimediaReportRequest> request);

 private:
  ZelkMultiMediaProtocolProcessor();
  // The live listeners as the list stands now.
  std::vector<std::weak_ptr<ZelkMultiMediaProtocolProcessorDelegate>> snapshot() const {
    return listeners_;
  }
  template <typename Record>
  void dispatch(const BaseWrapperNotifyResponse& notify,
                void (ZelkMultiMediaProtocolProcessorDelegate::*method)(const Record&));

  std::vector<std::weak_ptr<ZelkMultiMediaProtocolProcessorDelegate>> listeners_;
};
