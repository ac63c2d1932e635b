/*
 * Ties the RTC engine's render textures and party order to the members of the current conference,
 * and asks for a new layout when either changes. Engine callbacks first update the conference or a
 * member, then request a layout pass or a fresh party order. Both requests go through limiters
 * made in start(), so before that they are dropped. A successful party-order read ends by
 * requesting a layout, so the layout follows the new order. Callbacks that carry a call id are
 * ignored unless it is the current conference's.
 */
#include "app/meeting/service/zelk_meeting_video_service.h"

#include <algorithm>
#include <sstream>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/app_lifecycle.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/services/convert_utils.h"
#include "app/services/refresh_limiter.h"

namespace {

constexpr char kTag[] = "VideoService";

// Pointer as text for the log, so that a listener's register and unregister lines can be paired.
std::string address(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

std::string memberText(const MemberPtr& m) { return m ? std::to_string(m->uid) : "null"; }

// The conference a callback for `cid` may act on: the current one only.
std::shared_ptr<Conference> conferenceFor(int64_t cid) {
  auto conf = ZelkMeetingBaseService::currentConf();
  if (!conf || conf->cid != cid) return nullptr;
  return conf;
}

}  // namespace

ZelkMeetingVideoService::ZelkMeetingVideoService() = default;
// Disconnecting an empty connection does nothing, so a service that was never started can be
// destroyed as well.
ZelkMeetingVideoService::~ZelkMeetingVideoService() { QObject::disconnect(lifecycleConnection_); }

// The service must already be owned by a shared_ptr: shared_from_this() throws otherwise, which
// also rules out calling this from the constructor.
void ZelkMeetingVideoService::start() {
  // The preview and the AR start read the user's camera effects.
  ArConfigLogic::installOnWrapper();
  // The limiters hold a weak owner: a run in flight after the service is gone
  // does nothing.
  std::weak_ptr<ZelkMeetingBaseService> weak = shared_from_this();
  layoutLimiter_ = std::make_unique<RefreshLimiter>(
      [weak]() -> QCoro::Task<void> {
        // self is a strong reference held across the co_await, so the service cannot be destroyed
        // while its pass is suspended.
        if (auto self = std::static_pointer_cast<ZelkMeetingVideoService>(weak.lock()))
          co_await self->_layoutAllRenderView();
      },
      kLayoutPauseMs, kLayoutTimeoutMs);
  partySequenceLimiter_ = std::make_unique<RefreshLimiter>(
      [weak]() -> QCoro::Task<void> {
        if (auto self = std::static_pointer_cast<ZelkMeetingVideoService>(weak.lock()))
          co_await self->_getVideoConfPartySequence();
      },
      kPartyPauseMs, kPartyTimeoutMs);
  // A paused application lays nothing out.
  QObject::disconnect(lifecycleConnection_);
  // The connection of an earlier start() has just been dropped, so starting again does not deliver
  // each state change twice.
  lifecycleConnection_ = observeAppLifecycle([weak](const std::string& state) {
    if (auto self = std::static_pointer_cast<ZelkMeetingVideoService>(weak.lock()))
      self->didChangeAppLifecycleState(state);
  });
}

void ZelkMeetingVideoService::registerListener(
    const std::shared_ptr<ZelkMeetingVideoServiceDelegate>& delegate) {
  MeetingLog::info(kTag, MeetingContext::video, "registerListener:" + address(delegate.get()));
  delegates_.add(delegate);
}

void ZelkMeetingVideoService::unregisterListener(const ZelkMeetingVideoServiceDelegate* delegate) {
  MeetingLog::info(kTag, MeetingContext::video, "unregisterListener:" + address(delegate));
  delegates_.remove(delegate);
}

void ZelkMeetingVideoService::videoRenderOrderChanged() {
  delegates_.forEach([](ZelkMeetingVideoServiceDelegate& d) { d.videoRenderOrderChanged(); });
}

// Only asks for a pass; callers must not expect the layout to be done on return.
void ZelkMeetingVideoService::layoutAllRenderView() {
  if (layoutLimiter_) layoutLimiter_->runTask();
}

void ZelkMeetingVideoService::requestPartySequence() {
  if (partySequenceLimiter_) partySequenceLimiter_->runTask();
}

// Without a conference the list is dropped, yet a layout is still requested.
void ZelkMeetingVideoService::updateVisibleMembers(std::vector<MemberPtr> members) {
  if (auto conf = currentConf()) conf->videoLayoutData.visibleMembers = std::move(members);
  layoutAllRenderView();
}

void ZelkMeetingVideoService::didChangeAppLifecycleState(const std::string& state) {
  MeetingLog::info(kTag, MeetingContext::video, "前后台切换：" + state);
  appLifecycleState = state;
  layoutAllRenderView();
}

void ZelkMeetingVideoService::onJoinedMemberChanged() {
  // Members the conference learnt of after the engine's party order was read
  // (the member list can answer after the call connects) have no place in it
  // and would get no video: the order is read again, and laid out after it.
  auto conf = currentConf();
  const auto& self = conf ? conf->currentMember() : nullptr;
  // Before the call is connected no read is needed here, because teklSDKCallStateChanged requests
  // one on reaching connected.
  if (conf &&
      ZelkTeklSdkWrapper::instance().sdkCallState(conf->cid) == ZelkTeklCallStateType::connected &&
      std::any_of(conf->joinedMembers.begin(), conf->joinedMembers.end(), [&](const MemberPtr& m) {
        // Only another member who is in the call and has no place yet triggers the read; one with
        // partySequence 0 already has the first place.
        return m && m != self && m->status() == ConfMemberStatus::inCall &&
               m->partySequence == ConferenceMember::kNoPartySequence;
      }))
    requestPartySequence();
  layoutAllRenderView();
}

void ZelkMeetingVideoService::teklSdkCreateComplete() { layoutAllRenderView(); }

void ZelkMeetingVideoService::teklOrderListChanged(int64_t cid) {
  if (conferenceFor(cid)) requestPartySequence();
}

void ZelkMeetingVideoService::teklSDKCallStateChanged(int64_t cid, ZelkTeklCallStateType state,
                                                      ZelkTeklCallStateReasonType) {
  auto conf = conferenceFor(cid);
  if (!conf) return;
  // Stored before the notification, so listeners given the conference already find the new state
  // in it.
  conf->sdkCallState = state;
  conferenceService().notifySDKCallStateChanged(*conf);
  if (state == ZelkTeklCallStateType::connected) requestPartySequence();
}

void ZelkMeetingVideoService::teklSDKPartyStateChanged(int64_t cid, int64_t uid,
                                                       ZelkTeklCallStateType state) {
  if (cid == 0 || uid == 0) return;
  auto conf = conferenceFor(cid);
  if (!conf) return;
  // A party the conference did not know of yet becomes one of its members.
  auto member = conf->getMember(uid);
  if (!member) return;
  const bool disconnected = state == ZelkTeklCallStateType::disconnected;
  // A party that left gives up its place and its two camera textures, so no widget bound to these
  // ids goes on showing them.
  if (disconnected) {
    member->partySequence = ConferenceMember::kNoPartySequence;
    member->smallStreamId.setValue(std::nullopt);
    member->masterStreamId.setValue(std::nullopt);
  }
  // Only connected and disconnected go further; states in between change neither the layout nor
  // the order.
  if (!disconnected && state != ZelkTeklCallStateType::connected) return;
  auto& layout = conf->videoLayoutData;
  // If the party is in the layout the engine accepted last, that record is forgotten. Otherwise
  // the next pass could find its layout equal to the old one and not send it. Names are compared
  // as decimal text: uid 42 matches userName "42".
  if (layout.appliedParams) {
    const auto uidText = std::to_string(uid);
    for (const auto& p : *layout.appliedParams) {
      if (p.userName == uidText) {
        // This discards the list the loop is walking, so the loop must end before another element
        // is read.
        layout.appliedParams.reset();
        layoutAllRenderView();
        break;
      }
    }
  }
  requestPartySequence();
}

void ZelkMeetingVideoService::teklSDKVideoMediaForce(int64_t uid) {
  if (uid == 0) return;
  auto conf = currentConf();
  if (!conf) return;
  auto member = conf->getMember(uid);
  if (!member) return;
  conferenceService().updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::all,
                                                       "teklSDKVideoMediaForce");
  layoutAllRenderView();
}

