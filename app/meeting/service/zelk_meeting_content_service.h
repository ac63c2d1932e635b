#pragma once
// The content service of the main meeting engine: screen shares, knowledge
// (lum) shares and the annotation layer over a screen share. The share state
// lives in the current conference; the service sends the user's own share
// actions as status requests, applies what the service confirms, follows the
// other members' status notifies and tells its listeners.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/weak_listener_list.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkMeetingContentServiceDelegate {
 public:
  virtual ~ZelkMeetingContentServiceDelegate() = default;
  virtual void contentRezizodiviStateChanged(MultimediaStatusSelfAction, std::optional<int64_t>) {}
  virtual void contentLumShareStateChanged(MultimediaStatusSelfAction, std::optional<int64_t>) {}
  virtual void contentScreenShareStateChanged(MultimediaStatusSelfAction, std::optional<int64_t>) {}
  virtual void contentShareTypeStateChanged() {}
  virtual void contentShareActionFailed(MultimediaStatusSelfAction, int64_t /*code*/) {}
};

class ZelkShareScreenExtensionListener {
 public:
  virtual ~ZelkShareScreenExtensionListener() = default;
  virtual void onShareScreenRecordStatusChanged(ZelkShareScreenRecordingStatus) {}
};

// The host's share-screen recording status ("share_screen_extension").
class ZelkShareScreenExtensionManager : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "ZelkShareScreenExtensionManager";
  static std::shared_ptr<ZelkShareScreenExtensionManager> shared();
  static void resetForTest();

  void registerListener(const std::shared_ptr<ZelkShareScreenExtensionListener>& listener);
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;

  ZelkShareScreenRecordingStatus recordStatus = ZelkShareScreenRecordingStatus::notRecording;

 private:
  void _notifyRecordStatusChanged();
  WeakListenerList<ZelkShareScreenExtensionListener> listeners_;
};

// A share request whose keys hold values of another kind than theirs.
class ShareSelectorFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZelkMeetingShareData;

// The user's own share request, as the host's share picker gives it.
struct ShareSelectorInfo {
  ShareInfoType type = ShareInfoType::none;
  bool shareAudio = false;
  // The screen or window to capture.
  int64_t captureId = 0;
  // Passed on to the host unchanged.
  bool newCreate = false;
  std::optional<std::string> docId;
  std::optional<std::string> url;
  std::optional<std::string> token;

  // The parameters of "multimedia_success" that open the knowledge-base share
  // view, in their order: "action", "base64ShareData" (absent only without
  // the share's data), "newCreate", and "shareUid" and
  // "shareMemberCustomName" of the sharer when there is one.
  nlohmann::ordered_json toNativeLumShareJson(const ZelkMeetingShareData& share) const;
};

