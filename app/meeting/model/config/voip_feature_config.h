#pragma once
// The server-driven switches the conference's feature gates read. They keep
// these built-in values until the configuration update replaces them.
#include <optional>

#include "app/meeting/model/data/model_json.h"

struct VoipSmartRecordConfig {
  static inline bool showRecordingEntry = false;
};

struct VoipAigcConfig {
  static inline bool videoSwitch = false;
  static inline bool audioSwitch = false;
};

struct VoipABTestConfig {
  // A/B-test answer "interview_meeting_cut_screen_config"; absent by default.
  static inline std::optional<Json> interviewMeetingConfig;
  // The object itself, an empty object while absent.
  static Json interview_meeting_config() {
    return interviewMeetingConfig ? *interviewMeetingConfig : Json::object();
  }
};
