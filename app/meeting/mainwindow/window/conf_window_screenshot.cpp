// The AI-minutes screenshot button of the main window: when it shows and
// hides, the one-time guide bubble, the checks before a capture, which view
// or host capture supplies the image, and handing it to the AI minutes.
#include <QByteArray>

#include "app/l10n/s.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/window/conf_window_reports.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// One entry for all meetings: its value is a list of meeting ids as texts, read and extended by
// the two guide coroutines below.
constexpr char kGuideKey[] = "screen_shot_guide_showed";

void shotError(const std::string& text) {
  MeetingLog::error(ConfWindowStateChangeNotifier::kTag, MeetingContext::aigc, text);
}

bool opened(const Conference& c) { return c.aigcStatus == ConferenceAigcStatus::opened; }

// Names the capture source for the host's get_screen_shot request. _screenShotPlan asks only for
// the three named types, so the empty text is not reached from there.
std::string nativeTypeOf(ZelkMeetingForceMasterType type) {
  switch (type) {
    case ZelkMeetingForceMasterType::shareScreen:
      return "share_screen";
    case ZelkMeetingForceMasterType::rezizOdivi:
      return "white_board";
    case ZelkMeetingForceMasterType::lumShare:
      return "lum_share";
    default:
      return "";
  }
}

std::string nativeTypeOf(ZelkMeetingShareType type) {
  switch (type) {
    case ZelkMeetingShareType::screen:
      return "share_screen";
    case ZelkMeetingShareType::rezizOdivi:
      return "white_board";
    case ZelkMeetingShareType::lumShare:
      return "lum_share";
    default:
      return "";
  }
}

// The stored meeting ids; anything but a list of texts counts as none.
std::vector<std::string> guideCids(const EncodableValue& stored) {
  // Entries that are not texts are dropped one by one, so a list of "12", 7 and "15" yields "12"
  // and "15".
  std::vector<std::string> out;
  const auto* list = stored.getIf<EncodableList>();
  if (!list) return out;
  for (const auto& item : *list)
    if (item.is<std::string>()) out.push_back(item.as<std::string>());
  return out;
}

}  // namespace

// One shared set of actions, created on first use. It is returned by reference, so a callback put
// in later is seen by the next capture; either callback may be empty and is tested before it is
// called.
ConfScreenShotMinutesActions& ConfScreenShotMinutesActions::installed() {
  static ConfScreenShotMinutesActions actions;
  return actions;
}

// Zero means no timer is pending, which makes a repeated cancel do nothing. The timer callbacks
// set their id to 0 first for the same reason: a fired id must not be cancelled later.
void ConfWindowStateChangeNotifier::cancelTimer(engine::TimerId& timer) {
  if (timer) engine::Scheduler::current().cancel(timer);
  timer = 0;
}

// A change to any visible state restarts the hide countdown; setting the same state again returns
// early and leaves the countdown and the listeners alone. The new state is stored first because
// startShotBtnDisappearTimer reads it.
void ConfWindowStateChangeNotifier::setAnimationType(ConfShotBtnAnimationType type) {
  if (type == animationType_) return;
  animationType_ = type;
  if (type != ConfShotBtnAnimationType::hidden) startShotBtnDisappearTimer();
  notifyListeners();
}

// Follows the AI-minutes status of the current conference: opened shows the button and starts the
// wait for the guide, anything else hides the button and drops that wait. Without a conference the
// present state stays.
void ConfWindowStateChangeNotifier::_updateScreenShotBtn() {
  Conference* c = currentConf();
  if (!c) return;
  if (!opened(*c)) {
    setAnimationType(ConfShotBtnAnimationType::hidden);
    _stopScreenShotGuideTimer();
  } else {
    setAnimationType(ConfShotBtnAnimationType::show);
    _startScreenShotGuideTimer();
  }
}

void ConfWindowStateChangeNotifier::onAigcStatusChanged(bool, int64_t) { _updateScreenShotBtn(); }

