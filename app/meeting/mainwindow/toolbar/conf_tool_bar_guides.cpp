// When the tool bar's guide bubbles are due and how their having been shown
// is remembered: noise reduction at the microphone, starting a knowledge
// share at the share button, the join-mid-way summary at the AI notes.
#include <stdexcept>

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;
constexpr char kReductionGuideShowed[] = "ReductionGuideShowed";
constexpr char kNoiseReductionTimestamp[] = "NoiseReductionTimestamp";
// The time rule offers the guide again only after 12 hours.
constexpr int64_t kReductionGuideIntervalMs = 43'199'999;

const char* boolText(bool value) { return value ? "true" : "false"; }

// Milliseconds of the last time-rule guide; 0 when none was stored. A
// stored value that is no integer fails the reading.
QCoro::Task<int64_t> storedReductionGuideTime() {
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  const channels::EncodableValue value = co_await store->get(kNoiseReductionTimestamp);
  if (const auto* wide = value.getIf<int64_t>()) co_return *wide;
  if (const auto* narrow = value.getIf<int32_t>()) co_return *narrow;
  if (!value.isNull())
    throw MeetingTypeError("NoiseReductionTimestamp: the stored value is no integer");
  co_return 0;
}

}  // namespace

QCoro::Task<bool> ConfToolBarStateChangeNotifier::isDefaultNormalReduction() {
  const bool chosen = co_await ZelkAppConfigStorage::getBoolValueIfKeyExist();
  co_return !chosen && !VoipABTestConfig::advance_reduction_mode();
}

QCoro::Task<bool> ConfToolBarStateChangeNotifier::getNRGuideNeedShow() {
  const auto keep = shared_from_this();
  if (!VoipABTestConfig::noise_reduction_visible() || VoipABTestConfig::disable_reduction_guide())
    co_return false;
  // A count of the wrong kind, or a store that cannot answer, fails the ask.
  if (VoipABTestConfig::getReductionGuideShowNum() == 1) {
    const bool showed =
        co_await ZelkAppConfigStorage::getBoolValueFromUserSharePref(kReductionGuideShowed, false);
    co_return !showed;
  }
  if (!co_await isDefaultNormalReduction()) co_return false;
  const int64_t last = co_await storedReductionGuideTime();
  if (engine::now() - last <= kReductionGuideIntervalMs) co_return false;
  nrGuidePending_ = true;
  co_return true;
}

void ConfToolBarStateChangeNotifier::markRedutionGuideShowedForA() {
  if (VoipABTestConfig::getReductionGuideShowNum() != 1) return;
  engine::detach([]() -> QCoro::Task<void> {
    co_await ZelkAppConfigStorage::setBoolValueToUserSharePref(kReductionGuideShowed, true);
  }());
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::updateNRShowedTimestamp() {
  const auto keep = shared_from_this();
  if (!nrGuidePending_) co_return;
  // Cleared before the store answers: a second close does not store twice.
  nrGuidePending_ = false;
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  co_await store->set(kNoiseReductionTimestamp, channels::EncodableValue(engine::now()));
  if (!isDisposed()) notifyListeners();
}

void ConfToolBarStateChangeNotifier::setStartLumshareGuide(bool value) {
  if (startLumshareGuide_ == value) return;
  MeetingLog::info(kTag, MeetingContext::lumShare,
                   std::string("msg: startLumshareGuide changed, new:") + boolText(value) +
                       ", old: " + boolText(startLumshareGuide_));
  startLumshareGuide_ = value;
  notifyListeners();
}

void ConfToolBarStateChangeNotifier::refreshStartLumShareGuide() {
  auto conference = currentConference();
  if (!conference || !conference->businessExtra || startLumshareGuide_) return;
  const BusinessExtra& extra = *conference->businessExtra;
  if (extra.docId.empty() || extra.docName.empty() || extra.url.empty()) return;
  setStartLumshareGuide(true);
}

void ConfToolBarStateChangeNotifier::setConfJoinMidWayGuide(
    std::optional<ConfJoinMidWayGuide> guide) {
  const bool same = guide.has_value() == confJoinMidWayGuide_.has_value() &&
                    (!guide || guide->sameAs(*confJoinMidWayGuide_));
  if (same) return;
  confJoinMidWayGuide_ = std::move(guide);
  notifyListeners();
}
