// The RTC stand-in's reports of calls and media that the scripted world
// does not cause by itself: a call the engine drops with a reason, audio
// device events, audio statistics and media trace texts, sent to every
// engine that takes callbacks, as the real engine reports them.
#include "platform/host/rtc_standin.h"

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
  for (const auto& [id, e] : engines_)
    later(id, kRtcEngineChannel, "onAudioMediaStatisticsInfo",
          EncodableMap{{"audioStatisticsInfo", EncodableMap{{"sendLostRate", sendLostRate},
                                                            {"recvLostRate", recvLostRate},
                                                            {"delay", delay}}}});
}

void RtcStandin::mediaStatics(bool video, const std::string& text) {
  for (const auto& [id, e] : engines_)
    later(id, kRtcEngineChannel, video ? "onVideoMediaStatics" : "onAudioMediaStatics",
          EncodableMap{{"mediaStatics", text}});
}

}  // namespace devhost
