#pragma once
// A member's network quality: its class and the figures behind it, and the
// quality text "status,sendLost,recvLost,delay" of the signalling.
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/zk_rtc_audio_statistics.h"

class MemberNetworkQuality {
 public:
  std::optional<MemberNetworkStatus> status;
  std::optional<int64_t> delay;
  std::optional<double> sendLostRate;
  std::optional<double> recvLostRate;

  // None for none, the empty text, anything but four numeric parts.
  static std::optional<MemberNetworkQuality> fromString(const std::optional<std::string>& text);
  static MemberNetworkQuality fromAudioStatis(const ZKRtcAudioStatistics& statistics);
  std::string toString() const;
};
