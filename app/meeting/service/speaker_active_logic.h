#pragma once
// Turns the RTC engine's rapid speaker events into a steady choice of at most
// two active speakers. Events are gathered in a window of the latest 25
// lists; one evaluation runs 2 s after the first event of a burst, so the
// marks on the members do not flicker with every event.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/services/event_handler.h"

class SpeakerActiveLogic {
 public:
  static constexpr size_t kWindowSize = 25;
  static constexpr int64_t kEvaluationDelayMs = EventHandler::kDelayMs;

  struct SpeakerCount {
    int64_t uid = 0;
    int64_t count = 0;
  };
  // Highest count first; equal counts in the order their uids first appeared.
  using ActiveResult = std::vector<SpeakerCount>;

  SpeakerActiveLogic() = default;
  SpeakerActiveLogic(const SpeakerActiveLogic&) = delete;
  SpeakerActiveLogic& operator=(const SpeakerActiveLogic&) = delete;
  ~SpeakerActiveLogic();

  // One speaker event of the engine. `onDesc` gets the names of the active
  // speakers ("" for none) when the evaluation of this burst has run.
  void getActiveDesc(const std::vector<std::string>& speakers,
                     const std::map<int64_t, MemberPtr>& joinedMembers, int64_t joinedCount,
                     std::function<void(const std::string&)> onDesc);
  void processActiveSpeakerChanged(const std::vector<std::string>& speakers,
                                   std::function<void(const ActiveResult&)> onResult);
  ActiveResult _processActiveSpeaker() const;

  const std::vector<MemberPtr>& activeMembers() const { return activeMembers_; }
  // Its pending message marks the evaluation of the running burst.
  const EventHandler& handler() const { return _handler; }
  bool evaluationPending() const { return _handler.isContainMessage(); }

 private:
  std::deque<std::vector<std::string>> speakerWindow_;
  EventHandler _handler;
  std::vector<MemberPtr> activeMembers_;
  // Cleared on destruction: an evaluation due later finds the logic gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
