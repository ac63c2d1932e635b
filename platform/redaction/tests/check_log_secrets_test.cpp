// scripts/check_log_secrets, which CI runs after the tests: it passes on logs
// without the planted secrets and names the file and line of each one found.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct CheckRun {
  int status = -1;
  std::string output;
};

CheckRun check(const fs::path& build) {
  const std::string command =
      std::string(VELACORD_LOG_SECRETS_CHECK) + " '" + build.string() + "' 2>&1";
  CheckRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class CheckLogSecretsTest : public ::testing::Test {
 protected:
  fs::path build = fs::temp_directory_path() /
                   ("log_secrets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    fs::create_directories(build / "Testing/Temporary");
    fs::create_directories(build / "Testing/logs");
  }
  void TearDown() override { fs::remove_all(build); }
  void write(const fs::path& path, const std::string& text) {
    std::ofstream(build / path, std::ios::binary) << text;
  }
};

TEST_F(CheckLogSecretsTest, CleanLogsPass) {
  write("Testing/Temporary/LastTest.log",
        "1/2 Test: a\n[ OK ] {\"pin\":\"***\"} joinMeetingByPin:*** Set-Cookie: sid=***\n");
  write("Testing/logs/app-1.log", "{\"msg\":\"token=***\"}\n\xff\xfe binary tail\n");
  const CheckRun run = check(build);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("no planted secret in 2 log files"), std::string::npos) << run.output;
}

TEST_F(CheckLogSecretsTest, EachPlantedSecretIsFound) {
  const char* const leaks[] = {
      "payload without cid. {\"token\":\"signal-secret-77\"}",
      "GET https://b.x.com/k/a.bin?authorization=presigned-s3cr3t",
      "x-vkc-security-token=tok-s3cr3t",
      "header Set-Cookie: sid=s3cr3t-sid",
      "{\"secret_key\": \"server-secret\"}",
      "XQ_Sign pin-1234",
      "{\"conf_booking_join\":{\"pin\":\"123456789\"}}",
      "{\"hostPin\": \"4829\"}",
      "joinMeetingByPin:880001",
      "下载失败: Error transferring http://h/d?interactivityToken=card-tok-s3cr3t&fileId=F9",
      "[http] --> POST http://h/auth?ak=AK01&sig=7c1afd2eb913e6b721b71da32d6ddba7",
  };
  for (const char* leak : leaks) {
    write("Testing/Temporary/LastTest.log", "clean line\n");
    write("Testing/logs/app-7.log", std::string("first\n\x01\xff") + leak + "\n");
    const CheckRun run = check(build);
    EXPECT_EQ(run.status, 1) << leak << "\n" << run.output;
    EXPECT_NE(run.output.find("app-7.log:2:"), std::string::npos) << leak << "\n" << run.output;
  }
}

TEST_F(CheckLogSecretsTest, ATreeWithoutATestRunFails) {
  fs::remove_all(build / "Testing");
  const CheckRun run = check(build);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("no test run's logs"), std::string::npos) << run.output;
}

}  // namespace