class ZelkMeetingContentService : public ZelkMeetingBaseService,
                                  public ZelkConferenceServiceDelegate,
                                  public ZelkRezizOdiviListener,
                                  public ZelkShareScreenExtensionListener {
 public:
  static constexpr char kTag[] = "ContentService";
  static constexpr int64_t kKickedToastDelayMs = 200;

  void start() override;

  void registerListener(const std::shared_ptr<ZelkMeetingContentServiceDelegate>& delegate);
  void unregisterListener(const ZelkMeetingContentServiceDelegate* delegate);
  // How many delegates are registered now.
  size_t listenerCount() const { return delegates_.size(); }
  void notifyRezizodiviStateChanged(MultimediaStatusSelfAction action, std::optional<int64_t> uid);
  void notifyLumShareStateChanged(MultimediaStatusSelfAction action, std::optional<int64_t> uid);
  void notifyScreenShareStateChanged(MultimediaStatusSelfAction action, std::optional<int64_t> uid);
  void notifyShareTypeStateChanged();
  void notifyShareActionFailed(MultimediaStatusSelfAction action, int64_t code);

  // ---- the user's own share actions --------------------------------------------
  QCoro::Task<void> sendShareAction(std::string actionName, ShareSelectorInfo info);
  QCoro::Task<void> uploadShareScreenState(MultimediaStatusSelfAction action);
  QCoro::Task<void> uploadLumShareState(MultimediaStatusSelfAction action,
                                        std::optional<std::string> shareData);
  QCoro::Task<void> uploadRezizodiviState(MultimediaStatusSelfAction action,
                                          std::optional<std::string> shareData,
                                          bool sharerEnable = true);
  void stopAllShare();
  // After a member refresh: shows the share of `sharer`, the member of the
  // refreshed list that shares (none: the shown content stops). The old
  // values are the share as it stood before the refresh; an unchanged share
  // is left alone unless the refresh came right after joining.
  void restoreShareState(const MemberPtr& sharer, bool justAfterJoinConf,
                         const std::optional<std::string>& oldShareData,
                         std::optional<ZelkMeetingShareType> oldShareType,
                         std::optional<int64_t> oldShareUid);
  // Ends the board the user shares; only logs while somebody else shares.
  void stopRezizodivi();
  // Tells the host whether system audio is shared; always 0.
  int64_t setAudioShareStatus(bool share);
  void clearLocalShareState();
  void registerExtension();
  // The screen-recording extension of a phone: here it only makes sure the
  // extension's manager exists while the user shares a screen or it
  // records; it stops nothing.
  void stopMobileScreenShare();
  void onShareScreenRecordStatusChanged(ZelkShareScreenRecordingStatus status) override;

  // ---- what others do ---------------------------------------------------------
  void onStatusNotify(const MultimediaStatusNotify& notify) override;
  void onManageNotify(const MultimediaManageNotify& notify) override;
  void onLeaveNotify(const MultimediaLeaveNotify& notify) override;
  void onConferenceEnded(Conference& conference) override;
  void teklSDKVideoMediaContentStateCallback(const ContentCbParam& param) override;
  void wbSDKCosedSuccess() override;

  // ---- screen share of a member -----------------------------------------------
  void _startScreenShare(const MemberPtr& member);
  void _cancelScreenShare(const MemberPtr& member);
  void _pauseScreenShare(const MemberPtr& member);
  void _continueScreenShare(const MemberPtr& member);

  // ---- knowledge share of a member --------------------------------------------
  void _startLumShare(const std::optional<std::string>& shareData, const MemberPtr& member);
  void _updateLumShare(const std::optional<std::string>& shareData, const MemberPtr& member);
  void _pauseLumShare(const MemberPtr& member);
  void _continueLumShare(const MemberPtr& member);
  void _cancelLumShare(const MemberPtr& member);
  void checkLumShareCompatibility();

  // ---- rezizodivi and annotation ------------------------------------------------
  void _startRezizodivi(const std::optional<std::string>& shareData, const MemberPtr& member);
  // Opens each board that both the signalling and the engine announced, once.
  void _allRezizodiviDataArrived(const std::string& source);
  void _startRezizodiviSuccess();
  void _updateRezizodivi(const std::optional<std::string>& shareData, const MemberPtr& member);
  void _changeRezizodiviState(ZelkRezizOdiviState state);
  void _cancelRezizodivi(const MemberPtr& member, const std::optional<std::string>& base64Str);
  QCoro::Task<void> _askAnnotation();
  bool _isRezizodiviSharing() const;
  void wbSDKStartSuccess() override;
  void teklSDKRezizodiviStartEvent(int64_t cid, const std::string& ccInfo) override;
  void teklSDKRezizodiviStopEvent(int64_t cid, const std::string& ccInfo) override;
  void teklSDKQueryState(ZelkTeklQueryType type, bool exists, const std::string& cc) override;
  static constexpr int64_t kBoardQueryDelayMs = 5000;

  // Stops the shown screen share, board and knowledge share (all with no
  // member).
  void _stopCurrentContent(const MemberPtr& member);
  bool _isScreenSharing() const;
  bool _isLumShareSharing() const;
  // The rezizodivi information line of a new board or annotation.
  std::string _createRezizodiviShareData(const std::string& kind) const;

  ZelkShareScreenRecordingStatus recordStatus = ZelkShareScreenRecordingStatus::notRecording;

 private:
  QCoro::Task<void> drainStatusNotifies();
  void dispatchStatus(const MultimediaStatusNotify& notify, const MemberPtr& member);
  void _handleShareScreenSuccess(MultimediaStatusSelfAction action, bool clearShareMember);
  void _handleLumShareSuccess(MultimediaStatusSelfAction action, const std::string& shareData);
  void _handleRezizodiviSuccess(MultimediaStatusSelfAction action, const std::string& shareData,
                                bool sharerEnable);
  void showKickedToastLater();
  // Another member's share starts: the user's own share fields go and the
  // user is unpinned (logged with `source`).
  void releaseLocalShare(const Conference& conf, const std::string& source);

  WeakListenerList<ZelkMeetingContentServiceDelegate> delegates_;
  // Status notifies of other members, applied one by one in arrival order.
  std::deque<std::shared_ptr<const MultimediaStatusNotify>> pendingNotifies_;
  bool draining_ = false;
};

// A client version against `base`: 1 newer, 0 equal, -1 older or missing.
// Parts compare as numbers ("8.10" is newer than "8.9"), a missing part as
// 0; an unreadable part counts as 0 too, so no text throws.
int compareVersion(const std::optional<std::string>& version, const std::string& base);
// A client version against "8.8", as the knowledge-share check takes it: -1
// for a missing version; a version with other than two parts gives its part
// count minus 2 (so "9" is old and "8.7.1" new); two parts compare as above.
int compareVersion(const std::optional<std::string>& version);