// Restarts the countdown from zero, cancelling the earlier one so that only one is pending. The
// length depends on whether the guide has been shown for this notifier. A hidden button gets no
// countdown.
void ConfWindowStateChangeNotifier::startShotBtnDisappearTimer() {
  stopShotBtnDisappearTimer();
  if (animationType_ == ConfShotBtnAnimationType::hidden) return;
  // The callback holds a weak pointer, so a pending timer does not keep the notifier alive;
  // disposal is checked as well, since a disposed notifier may still be held elsewhere.
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = shared_from_this();
  disappearTimer_ = engine::Scheduler::current().singleShot(
      guideShown_ ? kShotBtnShownAfterGuideMs : kShotBtnShownMs, [weak] {
        auto self = weak.lock();
        if (!self || self->isDisposed()) return;
        self->disappearTimer_ = 0;
        self->setAnimationType(ConfShotBtnAnimationType::hidden);
        self->setShowScreenShotHoverTip(false);
      });
}

void ConfWindowStateChangeNotifier::stopShotBtnDisappearTimer() { cancelTimer(disappearTimer_); }

void ConfWindowStateChangeNotifier::setShowScreenShotHoverTip(bool show) {
  // Compares with the request, not the outcome: asking for a tip while the button is hidden leaves
  // the tip off but still notifies the listeners.
  if (show == showScreenShotHoverTip_) return;
  // No tip for a button that is not there, whatever the view asks.
  showScreenShotHoverTip_ = animationType_ != ConfShotBtnAnimationType::hidden && show;
  notifyListeners();
}

// Each call before the guide has been shown starts the delay anew, so repeated status updates push
// the bubble back. Once guideShown_ is set, no further wait begins.
void ConfWindowStateChangeNotifier::_startScreenShotGuideTimer() {
  if (guideShown_) return;
  cancelTimer(guideTimer_);
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = shared_from_this();
  guideTimer_ = engine::Scheduler::current().singleShot(kShotGuideDelayMs, [weak] {
    auto self = weak.lock();
    if (!self || self->isDisposed()) return;
    self->guideTimer_ = 0;
    self->setShowScreenShotGuide(true);
  });
}

void ConfWindowStateChangeNotifier::_stopScreenShotGuideTimer() { cancelTimer(guideTimer_); }

// Shows the bubble at most once per notifier but lets it be hidden at any time. After show, hide,
// show, the third call returns early because guideShown_ stays set.
void ConfWindowStateChangeNotifier::setShowScreenShotGuide(bool show) {
  if (show == showScreenShotGuide_ || (show && guideShown_)) return;
  showScreenShotGuide_ = show;
  if (show) {
    // Set before the button's countdown is started below, because that countdown picks its
    // after-guide length from this flag.
    guideShown_ = true;
    if (animationType_ == ConfShotBtnAnimationType::hidden)
      setAnimationType(ConfShotBtnAnimationType::show);
    cancelTimer(guideHideTimer_);
    std::weak_ptr<ConfWindowStateChangeNotifier> weak = shared_from_this();
    guideHideTimer_ = engine::Scheduler::current().singleShot(kShotGuideShownMs, [weak] {
      auto self = weak.lock();
      if (!self || self->isDisposed()) return;
      self->guideHideTimer_ = 0;
      self->setShowScreenShotGuide(false);
    });
    // Needed even though setAnimationType starts a countdown: a button that was already visible
    // did not change state, so its older, running countdown would otherwise go on.
    startShotBtnDisappearTimer();
    spawn(_saveScreenShotGuideCid());
  } else {
    cancelTimer(guideHideTimer_);
  }
  notifyListeners();
}

// Adds the current meeting's id to the stored list, so that the guide is not shown again for it.
// The id is taken before the first await and belongs to the meeting for which the bubble appeared;
// an id already in the list is not written twice.
QCoro::Task<void> ConfWindowStateChangeNotifier::_saveScreenShotGuideCid() {
  auto keep = shared_from_this();
  Conference* c = currentConf();
  const std::string cid = std::to_string(c ? c->cid : 0);
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  std::vector<std::string> cids = guideCids(co_await store->get(kGuideKey));
  if (std::find(cids.begin(), cids.end(), cid) != cids.end()) co_return;
  cids.push_back(cid);
  EncodableList list;
  for (auto& id : cids) list.emplace_back(std::move(id));
  co_await store->set(kGuideKey, EncodableValue(std::move(list)));
}

