#pragma once
// Thresholds of the member network-quality classes; the service's network
// settings replace these built-in values once they arrive.
#include <cstdint>

struct VoipNetworkConfig {
  static inline int64_t goodDelayTime = 450;
  static inline double goodLostRate = 0.1;
  static inline int64_t badDelayTime = 900;
  static inline double badLostRate = 0.3;
};
