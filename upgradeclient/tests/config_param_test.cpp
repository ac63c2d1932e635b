#include "upgradeclient/config_param.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace upgrade_client {
namespace {

using nlohmann::json;

json FullParam() {
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/full_param.json");
  return json::parse(in);
}

TEST(ConfigParamTest, ReadsAFullDocument) {
  CConfigParam record;
  from_json(FullParam(), record);
  EXPECT_TRUE(record.complete);
  EXPECT_FALSE(record.miss_field);
  EXPECT_EQ(record.md5, "set-1");
  EXPECT_EQ(record.rtn_media_on, 1u) << "true reads as 1";
  EXPECT_EQ(record.orvel_on, 1u) << "default";
  EXPECT_EQ(record.video_adaptation_on, 0u);
  EXPECT_EQ(record.tcp_media_on, 1u);
  EXPECT_EQ(record.sample_rate, 48000u) << "a real is cut toward zero";
  EXPECT_DOUBLE_EQ(record.spk_output_volumn, 0.75);
  EXPECT_EQ(record.monitor_window, 64u);
  EXPECT_EQ(record.video_codec_peple1.h264_hard_encode, 1u);
  EXPECT_EQ(record.video_codec_content.h265_soft_encode, 0u);
  ASSERT_EQ(record.resources.size(), 2u) << "the URL without a slash is skipped";
  const ResourceParam& a = record.resources.at("a.bin");
  EXPECT_EQ(a.file_name, "model.a");
  EXPECT_EQ(a.file_url, "http://bucket.obx.example.com/models/d/a.bin?x=1");
  EXPECT_EQ(record.resources.count("b.dat"), 1u);
}

TEST(ConfigParamTest, Md5AloneIsCompleteAndKeepsEverythingElse) {
  CConfigParam record;
  record.delay_time = 77;
  from_json(json{{"md5", "m"}}, record);
  EXPECT_TRUE(record.complete);
  EXPECT_EQ(record.md5, "m");
  EXPECT_EQ(record.delay_time, 77u);
}

TEST(ConfigParamTest, MissingAndWrongValues) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool complete;
  };
  const Case cases[] = {
      {"no md5", [](json& d) { d.erase("md5"); }, false},
      {"ota_data not an object", [](json& d) { d["ota_data"] = 3; }, false},
      {"required uint absent", [](json& d) { d["ota_data"]["aec_param"].erase("enable_nlp"); },
       false},
      {"real given as bool",
       [](json& d) { d["ota_data"]["audio_param"]["spk_output_volumn"] = true; }, false},
      {"uint given as string", [](json& d) { d["ota_data"]["fallback"] = "0"; }, false},
      {"negative uint", [](json& d) { d["ota_data"]["fallback"] = -1; }, false},
      {"resource lacks md5", [](json& d) { d["ota_data"]["resource_param"][0].erase("file_md5"); },
       false},
      {"peple1 a number", [](json& d) { d["ota_data"]["video_param"]["video_codec_peple1"] = "5"; },
       true},
      {"peple2 a number", [](json& d) { d["ota_data"]["video_param"]["video_codec_peple2"] = "5"; },
       false},
      {"codec text unparsable",
       [](json& d) { d["ota_data"]["video_param"]["video_codec_content"] = "{"; }, false},
      {"content lacks a hard key",
       [](json& d) {
         d["ota_data"]["video_param"]["video_codec_content"] = "{\"h264_hard_encode\":1}";
       },
       false},
      {"resource_param absent", [](json& d) { d["ota_data"].erase("resource_param"); }, false},
      {"optional keys absent", [](json& d) { d["ota_data"]["call_param"].erase("tcp_media_on"); },
       true},
  };
  for (const Case& c : cases) {
    json document = FullParam();
    c.change(document);
    CConfigParam record;
    from_json(document, record);
    EXPECT_EQ(record.complete, c.complete) << c.name;
    EXPECT_EQ(record.miss_field, !c.complete) << c.name;
  }
}

TEST(ConfigParamTest, ReadingStopsAtTheFirstMissingKey) {
  json document = FullParam();
  document["ota_data"]["audio_param"].erase("sample_rate");
  CConfigParam record;
  from_json(document, record);
  EXPECT_TRUE(record.miss_field);
  EXPECT_EQ(record.audio_device_mode, 1u) << "read before the gap";
  EXPECT_EQ(record.major_version, 0u) << "not read after it";
}

TEST(ConfigParamTest, ResourceNames) {
  EXPECT_EQ(resource_name_from_url("https://b.x.com/dir/file.bin?sig=x"), "file.bin");
  EXPECT_EQ(resource_name_from_url("https://b.x.com/dir/file.bin"), "file.bin");
  EXPECT_EQ(resource_name_from_url("https://b.x.com/dir/?a/b"), "b");
  EXPECT_EQ(resource_name_from_url("nothing"), "");
  const std::pair<const char*, bool> names[] = {
      {"a.bin", true},
      {"Model_2-x.dat", true},
      {"", false},
      {"..", false},
      {".hidden", false},
      {"a/b", false},
      {"a b", false},
      {"tekl_sdk_all_param.json", false},
      {"rtc_config.ini", false},
      {"tekl_sdk_all_param.json.tmp", false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& [name, valid] : names) EXPECT_EQ(is_valid_resource_name(name), valid) << name;
}

TEST(ConfigParamTest, ResourceNamedLikeAClientFileIsSkipped) {
  json document = FullParam();
  document["ota_data"]["resource_param"][0]["file_url"] = "http://b.x.com/tekl_sdk_all_param.json";
  document["ota_data"]["resource_param"][1]["file_url"] = "http://b.x.com/x/..";
  CConfigParam record;
  from_json(document, record);
  EXPECT_TRUE(record.complete);
  EXPECT_TRUE(record.resources.empty());
}

}  // namespace
}  // namespace upgrade_client
