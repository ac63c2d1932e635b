#pragma once
// Smart recording of the main meeting engine: the running captions of the
// meeting and the marks participants set on caption lines (thumbs-up and
// manual marks), kept on the current conference, and the notifications that
// tell the tool bar, title bar and subtitle views what changed.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/model/data/zelk_smart_record_message.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

struct AsrResult;
struct TagOpEntity;
struct ZelkMeetingRecordResponse;
class MultimediaEventNotify;
class MultimediaManageNotify;
class MultimediaStatusNotify;

// Tag requests mark caption lines by hand; the codes are the tag events'.
enum class ZelkSmartRecordTagType { manualMark = 2 };
enum class ZelkSmartRecordActionType { cancel = 0, add = 1 };

// A caption records or tags reply that cannot be read: an id or uid that is
// no decimal text, or a tag item without its speaker.
class SmartRecordReplyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZelkMeetingSmartRecordServiceDelegate {
 public:
  virtual ~ZelkMeetingSmartRecordServiceDelegate() = default;
  virtual void onSmartRecordApplyRecordingFromMyself() {}
  virtual void onSmartRecordApplyRecordingFromOthers(int64_t /*uid*/, bool /*show*/) {}
  virtual void onSmartRecordApplyStopRecording() {}
  virtual void onSmartRecordRefusedRecord(bool /*show*/, int64_t /*uid*/) {}
  virtual void onSmartRecordStatusChanged(std::optional<int64_t> /*uid*/) {}
  virtual void onSmartRecordAiRecordStateChanged() {}
  virtual void onSmartRecordListChanged() {}
  virtual void onSmartRecordAiRecordListChanged() {}
  virtual void onSmartRecordManualTagChanged() {}
  virtual void onSmartRecordAsrCaptionsChanged() {}
  virtual void onCaptionsChangeForDesktop(int64_t /*textId*/) {}
  virtual void onSmartRecordListChangedForDesktop(const std::optional<Json>& /*answer*/,
                                                  bool /*loaded*/) {}
};

