/*
 * Copies the remote network settings into the static fields that hold the current values. Fields
 * are assigned one by one while the reply is walked, so an exception partway keeps whatever was
 * assigned before it.
 */
#include "app/meeting/model/config/voip_network_config.h"

#include "app/meeting/model/config/config_values.h"
#include "app/services/dynamics_manager.h"
#include "app/services/log_util.h"

QCoro::Task<void> VoipNetworkConfig::updateConfig() { co_await _network_status_settings(); }

QCoro::Task<void> VoipNetworkConfig::_network_status_settings() {
  const std::optional<Json> value =
      co_await dynamics_manager::getJsonConfig("voip_flag/network_status_settings");
  // An absent value and an empty object leave here before any field is touched, so the previous
  // values stay in force.
  if (!value || (value->is_object() && value->empty())) {
    LogUtil::error("VoipNetworkConfig", "_network_status_settings value isEmpty");
    co_return;
  }
  LogUtil::waring("VoipNetworkConfig", "_network_status_settings success");
  const Json& settings = config_values::asObject(*value, "network_status_settings");
  enableBroadcast = config_values::textFlag(settings, "enable_broadcast");
  onlyForUnmuteUser = config_values::textFlag(settings, "only_for_unmute_user");
  auto status = settings.find("status");
  // The two switches are already applied here; without a list only the delay and loss thresholds
  // stay unchanged.
  if (status == settings.end()) co_return;
  if (!status->is_array()) throw MeetingTypeError("status: a list was expected");
  for (const Json& element : *status) {
    const Json& entry = config_values::asObject(element, "status element");
    auto level = entry.find("value");
    if (level == entry.end() || !level->is_string()) continue;
    // Levels are compared as text: "0" sets the good pair, "2" the bad pair, and another level
    // such as "1" changes nothing. If a level is repeated, the later entry wins.
    if (*level == "0") {
      goodDelayTime = config_values::numberText(entry, "delay_time");
      goodLostRate = config_values::decimalText(entry, "lost_rate");
    } else if (*level == "2") {
      badDelayTime = config_values::numberText(entry, "delay_time");
      badLostRate = config_values::decimalText(entry, "lost_rate");
    }
  }
}
