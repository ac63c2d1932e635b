// The layout pass of the video service: which member goes into the big, the
// content and the nine small render views, and whether the engine needs to
// hear of it.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_video_service.h"

namespace {

constexpr char kTag[] = "VideoService";
constexpr int64_t kMaxSmallViews = 9;

// A null member counts as not in the call, so callers can pass a lookup result straight in.
bool inCall(const MemberPtr& m) { return m && m->status() == ConfMemberStatus::inCall; }

// False when either side is missing: while the current member is unknown, nobody is taken for the
// user.
bool isCurrentUser(const Conference& conf, const MemberPtr& m) {
  const auto& self = conf.currentMember();
  return m && self && m->uid == self->uid;
}

// A missing view gives -1; the parameter built from it is still part of the layout.
int64_t textureOf(const RenderViewRef& view) { return view ? view->textureId : -1; }

// Decided by exclusion, so a value added to the enum counts as a share type until it is listed
// here.
bool isShareType(ZelkMeetingForceMasterType type) {
  return type != ZelkMeetingForceMasterType::none && type != ZelkMeetingForceMasterType::speaker &&
         type != ZelkMeetingForceMasterType::all;
}

// Position matters: the same entries in another order count as a change and cause a new send. A
// parameter field left out of this comparison could change without the engine being told.
bool sameParams(const std::vector<ZKRtcVideoLayoutParam>& a,
                const std::vector<ZKRtcVideoLayoutParam>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].textureId != b[i].textureId || a[i].userName != b[i].userName ||
        a[i].type != b[i].type || a[i].global != b[i].global)
      return false;
  }
  return true;
}

}  // namespace

// Dereferences both members, so nulls must be filtered out before sorting, as _updateSmallParams
// does.
bool _compareMember(const MemberPtr& a, const MemberPtr& b) {
  return a->partySequence < b->partySequence;
}

// Points both of the user's own streams at the local texture, or at none while the local video is
// muted.
void _updateCurrentMemberState(Conference& conf, const VideoLayoutViews& views) {
  const auto& self = conf.currentMember();
  if (!self) {
    MeetingLog::error(kTag, MeetingContext::video, "参数异常 currentMember == null");
    return;
  }
  const auto id = views.localVideoMuted ? std::nullopt : views.localTextureId;
  self->masterStreamId.setValue(id);
  self->smallStreamId.setValue(id);
}

// A pending memberInfo comes first, ahead of gallery mode and of the forced member. With uid 7 and
// type all it gives the name "7" and global 1; with another type the name is empty, still with
// global 1. _videoSetLayout drops the pending entry once the engine has accepted it.
void _updateBigParams(Conference& conf, const VideoLayoutViews& views) {
  auto& layout = conf.videoLayoutData;
  std::string userName;
  int64_t global = 0;
  if (const auto& pending = layout.memberInfo) {
    userName =
        pending->localForceMasterType == ZelkMeetingForceMasterType::all
            ? std::to_string(pending->uid)
            : "";
    global = 1;
  } else {
    const auto& forced = conf.forceMasterMember;
    // Gallery mode and a forced share have no big picture at all, which differs from a big
    // parameter with an empty name.
    if (conf.videoLayoutMode == ZelkVideoDisplayMode::gallery ||
        (forced && isShareType(forced->localForceMasterType))) {
      layout.bigParam.reset();
      return;
    }
    // No usable forced member: in a conference of exactly two the other person fills the big view,
    // while with three or more the name stays empty. Index 49999 is the last one accepted,
    // matching the < 50000 test for the small views.
    if (!forced || forced->localForceMasterType == ZelkMeetingForceMasterType::none ||
        forced->videoIndex() > 49999 || !inCall(forced)) {
      if (conf.joinedMembers.size() == 2) {
        for (const auto& m : conf.joinedMembers)
          if (m && !isCurrentUser(conf, m)) userName = std::to_string(m->uid);
      }
    } else {
      userName = std::to_string(forced->uid);
    }
  }
  // The third value tells the kinds of view apart: 2 here, 1 for the content view, 0 for the small
  // ones.
  layout.bigParam = ZKRtcVideoLayoutParam{textureOf(views.bigView), userName, 2, global};
}

void _updateContentParams(Conference& conf, const VideoLayoutViews& views) {
  auto& layout = conf.videoLayoutData;
  const auto& sharer = conf.shareData.shareMember;
  // The user's own screen share gets no content view, and neither does a sharer who has left the
  // call.
  if (sharer && !isCurrentUser(conf, sharer) &&
      conf.shareData.shareType == ZelkMeetingShareType::screen &&
      conf.videoLayoutMode != ZelkVideoDisplayMode::gallery && inCall(sharer)) {
    layout.contentParam =
        ZKRtcVideoLayoutParam{textureOf(views.shareView), std::to_string(sharer->uid), 1, 0};
  } else {
    layout.contentParam.reset();
  }
}

