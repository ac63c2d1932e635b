#pragma once
// Member-state notifies and member lists travel on different paths, so a
// notify may arrive after a newer one or after a member list that already
// holds a newer state. The service stamps both with a status sequence
// number; this keeps, per conference, the number of the last accepted change
// of each kind and member and the number of the last member list, refuses
// stale notifies, and patches member lists with newer cached states.
//
// It only filters and patches: a refused notify is dropped by the caller and
// never replayed. Refusals and corrections are counted per kind for the
// conference's trace report.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

class Conference;
class ZelkConferenceService;

MEETING_ENUM(ReportType, JOIN, LEAVE, REJECT, REMOVE_MEMBER, MIC, CAMERA, SCREEN_SHARE,
             TRANS_ADMIN);

// An accepted in-call notify, held for the next member list.
using InCallNotify = std::variant<std::shared_ptr<const MultimediaJoinNotify>,
                                  std::shared_ptr<const MultimediaLeaveNotify>,
                                  std::shared_ptr<const MultimediaRejectNotify>,
                                  std::shared_ptr<const MultimediaManageNotify>>;

struct InCallStatusPkgInfo {
  int64_t seq = 0;
  InCallNotify notify;
};
struct NameChangeStatusInfo {
  int64_t seq = 0;
  std::string name;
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
  int64_t status = 0;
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

// One per conference record: a new record starts with an empty cache.
struct StatusSeqInfo {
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

  void count(ReportType type);
  // The JSON text of reportCounts and the sum of its counts.
  std::string reportCountsJson() const;
  int64_t reportCountsTotal() const;
};

class StatusSeqInterceptorInterface {
 public:
  virtual ~StatusSeqInterceptorInterface() = default;
  virtual bool statusNotifyAvailable(const MultimediaStatusNotify& notify) = 0;
  virtual bool userInCallStatusOpAvailable(const InCallNotify& notify) = 0;
  virtual void processGetMemberResponse(MultimediaGetMemberResponse& response) = 0;
};

class StatusSeqInterceptor : public StatusSeqInterceptorInterface {
 public:
  static constexpr char kTag[] = "StatusSeqInterceptor";

  explicit StatusSeqInterceptor(ZelkConferenceService& service) : zelkConferenceService(service) {}

  // The cache of the current conference when it has this cid, else none.
  StatusSeqInfo* getStatusSeqCache(std::optional<int64_t> cid);
  // The cache of a conference record, made on first use.
  StatusSeqInfo& cacheOf(const Conference& conference);
  // Forgets the cache of a record that has gone.
  void forget(const Conference& conference);

  void changeCacheInCallPkgSwitch(int64_t cid, bool on);

  bool userInCallStatusOpAvailable(const InCallNotify& notify) override;
  bool userOpNotifyIsAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                               const InCallNotify& notify);
  bool transAdminOpAvailable(int64_t cid, int64_t uid, int64_t statusSeq);
  bool micStatusNotifyAvailable(int64_t cid, int64_t uid, int64_t statusSeq, DeviceState state);
  bool cameraStatusNotifyAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                                   DeviceState state);
  bool nameInfoStatusNotifyAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                                     const std::optional<std::string>& name);
  bool mediaStatusNotifyAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                                  const std::optional<std::string>& mediaStatus);
  bool backgroundStatusNotifyAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                                       int64_t status, int64_t time);
  bool screeShareStatusNotifyAvailable(const MultimediaStatusNotify& notify);
  bool statusNotifyAvailable(const MultimediaStatusNotify& notify) override;
  void processGetMemberResponse(MultimediaGetMemberResponse& response) override;

  ZelkConferenceService& zelkConferenceService;

 private:
  // Keyed by the record's identity, so a replaced record starts afresh.
  std::map<int64_t, StatusSeqInfo> caches_;
};