QCoro::Task<void> ConfWindowStateChangeNotifier::_initHasShowScreenShotGuide() {
  auto keep = shared_from_this();
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  const std::vector<std::string> cids = guideCids(co_await store->get(kGuideKey));
  // Read only after the store has answered, so the pointer is not carried across an await and the
  // ids are compared with the meeting current at that moment.
  Conference* c = currentConf();
  if (!c || isDisposed()) co_return;
  // Only ever raises the flag. A guide delay already running may still fire, but
  // setShowScreenShotGuide(true) then returns without showing anything.
  if (std::find(cids.begin(), cids.end(), std::to_string(c->cid)) != cids.end()) guideShown_ = true;
}

// Runs the checks in order, and each refusal is logged and ends the attempt. A capture passes only
// in a meeting with opened AI minutes, outside the small window, not in an interview and not for
// an anonymous user. The usage report goes out before the image is fetched, so it counts attempts,
// including those that yield no picture.
QCoro::Task<void> ConfWindowStateChangeNotifier::aigcScreenShotAciton(bool shortcut) {
  auto keep = shared_from_this();
  MeetingLog::waring(kTag, MeetingContext::aigc, "[ScreenShot] 开始截图");
  Conference* c = currentConf();
  if (!c) co_return shotError("[ScreenShot] 会议不存在");
  if (!c->canShowAIGCEntry()) co_return shotError("[ScreenShot] 没有aigc入口");
  if (style_ == ConfMainWndStyle::small) co_return shotError("[ScreenShot] 处于小窗口");
  if (!opened(*c)) co_return shotError("[ScreenShot] aigc未开启");
  if (c->meetingSource == MeetingSource::interview)
    co_return shotError("[ScreenShot] 面试会不支持截图");
  if (!screenshot_) co_return shotError("[ScreenShot] 系统不支持截图");
  const MemberPtr& self = c->currentMember();
  if (self && self->isAnonymous) co_return shotError("[ScreenShot] 匿名用户不支持截图");
  // The button reacts before the frequency check, so a shortcut refused as too frequent still
  // animates it. From hidden, the first press gives showAndClick and the second shortcut; a third
  // finds the state unchanged and neither notifies nor extends the countdown.
  if (shortcut) {
    setAnimationType(animationType_ == ConfShotBtnAnimationType::hidden
                         ? ConfShotBtnAnimationType::showAndClick
                         : ConfShotBtnAnimationType::shortcut);
  }
  const auto& minutes = ConfScreenShotMinutesActions::installed();
  if (minutes.isScreenShotOften && minutes.isScreenShotOften()) {
    ZelkMeetingToastManager::show(S().conf_agic_screenShot_often());
    co_return shotError("[ScreenShot] 截图太频繁了");
  }
  reportScreenShot(c->cid, shortcut);
  // The conference pointer is not used past this await, during which the meeting may end.
  std::optional<std::string> image = co_await _getScreenShotData();
  if (!image) co_return shotError("[ScreenShot] 未获取到截图");
  if (minutes.startScreenShot)
    minutes.startScreenShot(std::move(*image));
  else
    shotError("[ScreenShot] no AI minutes to take the picture");
}

