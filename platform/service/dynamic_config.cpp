/*
 * Keeps two flat maps in memory, one of configuration values held as JSON and one of A/B-test
 * contents held as JSON text. The constructor fills both from the literals below, and the setters
 * later overwrite single entries. A lookup compares the whole key: slashes and a leading colon are
 * part of it, and no path is walked into a value. Thus "voip" finds its object, while
 * "voip/pstn_outcoming_timeout" finds nothing unless it was set under that very key.
 */
#include "platform/service/dynamic_config.h"

namespace service {
namespace {

using Json = nlohmann::ordered_json;

// Each rule becomes an entry of its own, "voip_tip_rules/" plus the text here, so rules are looked
// up singly.
constexpr const char* kTipRuleKeys[] = {
    "B0EF6A4C-8654-4051-90D1-B0A21F0BBE4C", "9DFA5EFF-E2D7-451E-BD36-2337DE70767C",
    "7FA420AE-1549-42A6-A176-16BBCD133EC0", "9ED12277-0D10-4C9C-9D60-6015B3B7253C",
    "D829FD19-FAC9-4129-95F5-AC00482111BC", "3AD63341-F03D-4926-9057-D572FFC9B950",
    "A7EAC956-FF9C-4D30-B9FC-F00B9533539C"};

// Values in their server form: numbers and flags as texts.
const char* kValues = R"({
  "voip": {
    "dual_voip_outcoming_timeout": "30", "multi_voip_outcoming_timeout": "60",
    "voip_forward_pstn_wait_timeout": "20", "voip_forward_pstn_wait_timeout_duo": "20",
    "pstn_outcoming_timeout": "40", "dual_voip_incoming_timeout": "35",
    "multi_voip_incoming_timeout": "55", "multi_voip_onlyone_timeout": "60",
    "wait_calling_receipt_timeout": "10", "pc_wait_calling_receipt_timeout": "10",
    "voip_multi_conf_max_members": "50", "voip_enable_forward_pstn": "0",
    "voip_topmgr_show_dial_panel": "0", "batch_call_enable_flag": "1",
    "batch_call_show_tips_threshold_limit": "100"
  },
  "voip_flag/network_status_settings": {
    "enable_broadcast": "0", "only_for_unmute_user": "0",
    "status": [{"value": "0", "delay_time": "450", "lost_rate": "0.1"},
               {"value": "2", "delay_time": "900", "lost_rate": "0.3"}]
  },
  "voip_server_record_setting": {
    "meeting": {"enable": "1", "resolution": "0", "layout": "0"},
    "live": {"enable": "0", "resolution": "0", "layout": "0"}
  },
  "voip_aigc_setting": {
    "video_switch": "0", "video_auto_open": "0", "audio_switch": "0", "audio_auto_open": "0"
  },
  ":voip_aigc_setting/ocr_frequency/@interval": "0",
  "voip_sync_key_settings": {"req_timeout_ms": "3000", "retry_times": "3"},
  ":voip_flag_settings/check_offline_meeting_room_status/@switch": 0
})";

const char* kAbTests = R"({
  "noise_reduction_visible":
      {"enable": 0, "advance_reduction_mode": 0, "disable_reduction_guide": 0, "guide_show_num": 0},
  "auto_restart_coreaudio": {"enable": 0},
  "mac_use_front_dialog": {"enable": 0},
  "conf_member_name_card": {"enable": 0},
  "interview_meeting_cut_screen_config":
      {"enable": 1, "background_times": 2, "current_meeting_duration": 30}
})";

}  // namespace

// Both literals must stay valid JSON with an object at the top: parse throws on a syntax error,
// and the construction fails with it.
DynamicConfig::DynamicConfig() {
  const Json values = Json::parse(kValues);
  for (const auto& [key, value] : values.items()) values_[key] = value;
  for (const char* rule : kTipRuleKeys) {
    values_[std::string("voip_tip_rules/") + rule] =
        Json{{"enable", "1"},        {"effect_date", "1672531200"},
             {"expire_period", "0"}, {"frequency", "once"},
             {"hold_time", "0"},     {"revoke", "1"},
             {"close_mode", "0"}};
  }
  // Contents are dumped back to compact text because abTest hands out strings:
  // "auto_restart_coreaudio" gives {"enable":0}. The ordered JSON type keeps the fields in the
  // order written above.
  const Json abTests = Json::parse(kAbTests);
  for (const auto& [feature, content] : abTests.items()) abTests_[feature] = content.dump();
}

std::optional<Json> DynamicConfig::value(const std::string& key) const {
  // The caller gets a copy, so changing it leaves the stored value alone.
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> DynamicConfig::abTest(const std::string& feature) const {
  auto it = abTests_.find(feature);
  if (it == abTests_.end()) return std::nullopt;
  return it->second;
}

// Replaces the whole entry without merging: setting "voip" to an object with one field drops its
// other fields.
void DynamicConfig::setValue(const std::string& key, Json value) {
  values_[key] = std::move(value);
}

// The text is stored unparsed, so the caller answers for its being JSON.
void DynamicConfig::setAbTest(const std::string& feature, std::string content) {
  abTests_[feature] = std::move(content);
}

}  // namespace service
