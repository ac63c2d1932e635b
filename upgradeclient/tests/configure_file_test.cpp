#include "upgradeclient/configure_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "upgradeclient/tests/param_builder.h"

namespace upgrade_client {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::Md5Of;
using test::Param;

class ConfigureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) /
            ("cfg_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "base");
    files_.set_config_path((root_ / "config").string());
    files_.set_base_path((root_ / "base").string());
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
  CConfigureFile files_;
};

TEST_F(ConfigureFileTest, DirectoriesGetASlashAndTheConfigDirectoryIsCreated) {
  EXPECT_EQ(files_.config_path(), (root_ / "config").string() + "/");
  EXPECT_EQ(files_.base_path(), (root_ / "base").string() + "/");
  EXPECT_TRUE(fs::is_directory(root_ / "config"));
  files_.set_config_path("");
  EXPECT_EQ(files_.config_path(), (root_ / "config").string() + "/");
}

TEST_F(ConfigureFileTest, LegalTextIsOneDocumentWithNothingAfterIt) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool legal;
  };
  const Case cases[] = {
      {R"({"md5":"x"})", true},
      {" \n{\"md5\":\"x\"}\t\r\n ", true},
      {R"({"md5":"a\u0000b"})", true},
      {"{\"md5\":\"x\"}\0"s, false},
      {"{\"md5\":\"x\"}\0{\"md5\":\"y\"}"s, false},
      {"{\"md5\":\"x\"}\0trailing text"s, false},
      {"{\"md5\":\"a\0b\"}"s, false},
      {R"({"md5":"x"} {})", false},
      {R"({"md5":"x"} // note)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_.check_config_param_is_legal(c.text), c.legal) << c.text;
    CConfigParam record;
    if (!c.legal) EXPECT_FALSE(files_.json_to_config_param(c.text, record)) << c.text;
  }
}

