#pragma once
// AI minutes of the main meeting engine: switching them on and off (host or
// co-host through the RTC engine and the meeting signalling), an attendee's
// request to the host, the notifies that carry AI-minutes news, the signed
// queries of the AI-minutes HTTP service with the merge of their answers
// into one ordered item list, screenshots, the meeting's marks and the
// summary shown to a member who joins late.
//
// Listeners hear of every change; they are held weakly and called in
// registration order, each notification on the list as it stood when it
// began. Lists of records reach them as the records' JSON forms.
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/model/data/aigc_content_records.h"
#include "app/meeting/model/data/aigc_service_replies.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/zelk_meeting_tag_records.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "platform/engine/scheduler.h"

class ViewKey;

using HttpHeadersList = std::vector<std::pair<std::string, std::string>>;
using AigcContentList = std::vector<AigcContentPtr>;

// Which part of the minutes a text query refreshes.
enum class AigcQueyType { share = 0, aigc = 1, all = 2 };

class ZelkConferenceServiceDelegate;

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

// Marked caption lines into the minutes' record items and the minutes'
// order live in ConfAigcDataConvert (conf_aigc_data_convert.h).

class ZelkMeetingAigcService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "AigcService";
  static constexpr char kBasePath[] = "/voip/ai-minutes/online";
  // Empty: the host's own web address.
  static constexpr char kDefaultWebDomain[] = "";
  static inline std::string webDomain = kDefaultWebDomain;
  static constexpr int64_t kJoinMidWayTimeoutMs = 60000;
  static constexpr int64_t kScreenShotEventDelayMs = 1500;

  ZelkMeetingAigcService();
  ~ZelkMeetingAigcService() override;
  void start() override;

  // ---- switching, requests and notifies -----------------------------------
  void startAigc() { _aigcToggle(true); }
  void stopAigc() { _aigcToggle(false); }
  QCoro::Task<void> askAigc();
  QCoro::Task<void> replyAigc(bool agree);
  void onManageNotify(const MultimediaManageNotify& notify) override;
  void onStatusNotify(const MultimediaStatusNotify& notify) override;
  void onMediaEventNotify(const MultimediaEventNotify& notify) override;
  void teklSDKConfOperationCallBack(int64_t cid, ZelkTeklOperationType type,
                                    ZelkTeklOperationState state) override;
  // Forgets the conference's minutes; listeners stay.
  void onConferenceEnded();
  // What the module centre registers with the conference service for this
  // service (it hears of conference ends); null before start.
  std::shared_ptr<ZelkConferenceServiceDelegate> conferenceListener() const;

  void registerListener(const std::shared_ptr<ZelkMeetingAigcServiceDelegate>& listener);
  void unregisterListener(const ZelkMeetingAigcServiceDelegate* listener);

  // ---- notifications --------------------------------------------------------
  void notifyAigcStatusChanged(bool bySelf, std::optional<int64_t> uid);
  void notifyAdminAgreeAigc(const MemberPtr& member);
  void notifyAdminRefuseAigc(const MemberPtr& member);
  void notifyShowAskAigcDialog(const std::string& name);
  void notifyStartGenerateAigc();
  void notifyIdleShouldCancel(const std::string& actionWaitTime, const std::string& meetingIdleTime);
  void notifyUpdateFEData(const Json& data);
  void notifyAigcListChanged(const std::vector<AigcItem>& list, bool joinAction = false,
                             bool notifyNoteAigcAdd = true);
  void notifyScreenShotListChanged(bool fullReload, const std::vector<ScreenShotSingleResData>& list,
                                   bool notifyNoteAigcAdd = true, bool shotOperation = false);
  void notifyJoinMidWayStatusChanged(const Json& data, bool finishNotify = false);
  void notifySharingEventListChange();
  // Turns the tag list's items into the record messages of
  // aigcContentList, then notifies.
  void notifyTagListChanged();

  // ---- signed queries -------------------------------------------------------
  // "App-Key", "Timestamp" and "Signature" of a request signed at `time` (ms).
  static HttpHeadersList getOptions(int64_t time, const Json& body);
  // The MD5 (lower-case hex) of the body's plain entries by sorted key,
  // then "secret_key" and "timestamp": list and map values never count.
  static std::string generateSignature(int64_t time, const Json& body);
  static std::string signatureText(int64_t time, const Json& body);
  static std::string _generateMD5(const std::string& text);

  QCoro::Task<std::optional<AigcResponseData>> queryAigcText(int64_t lastEventTime,
                                                             int64_t lastSegmentId);
  QCoro::Task<void> queryAigc(AigcQueyType type, bool joinAction = false);
  QCoro::Task<void> queryAllAigc();
  QCoro::Task<AigcRelatedResponseData> queryAllRelatedAigc();
  QCoro::Task<void> queryAllRelatedAIGCAndNotify(bool joinAction = false);
  void queryRelatedAfterJoin();
  static std::optional<std::string> getJoinMidWayLatestAigcNo(const Json& summaryList);
  std::string _getWelcomeAndName() const;

  // ---- screenshots ----------------------------------------------------------
  // The JPEG bytes of the view that carries `key`, rendered with its children
  // at `pixelRatio` device pixels per point; none when no view carries the
  // key or the picture cannot be made (logged).
  QCoro::Task<std::optional<std::string>> getScreeShotWithKey(ViewKey key, double pixelRatio);
  // True when the last accepted screenshot is too recent; an accepted one
  // is remembered.
  bool isScreenShotOften();
  QCoro::Task<void> startScreenShot(std::string jpegBytes);
  QCoro::Task<void> queryScreenShotList(int64_t cid);
  QCoro::Task<std::optional<ScreenShotListResData>> p_getScreenShotList(int64_t cid);
  QCoro::Task<std::optional<ScreenShotSingleResData>> p_getSingleScreenShot(
      std::string screenshotNo, int64_t cid);
  QCoro::Task<std::optional<ScreenShotCreateResData>> p_createScreenShot(int64_t cid,
                                                                         std::string fileId,
                                                                         int64_t timestamp);
  QCoro::Task<std::optional<UploadResData>> p_uploadScreenShot(std::string jpegBytes,
                                                               int64_t timestamp);

  // ---- tags -----------------------------------------------------------------
  QCoro::Task<std::optional<ZelkMeetingTagData>> queryTagList();
  QCoro::Task<void> queryAllTag();
  void clearTagData() { tagList.clear(); }
  void _processTag(const MultimediaEventNotify& notify);
  static ZelkMeetingTagItem _generateTagItem(const MultimediaEventNotify& notify);
  static ZelkMeetingTag _fromEventNotify(const MultimediaEventNotify& notify);
  static Json _tagEvent(const MultimediaEventNotify* notify);

  // ---- merging --------------------------------------------------------------
  void _updateAigcList(const std::optional<std::vector<AigcItem>>& list, bool fromNew = false);
  void _updateScreeShotList(const std::optional<std::vector<ScreenShotSingleResData>>& list,
                            bool fromNew = false);
  void _updateShareEventList(const std::optional<std::vector<SharingEventItem>>& list);
  void _updateUserList(const std::optional<std::vector<UserItem>>& list);
  void _updateAigcPicList(const std::optional<std::vector<AigcPicItem>>& list);
  std::vector<AigcItem> _getAddedAigcList(const std::optional<std::vector<AigcItem>>& list) const;
  void _updateJoinMidWayList(const Json& statusMap, bool joinAction = false);

  // The front-end data map of the given inputs; every key is present.
  static Json _listenAigcMap(const std::vector<UserItem>* users,
                             const std::vector<AigcItem>* segments,
                             const std::vector<SharingEventItem>* shares,
                             const ScreenShotSingleResData* screenshot,
                             const MultimediaEventNotify* tagEvent,
                             const std::vector<AigcPicItem>* pictures);
  // Everything the minutes hold, for the host's "getAllAIGCList".
  Json _allAigcMap() const;

  void clearAigcData();
  void clearScreenShotList();
  void clearData();

  // ---- state ----------------------------------------------------------------
  std::vector<AigcResponseData> aigcResponseList;
  // Screenshot time (ms) → the number this client's registration got.
  std::map<int64_t, std::string> screenShotNoMap;
  std::vector<AigcItem> aigcList;
  std::vector<SharingEventItem> shareEventList;
  std::vector<UserItem> userList;
  std::vector<ZelkMeetingTag> tagList;
  std::vector<ScreenShotSingleResData> screenShotList;
  std::vector<AigcPicItem> aigcPicList;
  std::vector<AigcItem> feAigcList;
  std::vector<ScreenShotSingleResData> feScreenShotList;
  AigcContentList aigcContentList;
  int64_t lastScreenShotTime = 0;  // s
  bool aigcTextQueried = false;
  bool tagQueried = false;
  bool screenShotQueried = false;
  engine::TimerId joinMidWayTimer = 0;
  std::optional<int64_t> _joinMidWayTimeStamp;
  std::shared_ptr<QeBMConfAIGCJoinMidWay> pendingJoinMidWay;

 private:
  struct ConferenceEnd;
  void _aigcToggle(bool enable);
  QCoro::Task<void> _sendManage(bool start, bool autoAigc);
  QCoro::Task<void> _processJoinMidWay(MultimediaEventNotify notify);
  QCoro::Task<void> _processJoinMidWayFinish(MultimediaEventNotify notify);
  void _startJoinMidWayTimer(std::string aigcNo);
  void _stopJoinMidWayTimer();
  QCoro::Task<void> _processAigcScreenShot(int64_t uid, int64_t ctime);
  QCoro::Task<void> _processAigcScreenShotCompensate();
  // The body's "data" of a 200 answer whose "code" is 200; none otherwise.
  // Every answer is logged after `responseLabel` ("<name> response: " when
  // none is given); errors on the way as "<name> request failed", at error
  // level when `failuresAreErrors`, else as info, and then rethrown when
  // `rethrow` is set.
  QCoro::Task<std::optional<Json>> post(std::string path, std::string configKey, std::string body,
                                        HttpHeadersList headers, std::string name,
                                        std::optional<std::string> responseLabel = std::nullopt,
                                        bool failuresAreErrors = false, bool rethrow = false);
  template <typename Fn>
  void each(Fn&& fn) const {
    const auto snapshot = listeners_;
    for (const auto& weak : snapshot)
      if (auto listener = weak.lock()) fn(*listener);
  }
  std::vector<std::weak_ptr<ZelkMeetingAigcServiceDelegate>> listeners_;
  std::shared_ptr<ConferenceEnd> conferenceEnd_;
  // Guards timers that outlive the service.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