void ZelkMeetingVideoService::teklVideoFrameNeedToUpdate() {
  auto conf = currentConf();
  if (!conf) return;
  // With no accepted layout to compare against, the next pass counts as changed even when the
  // members are the same.
  conf->videoLayoutData.appliedParams.reset();
  layoutAllRenderView();
}

void ZelkMeetingVideoService::teklVideoFrameStart(const RenderViewRef& view) {
  auto conf = currentConf();
  if (!view || view->userId == 0 || !conf) return;
  auto member = conf->getMemberById(view->userId);
  if (!member) {
    MeetingLog::info(kTag, MeetingContext::video,
                     "videoframestart userId:" + std::to_string(view->userId));
    return;
  }
  // Maps a texture id to the member it shows now. The earlier member is read before the entry is
  // overwritten, because rebind needs it.
  auto& table = conf->videoLayoutData.textureMembers;
  const int64_t id = view->textureId;
  MemberPtr previous;
  if (auto it = table.find(id); it != table.end()) previous = it->second;
  table[id] = member;
  MeetingLog::info(kTag, MeetingContext::video,
                   "[videoStream]videoframestart: textureId:" + std::to_string(id) +
                       ",oldMember:" + memberText(previous) +
                       ", newMember:" + memberText(member));
  // Moves the texture in one kind of slot. If texture 7 passes from A to B, A's slot is emptied
  // only while it still holds 7; if A already shows texture 9 there, that stays. B's slot then
  // becomes 7.
  auto rebind = [&](ValueHolder<std::optional<int64_t>> ConferenceMember::*slot) {
    if (previous && previous != member && (previous.get()->*slot).value() == id)
      (previous.get()->*slot).setValue(std::nullopt);
    (member.get()->*slot).setValue(id);
  };
  switch (view->renderType) {
    case ZelkVideoRenderType::small:
      rebind(&ConferenceMember::smallStreamId);
      break;
    case ZelkVideoRenderType::share:
      rebind(&ConferenceMember::shareStreamId);
      break;
    case ZelkVideoRenderType::big:
      rebind(&ConferenceMember::masterStreamId);
      break;
    case ZelkVideoRenderType::local:
      // The local picture has a single texture, which serves as both the small and the big one,
      // and it goes to the current member.
      if (const auto& self = conf->currentMember()) {
        self->smallStreamId.setValue(id);
        self->masterStreamId.setValue(id);
      }
      break;
    default:
      break;
  }
}

