#include "app/meeting/model/config/voip_ab_test_config.h"

#include "app/meeting/model/data/meeting_texts.h"
#include "app/services/dynamics_manager.h"

namespace {

// The switch `key` of a kept answer: on when it equals the number 1.
bool isOne(const std::optional<Json>& config, const char* key) {
  if (!config || !config->is_object()) return false;
  auto it = config->find(key);
  return it != config->end() && it->is_number() && *it == 1;
}

// An answer replaces its kept map only when it is a JSON object.
void keepObject(std::optional<Json>& slot, const Json& answer) {
  if (answer.is_object()) slot = answer;
}

std::string textOr(const Json& object, const char* key, const std::string& fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

QCoro::Task<void> VoipABTestConfig::updateConfig() {
  co_await dynamics_manager::getABTestContentForKey("can_see_offline_member");
  keepObject(noiseReductionConfig,
             co_await dynamics_manager::getABTestContentForKey("noise_reduction_visible"));
  keepObject(autoRestartCoreaudioConfig,
             co_await dynamics_manager::getABTestContentForKey("auto_restart_coreaudio"));
  keepObject(macUseFrontDialogConfig,
             co_await dynamics_manager::getABTestContentForKey("mac_use_front_dialog"));
  keepObject(confMemberNameCardConfig,
             co_await dynamics_manager::getABTestContentForKey("conf_member_name_card"));
  keepObject(interviewMeetingConfig, co_await dynamics_manager::getABTestContentForKey(
                                         "interview_meeting_cut_screen_config"));
}

bool VoipABTestConfig::noise_reduction_visible() { return isOne(noiseReductionConfig, "enable"); }

bool VoipABTestConfig::advance_reduction_mode() {
  return isOne(noiseReductionConfig, "advance_reduction_mode");
}

bool VoipABTestConfig::disable_reduction_guide() {
  return isOne(noiseReductionConfig, "disable_reduction_guide");
}

int64_t VoipABTestConfig::getReductionGuideShowNum() {
  if (!noiseReductionConfig || !noiseReductionConfig->is_object()) return 0;
  auto it = noiseReductionConfig->find("guide_show_num");
  if (it == noiseReductionConfig->end() || it->is_null()) return 0;
  if (!it->is_number_integer()) throw MeetingTypeError("guide_show_num: an integer was expected");
  return it->get<int64_t>();
}

Json VoipABTestConfig::getReductionGuideText(bool isEnglish) {
  if (!noiseReductionConfig || !noiseReductionConfig->is_object()) return Json::object();
  auto it = noiseReductionConfig->find(isEnglish ? "reduction_guide_en" : "reduction_guide_zh");
  return it != noiseReductionConfig->end() && it->is_object() ? *it : Json::object();
}

Json VoipABTestConfig::asyncGetReductionModelTipsEx() {
  const std::string tip = MeetingTexts::text("noise_reduction_setting_tip",
                                             "Noise reduction may reduce audio quality of music");
  const Json config = noiseReductionConfig && noiseReductionConfig->is_object()
                          ? *noiseReductionConfig
                          : Json::object();
  return Json{{"zh", textOr(config, "reduction_model_zh", tip)},
              {"en", textOr(config, "reduction_model_en", tip)}};
}

bool VoipABTestConfig::auto_restart_coreaudio() {
  return isOne(autoRestartCoreaudioConfig, "enable");
}

bool VoipABTestConfig::can_use_mac_front_dialog() {
  return isOne(macUseFrontDialogConfig, "enable");
}

bool VoipABTestConfig::can_show_name_card() { return isOne(confMemberNameCardConfig, "enable"); }

Json VoipABTestConfig::interview_meeting_config() {
  return interviewMeetingConfig ? *interviewMeetingConfig : Json::object();
}

QCoro::Task<void> VoipABTestConfig::updateNoiseConfig() {
  keepObject(noiseReductionConfig,
             co_await dynamics_manager::getABTestContentForKey("noise_reduction_visible"));
}

QCoro::Task<bool> VoipABTestConfig::noise_reduction_visible_async() {
  const Json answer = co_await dynamics_manager::getABTestContentForKey("noise_reduction_visible");
  co_return answer.is_object() && isOne(answer, "enable");
}

QCoro::Task<bool> VoipABTestConfig::enableProximitySensor() {
  const Json answer = co_await dynamics_manager::getABTestContentForKey("proximity_sensor");
  if (answer.is_object() && !answer.empty()) co_return isOne(answer, "enable");
  co_return true;
}

QCoro::Task<Json> VoipABTestConfig::meeting_net_check_config() {
  const Json answer =
      co_await dynamics_manager::getABTestContentForKey("meeting_network_check_config");
  co_return answer.is_object() ? answer : Json::object();
}

QCoro::Task<std::optional<std::string>> VoipABTestConfig::meetingWeakNetworkToastConfig() {
  co_return co_await dynamics_manager::getABTestContentStrForKey(
      "meeting_weak_network_toast_config");
}

QCoro::Task<std::optional<std::string>> VoipABTestConfig::meetingRejectReplyConfig() {
  co_return co_await dynamics_manager::getABTestContentStrForKey(
      "meeting_reject_quick_reply_config");
}
