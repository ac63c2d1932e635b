#include "upgradeclient/config_param.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"
#include "upgradeclient/base/ota_log.h"

namespace upgrade_client {

namespace {

constexpr char kTag[] = "UpgradeClientFileManager";
using nlohmann::json;

// A reading failure that is not a missing key: a wrong JSON type or a bad codec text.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the reading as incomplete: a required key is absent.
struct Missing {};

uint32_t to_uint(const json& value, const char* key) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    uint64_t v = value.get<uint64_t>();
    if (v > std::numeric_limits<uint32_t>::max())
      throw ReadError(std::string(key) + " out of range");
    return static_cast<uint32_t>(v);
  }
  if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    if (v < 0) throw ReadError(std::string(key) + " out of range");
    return static_cast<uint32_t>(v);
  }
  if (value.is_number_float()) {
    double v = std::trunc(value.get<double>());
    if (!(v >= 0 && v <= std::numeric_limits<uint32_t>::max())) {
      throw ReadError(std::string(key) + " out of range");
    }
    return static_cast<uint32_t>(v);
  }
  throw ReadError(std::string("type must be number, but is ") + value.type_name() + " at " + key);
}

double to_real(const json& value, const char* key) {
  if (!value.is_number()) {
    throw ReadError(std::string("type must be number, but is ") + value.type_name() + " at " + key);
  }
  return value.get<double>();
}

const json& required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw Missing{};
  return *it;
}

void read_uint(const json& object, const char* key, uint32_t& field) {
  field = to_uint(required(object, key), key);
}

void read_uint_or(const json& object, const char* key, uint32_t& field, uint32_t fallback) {
  auto it = object.find(key);
  field = it == object.end() ? fallback : to_uint(*it, key);
}

void read_real(const json& object, const char* key, double& field) {
  field = to_real(required(object, key), key);
}

const json& required_object(const json& object, const char* key) {
  const json& value = required(object, key);
  if (!value.is_object()) throw Missing{};
  return value;
}

std::string string_value(const json& value, const char* key) {
  if (!value.is_string()) {
    throw ReadError(std::string("type must be string, but is ") + value.type_name() + " at " + key);
  }
  return value.get<std::string>();
}

std::string required_string(const json& object, const char* key) {
  return string_value(required(object, key), key);
}

// A resource entry is read whole or not at all: a key missing from it is a failed reading,
// not a set that merely stops early.
std::string entry_string(const json& entry, const char* key, size_t index) {
  auto it = entry.find(key);
  if (it == entry.end()) {
    throw ReadError("key '" + std::string(key) + "' not found in resource_param[" +
                    std::to_string(index) + "]");
  }
  return string_value(*it, key);
}

json parse_codec_text(const std::string& text) {
  json codec = bounded_json::parse<json>(text);
  if (codec.is_discarded()) throw ReadError("codec text is not valid JSON: " + text.substr(0, 200));
  return codec;
}

const char* const kCodecKeys[4] = {"h264_hard_encode", "h264_hard_decode", "h265_hard_encode",
                                   "h265_hard_decode"};

uint32_t* codec_field(CodecGroup& group, int index) {
  uint32_t* fields[4] = {&group.h264_hard_encode, &group.h264_hard_decode, &group.h265_hard_encode,
                         &group.h265_hard_decode};
  return fields[index];
}

