/*
 * Counts how often each uid appears in the recent speaker lists, marks the members behind the two
 * highest counts and reports their names. An event first joins the window; the first of a burst
 * also posts the delayed evaluation. Its result passes through getActiveDesc's callback, which
 * updates the speaking marks, the remembered active members and the description.
 */
#include "app/meeting/service/speaker_active_logic.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

std::optional<int64_t> decimalUid(const std::string& text) {
  int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Trailing characters count as failure: "12a" stops at the a and gives nothing, as does a number
  // too large for int64_t.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

SpeakerActiveLogic::~SpeakerActiveLogic() = default;

void SpeakerActiveLogic::processActiveSpeakerChanged(
    const std::vector<std::string>& speakers, std::function<void(const ActiveResult&)> onResult) {
  if (speakerWindow_.size() >= kWindowSize) speakerWindow_.pop_front();
  speakerWindow_.push_back(speakers);
  // The list is already in the window, so the pending evaluation counts it, but this call's
  // onResult is dropped; the callback that started the burst runs.
  if (_handler.isContainMessage()) return;
  _handler.postDelay().onComplete(
      [this, alive = std::weak_ptr<bool>(alive_), onResult = std::move(onResult)] {
        if (!alive.lock()) return;
        const auto result = _processActiveSpeaker();
        if (onResult) onResult(result);
      });
}

SpeakerActiveLogic::ActiveResult SpeakerActiveLogic::_processActiveSpeaker() const {
  ActiveResult records;
  for (const auto& list : speakerWindow_) {
    for (const auto& text : list) {
      if (text.empty()) continue;
      // A text that is no number names nobody; the rest still count.
      const auto uid = decimalUid(text);
      if (!uid) continue;
      auto it = std::find_if(records.begin(), records.end(),
                             [&](const SpeakerCount& r) { return r.uid == *uid; });
      if (it == records.end()) {
        records.push_back({*uid, 1});
      } else {
        ++it->count;
      }
    }
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const SpeakerCount& a, const SpeakerCount& b) { return a.count > b.count; });
  return records;
}

void SpeakerActiveLogic::getActiveDesc(const std::vector<std::string>& speakers,
                                       const std::map<int64_t, MemberPtr>& joinedMembers,
                                       int64_t /*joinedCount*/,
                                       std::function<void(const std::string&)> onDesc) {
  processActiveSpeakerChanged(speakers, [this, joinedMembers, onDesc = std::move(onDesc)](
                                            const ActiveResult& result) {
    std::vector<int64_t> candidates;
    for (size_t i = 0; i < result.size() && i < 2; ++i) candidates.push_back(result[i].uid);
    std::vector<MemberPtr> active;
    for (const auto uid : candidates) {
      auto it = joinedMembers.find(uid);
      if (it == joinedMembers.end() || !it->second) continue;
      // A candidate whose microphone is not open is not replaced by the third. With counts 5, 3
      // and 2 and the second muted, at most one active member remains.
      const bool speaking = it->second->micState == DeviceState::open;
      it->second->isSpeaking.setValue(speaking);
      if (speaking) active.push_back(it->second);
    }
    // Members marked last time lose the mark when they are no longer among the two candidates.
    for (const auto& previous : activeMembers_) {
      if (std::find(candidates.begin(), candidates.end(), previous->uid) == candidates.end())
        previous->isSpeaking.setValue(false);
    }
    activeMembers_ = active;
    std::string desc;
    for (const auto& member : active) {
      if (!desc.empty()) desc += "、";
      desc += member->_getShowName();
    }
    if (onDesc) onDesc(desc);
  });
}
