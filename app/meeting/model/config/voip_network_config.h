#pragma once
// Network-quality thresholds and the quality broadcast switches, from
// "voip_flag/network_status_settings"; built-in values until it arrives.
#include <qcoro/qcorotask.h>

#include <cstdint>

struct VoipNetworkConfig {
  static inline bool enableBroadcast = false;
  static inline bool onlyForUnmuteUser = false;
  static inline int64_t goodDelayTime = 450;
  static inline double goodLostRate = 0.1;
  static inline int64_t badDelayTime = 900;
  static inline double badLostRate = 0.3;

  static QCoro::Task<void> updateConfig();
  static QCoro::Task<void> _network_status_settings();
};
