#pragma once
// Small records a conference owns whose behaviour lives with the meeting
// services; the model keeps the state they are created with.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_types.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/data/zelk_smart_record_message.h"
#include "platform/engine/scheduler.h"

// The smart-record state: recording, AI record and captions.
struct ZelkSmartRecord {
  // Why captions run: kCaptionsForRecording while the recording runs,
  // kCaptionsByRequest while the user's own ASR subscription holds.
  static constexpr int kCaptionsForRecording = 1;
  static constexpr int kCaptionsByRequest = 2;
  int captionFlags = 0;
  bool isRecording = false;
  bool aiRecordState = false;
  bool showCaptions = false;
  // The conference's begin time, ms, as the conference service copied it.
  std::optional<int64_t> conferenceBeginTime;
  // Caption lines by text id; changed in place.
  std::map<int64_t, SmartRecordMessagePtr> asrRecordsMap;
  // The lists below are replaced, never changed in place, so a view that
  // kept one keeps it unchanged. Manual marks (tag 2); the AI tags 3 (text
  // flags "0002" and "0003") and 4 ("0001" and "0003").
  std::vector<SmartRecordMessagePtr> manualMarkRecords;
  std::vector<SmartRecordMessagePtr> aiTag3Records;
  std::vector<SmartRecordMessagePtr> aiTag4Records;
  // Who started the running (or last) recording.
  std::optional<int64_t> recordOperatorUid;
  // The own request to record waits for the host's answer.
  bool isRequesting = false;
  // Members whose requests the host's open dialog answers, in arrival order.
  std::vector<int64_t> applicantUids;
  MultimediaAutoAIRecord autoAIRecord = MultimediaAutoAIRecord::unknown;
  // The host's reply to the last request.
  enum class ReplyRecordingType { unknown, accept, refuse };
  ReplyRecordingType replyRecordingType = ReplyRecordingType::unknown;
  // When this user applied to record, ms; the last three at most.
  std::vector<int64_t> applyTimes;
  // The running recording was started automatically; a click on the
  // record button clears it.
  bool autoStarted = false;

  // Recording, the pending application and the AI record end.
  void resetState();
};

struct ZelkScreenShareCostData {
  int64_t screenShareStartTimeStamp = 0;
  bool firstStart = true;
  bool firstFrameShown = false;
  engine::TimerId performTimer = 0;
};

class MultimediaTimerResponse;
class MultimediaTimerNotify;

// The meeting's shared countdown as the newest "timer" reply or notify gave
// it; the first one has no values and does not run.
struct CustomTimerEntity {
  std::optional<int64_t> expiry;
  std::optional<int64_t> ttl;  // ms left when it was sent
  // Unset when the value came without them (a map that other windows
  // received); the service's replies and notifies always set both.
  std::optional<bool> running;
  std::optional<bool> ringing;
  std::optional<int64_t> opTimestamp;
  std::optional<int64_t> opUserId;
  std::optional<int64_t> creator;
  std::optional<int64_t> timerStatusSeq;
  std::optional<int64_t> serverTimestamp;  // ms
  std::optional<int64_t> costTime;

  // Ms left at `serverNowMs` on the service's clock: a stopped timer keeps
  // its ttl, a running one loses what has elapsed since it was sent (never
  // less than nothing elapsed).
  int64_t calculateReserveTime(int64_t serverNowMs) const {
    if (running != true) return ttl.value_or(0);
    if (!ttl || !serverTimestamp) return 0;
    const int64_t elapsed = serverNowMs - *serverTimestamp;
    return *ttl - (elapsed < 0 ? 0 : elapsed);
  }

  // The form other windows receive it in ("timerMap"). A value that is no
  // map is logged and read as an empty timer; kinds inside a map are strict
  // (MeetingTypeError names the key); an absent key leaves its field unset.
  static CustomTimerEntity fromJson(const nlohmann::ordered_json& value);
  // All ten keys, unset values as null.
  nlohmann::ordered_json toJson() const;
  // Field by field from the heads the service sent: a head it left out
  // leaves its field unset; "running" and "ringing" hold exactly for 1.
  // Built with the signalling that reads these heads.
  static CustomTimerEntity fromResponse(const MultimediaTimerResponse& reply);
  static CustomTimerEntity fromNotify(const MultimediaTimerNotify& notify);
};

struct GalleryCache {
  static constexpr int64_t kRemoveDelayMs = 2000;