void _updateSmallParams(Conference& conf, const VideoLayoutViews& views) {
  auto& layout = conf.videoLayoutData;
  // Cleared before the early returns, so a paused app or an empty page ends with no small views
  // instead of the previous ones.
  layout.smallParams.clear();
  if (layout.visibleMembers.empty() || views.appPaused) return;
  std::vector<MemberPtr> candidates;
  for (const auto& m : layout.visibleMembers) {
    if (m && !isCurrentUser(conf, m) && m->videoIndex() < 50000 && inCall(m))
      candidates.push_back(m);
  }
  if (candidates.empty()) return;
  // Sorting has to come before the cut, so that the lowest sequences survive: of twelve candidates
  // numbered 1 to 12, those from 1 to 9 stay. Equal sequences keep their order in visibleMembers.
  std::stable_sort(candidates.begin(), candidates.end(), _compareMember);
  if (candidates.size() > kMaxSmallViews) candidates.resize(kMaxSmallViews);
  const int64_t first = candidates.front()->partySequence;
  const int64_t last = candidates.back()->partySequence;

  std::vector<RenderViewRef> freeViews;
  std::map<const ConferenceMember*, RenderViewRef> candidateViews;
  // Occupied views by the position of the member they show, in scan order.
  std::vector<std::pair<int64_t, RenderViewRef>> occupied;
  // Sorts the existing views into three groups: those already showing a candidate, which keep
  // their member; those whose member is gone or past the index limit, which are free; and those
  // showing someone else still in the call, used when no free view is left.
  for (const auto& view : views.smallViews) {
    if (!view) continue;
    auto shown = conf.getMemberById(view->userId);
    if (!shown || !inCall(shown)) {
      freeViews.push_back(view);
    } else if (std::find(candidates.begin(), candidates.end(), shown) != candidates.end()) {
      candidateViews[shown.get()] = view;
    } else if (shown->videoIndex() > 49999) {
      freeViews.push_back(view);
    } else {
      occupied.emplace_back(shown->partySequence, view);
    }
  }
  for (const auto& candidate : candidates) {
    RenderViewRef view;
    if (auto it = candidateViews.find(candidate.get()); it != candidateViews.end()) {
      view = it->second;
    } else if (!freeViews.empty()) {
      view = freeViews.front();
      freeViews.erase(freeViews.begin());
      // The next pass finds the shown member through this id, so the view then counts as already
      // showing the candidate.
      view->userId = candidate->uid;
    } else if (!occupied.empty()) {
      // With candidates from 4 to 6 and occupied views showing 1 and then 8, |6 - 8| = 2 is less
      // than |4 - 1| = 3, so the front view, showing 1, is taken.
      int64_t lowest = occupied.front().first, highest = occupied.front().first;
      for (const auto& [position, v] : occupied) {
        lowest = std::min(lowest, position);
        highest = std::max(highest, position);
      }
      // Take the view whose member is farthest from the candidates' range.
      if (std::llabs(last - highest) < std::llabs(first - lowest)) {
        view = occupied.front().second;
        occupied.erase(occupied.begin());
      } else {
        view = occupied.back().second;
        occupied.pop_back();
      }
    }
    // With no view left the candidate is skipped, so the list can be shorter than the candidates.
    if (!view) continue;
    layout.smallParams.push_back(
        ZKRtcVideoLayoutParam{view->textureId, std::to_string(candidate->uid), 0, 0});
  }
}

// A changed display mode is sent even when the parameters are equal; the lists are compared only
// under the same mode.
bool _shouldSetLayout(const Conference& conf, bool callConnected) {
  if (!callConnected) return false;
  const auto& layout = conf.videoLayoutData;
  if (layout.appliedMode && *layout.appliedMode == conf.videoLayoutMode) {
    // The current list always exists; forgetting the last one sent forces
    // the next send, an empty layout too.
    const auto current = layout.allLayoutParams();
    if (layout.appliedParams && sameParams(current, *layout.appliedParams)) return false;
  }
  return true;
}

QCoro::Task<void> ZelkMeetingVideoService::_layoutAllRenderView() {
  auto conf = currentConf();
  if (!conf) co_return;
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  if (!wrapper.renderViewsCreated) co_return;
  VideoLayoutViews views{wrapper.bigRenderView,  wrapper.shareRenderView,
                         wrapper.smallRenderViews, wrapper.localTextureId,
                         wrapper.localVideoMuted,  appLifecycleState == "paused"};
  // The four updates must run before _shouldSetLayout, which compares their result with what was
  // last sent. They run without a connected call too, so the layout data is up to date when the
  // call connects.
  _updateCurrentMemberState(*conf, views);
  _updateBigParams(*conf, views);
  _updateContentParams(*conf, views);
  _updateSmallParams(*conf, views);
  const bool connected = wrapper.sdkCallState(conf->cid) == ZelkTeklCallStateType::connected;
  if (_shouldSetLayout(*conf, connected)) co_await _videoSetLayout();
}

QCoro::Task<void> ZelkMeetingVideoService::_videoSetLayout() {
  auto conf = currentConf();
  if (!conf || conf->cid < 1) {
    MeetingLog::error(kTag, MeetingContext::video,
                      "参数异常 cid:" + std::to_string(conf ? conf->cid : 0) + " _layoutData:" +
                          (conf ? std::to_string(conf->videoLayoutData.allLayoutParams().size())
                                : "null"));
    co_return;
  }
  // Mode, parameters and the global flag are taken before the wait, because another layout pass
  // may change the conference meanwhile; what gets recorded below is what was really sent.
  const auto mode = conf->videoLayoutMode;
  auto params = conf->videoLayoutData.allLayoutParams();
  const bool global = conf->videoLayoutData.bigParam && conf->videoLayoutData.bigParam->global == 1;
  const auto answer = co_await ZelkTeklSdkWrapper::instance().videoSetLayout(conf->cid, mode, params);
  // A refused layout leaves the applied values and the pending memberInfo untouched, so a later
  // pass can try again.
  if (answer != 0) co_return;
  conf->videoLayoutData.appliedMode = mode;
  conf->videoLayoutData.appliedParams = std::move(params);
  if (global) conf->videoLayoutData.memberInfo.reset();
}