// Decides where the picture comes from without taking it. A set key means a view of this window is
// rendered; an empty key means the host captures the source named by nativeType. The order of
// cases matters: one's own share comes first, then the gallery layout, then the type of the master
// view, with the main content as fallback.
ConfScreenShotPlan ConfWindowStateChangeNotifier::_screenShotPlan() const {
  ConfScreenShotPlan plan;
  plan.key = mainContentKey_;
  Conference* c = currentConf();
  if (!c) return plan;
  const MemberPtr master = c->getMasterMember();
  const ZelkMeetingForceMasterType masterType =
      master ? master->localForceMasterType : ZelkMeetingForceMasterType::none;
  const MemberPtr& sharer = c->shareData.shareMember;
  const MemberPtr& self = c->currentMember();
  // Compared by uid; if either the sharer or the own member is missing, this counts as not
  // sharing.
  const bool selfShare = sharer && self && sharer->uid == self->uid;
  const ZelkMeetingShareType shareType = c->shareData.shareType;
  plan.masterType = masterType;
  plan.selfShare = selfShare;
  if (selfShare) {
    if (shareType == ZelkMeetingShareType::screen ||
        shareType == ZelkMeetingShareType::rezizOdivi ||
        shareType == ZelkMeetingShareType::lumShare) {
      // One's own share is captured by the host. Sharing the screen, for instance, gives an empty
      // key and "share_screen", even in gallery layout; a share of another type keeps the main
      // content key.
      plan.key.reset();
      plan.nativeType = nativeTypeOf(shareType);
    }
    return plan;
  }
  if (c->videoLayoutMode == ZelkVideoDisplayMode::gallery) {
    plan.key = galleryKey_;
    return plan;
  }
  switch (masterType) {
    case ZelkMeetingForceMasterType::shareScreen:
    case ZelkMeetingForceMasterType::rezizOdivi:
      // With a sharer present the shared view is rendered at pixel ratio 3. Without one there is
      // no such view to rely on, and the host is asked for the same kind of content.
      if (sharer) {
        plan.key = masterType == ZelkMeetingForceMasterType::shareScreen ? screenShareViewKey_
                                                                         : rezizodiviViewKey_;
        plan.pixelRatio = 3;
      } else {
        plan.key.reset();
        plan.nativeType = nativeTypeOf(masterType);
      }
      break;
    case ZelkMeetingForceMasterType::lumShare:
      plan.key.reset();
      plan.nativeType = nativeTypeOf(masterType);
      break;
    default:
      break;
  }
  return plan;
}

// Carries out the plan and logs its choice whether or not an image came back. The plan is taken
// once, before any await, so the log describes the source really used. If the AI-minutes service
// is not registered, a view capture ends with no image and the host is not tried instead.
QCoro::Task<std::optional<std::string>> ConfWindowStateChangeNotifier::_getScreenShotData() {
  auto keep = shared_from_this();
  const ConfScreenShotPlan plan = _screenShotPlan();
  std::optional<std::string> image;
  if (plan.key) {
    // The AI minutes render the view: the picture is theirs to make.
    if (auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>()) {
      auto shot = minutes->getScreeShotWithKey(*plan.key, plan.pixelRatio);
      image = co_await std::move(shot);
    }
  } else {
    image = co_await _getScreenShotFromNative(plan.nativeType);
  }
  log(MeetingContext::aigc,
      std::string("[ScreenShot] 获取截图: globalKey:") + (plan.key ? "set" : "null") +
          " masterType: " + enumText(plan.masterType) +
          " isSelfShare: " + (plan.selfShare ? "true" : "false"));
  co_return image;
}

QCoro::Task<std::optional<std::string>> ConfWindowStateChangeNotifier::_getScreenShotFromNative(
    std::string type) {
  auto ask = ZelkMeetingChannel::toHostWithResponse(
      "get_screen_shot",
      EncodableValue(EncodableMap{{EncodableValue("type"), EncodableValue(type)}}));
  const EncodableValue answer = co_await std::move(ask);
  co_return screenShotImageOf(answer);
}

// Turns the host's answer into raw image bytes; the string is a byte container, not text. A
// non-map answer, a missing or non-text "image", faulty Base64 and an empty result all give
// nullopt, which the caller logs as no screenshot.
std::optional<std::string> ConfWindowStateChangeNotifier::screenShotImageOf(
    const EncodableValue& answer) {
  const auto* map = answer.getIf<EncodableMap>();
  const EncodableValue* image = map ? map->find(EncodableValue("image")) : nullptr;
  if (!image || !image->is<std::string>()) return std::nullopt;
  // Strict decoding: one illegal character rejects the whole image, where the lenient mode would
  // skip it and return damaged bytes.
  const auto decoded = QByteArray::fromBase64Encoding(
      QByteArray::fromStdString(image->as<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  return decoded.decoded.toStdString();
}
