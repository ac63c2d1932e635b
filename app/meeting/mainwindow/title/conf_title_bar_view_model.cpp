#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"

#include <cstdio>

#include "app/l10n/s.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"

namespace {

std::shared_ptr<ZelkMeetingSmartRecordService> smartRecord() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
}

std::string titleOf(const Conference& conference) {
  if (conference.confName && !conference.confName->empty()) return *conference.confName;
  if (!conference.hostMember) return "";
  const std::string name = conference.hostMember->_getShowName();
  if (name.empty()) return "";
  return conference.isMeeting ? S().xxx_initiated_meeting(name) : S().xxx_initiated_call(name);
}

}  // namespace

std::shared_ptr<ConfTitleBarViewModel> ConfTitleBarViewModel::create() {
  std::shared_ptr<ConfTitleBarViewModel> self(new ConfTitleBarViewModel());
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(self);
  if (auto record = smartRecord()) record->registerListener(self);
  self->registered_ = true;
  self->_updateConferenceInfo();
  // Made afresh while a meeting runs (the page reopened): the clock goes on.
  self->onConferenceStateChanged();
  return self;
}

ConfTitleBarViewModel::~ConfTitleBarViewModel() { stopDurationTimer(); }

void ConfTitleBarViewModel::dispose() {
  stopDurationTimer();
  if (registered_) {
    registered_ = false;
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->unregisterListener(this);
    if (auto record = smartRecord()) record->unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

Conference* ConfTitleBarViewModel::conference() const {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  Conference* conference = service ? service->currentConf.get() : nullptr;
  return conference && !conference->isPlaceholderConf ? conference : nullptr;
}

void ConfTitleBarViewModel::_updateConferenceInfo() {
  const Conference* c = conference();
  const bool locked = c && c->locked;
  const ZelkVideoDisplayMode mode = c ? c->videoLayoutMode : ZelkVideoDisplayMode::speaker;
  const bool gallery = c && c->shareData.shareType == ZelkMeetingShareType::none;
  const std::string title = c ? titleOf(*c) : std::string();
  const bool changed = locked != isLocked || mode != videoDisplayMode || gallery != galleryEnable ||
                       confTitle != title;
  isLocked = locked;
  videoDisplayMode = mode;
  galleryEnable = gallery;
  confTitle = title;
  if (changed) notifyListeners();
}

void ConfTitleBarViewModel::refreshGalleryEnable() {
  const Conference* c = conference();
  const bool gallery = c && c->shareData.shareType == ZelkMeetingShareType::none;
  if (gallery == galleryEnable) return;
  galleryEnable = gallery;
  notifyListeners();
}

std::string ConfTitleBarViewModel::formatDuration(int64_t ms) {
  const int64_t total = ms > 0 ? ms / 1000 : 0;
  const int64_t hours = total / 3600;
  const int64_t minutes = total % 3600 / 60;
  const int64_t seconds = total % 60;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds));
  }
  return text;
}

void ConfTitleBarViewModel::onConferenceStateChanged() {
  const Conference* c = conference();
  if (c && c->clientStatus() == ConfClientStatus::onGoing) {
    startDurationTimer();
  } else {
    stopDurationTimer();
  }
}

void ConfTitleBarViewModel::onConferencePreEnded(Conference&) {
  if (onPreEnded) onPreEnded();
}

void ConfTitleBarViewModel::onConferenceVideoDisplayModeChanged() { _updateConferenceInfo(); }

void ConfTitleBarViewModel::onConferenceInfoDidChanged() { _updateConferenceInfo(); }

void ConfTitleBarViewModel::onConferenceLockConfChanged() { _updateConferenceInfo(); }

void ConfTitleBarViewModel::onSmartRecordStatusChanged(std::optional<int64_t>) {
  _updateConferenceInfo();
}

void ConfTitleBarViewModel::startDurationTimer() {
  if (isDisposed()) return;
  stopDurationTimer();
  std::weak_ptr<ConfTitleBarViewModel> weak = weak_from_this();
  durationTimer_ = engine::Scheduler::current().repeating(kDurationTickMs, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
}

void ConfTitleBarViewModel::stopDurationTimer() {
  if (!durationTimer_) return;
  engine::Scheduler::current().cancel(durationTimer_);
  durationTimer_ = 0;
}

void ConfTitleBarViewModel::tick() {
  const Conference* c = conference();
  if (!c) return;
  durationTitle = formatDuration(c->getCallDuration());
  notifyListeners();
}
