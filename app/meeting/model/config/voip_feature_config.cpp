#include "app/meeting/model/config/voip_feature_config.h"

#include "app/meeting/model/config/config_values.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/dynamics_manager.h"
#include "app/services/log_util.h"

using config_values::numberText;
using config_values::objectAt;
using config_values::textFlag;

namespace {

bool emptyAnswer(const std::optional<Json>& value) {
  return !value || (value->is_object() && value->empty());
}

}  // namespace

QCoro::Task<void> VoipAiMinutesConfig::updateConfig() {
  const std::optional<Json> value =
      co_await dynamics_manager::getJsonConfig("voip_ai_minutes_settings");
  if (emptyAnswer(value)) co_return;
  const Json& settings = config_values::asObject(*value, "voip_ai_minutes_settings");
  const Json& appkey = objectAt(settings, "appkey");
  ak = model_json::optString(appkey, "ak").value_or("");
  sk = model_json::optString(appkey, "sk").value_or("");
  textFlag(settings, "reminder_switch");
}

QCoro::Task<void> VoipServerRecordSettings::_voip_server_record_setting() {
  const std::optional<Json> value =
      co_await dynamics_manager::getJsonConfig("voip_server_record_setting");
  if (emptyAnswer(value)) {
    LogUtil::error("VoipServerRecordSettings", "_voip_server_record_setting value isEmpty");
    co_return;
  }
  LogUtil::waring("VoipServerRecordSettings", "_voip_server_record_setting success");
  const Json& settings = config_values::asObject(*value, "voip_server_record_setting");
  const Json& meeting = objectAt(settings, "meeting");
  meetingEnable = textFlag(meeting, "enable");
  meetingResolution = numberText(meeting, "resolution");
  meetingLayout = numberText(meeting, "layout");
  // Read only after the meeting values: a missing "live" keeps those.
  const Json& live = objectAt(settings, "live");
  textFlag(live, "enable");
  liveResolution = numberText(live, "resolution");
  liveLayout = numberText(live, "layout");
  const Json nlp =
      co_await dynamics_manager::getMapConfig("voip_ai_minutes_nlp_conf/ai-minutes");
  if (!nlp.empty() && nlp.contains("data"))
    aiMinutesNlpConf = model_json::textForm(nlp.at("data"));
  LogUtil::info("VoipServerRecordSettings",
                "voip_ai_minutes_nlp_conf/ai-minutes: " + aiMinutesNlpConf);
}

QCoro::Task<void> VoipAigcConfig::updateConfig() {
  const std::optional<Json> value =
      co_await dynamics_manager::getJsonConfig("voip_aigc_setting");
  if (emptyAnswer(value)) co_return;
  const Json& settings = config_values::asObject(*value, "voip_aigc_setting");
  videoSwitch = textFlag(settings, "video_switch");
  videoAutoOpen = textFlag(settings, "video_auto_open");
  audioSwitch = textFlag(settings, "audio_switch");
  audioAutoOpen = textFlag(settings, "audio_auto_open");
  const std::string interval = co_await dynamics_manager::getStringConfig(
      ":voip_aigc_setting/ocr_frequency/@interval", "0");
  ocrInterval = config_values::parseNumberText(interval, "ocr_frequency interval");
}

QCoro::Task<void> VoipSmartRecordConfig::updateConfig() {
  const User user = MeetingUserDirectory::current().currentUser();
  const std::string key = "voip_show_recording_entry/" + std::to_string(user.corpId.value_or(0));
  showRecordingEntry = (co_await dynamics_manager::getStringConfig(key)) == "true";
}

QCoro::Task<void> VoipMeetingRoomStatusConfig::updateConfig() {
  checkOfflineRoomStatus =
      (co_await dynamics_manager::getIntConfig(
          ":voip_flag_settings/check_offline_meeting_room_status/@switch")) == 1;
  roomIdBlackList = co_await dynamics_manager::getStringConfig(
      ":voip_flag_settings/check_offline_meeting_room_status/room_black_list/@room_id_list");
}

bool VoipMeetingRoomStatusConfig::attendeeListOffered(const std::string& roomId) {
  if (!checkOfflineRoomStatus) return false;
  size_t start = 0;
  while (start <= roomIdBlackList.size()) {
    size_t comma = roomIdBlackList.find(',', start);
    if (comma == std::string::npos) comma = roomIdBlackList.size();
    if (roomIdBlackList.compare(start, comma - start, roomId) == 0 &&
        comma - start == roomId.size())
      return false;
    start = comma + 1;
  }
  return true;
}

QCoro::Task<void> VoipMeetingEncryptConfig::updateConfig() {
  const std::optional<Json> value =
      co_await dynamics_manager::getJsonConfig("voip_sync_key_settings");
  if (emptyAnswer(value)) co_return;
  const Json& settings = config_values::asObject(*value, "voip_sync_key_settings");
  reqTimeoutMs = numberText(settings, "req_timeout_ms");
  retryTimes = numberText(settings, "retry_times");
}
