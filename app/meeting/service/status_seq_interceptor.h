#pragma once
// Member-state notifies and member lists travel on different paths, so a
// notify may arrive after a newer one or after a member list that already
// holds a newer state. The service stamps both with a status sequence
// number; this keeps, per conference, the number of the last accepted change
// of each kind and member and the number of the last member list (in the
// conference record's own StatusSeqInfoCache), refuses stale notifies, and
// patches member lists with newer cached states.
//
// It only filters and patches: a refused notify is dropped by the caller and
// never replayed. Refusals and corrections are counted per kind for the
// conference's trace report.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/data/meeting_enums.h"

class ZelkConferenceService;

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
  StatusSeqInfoCache* getStatusSeqCache(std::optional<int64_t> cid);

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
};
