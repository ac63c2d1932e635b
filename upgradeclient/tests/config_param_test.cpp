/*
 * Checks how a configuration document is read into a record and which resource names are accepted.
 * Most tests load the same full document, break or replace one part of it, read it into a fresh
 * record and look at the complete and miss_field flags. Where the flags cannot tell why a reading
 * failed, a log collector captures the client's messages and the test searches them for the
 * reason.
 */
#include "upgradeclient/config_param.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "upgradeclient/base/debug.h"

namespace upgrade_client {
namespace {

using nlohmann::json;

// Parses the file anew on each call, so a test may change its copy freely. If the file cannot be
// opened, parse throws and the calling test fails.
json FullParam() {
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/full_param.json");
  return json::parse(in);
}

// Collects what the client logs while it lives.
class LogLines {
 public:
  // Registers the address of lines_ with the process-wide log, so only one collector should live
  // at a time and it must not be copied or moved. Create it before the reading whose messages are
  // wanted.
  LogLines() {
    rodezi_tekl::comm_base::CDebug::create(3, nullptr, nullptr, nullptr, false);
    rodezi_tekl::comm_base::CDebug::set_callback(&Collect, &lines_);
  }
  // Runs before lines_ is destroyed, so the log is shut down while the vector it writes to still
  // exists.
  ~LogLines() { rodezi_tekl::comm_base::CDebug::destroy(); }
  // Matches any part of a line, so expected texts need not include what the log puts around them.
  bool Contains(const std::string& part) const {
    for (const std::string& line : lines_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  // Static because the log takes a plain function; the user pointer brings back the vector. There
  // is no lock, so messages must not arrive from two threads at once.
  static void Collect(int, const char*, const char* text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
  }
  std::vector<std::string> lines_;
};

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
  // Entries are keyed by the name taken from the URL, "a.bin", and not by their file_name,
  // "model.a".
  const ResourceParam& a = record.resources.at("a.bin");
  EXPECT_EQ(a.file_name, "model.a");
  EXPECT_EQ(a.file_url, "http://bucket.obx.example.com/models/d/a.bin?x=1");
  EXPECT_EQ(record.resources.count("b.dat"), 1u);
}

// A document without ota_data is a valid short form. The reading does not reset the record, so the
// 77 set beforehand survives.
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
  // An ota_data of the wrong type is an error, although leaving it out altogether is allowed. The
  // codec settings are JSON held in strings: "5" parses, but to a number instead of an object,
  // which is tolerated for peple1 and not for peple2.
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
         // Valid JSON and an object, so this case fails only because the other keys are absent.
         d["ota_data"]["video_param"]["video_codec_content"] = "{\"h264_hard_encode\":1}";
       },
       false},
      {"resource_param absent", [](json& d) { d["ota_data"].erase("resource_param"); }, false},
      {"optional keys absent", [](json& d) { d["ota_data"]["call_param"].erase("tcp_media_on"); },
       true},
  };
  for (const Case& c : cases) {
    // A new document and record for each case keep one change from leaking into the next.
    json document = FullParam();
    c.change(document);
    CConfigParam record;
    from_json(document, record);
    EXPECT_EQ(record.complete, c.complete) << c.name;
    // The two flags must be exact opposites after each of these readings.
    EXPECT_EQ(record.miss_field, !c.complete) << c.name;
  }
}

// Pins the order of reading: audio_device_mode, then sample_rate, then major_version. Values read
// before the gap stay in the record, as nothing is rolled back, so reordering the reading can
// break this test.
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
  // The last slash counts even when it stands after the question mark, so the name here is "b" and
  // not empty.
  EXPECT_EQ(resource_name_from_url("https://b.x.com/dir/?a/b"), "b");
  // Without any slash there is no name at all.
  EXPECT_EQ(resource_name_from_url("nothing"), "");
  struct NameCase {
    std::string name;
    const char* problem;  // empty: accepted
  };
  // With ".tmp" added, 251 characters become 255, the usual limit for a file name on Linux, and
  // 252 become 256; the name check accepts both. The bytes c3 a9 are one UTF-8 letter, so bytes
  // above 7f must not count as control bytes. The name with a zero byte is built with an explicit
  // length, since otherwise the string would end at "a" and be accepted.
  const NameCase names[] = {
      {"a.bin", ""},
      {"Model_2-x.dat", ""},
      {"a b.bin", ""},
      {"caf\xc3\xa9.bin", ""},
      {".hidden", ""},
      {"a..b", ""},
      {std::string(251, 'n'), ""},
      // Too long for its temporary file: the download fails where that file is opened.
      {std::string(252, 'n'), ""},
      {std::string(300, 'n'), ""},
      {"", "the name is empty"},
      {".", "the name is a directory"},
      {"..", "the name is a directory"},
      {"a/b", "the name holds a path separator"},
      {"a\\b", "the name holds a path separator"},
      {std::string("a\0b", 3), "the name holds a control byte"},
      {"a\nb", "the name holds a control byte"},
      {"a\x7f", "the name holds a control byte"},
      {"tekl_sdk_all_param.json", "the name is one of the client's own files"},
      {"tekl_sdk_all_param.json.tmp", "the name is one of the client's own files"},
      {"rtc_config.ini", "the name is one of the client's own files"},
      {"a.bin.tmp", "the name ends in .tmp, which the client's downloads use"},
  };
  for (const NameCase& c : names) {
    EXPECT_EQ(resource_name_problem(c.name), c.problem) << c.name;
    // Ties the two functions together: a name is valid exactly when no problem is reported for it.
    EXPECT_EQ(is_valid_resource_name(c.name), std::string(c.problem).empty()) << c.name;
  }
}

