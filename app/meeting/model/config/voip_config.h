#pragma once
// Call time-outs and member limits of the meeting side, from the dynamic
// configuration "voip"; built-in values until an update succeeds.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>

struct VoipConfig {
  static inline int64_t dualVoipOutcomingTimeout = 30;
  static inline int64_t multiVoipOutcomingTimeout = 60;
  static inline int64_t voipForwardPstnWaitTimeout = 20;
  static inline int64_t pstnOutcomingTimeout = 40;
  static inline int64_t dualVoipIncomingTimeout = 35;
  static inline int64_t multiVoipIncomingTimeout = 55;
  static inline int64_t voipMultiConfMaxMembers = 50;
  static inline bool batchCallEnableFlag = true;
  static inline int64_t batchCallShowTipsThresholdLimit = 100;

  // Starts every holder's update, in a fixed order, and returns at once;
  // their failures go to the engine's uncaught-error handling.
  static void updateAllConfig();
  static QCoro::Task<void> _updateVoipConfig();

  // Live-broadcast credentials, asked afresh on every call and never kept.
  static QCoro::Task<std::string> live_lss_api_auth_code_ak();
  static QCoro::Task<std::string> live_lss_api_auth_code_sk();
};
