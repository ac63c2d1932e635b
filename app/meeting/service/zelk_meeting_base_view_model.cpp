/*
 * Keeps a list of callbacks and runs them on each notification until disposed.
 */
#include "app/meeting/service/zelk_meeting_base_view_model.h"

#include <cstdint>

#include "app/meeting/model/report/meeting_log.h"

void ZelkMeetingBaseViewModel::addListener(std::function<void()> listener) {
  if (isDisposed_) return;
  listeners_.push_back(std::move(listener));
}

void ZelkMeetingBaseViewModel::notifyListeners() {
  if (isDisposed_) return;
  // Runs over a copy, because a listener may add another or dispose the model, which would change
  // listeners_ during the loop.
  const auto snapshot = listeners_;
  for (const auto& listener : snapshot) listener();
}

void ZelkMeetingBaseViewModel::dispose() {
  isDisposed_ = true;
  listeners_.clear();
  MeetingLog::info("ViewModel", MeetingContext::ui,
                   "viewmodel dispose:" + runtimeType() + " hashCode:" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(this)));
}
