// Parameter documents for tests: a complete set with the given resources.
#ifndef UPGRADECLIENT_TESTS_PARAM_BUILDER_H_
#define UPGRADECLIENT_TESTS_PARAM_BUILDER_H_

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "upgradeclient/base/md5.h"

namespace upgrade_client {
namespace test {

using nlohmann::json;

// Gives the digest in the text form that file_md5 carries, so that tests can compute what a
// download is checked against.
inline std::string Md5Of(const std::string& text) {
  md5_comm::MD5 md5;
  md5.update(text.data(), text.size());
  return md5.toString();
}

// Only the digest, the resources, the fallback and the volume vary; changing the volume makes a
// set differ from another without any file. The map keeps resources sorted by name, so the list,
// and the order tests expect for deliveries, is a.bin before b.bin.
inline json Param(const std::string& md5, const std::map<std::string, std::string>& resources,
                  uint32_t fallback = 0, double volume = 0.5) {
  // Made an array explicitly, so that a set without resources holds [] and not null.
  json list = json::array();
  for (const auto& [name, content] : resources) {
    // The two names differ on purpose: "a.bin" at the end of the URL names the file on disk, while
    // "logical_a.bin" is what activation reports carry.
    list.push_back({{"file_url", "http://bkt.obx.example.com/res/" + name},
                    {"file_md5", Md5Of(content)},
                    {"file_name", "logical_" + name}});
  }
  // The codec settings are JSON text inside a string value, so a reader has to parse them a second
  // time.
  const char* codec =
      R"({"h264_hard_encode":0,"h264_hard_decode":0,"h265_hard_encode":0,"h265_hard_decode":0})";
  return {{"md5", md5},
          {"ota_data",
           {{"fallback", fallback},
            {"call_param", {{"audio_down_stream_count", 1}, {"rtn_media_on", 1}}},
            {"audio_param",
             {{"audio_device_mode", 0},
              {"audio_de_inter_on", 0},
              {"audio_media_reset_on", 0},
              {"built_in_mode", 0},
              {"spk_output_volumn", volume},
              {"audio_mic_source", 0},
              {"sample_rate", 48000},
              {"timestamp_aligned", 0},
              {"delay_time", 0},
              {"mic_input_gain", 1.0},
              {"earphone_dt_thre_low", 0.0},
              {"earphone_dt_thre_high", 0.0},
              {"speak_dt_thre_low", 0.0},
              {"speak_dt_thre_high", 0.0},
              {"double_talk_threshold", 0.0}}},
            {"aec_param",
             {{"major_version", 1},
              {"minor_version", 0},
              {"patch_version", 0},
              {"enable_nlp", 0},
              {"enable_rnnoise", 0},
              {"coherence_aligned", 0},
              {"monitor_window", 0},
              {"de_inter_volume", 0},
              {"rt_rate_threshold_high", 0.0}}},
            {"resource_param", list},
            {"video_param",
             {{"video_codec_peple1", codec},
              {"video_codec_peple2", codec},
              {"video_codec_content", codec}}}}}};
}

}  // namespace test
}  // namespace upgrade_client

#endif  // UPGRADECLIENT_TESTS_PARAM_BUILDER_H_
