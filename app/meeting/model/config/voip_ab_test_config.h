#pragma once
// A/B-test answers of the meeting side: the ones kept as objects (absent
// until fetched) with the switches read from them, and the ones asked afresh.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

struct VoipABTestConfig {
  static inline std::optional<Json> noiseReductionConfig;
  static inline std::optional<Json> autoRestartCoreaudioConfig;
  static inline std::optional<Json> macUseFrontDialogConfig;
  static inline std::optional<Json> confMemberNameCardConfig;
  static inline std::optional<Json> interviewMeetingConfig;

  static QCoro::Task<void> updateConfig();

  static bool noise_reduction_visible();
  static bool advance_reduction_mode();
  static bool disable_reduction_guide();
  // A type error when "guide_show_num" is present but not an integer.
  static int64_t getReductionGuideShowNum();
  static Json getReductionGuideText(bool isEnglish);
  // {"zh": ..., "en": ...}, each falling back to the localised tip.
  static Json asyncGetReductionModelTipsEx();
  static bool auto_restart_coreaudio();
  static bool can_use_mac_front_dialog();
  static bool can_show_name_card();
  // The object itself, an empty object while absent.
  static Json interview_meeting_config();

  static QCoro::Task<void> updateNoiseConfig();
  static QCoro::Task<bool> noise_reduction_visible_async();
  static QCoro::Task<bool> enableProximitySensor();
  static QCoro::Task<Json> meeting_net_check_config();
  static QCoro::Task<std::optional<std::string>> meetingWeakNetworkToastConfig();
  static QCoro::Task<std::optional<std::string>> meetingRejectReplyConfig();
};