class ZelkMeetingSmartRecordService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "ZelkMeetingSmartRecordService";
  static constexpr char kNotifyTag[] = "ZelkMeetingSmartRecordServiceNotify";

  static constexpr char kServiceTag[] = "SmartRecordService";
  static constexpr char kRecordLivePath[] = "/voip/live/api/shows?op=meeting_record";
  static constexpr int64_t kApplyWindowMs = 60000;
  static constexpr size_t kApplyTimesKept = 3;
  static inline std::string webDomain;

  void registerListener(const std::shared_ptr<ZelkMeetingSmartRecordServiceDelegate>& listener);
  void unregisterListener(const ZelkMeetingSmartRecordServiceDelegate* listener);

  // ---- recording ------------------------------------------------------------
  // False while recording runs for a member who may not stop it, and while
  // the own application waits.
  bool smartRecordEnable() const;
  // The record button: stops (asking first) or starts; a member who may not
  // start applies instead, unless the meeting records automatically.
  QCoro::Task<void> smartRecordAction(bool autoStart = false);
  QCoro::Task<void> stopSmartRecordRecoring();
  // Values from a member refresh or the business extras; none keeps
  // isRecording and aiRecordState, autoAIRecord is always taken.
  void updateSmartRecordStatus(std::optional<bool> isRecording, std::optional<bool> aiRecordState,
                               std::optional<MultimediaAutoAIRecord> autoAIRecord);
  QCoro::Task<bool> canShowSmartRecord();
  QCoro::Task<void> applySmartRecord();
  QCoro::Task<void> acceptSmartRecordApply();
  QCoro::Task<void> refuseSmartRecordApply(std::string applicantUids);
  void onManageNotify(const MultimediaManageNotify& notify) override;
  void onStatusNotify(const MultimediaStatusNotify& notify) override;
  void teklSDKConfOperationCallBack(int64_t cid, ZelkTeklOperationType type,
                                    ZelkTeklOperationState state) override;
  // "v1/" ak "/" ts "/" MD5 hex of ak, sk, ts and the posted body text.
  static std::string _authorization(const std::string& ak, const std::string& sk, int64_t ts,
                                    const std::string& bodyText);

  // Switches the shown captions on or off; `from` (where the switch was
  // used) also reports the click. Subscribes or unsubscribes the RTC
  // engine's ASR only when no running recording keeps it.
  QCoro::Task<void> updateASRCaptionsStatus(bool captions, std::optional<int64_t> from = {});
  // The user's own ASR subscription holds (false without a conference).
  bool ASROpendByManual() const;
  // The captions follow a recording that began (true) or ended; listeners
  // hear of it through the status change that follows.
  void _recordingStateChangeForAsr();

  // The caption-records service of the AI minutes. `setupTag` marks or
  // unmarks a line (the change arrives later as a tag event; failures are
  // only logged). The queries answer the whole reply, an empty map without
  // a meeting. `loadRecordData` merges a page of lines before
  // `startTextId` and the tag lists into the conference, then tells the
  // listeners; a failed query fails it without a word to them.
  QCoro::Task<void> setupTag(int64_t textId, ZelkSmartRecordTagType kind,
                             ZelkSmartRecordActionType action);
  QCoro::Task<Json> queryTagList();
  QCoro::Task<Json> queryRecordList(int64_t startTextId);
  QCoro::Task<void> loadRecordData(ZelkLoadRecordListDirection direction, int count,
                                   int64_t startTextId = 0);
  // The request signature: the body's plain entries by sorted key, the
  // secret and the time, as lower-case hexadecimal MD5.
  static std::string _signature(const Json& body, int64_t timestamp);
  // A page of lines and the tag groups merged into the conference's
  // captions and marks; throws SmartRecordReplyError when unreadable.
  static void updateAsrRecordsMap(Conference& conference, const Json& records,
                                  const Json& tagGroups);
  static void _parseTagItems(Conference& conference, const Json& items, int64_t tag);

  // The RTC engine's caption result and the signalling's media events.
  void teklSDKAsrResultMsg(int64_t cid, const AsrResult& result) override;
  void onMediaEventNotify(const MultimediaEventNotify& notify) override;

  // Caption results and tag events applied to the current conference.
  void processNewAsrResult(const AsrResult& result);
  void processMediaEventNotify(const MultimediaEventNotify& notify);
  void _addTagMember(const TagOpEntity& op, ZelkSmartRecordMessage& message,
                     const MultimediaEventNotify& notify);
  void _removeTagMember(const TagOpEntity& op, ZelkSmartRecordMessage& message,
                        const MultimediaEventNotify& notify);
  bool _isOperateBySelf(const MultimediaEventNotify& notify) const;
  void _cancelSelfLike(const MultimediaEventNotify& notify, ZelkSmartRecordMessage& message);
  void _cancelSelfMark(const MultimediaEventNotify& notify, ZelkSmartRecordMessage& message);

  // Each calls its listener operation on every live listener, in order, on
  // the list as it stood when the notification began.
  void notifySmartRecordApplyRecordingFromMyself();
  void notifySmartRecordApplyRecordingFromOthers(int64_t uid);
  void notifySmartRecordApplyStopRecording();
  void notifySmartRecordRefusedRecord(int64_t uid);
  void notifySmartRecordStatusChanged(std::optional<int64_t> uid);
  void notifySmartRecordAiRecordStateChanged();
  void notifySmartRecordListChanged();
  void notifySmartRecordAiRecordListChanged();
  void notifySmartRecordManualTagChanged();
  void notifySmartRecordAsrCaptionsChanged();
  void notifyCaptionsChangeForDesktop(int64_t textId);
  void notifySmartRecordListChangedForDesktop(const std::optional<Json>& answer, bool loaded);

 private:
  QCoro::Task<void> _startRecordAction(bool autoStart);
  void _stopSmartRecordAction();
  QCoro::Task<void> _changeSmartRecordRecordingState(bool isRecording, bool autoStart = false);
  QCoro::Task<void> _startTeklSdkSmartRecord(bool autoStart = false);
  QCoro::Task<void> _stopTeklSdkSmartRecord();
  // Throws SmartRecordException with the reason when no stream came.
  QCoro::Task<ZelkMeetingRecordResponse> _creatMeetingRecordLive(int64_t cid);
  QCoro::Task<void> _serverStartSmartRecord(bool start);
  QCoro::Task<void> _setupServerRecordMcuType();
  QCoro::Task<void> _handleAiRecord(bool state);
  QCoro::Task<void> _teklSdkOpenASR();
  QCoro::Task<void> _teklSdkCloseASR();
  void fileByFlag(const SmartRecordMessagePtr& message, const std::string& flag);
  template <typename Fn>
  void each(Fn&& fn) const {
    const auto snapshot = entries_;
    for (const auto& weak : snapshot)
      if (auto listener = weak.lock()) fn(*listener);
  }
  // Weak, in registration order.
  std::vector<std::weak_ptr<ZelkMeetingSmartRecordServiceDelegate>> entries_;
};
