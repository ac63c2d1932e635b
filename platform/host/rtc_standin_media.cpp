// The RTC stand-in's reports of calls and media that the scripted world
// does not cause by itself: a call the engine drops with a reason, audio
// device events, audio statistics (also on their own while a call runs) and
// media trace texts, sent to every engine that takes callbacks, as the real
// engine reports them.
#include "platform/host/rtc_standin.h"

#include <algorithm>

namespace devhost {

using channels::EncodableMap;

void RtcStandin::setCallStates(int64_t cid, int64_t state, int64_t reason) {
  for (auto& [id, e] : engines_) {
    std::vector<int64_t> calls;
    for (const auto& [index, c] : e.calls)
      if (c.cid == cid) calls.push_back(index);
    for (int64_t index : calls) setCallState(id, index, state, reason);
  }
}

void RtcStandin::dropCall(int64_t cid, int64_t reason) { setCallStates(cid, 4, reason); }

void RtcStandin::reconnectCall(int64_t cid) { setCallStates(cid, 3, 0); }

void RtcStandin::audioMediaState(int64_t eventType, int64_t value) {
  for (const auto& [id, e] : engines_)
    later(id, kRtcEngineChannel, "onAudioMediaState",
          EncodableMap{{"mediaEventType", eventType}, {"value", value}});
}

void RtcStandin::audioStatistics(double sendLostRate, double recvLostRate, int64_t delay) {
  audio_ = AudioFigures{sendLostRate, recvLostRate, delay};
  for (const auto& [id, e] : engines_) reportAudioStatistics(id);
}

void RtcStandin::reportAudioStatistics(EngineId id) {
  later(id, kRtcEngineChannel, "onAudioMediaStatisticsInfo",
        EncodableMap{{"audioStatisticsInfo", EncodableMap{{"sendLostRate", audio_.sendLostRate},
                                                          {"recvLostRate", audio_.recvLostRate},
                                                          {"delay", audio_.delay}}}});
}

void RtcStandin::setAudioStatisticsInterval(int ms) {
  audioStatisticsMs_ = std::max(ms, 0);
  if (statisticsTimer_) engine::Scheduler::current().cancel(statisticsTimer_);
  statisticsTimer_ = 0;
  updateStatisticsTimer();
}

void RtcStandin::updateStatisticsTimer() {
  const auto connected = [](const Engine& e) {
    return std::any_of(e.calls.begin(), e.calls.end(),
                       [](const auto& call) { return call.second.state == 3; });
  };
  const bool inCall = std::any_of(engines_.begin(), engines_.end(),
                                  [&](const auto& entry) { return connected(entry.second); });
  if (statisticsTimer_ && (!inCall || audioStatisticsMs_ == 0)) {
    engine::Scheduler::current().cancel(statisticsTimer_);
    statisticsTimer_ = 0;
  } else if (!statisticsTimer_ && inCall && audioStatisticsMs_ > 0) {
    std::weak_ptr<bool> alive = alive_;
    statisticsTimer_ =
        engine::Scheduler::current().repeating(audioStatisticsMs_, [this, alive, connected] {
          if (!alive.lock() || !*alive.lock()) return;
          // Once for each engine in a call: the engine measures its audio, not each call's.
          for (const auto& [id, e] : engines_)
            if (connected(e)) reportAudioStatistics(id);
        });
  }
}

void RtcStandin::mediaStatics(bool video, const std::string& text) {
  for (const auto& [id, e] : engines_)
    later(id, kRtcEngineChannel, video ? "onVideoMediaStatics" : "onAudioMediaStatics",
          EncodableMap{{"mediaStatics", text}});
}

}  // namespace devhost
