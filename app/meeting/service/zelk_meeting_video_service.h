#pragma once
// The video service of the main meeting engine: it binds the RTC engine's
// render textures to members, follows the engine's party order and call
// state, and runs the video layout again whenever something that shapes it
// changes. Layout runs and party-order queries go through rate limiters, so
// bursts of events cost about one run a second.
#include <qcoro/qcorotask.h>

#include <QMetaObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/weak_listener_list.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class Conference;
class RefreshLimiter;

class ZelkMeetingVideoServiceDelegate {
 public:
  virtual ~ZelkMeetingVideoServiceDelegate() = default;
  virtual void videoRenderOrderChanged() {}
};

// What one layout pass reads besides the conference: the wrapper's render
// views and local video, and the application state.
struct VideoLayoutViews {
  RenderViewRef bigView;
  RenderViewRef shareView;
  std::vector<RenderViewRef> smallViews;
  std::optional<int64_t> localTextureId;
  bool localVideoMuted = true;
  bool appPaused = false;
};

// The steps of a layout pass; they change only the conference's layout data,
// the current member's two render ids and the uid of small views handed out.
void _updateCurrentMemberState(Conference& conf, const VideoLayoutViews& views);
void _updateBigParams(Conference& conf, const VideoLayoutViews& views);
void _updateContentParams(Conference& conf, const VideoLayoutViews& views);
void _updateSmallParams(Conference& conf, const VideoLayoutViews& views);
// True when the engine's call is connected and the layout differs from the
// one the engine accepted last.
bool _shouldSetLayout(const Conference& conf, bool callConnected);
bool _compareMember(const MemberPtr& a, const MemberPtr& b);

class ZelkMeetingVideoService : public ZelkMeetingBaseService,
                                public ZelkConferenceServiceDelegate {
 public:
  static constexpr char kTag[] = "VideoService";
  static constexpr int64_t kLayoutPauseMs = 1000;
  static constexpr int64_t kLayoutTimeoutMs = 6000;
  static constexpr int64_t kPartyPauseMs = 1000;
  static constexpr int64_t kPartyTimeoutMs = 5000;

  ZelkMeetingVideoService();
  ~ZelkMeetingVideoService() override;
  void start() override;

  void registerListener(const std::shared_ptr<ZelkMeetingVideoServiceDelegate>& delegate);
  void unregisterListener(const ZelkMeetingVideoServiceDelegate* delegate);
  void videoRenderOrderChanged();

  void updateVisibleMembers(std::vector<MemberPtr> members);
  // "resumed", "inactive", "hidden" or "paused"; the application's state
  // changes reach it once the service has started.
  void didChangeAppLifecycleState(const std::string& state);
  // The host pinned or released a member for everybody, or moved one.
  void layoutAllRenderView();
  void requestPartySequence();

  // Conference listener.
  void onJoinedMemberChanged() override;

  // RTC wrapper listener.
  void teklSdkCreateComplete() override;
  void teklOrderListChanged(int64_t cid) override;
  void teklSDKCallStateChanged(int64_t cid, ZelkTeklCallStateType state,
                               ZelkTeklCallStateReasonType reason) override;
  void teklSDKPartyStateChanged(int64_t cid, int64_t uid, ZelkTeklCallStateType state) override;
  void teklSDKVideoMediaForce(int64_t uid) override;
  void teklVideoFrameStart(const RenderViewRef& view) override;
  void teklVideoFrameStop(const RenderViewRef& view) override;
  void teklVideoFrameNeedToUpdate() override;

  // One layout pass and one party-order refresh (through the limiters only).
  QCoro::Task<void> _layoutAllRenderView();
  QCoro::Task<void> _getVideoConfPartySequence();
  QCoro::Task<void> _videoSetLayout();

  std::optional<std::string> appLifecycleState;

 private:
  std::unique_ptr<RefreshLimiter> layoutLimiter_;
  std::unique_ptr<RefreshLimiter> partySequenceLimiter_;
  WeakListenerList<ZelkMeetingVideoServiceDelegate> delegates_;
  QMetaObject::Connection lifecycleConnection_;
};
