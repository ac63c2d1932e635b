#include "app/meeting/model/config/questionnaire_config.h"

#include "app/meeting/model/config/config_values.h"
#include "app/services/dynamics_manager.h"

namespace {

const std::string* settingText(const Json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

void readInt(const Json& map, const char* key, int64_t& out) {
  const std::string* text = settingText(map, key);
  if (!text) return;
  if (text->empty()) {
    out = 0;
    return;
  }
  out = config_values::parseNumberText(*text, key);
}

void readSwitch(const Json& map, const char* key, bool& out) {
  int64_t value = 0;
  if (!settingText(map, key)) return;
  readInt(map, key, value);
  out = value > 0;
}

}  // namespace

QCoro::Task<void> QuestionnaireConfig::updateConfig() {
  if (questionnaireMap && !questionnaireMap->empty()) co_return;
  questionnaireMap = co_await dynamics_manager::getMapConfig("voip_questionnaire");
}

QuestionnaireConfig::QuestionnaireConfig() {
  if (!questionnaireMap || !questionnaireMap->is_object()) return;
  const Json& map = *questionnaireMap;
  readSwitch(map, "switch", switch_);
  readSwitch(map, "meeting", meeting);
  readSwitch(map, "calling", calling);
  readSwitch(map, "audio", audio);
  readSwitch(map, "video", video);
  readInt(map, "members", members);
  readInt(map, "duration_max", durationMax);
  readInt(map, "duration_min", durationMin);
}