// Legal JSON the reader refuses for its depth (more than 64 levels) is a failed reading,
// never an exception: marked missing fields, nothing of it read.
TEST_F(ConfigureFileTest, ADocumentTooDeepToReadIsAFailedReading) {
  const auto arrays = [](int levels) {
    return R"({"md5":"new","junk":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  const auto objects = [](int levels) {
    std::string text = R"({"md5":"new","junk":)";
    for (int i = 0; i < levels; ++i) text += R"({"a":)";
    return text + "1" + std::string(levels, '}') + "}";
  };
  struct Case {
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {arrays(63), true},  // 64 levels with the outer object
      {objects(63), true}, {arrays(64), false}, {objects(64), false}, {arrays(500), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    ASSERT_TRUE(files_.check_config_param_is_legal(c.text));
    CConfigParam record;
    record.md5 = "before";
    bool result = false;
    EXPECT_NO_THROW(result = files_.json_to_config_param(c.text, record));
    EXPECT_EQ(result, c.read);
    EXPECT_EQ(record.complete, c.read);
    EXPECT_EQ(record.miss_field, !c.read);
    EXPECT_EQ(record.md5, c.read ? "new" : "before");

    Write(root_ / "base" / kParamFileName, c.text);
    bool loaded = false;
    EXPECT_NO_THROW(loaded = files_.load_base_config_path());
    EXPECT_EQ(loaded, c.read);
    EXPECT_EQ(files_.base_loaded(), c.read);
  }
}

TEST_F(ConfigureFileTest, LoadsBaseAndUserFiles) {
  EXPECT_FALSE(files_.load_user_config_path());
  Write(root_ / "base" / kParamFileName, Param("base", {{"a.bin", "A"}}).dump());
  Write(root_ / "config" / kParamFileName, "{ not json");
  EXPECT_TRUE(files_.load_base_config_path());
  EXPECT_TRUE(files_.base_loaded());
  EXPECT_FALSE(files_.load_user_config_path());
  EXPECT_FALSE(files_.user_loaded());
  Write(root_ / "config" / kParamFileName, "");
  EXPECT_FALSE(files_.load_user_config_path());
  EXPECT_EQ(files_.base_param().md5, "base");
}

// A parameter file is read whole, whatever its size: here one of more than 5 MB.
TEST_F(ConfigureFileTest, ALargeParameterFileIsRead) {
  json param = Param("large", {{"a.bin", "A"}});
  param["padding"] = std::string(5 << 20, 'p');
  Write(root_ / "base" / kParamFileName, param.dump());
  ASSERT_TRUE(files_.load_base_config_path());
  EXPECT_EQ(files_.base_param().md5, "large");
}

TEST_F(ConfigureFileTest, ActiveParamList) {
  Write(root_ / "config" / kParamFileName, Param("old", {{"a.bin", "A"}, {"b.bin", "B"}}).dump());
  ASSERT_TRUE(files_.load_user_config_path());
  struct Case {
    const char* name;
    json fresh;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"same", Param("new", {{"a.bin", "A"}, {"b.bin", "B"}}), {}},
      {"tiny real change", Param("new", {{"a.bin", "A"}, {"b.bin", "B"}}, 0, 0.500005), {}},
      {"real change",
       Param("new", {{"a.bin", "A"}, {"b.bin", "B"}}, 0, 0.50002),
       {"spk_output_volumn"}},
      {"resource changed, one added",
       Param("new", {{"a.bin", "A2"}, {"b.bin", "B"}, {"c.bin", "C"}}),
       {"logical_a.bin"}},
      {"fallback only", Param("new", {{"a.bin", "A2"}}, 1, 0.9), {"fallback"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(files_.json_to_config_param(c.fresh.dump(), files_.received_param())) << c.name;
    files_.received_param().resources.clear();
    files_.json_to_config_param(c.fresh.dump(), files_.received_param());
    std::vector<UpdaterResult> list;
    files_.generate_active_param_list(list);
    std::vector<std::string> keys;
    for (const auto& entry : list) keys.push_back(entry.key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST_F(ConfigureFileTest, DownloadListNamesChangedAndNewResources) {
  std::string out = "unchanged";
  // No user and no base file: everything is listed.
  files_.json_to_config_param(Param("n", {{"a.bin", "A"}, {"b.bin", "B"}}).dump(),
                              files_.received_param());
  files_.generate_downloads_file_list(out);
  json listed = json::parse(out);
  ASSERT_EQ(listed["resource_param"].size(), 2u);
  EXPECT_EQ(out.find(' '), std::string::npos);
  EXPECT_EQ(out.substr(0, 32), R"({"resource_param":[{"file_md5":")");
  EXPECT_EQ(listed["resource_param"][0]["file_name"], "a.bin");

  Write(root_ / "config" / kParamFileName, Param("old", {{"a.bin", "A"}, {"b.bin", "B"}}).dump());
  ASSERT_TRUE(files_.load_user_config_path());
  Write(root_ / "config" / "a.bin", "A");
  Write(root_ / "config" / "b.bin", "corrupt");
  files_.received_param() = CConfigParam();
  files_.json_to_config_param(Param("n", {{"a.bin", "A"}, {"b.bin", "B"}, {"c.bin", "C"}}).dump(),
                              files_.received_param());
  out.clear();
  files_.generate_downloads_file_list(out);
  std::vector<std::string> names;
  json parsed = json::parse(out);
  for (const auto& entry : parsed["resource_param"]) names.push_back(entry["file_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "c.bin"}));

  files_.received_param() = CConfigParam();
  files_.json_to_config_param(Param("n", {{"a.bin", "A"}}).dump(), files_.received_param());
  out = "kept";
  files_.generate_downloads_file_list(out);
  EXPECT_EQ(out, "kept");
}

TEST_F(ConfigureFileTest, RedownloadListAndResourcePaths) {
  Write(root_ / "base" / kParamFileName, Param("base", {{"a.bin", "A"}, {"b.bin", "B"}}).dump());
  Write(root_ / "config" / kParamFileName,
        Param("user", {{"a.bin", "A"}, {"b.bin", "B2"}, {"c.bin", "C"}}).dump());
  ASSERT_TRUE(files_.load_base_config_path());
  ASSERT_TRUE(files_.load_user_config_path());
  std::string out;
  files_.generate_need_redownloads_file_list(out);
  std::vector<std::string> names;
  json parsed = json::parse(out);
  for (const auto& entry : parsed["resource_param"]) names.push_back(entry["file_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "c.bin"}));
  Write(root_ / "config" / "b.bin", "B2");
  Write(root_ / "config" / "c.bin", "C");
  out.clear();
  files_.generate_need_redownloads_file_list(out);
  EXPECT_EQ(out, "");
  std::string base = files_.base_path(), config = files_.config_path();
  EXPECT_EQ(files_.get_resource_path_vector(true, files_.user_param()),
            (std::vector<std::string>{base + "a.bin", config + "b.bin", config + "c.bin"}));
  EXPECT_EQ(files_.get_resource_path_vector(false, files_.base_param()),
            (std::vector<std::string>{base + "a.bin", base + "b.bin"}));
}

TEST_F(ConfigureFileTest, Md5ComparisonIsExactLowerCase) {
  Write(root_ / "f", "abc");
  EXPECT_TRUE(
      files_.file_md5_is_equal_target((root_ / "f").string(), "900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_FALSE(
      files_.file_md5_is_equal_target((root_ / "f").string(), "900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_FALSE(files_.file_md5_is_equal_target((root_ / "missing").string(), ""));
}

TEST_F(ConfigureFileTest, RenamesReplaceFilesWithoutAGap) {
  fs::path cfg = root_ / "config" / kParamFileName;
  EXPECT_FALSE(files_.rename_param_config_file()) << "neither file";
  EXPECT_TRUE(files_.save_new_param_to_tmp_file("{\"md5\":\"1\"}"));
  EXPECT_TRUE(files_.rename_param_config_file());
  EXPECT_EQ(Read(cfg), "{\"md5\":\"1\"}");
  EXPECT_TRUE(files_.rename_param_config_file()) << "only the config file";
  files_.save_new_param_to_tmp_file("{\"md5\":\"2\"}");
  EXPECT_TRUE(files_.rename_param_config_file());
  EXPECT_EQ(Read(cfg), "{\"md5\":\"2\"}");
  EXPECT_FALSE(fs::exists(cfg.string() + ".tmp"));

  std::string a = files_.config_path() + "a.bin", b = files_.config_path() + "b.bin";
  Write(a, "old");
  Write(a + ".tmp", "new");
  Write(b + ".tmp", "B");
  EXPECT_TRUE(files_.rename_resource_file_vector({a, b}));
  EXPECT_EQ(Read(a), "new");
  EXPECT_EQ(Read(b), "B");
  EXPECT_FALSE(files_.rename_resource_file_vector({}));
  EXPECT_FALSE(files_.rename_resource_file_vector({a})) << "no tmp file";
  EXPECT_EQ(Read(a), "new") << "a failed rename keeps the file";

  EXPECT_FALSE(files_.delete_param_config_tmp_file());
  files_.save_new_param_to_tmp_file("x");
  EXPECT_TRUE(files_.delete_param_config_tmp_file());
}

TEST_F(ConfigureFileTest, DeviceIdentifier) {
  static const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  fs::path ini = root_ / "config" / kDeviceFileName;
  std::string first = files_.get_user_device_id();
  EXPECT_TRUE(std::regex_match(first, kUuid)) << first;
  EXPECT_EQ(Read(ini), "[voip]\ndeviceid=" + first + "\n\n");
  EXPECT_EQ(files_.get_user_device_id(), first) << "kept";

  Write(ini,
        "; comment\n[zeta]\nb=2\na=1\n[voip]\ndeviceid = ABCDEF01-2345-6789-ABCD-EF0123456789\n");
  std::string fresh = files_.get_user_device_id();
  EXPECT_TRUE(std::regex_match(fresh, kUuid));
  EXPECT_EQ(Read(ini), "[voip]\ndeviceid=" + fresh + "\n\n[zeta]\na=1\nb=2\n\n");
  EXPECT_FALSE(fs::exists(ini.string() + ".tmp"));

  std::string spaced = "0123abcd-0000-1111-2222-333344445555";
  Write(ini,
        "[voip]\n  deviceid =  " + spaced + "  \ndeviceid=ffffffff-0000-1111-2222-333344445555\n");
  EXPECT_EQ(files_.get_user_device_id(), spaced);
}

}  // namespace
}  // namespace upgrade_client
