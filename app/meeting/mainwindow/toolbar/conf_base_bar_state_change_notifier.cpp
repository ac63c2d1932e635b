/*
 * Stores the microphone and AI panel states, sends their usage reports, and decides whether the
 * dial entry shows. Both setters return early on an unchanged value, so reports follow changes and
 * not calls. The microphone's start time survives between calls: a change to `on` stores it, and a
 * later change to another state measures from it.
 */
#include "app/meeting/mainwindow/toolbar/conf_base_bar_state_change_notifier.h"

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/local_report.h"
#include "app/services/toast_util.h"
#include "platform/engine/scheduler.h"

bool ConfBaseBarStateChangeNotifier::inMainMeetingEngine() const {
  return ConfEngineStateUtil::_currentEngineInfo()._engineType == ConfFrontEngineType::voipMain;
}

void ConfBaseBarStateChangeNotifier::setMicState(MicState state) {
  if (micState_ == state) return;
  micState_ = state;
  mutedSpeakingToastShown = false;
  notifyBar();
  if (!inMainMeetingEngine()) return;
  if (state == MicState::on) {
    micOnTime_ = engine::now();
    return;
  }
  // Without an `on` first there is no time to report: the seconds since
  // 1970 would go out instead.
  if (micOnTime_ == 0) return;
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  ReportData report;
  report.repId = "20003.9.58";
  report.repType = "click";
  report.repParams = {{"cid", std::to_string(conference ? conference->cid : 0)},
                      {"time", std::to_string((engine::now() - micOnTime_) / 1000)}};
  LocalReport::uploadLocalReport(report);
}

void ConfBaseBarStateChangeNotifier::setShowAigcBar(bool show) {
  if (showAigcBar_ == show) return;
  showAigcBar_ = show;
  syncAIGCPanelStateToNative();
  notifyBar();
  if (!show) return;
  // The mark is itself a bar field, so setting it notifies the bar once more.
  if (!aigcOpenReported()) {
    setAigcOpenReported(true);
    ZelkAIGCReport::aigcOpenReport();
  }
  ZelkAIGCReport::aigcPannelShowReport();
}

QCoro::Task<bool> ConfBaseBarStateChangeNotifier::showDialItem() {
  const bool canShowDial = co_await PermissionUtil::requestNetworkPermission("voip_pstn");
  // Read after the await, so the count belongs to the conference that is current once the
  // permission answer is in.
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  const std::optional<size_t> total =
      conference ? std::optional<size_t>(conference->joinedMembers.size() +
                                         conference->notJoinedMembers.size())
                 : std::nullopt;
  MeetingLog::info("ConfBaseBarStateChangeNotifier", MeetingContext::normal,
                   std::string("showDialItem canShowDial=") + (canShowDial ? "true" : "false") +
                       ", allMemberNum==" + (total ? std::to_string(*total) : "null"));
  // Without a conference `total` is empty, which never equals 2. One joined and one invited member
  // already count as two.
  co_return canShowDial&& total == 2u;
}