  std::vector<MemberPtr> members;
  // Members the gallery still shows for a moment after they dropped out;
  // shared with the pending timers, which may outlive the conference.
  std::shared_ptr<std::vector<MemberPtr>> pendingRemoval =
      std::make_shared<std::vector<MemberPtr>>();

  // Only in gallery mode: the member stays 2 s, then leaves the pending list
  // and `done` runs. In speaker mode nothing happens.
  void startDelayRemoveMemberTimer(const MemberPtr& member, ZelkVideoDisplayMode mode,
                                   std::function<void()> done) {
    if (mode != ZelkVideoDisplayMode::gallery || !member) return;
    pendingRemoval->push_back(member);
    std::weak_ptr<std::vector<MemberPtr>> weak = pendingRemoval;
    engine::Scheduler::current().singleShot(kRemoveDelayMs, [weak, member, done] {
      if (auto pending = weak.lock()) {
        auto it = std::find(pending->begin(), pending->end(), member);
        if (it != pending->end()) pending->erase(it);
      }
      if (done) done();
    });
  }
};

struct TraceIDDictValue {
  std::vector<int64_t> relatedUids;
  bool valid = false;
};

// The kinds of stale notify and member-list correction that are counted.
MEETING_ENUM(ReportType, JOIN, LEAVE, REJECT, REMOVE_MEMBER, MIC, CAMERA, SCREEN_SHARE,
             TRANS_ADMIN);

// An accepted in-call notify, held for the next member list. The records are
// the signalling's own; the conference only holds them.
class MultimediaJoinNotify;
class MultimediaLeaveNotify;
class MultimediaRejectNotify;
class MultimediaManageNotify;
using InCallNotify = std::variant<
    std::shared_ptr<const MultimediaJoinNotify>, std::shared_ptr<const MultimediaLeaveNotify>,
    std::shared_ptr<const MultimediaRejectNotify>, std::shared_ptr<const MultimediaManageNotify>>;

struct InCallStatusPkgInfo {
  int64_t seq = 0;
  InCallNotify notify;
};
struct NameChangeStatusInfo {
  int64_t seq = 0;
  std::string name;  // Base64, as the status notify carries it
};
struct MicAndCameraInfo {
  int64_t seq = 0;
  DeviceState state = DeviceState::open;
};
struct MediaStatusInfo {
  int64_t seq = 0;
  std::string mediaStatus;
};
struct BackgroundInfo {
  int64_t seq = 0;
  int64_t status = 0;  // 1 in the background, 2 back in the foreground, 0 none
  int64_t time = 0;
};
struct ScreenShareSeqInfo {
  int64_t seq = 0;
  int64_t uid = -1;
  ZelkMeetingShareType shareType = ZelkMeetingShareType::none;
  std::optional<MultimediaStatusSelfAction> action;
  std::optional<std::string> shareData;
};
struct TransAdminInfo {
  int64_t seq = 0;
  int64_t uid = -1;
};

// The status sequence numbers of one conference: the last accepted change of
// each kind and member, and the number of the last member list. Every map is
// keyed by the member's uid. It lives and dies with its conference record,
// so a new record starts with an empty cache.
struct StatusSeqInfoCache {
  // While on, accepted in-call notifies are also kept whole.
  bool inCallPkgSwitch = true;
  std::map<int64_t, MicAndCameraInfo> micInfos;
  std::map<int64_t, MicAndCameraInfo> cameraInfos;
  std::map<int64_t, NameChangeStatusInfo> nameInfos;
  std::map<int64_t, InCallStatusPkgInfo> inCallStatusPkgs;
  std::map<int64_t, int64_t> inCallStatusSeqs;
  std::map<int64_t, MediaStatusInfo> mediaStatusInfos;
  std::optional<ScreenShareSeqInfo> screenShareSeqInfo;
  std::optional<TransAdminInfo> transAdminInfo;
  int64_t getMemberSeq = 0;
  std::map<int64_t, BackgroundInfo> backgroundInfos;
  // "ReportType.MIC" and so on to their counts, in the order first counted.
  Json reportCounts = Json::object();

  void count(ReportType type) {
    const std::string key = "ReportType." + enumName(type);
    reportCounts[key] = reportCounts.value(key, int64_t{0}) + 1;
  }
  // The sum of all counts.
  int64_t allProtectedSceneCount() const {
    int64_t sum = 0;
    for (const auto& [key, value] : reportCounts.items()) sum += value.get<int64_t>();
    return sum;
  }
};