// The flags alone would not show which entry was refused or why, so the logged line is checked
// too. Its index counts from 0, which makes [1] the second entry.
TEST(ConfigParamTest, ARefusedResourceNameMakesTheReadingIncompleteAndSaysWhich) {
  struct Case {
    const char* url;
    const char* logged;
  };
  // In the third URL the name is all that follows the last slash, and its backslash is enough for
  // the refusal. The last URL ends in a slash and so has an empty name, which is refused, whereas
  // a URL with no slash is merely skipped.
  const Case cases[] = {
      {"http://b.x.com/tekl_sdk_all_param.json",
       "resource_param[1] refused: the name is one of the client's own files"},
      {"http://b.x.com/x/..", "resource_param[1] refused: the name is a directory"},
      {"http://b.x.com/x/a%2fb\\..", "resource_param[1] refused: the name holds a path separator"},
      {"http://b.x.com/x/", "resource_param[1] refused: the name is empty"},
  };
  for (const Case& c : cases) {
    json document = FullParam();
    document["ota_data"]["resource_param"][1]["file_url"] = c.url;
    // One collector per case, so a line logged for an earlier case cannot satisfy this one.
    LogLines log;
    CConfigParam record;
    from_json(document, record);
    EXPECT_FALSE(record.complete) << c.url;
    EXPECT_TRUE(record.miss_field) << c.url;
    EXPECT_TRUE(log.Contains(c.logged)) << c.url;
  }
}

// An absent group key ends the reading as incomplete; a failure inside the reading (a key
// missing from a resource entry, a wrong type, a codec text that is no JSON) says what failed.
TEST(ConfigParamTest, EachWayAReadingFailsHasItsOwnLine) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* logged;
  };
  const char* const kMissing = "CConfigureParam param miss field";
  const char* const kFailed = "CConfigureParam from_json error, ";
  // A key missing from a group and a key missing from a resource entry both set miss_field, yet
  // they log different lines.
  const Case cases[] = {
      {"group key absent", [](json& d) { d["ota_data"]["aec_param"].erase("enable_nlp"); },
       kMissing},
      {"video string absent",
       [](json& d) { d["ota_data"]["video_param"].erase("video_codec_peple2"); }, kMissing},
      {"resource lacks md5", [](json& d) { d["ota_data"]["resource_param"][0].erase("file_md5"); },
       kFailed},
      {"resource lacks url", [](json& d) { d["ota_data"]["resource_param"][1].erase("file_url"); },
       kFailed},
      {"resource lacks name",
       [](json& d) { d["ota_data"]["resource_param"][0].erase("file_name"); }, kFailed},
      {"uint given as string", [](json& d) { d["ota_data"]["fallback"] = "0"; }, kFailed},
      {"codec text unparsable",
       [](json& d) { d["ota_data"]["video_param"]["video_codec_content"] = "{"; }, kFailed},
  };
  for (const Case& c : cases) {
    json document = FullParam();
    c.change(document);
    LogLines log;
    CConfigParam record;
    from_json(document, record);
    EXPECT_TRUE(record.miss_field) << c.name;
    EXPECT_TRUE(log.Contains(c.logged)) << c.name;
    // Compares pointers, not text, to pick the line that must be absent. This works because the
    // cases store kMissing or kFailed themselves; a literal written into a case would not compare
    // equal reliably.
    EXPECT_FALSE(log.Contains(c.logged == kMissing ? kFailed : kMissing)) << c.name;
  }
}

// The URLs carry the space and the UTF-8 bytes unescaped, and the names must come out byte for
// byte the same, with the query cut off.
TEST(ConfigParamTest, NamesWithSpacesOrLettersOutsideAsciiAreRead) {
  json document = FullParam();
  document["ota_data"]["resource_param"][0]["file_url"] = "https://b.x.com/a b.bin";
  document["ota_data"]["resource_param"][1]["file_url"] = "https://b.x.com/d/caf\xc3\xa9.bin?s=1";
  CConfigParam record;
  from_json(document, record);
  EXPECT_TRUE(record.complete);
  ASSERT_EQ(record.resources.size(), 2u);
  EXPECT_EQ(record.resources.count("a b.bin"), 1u);
  EXPECT_EQ(record.resources.count("caf\xc3\xa9.bin"), 1u);
}

}  // namespace
}  // namespace upgrade_client
