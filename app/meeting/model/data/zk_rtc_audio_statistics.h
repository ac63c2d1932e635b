#pragma once
// The media engine's audio statistics as the RTC engine plugin reports them.
#include <cstdint>

#include "app/meeting/model/data/model_json.h"

struct ZKRtcAudioStatistics {
  int64_t delay = 0;
  double sendLostRate = 0;
  double recvLostRate = 0;

  // "delay" (integer), "sendLostRate" and "recvLostRate" (reals).
  static ZKRtcAudioStatistics fromMap(const Json& map);
};
