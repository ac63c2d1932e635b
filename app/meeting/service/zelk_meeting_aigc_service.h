#pragma once
// AI minutes of the main meeting engine: the listeners of the minutes'
// changes, the minutes' item list and tag list, and the four HTTP requests of
// the screenshot feature (list, single, create, upload).
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

using HttpHeadersList = std::vector<std::pair<std::string, std::string>>;

class ZelkMeetingAigcServiceDelegate {
 public:
  virtual ~ZelkMeetingAigcServiceDelegate() = default;
  virtual void onAigcStatusChanged(bool /*bySelf*/, int64_t /*uid*/) {}
  virtual void onAdminAgreeAigc(const MemberPtr&) {}
  virtual void onAdminRefuseAigc(const MemberPtr&) {}
  virtual void onShowAskAigcDialog(const std::string& /*name*/) {}
  virtual void onStartGenerateAigc() {}
  virtual void onIdleShouldCancel(const std::string& /*actionWaitTime*/,
                                  const std::string& /*meetingIdleTime*/) {}
  virtual void onUpdateFEData(const Json&) {}
  virtual void onAigcListChanged(const std::vector<Json>& /*list*/, bool /*joinAction*/,
                                 bool /*notifyNoteAigcAdd*/) {}
  virtual void onScreenShotListChanged(bool /*fullReload*/, const std::vector<Json>& /*list*/,
                                       bool /*notifyNoteAigcAdd*/, bool /*shotOperation*/) {}
  virtual void onJoinMidWayStatusChanged(const Json&, bool /*finishNotify*/) {}
  virtual void onSharingEventListChange() {}
  virtual void onTagListChanged() {}
};

// A marked caption line as the tag query gives it.
struct ZelkMeetingTagItem {
  int64_t textId = 0;
  int64_t startTime = 0;
  std::string text;
  std::optional<std::string> refinedText;
  std::vector<int64_t> members;
};
struct ZelkMeetingTag {
  int64_t tag = 0;  // 1 thumbs-up, 2 manual mark
  std::vector<ZelkMeetingTagItem> items;

  // {"tag", "items"}, both always present; an item as the caption fields it
  // holds ("text_id" as text, as the tag query writes it).
  Json toJson() const;
};

struct ScreenShotSingleResData {
  Json data;  // "aigcScreenshotNo", "segStartTime", "segEndTime", "screenshotTime", ...
};
struct ScreenShotListResData {
  std::vector<ScreenShotSingleResData> list;
};
struct ScreenShotCreateResData {
  std::optional<int64_t> aigcScreenshotNo;
};
struct UploadResData {
  std::optional<std::string> fileId;
  std::optional<std::string> fileMd5;
  std::optional<std::string> fileUrl;
};

// Marked caption lines into the minutes' caption-record items, and the
// minutes' order (time, then "flag" before "upvote").
struct ConfAigcDataConvert {
  // Takes over (and removes from `items`) an item of the same text id.
  static Json convertRecordItem(const ZelkMeetingTagItem& item, const ZelkMeetingTag& tag,
                                std::vector<Json>& items);
  static std::vector<Json> sortAigcData(const std::vector<Json>& list,
                                        const std::optional<std::vector<Json>>& recordList);
};

class ZelkMeetingAigcService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "AigcService";
  // Empty: the host's own web address.
  static constexpr char kDefaultWebDomain[] = "";

  // Settings of the minutes' service; the signing secret is never a built-in value.
  static inline std::string webDomain = kDefaultWebDomain;
  static inline std::string appKey;
  static inline std::string appSecret;

  // A media event of the current conference; others are ignored. Only the
  // idle reminder ("idle_notify_cancel") is acted on so far.
  void onMediaEventNotify(const MultimediaEventNotify& notify) override;

  void registerListener(const std::shared_ptr<ZelkMeetingAigcServiceDelegate>& listener);
  void unregisterListener(const ZelkMeetingAigcServiceDelegate* listener);

  // Notifications, each on the listener list as it stood when it began.
  void notifyAigcStatusChanged(bool bySelf, std::optional<int64_t> uid);
  void notifyAdminAgreeAigc(const MemberPtr& member);
  void notifyAdminRefuseAigc(const MemberPtr& member);
  void notifyShowAskAigcDialog(const std::string& name);
  void notifyStartGenerateAigc();
  void notifyIdleShouldCancel(const std::string& actionWaitTime, const std::string& meetingIdleTime);
  void notifyUpdateFEData(const Json& data);
  void notifyAigcListChanged(const std::vector<Json>& list, bool joinAction = false,
                             bool notifyNoteAigcAdd = true);
  void notifyScreenShotListChanged(bool fullReload, const std::vector<Json>& list,
                                   bool notifyNoteAigcAdd = true, bool shotOperation = false);
  void notifyJoinMidWayStatusChanged(const Json& data, bool finishNotify = false);
  void notifySharingEventListChange();
  // Merges the marked lines into the minutes' items, then notifies.
  void notifyTagListChanged(const std::vector<ZelkMeetingTag>& tags);

  // "App-Key", "Timestamp" and "Signature" of a signed request.
  HttpHeadersList getOptions(int64_t time, const Json& body) const;

  QCoro::Task<std::optional<ScreenShotListResData>> p_getScreenShotList(int64_t cid);
  QCoro::Task<std::optional<ScreenShotSingleResData>> p_getSingleScreenShot(int64_t screenshotNo,
                                                                            int64_t cid);
  QCoro::Task<std::optional<ScreenShotCreateResData>> p_createScreenShot(int64_t cid,
                                                                         std::string fileId,
                                                                         int64_t timestamp);
  QCoro::Task<std::optional<UploadResData>> p_uploadScreenShot(std::string jpegBytes,
                                                               int64_t timestamp);

  // The minutes' items, sorted by time.
  std::vector<Json> aigcList;
  std::vector<ZelkMeetingTag> tagList;
  // Screenshot time (ms) → its number.
  std::map<int64_t, int64_t> screenShotNoMap;
  // The people, sharing events and pictures the minutes name, and the
  // segments and screenshots that arrived outside the related query, each as
  // its record's JSON map.
  std::vector<Json> userList;
  std::vector<Json> shareEventList;
  std::vector<Json> aigcPicList;
  std::vector<Json> feAigcList;
  std::vector<Json> feScreenShotList;

  // Everything the minutes hold, for the host's "getAllAIGCList": the
  // meeting's begin time (null without a conference), then the lists, keys
  // in a fixed order.
  Json _allAigcMap() const;

 private:
  template <typename Fn>
  void each(Fn&& fn) const {
    const auto snapshot = listeners_;
    for (const auto& weak : snapshot)
      if (auto listener = weak.lock()) fn(*listener);
  }
  // The body's "data" of a 200 answer whose "code" is 200.
  QCoro::Task<std::optional<Json>> post(std::string path, std::string configKey, std::string body,
                                        HttpHeadersList headers, std::string name);
  std::vector<std::weak_ptr<ZelkMeetingAigcServiceDelegate>> listeners_;
};