void read_ota_data(const json& ota, CConfigParam& record) {
  read_uint(ota, "fallback", record.fallback);

  const json& call = required_object(ota, "call_param");
  read_uint(call, "audio_down_stream_count", record.audio_down_stream_count);
  read_uint(call, "rtn_media_on", record.rtn_media_on);
  read_uint_or(call, "orvel_on", record.orvel_on, 1);
  read_uint_or(call, "video_adaptation_on", record.video_adaptation_on, 0);
  read_uint_or(call, "tcp_media_on", record.tcp_media_on, 1);

  const json& audio = required_object(ota, "audio_param");
  read_uint(audio, "audio_device_mode", record.audio_device_mode);
  read_uint(audio, "audio_de_inter_on", record.audio_de_inter_on);
  read_uint(audio, "audio_media_reset_on", record.audio_media_reset_on);
  read_uint(audio, "built_in_mode", record.built_in_mode);
  read_real(audio, "spk_output_volumn", record.spk_output_volumn);
  read_uint(audio, "audio_mic_source", record.audio_mic_source);
  read_uint(audio, "sample_rate", record.sample_rate);
  read_uint(audio, "timestamp_aligned", record.timestamp_aligned);
  read_uint(audio, "delay_time", record.delay_time);
  read_real(audio, "mic_input_gain", record.mic_input_gain);
  read_real(audio, "earphone_dt_thre_low", record.earphone_dt_thre_low);
  read_real(audio, "earphone_dt_thre_high", record.earphone_dt_thre_high);
  read_real(audio, "speak_dt_thre_low", record.speak_dt_thre_low);
  read_real(audio, "speak_dt_thre_high", record.speak_dt_thre_high);
  read_real(audio, "double_talk_threshold", record.double_talk_threshold);

  const json& aec = required_object(ota, "aec_param");
  read_uint(aec, "major_version", record.major_version);
  read_uint(aec, "minor_version", record.minor_version);
  read_uint(aec, "patch_version", record.patch_version);
  read_uint(aec, "enable_nlp", record.enable_nlp);
  read_uint(aec, "enable_rnnoise", record.enable_rnnoise);
  read_uint(aec, "coherence_aligned", record.coherence_aligned);
  read_uint(aec, "monitor_window", record.monitor_window);
  read_uint(aec, "de_inter_volume", record.de_inter_volume);
  read_real(aec, "rt_rate_threshold_high", record.rt_rate_threshold_high);

  const json& resources = required(ota, "resource_param");
  if (!resources.is_array()) {
    throw ReadError(std::string("type must be array, but is ") + resources.type_name() +
                    " at resource_param");
  }
  for (size_t index = 0; index < resources.size(); ++index) {
    const json& entry = resources[index];
    if (!entry.is_object()) throw ReadError("resource entry is not an object");
    ResourceParam resource;
    resource.file_url = entry_string(entry, "file_url", index);
    resource.file_md5 = entry_string(entry, "file_md5", index);
    resource.file_name = entry_string(entry, "file_name", index);
    if (resource.file_url.find('/') == std::string::npos) {
      LOGE(kTag, "resource file download url format illegal, url:%s",
           redactedUrl(resource.file_url).c_str());
      continue;
    }
    resource.name = resource_name_from_url(resource.file_url);
    // The name becomes a file beside the client's own files. A refused one fails the reading,
    // so that the set is never taken as complete without one of its files.
    std::string problem = resource_name_problem(resource.name);
    if (!problem.empty()) {
      throw ReadError("resource_param[" + std::to_string(index) + "] refused: " + problem +
                      ", url:" + redactedUrl(resource.file_url));
    }
    record.resources[resource.name] = resource;
  }

  const json& video = required_object(ota, "video_param");
  json peple1 = parse_codec_text(required_string(video, "video_codec_peple1"));
  if (peple1.is_object()) {
    for (int i = 0; i < 4; ++i) {
      auto it = peple1.find(kCodecKeys[i]);
      if (it != peple1.end())
        *codec_field(record.video_codec_peple1, i) = to_uint(*it, kCodecKeys[i]);
    }
  }
  json peple2 = parse_codec_text(required_string(video, "video_codec_peple2"));
  if (!peple2.is_object()) throw Missing{};
  for (int i = 0; i < 4; ++i)
    read_uint(peple2, kCodecKeys[i], *codec_field(record.video_codec_peple2, i));
  json content = parse_codec_text(required_string(video, "video_codec_content"));
  if (!content.is_object()) throw Missing{};
  for (int i = 0; i < 4; ++i)
    read_uint(content, kCodecKeys[i], *codec_field(record.video_codec_content, i));
  read_uint_or(content, "h265_soft_encode", record.video_codec_content.h265_soft_encode, 0);
  read_uint_or(content, "h265_soft_decode", record.video_codec_content.h265_soft_decode, 0);
}

}  // namespace

std::string resource_name_from_url(const std::string& url) {
  size_t slash = url.rfind('/');
  if (slash == std::string::npos) return std::string();
  std::string rest = url.substr(slash + 1);
  size_t query = rest.find('?');
  return query == std::string::npos ? rest : rest.substr(0, query);
}

std::string resource_name_problem(const std::string& name) {
  // The client's own files in the configuration directory.
  static const char* const kReserved[] = {"tekl_sdk_all_param.json", "tekl_sdk_all_param.json.tmp",
                                          "rtc_config.ini", "rtc_config.ini.tmp"};
  static const std::string kTmpSuffix = ".tmp";
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name is a directory";
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "the name holds a path separator";
    if (c < 0x20 || c == 0x7F) return "the name holds a control byte";
  }
  for (const char* reserved : kReserved) {
    if (name == reserved) return "the name is one of the client's own files";
  }
  if (name.size() >= kTmpSuffix.size() &&
      name.compare(name.size() - kTmpSuffix.size(), kTmpSuffix.size(), kTmpSuffix) == 0)
    return "the name ends in .tmp, which the client's downloads use";
  return std::string();
}

bool is_valid_resource_name(const std::string& name) { return resource_name_problem(name).empty(); }

void from_json(const json& value, CConfigParam& record) {
  record.complete = false;
  record.miss_field = false;
  try {
    if (!value.is_object() || !value.contains("md5")) throw Missing{};
    const json& md5 = value["md5"];
    if (!md5.is_string())
      throw ReadError(std::string("type must be string, but is ") + md5.type_name() + " at md5");
    record.md5 = md5.get<std::string>();
    auto ota = value.find("ota_data");
    if (ota == value.end()) {
      record.complete = true;
      return;
    }
    if (!ota->is_object()) throw Missing{};
    read_ota_data(*ota, record);
    record.complete = true;
  } catch (const Missing&) {
    record.miss_field = true;
    LOGE(kTag, "CConfigureParam param miss field");
  } catch (const ReadError& e) {
    record.miss_field = true;
    LOGE(kTag, "CConfigureParam from_json error, %s", e.what());
  } catch (const json::exception& e) {
    record.miss_field = true;
    LOGE(kTag, "CConfigureParam from_json error, %s", e.what());
  }
}

}  // namespace upgrade_client
