/*
 * Sends the main window's usage reports: the audio input route, the trigger of a screenshot and
 * the noise-reduction mode. Callers supply the conference id, and no state is kept between calls.
 * The audio and noise-reduction reports are coroutines, because the route and the stored setting
 * must be awaited before the record can be filled.
 */
#include "app/meeting/mainwindow/window/conf_window_reports.h"

#include <exception>
#include <optional>
#include <string>

#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/audio_manager.h"

QCoro::Task<void> reportAudioDevice(ZelkAudioDeviceReportSource source, int64_t cid) {
  // A route the host cannot give is no report; the engine's report gets it.
  const std::optional<AudioDeviceInfo> route = co_await AudioManager::currentInputRoute();
  ZelkAudioDeviceReport::report(cid, route ? &*route : nullptr, source);
}

void reportScreenShot(int64_t cid, bool shortcut) {
  ZelkScreenShotReport::screenShotReport(
      cid, shortcut ? ScreenShotSource::shortcut : ScreenShotSource::click);
}

QCoro::Task<void> reportNoiseReductionMode(std::string cid) {
  if (!VoipABTestConfig::noise_reduction_visible()) co_return;
  auto chosen = ZelkAppConfigStorage::getBoolValueIfKeyExist();
  // This default holds only while no choice is stored. A stored false beats a default of true, so
  // the report then carries 3, not 4.
  bool advanced = VoipABTestConfig::advance_reduction_mode();
  if (co_await std::move(chosen)) {
    auto stored = ZelkAppConfigStorage::getBoolValueFromUserSharePref("EnableNoiseReduction_v2");
    advanced = co_await std::move(stored);
  }
  ZelkMeetingCommonReport::reportNoiseReduction(cid, advanced ? 4 : 3);
}
