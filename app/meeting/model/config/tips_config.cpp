#include "app/meeting/model/config/tips_config.h"

#include <variant>

namespace {

using IntField = std::optional<int64_t> TipsConfig::*;
using TextField = std::optional<std::string> TipsConfig::*;

struct Field {
  const char* key;
  std::variant<IntField, TextField> member;
  std::variant<int64_t, const char*> initial;
};

const Field kFields[] = {
    {"enable", &TipsConfig::enable, int64_t{1}},
    {"show_weak_network_toast_only_for_interview",
     &TipsConfig::showWeakNetworkToastOnlyForInterview, int64_t{1}},
    {"enable_audio_media_service_toast", &TipsConfig::enableAudioMediaServiceToast, int64_t{1}},
    {"audio_media_service_toast_zh", &TipsConfig::audioMediaServiceToastZh,
     "当前网络异常，请切换网络后重试"},
    {"audio_media_service_toast_en", &TipsConfig::audioMediaServiceToastEn,
     "Network unstable. Check and switch network"},
    {"media_status_toast_self_en", &TipsConfig::mediaStatusToastSelfEn,
     "The network is currently poor"},
    {"media_status_toast_self_zh", &TipsConfig::mediaStatusToastSelfZh, "当前网络质量不佳"},
    {"media_status_toast_other_en", &TipsConfig::mediaStatusToastOtherEn,
     "The other party's network is poor"},
    {"media_status_toast_other_zh", &TipsConfig::mediaStatusToastOtherZh, "对方网络质量不佳"},
    {"retry_send_status_interval", &TipsConfig::retrySendStatusInterval, int64_t{5}},
    {"retry_send_status_count", &TipsConfig::retrySendStatusCount, int64_t{3}},
    {"audio_device_toast_show_time", &TipsConfig::audioDeviceToastShowTime, int64_t{5}},
    {"audio_device_engine_error_zh", &TipsConfig::audioDeviceEngineErrorZh, "系统异常，请重试"},
    {"audio_device_engine_error_en", &TipsConfig::audioDeviceEngineErrorEn,
     "System error, please try again"},
    {"audio_device_not_detected_zh", &TipsConfig::audioDeviceNotDetectedZh, "未检测到音频设备"},
    {"audio_device_not_detected_en", &TipsConfig::audioDeviceNotDetectedEn,
     "No audio device detected"},
    {"audio_device_no_permission_zh", &TipsConfig::audioDeviceNoPermissionZh, "音频设备无应用权限"},
    {"audio_device_no_permission_en", &TipsConfig::audioDeviceNoPermissionEn,
     "The audio device has no permissions"},
    {"audio_device_open_fail_zh", &TipsConfig::audioDeviceOpenFailZh, "音频设备打开失败"},
    {"audio_device_open_fail_en", &TipsConfig::audioDeviceOpenFailEn,
     "Failed to open audio device"},
    {"audio_device_input_error_zh", &TipsConfig::audioDeviceInputErrorZh, "音频采集设备异常"},
    {"audio_device_input_error_en", &TipsConfig::audioDeviceInputErrorEn,
     "Audio input device error"},
    {"audio_device_output_error_zh", &TipsConfig::audioDeviceOutputErrorZh, "音频播放设备异常"},
    {"audio_device_output_error_en", &TipsConfig::audioDeviceOutputErrorEn,
     "Audio output device error"},
};

}  // namespace

void TipsConfig::init() {
  for (const Field& f : kFields) {
    if (auto* i = std::get_if<IntField>(&f.member))
      this->*(*i) = std::get<int64_t>(f.initial);
    else
      this->*std::get<TextField>(f.member) = std::string(std::get<const char*>(f.initial));
  }
}

void TipsConfig::fromJson(const Json& json) {
  if (!json.is_object()) throw MeetingTypeError("tips configuration is not an object");
  for (const Field& f : kFields) {
    if (auto* i = std::get_if<IntField>(&f.member))
      this->*(*i) = model_json::optInt(json, f.key);
    else
      this->*std::get<TextField>(f.member) = model_json::optString(json, f.key);
  }
}

Json TipsConfig::toJson() const {
  Json out = Json::object();
  for (const Field& f : kFields) {
    if (auto* i = std::get_if<IntField>(&f.member))
      out[f.key] = model_json::intOrNull(this->*(*i));
    else
      out[f.key] = model_json::stringOrNull(this->*std::get<TextField>(f.member));
  }
  return out;
}

bool TipsConfig::networkTipsOn(bool isInterview) const {
  if (enable != 1) return false;
  return !(showWeakNetworkToastOnlyForInterview == 1 && !isInterview);
}
