// One parameter set of the media engine as the parameter file gives it, and its reading from
// the file's JSON.
#ifndef UPGRADECLIENT_CONFIG_PARAM_H_
#define UPGRADECLIENT_CONFIG_PARAM_H_

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace upgrade_client {

struct ResourceParam {
  std::string name;       // the last segment of the URL; the file's name on disk
  std::string file_name;  // the logical name given in the parameter file
  std::string file_url;
  std::string file_md5;
};

struct CodecGroup {
  uint32_t h264_hard_encode = 0;
  uint32_t h264_hard_decode = 0;
  uint32_t h265_hard_encode = 0;
  uint32_t h265_hard_decode = 0;
  uint32_t h265_soft_encode = 0;
  uint32_t h265_soft_decode = 0;
};

struct CConfigParam {
  bool complete = false;
  bool miss_field = false;
  std::string md5;
  uint32_t fallback = 0;
  uint32_t audio_down_stream_count = 0, rtn_media_on = 0, orvel_on = 0, video_adaptation_on = 0,
           tcp_media_on = 0;
  uint32_t audio_device_mode = 0, audio_de_inter_on = 0, audio_media_reset_on = 0,
           built_in_mode = 0, audio_mic_source = 0;
  double spk_output_volumn = 0;
  uint32_t sample_rate = 0, timestamp_aligned = 0, delay_time = 0;
  double mic_input_gain = 0, earphone_dt_thre_low = 0, earphone_dt_thre_high = 0,
         speak_dt_thre_low = 0, speak_dt_thre_high = 0, double_talk_threshold = 0;
  uint32_t major_version = 0, minor_version = 0, patch_version = 0, enable_nlp = 0,
           enable_rnnoise = 0, coherence_aligned = 0, monitor_window = 0, de_inter_volume = 0;
  double rt_rate_threshold_high = 0;
  std::map<std::string, ResourceParam> resources;
  CodecGroup video_codec_peple1, video_codec_peple2, video_codec_content;
};

// Reads a parsed parameter document into the record; values that are not read keep what the
// record held. Sets `complete` when every required key was there, else `miss_field`. A resource
// whose name is refused (see `resource_name_problem`) makes the reading incomplete; the log says
// which entry and why.
void from_json(const nlohmann::json& value, CConfigParam& record);

// The resource name of a URL: after its last "/", up to the first "?" after it. Empty when
// the URL has no "/".
std::string resource_name_from_url(const std::string& url);
// Why a resource name may not become a file of the configuration directory, or empty when it
// may. Refused are only names that could leave the directory or take the place of the client's
// own files: empty, "." and "..", a path separator, a control byte, a name too long to be
// downloaded under its ".tmp" name, a name ending in ".tmp", and the client's fixed file names.
// Spaces and letters outside ASCII are names like any other.
std::string resource_name_problem(const std::string& name);
// Whether `resource_name_problem` finds nothing wrong with the name.
bool is_valid_resource_name(const std::string& name);

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_CONFIG_PARAM_H_