void ZelkMeetingVideoService::teklVideoFrameStop(const RenderViewRef& view) {
  auto conf = currentConf();
  if (!view || !conf) return;
  auto member = conf->getMemberById(view->userId);
  if (!member) return;
  // Another view may show the member by now: clear only this view's id.
  auto clear = [&](ValueHolder<std::optional<int64_t>>& slot) {
    // Example: a member's small slot went from texture 7 to 9. A late stop for 7 finds 9 and
    // leaves it alone.
    if (slot.value() == view->textureId) slot.setValue(std::nullopt);
  };
  switch (view->renderType) {
    case ZelkVideoRenderType::small:
      clear(member->smallStreamId);
      break;
    case ZelkVideoRenderType::share:
      clear(member->shareStreamId);
      break;
    case ZelkVideoRenderType::big:
      clear(member->masterStreamId);
      break;
    default:
      break;
  }
}

QCoro::Task<void> ZelkMeetingVideoService::_getVideoConfPartySequence() {
  auto parties = co_await ZelkTeklSdkWrapper::instance().getVideoConfPartySequence();
  // No answer leaves the previous order in place and tells nobody.
  if (!parties) co_return;
  // Read after the await, since the conference may have changed or ended while the engine was
  // answering.
  auto conf = currentConf();
  for (size_t i = 0; i < parties->size(); ++i) {
    const auto& party = (*parties)[i];
    // An empty name is uid 0; one that is no number ends the run, which the
    // limiter logs.
    const int64_t uid = StringUtil::toInt(party.userName);
    auto member = conf ? conf->getMemberById(uid) : nullptr;
    // A party that matches no member is skipped but still uses up its index, so places remain the
    // engine's own: for A, a stranger, B, member B gets 2.
    if (!member) continue;
    member->partySequence = static_cast<int64_t>(i);
    if (party.videoFlag == 1) {
      member->smallStreamId.setValue(std::nullopt);
      member->masterStreamId.setValue(std::nullopt);
    }
  }
  // Listeners hear of the new order before the layout that uses it is requested.
  videoRenderOrderChanged();
  layoutAllRenderView();
}
