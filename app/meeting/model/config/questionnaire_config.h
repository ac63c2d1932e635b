#pragma once
// The meeting-questionnaire settings of "voip_questionnaire", fetched on
// every configuration pass until a non-empty map has arrived.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

#include "app/meeting/model/data/model_json.h"

class QuestionnaireConfig {
 public:
  static inline std::optional<Json> questionnaireMap;
  static QCoro::Task<void> updateConfig();

  // Reads the settings of questionnaireMap; a setting text that is neither
  // empty nor a decimal integer is a format error.
  QuestionnaireConfig();

  bool switch_ = false;
  bool meeting = false;
  bool calling = false;
  bool audio = false;
  bool video = false;
  int64_t members = 0;
  int64_t durationMax = 0;
  int64_t durationMin = 0;
};
