#include "upgradeclient/base/system_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace rodezi_tekl {
namespace comm_base {
namespace {

TEST(SystemInfoTest, ManufactureFromText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Apple M1 Pro", "apple"},
      {"Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", "intel"},
      {"GenuineIntel", "intel"},
      {"AMD Ryzen 9", "unknown"},
      {"Intel Apple", "apple"},
      {"intel core", "unknown"},  // case-sensitive
      {"Appl", "unknown"},
      {"", "unknown"},
      {"Intel UHD Graphics 630\nAMD Radeon Pro 5500M\n", "intel"},
      {"Intel\t\n\r", "intel"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(manufacture_from_text(text), expected) << text;
}

TEST(SystemInfoTest, VersionAndArchitecture) {
  EXPECT_EQ(version_from_release("6.1.0-18-amd64"), "6.1.0");
  EXPECT_EQ(version_from_release("5.10.197"), "5.10.197");
  EXPECT_EQ(version_from_release("6"), "6.0.0");
  EXPECT_EQ(version_from_release("garbage"), "0.0.0");
  EXPECT_EQ(architecture_from_machine("x86_64"), "x64");
  EXPECT_EQ(architecture_from_machine("i386"), "x86");
  EXPECT_EQ(architecture_from_machine("arm64"), "arm64");
  EXPECT_EQ(architecture_from_machine("ppc64"), "ppc64");
  EXPECT_EQ(architecture_from_machine("riscv64"), "riscv64");
  EXPECT_EQ(manufacture_from_text(chipset_names_from_vendors("0x8086\n0x1002\n")), "intel");
  EXPECT_EQ(manufacture_from_text(chipset_names_from_vendors("0x1af4\n")), "unknown");
}

TEST(SystemInfoTest, ThisMachineGivesTextsOfTheExpectedForms) {
  EXPECT_TRUE(std::regex_match(get_operating_system_version(), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_EQ(get_operating_system_architecture(), "x64");
  const std::set<std::string> makers = {"apple", "intel", "unknown"};
  EXPECT_TRUE(makers.count(get_cpu_manufacture()));
  std::string gpu = get_gpu_manufacture();
  EXPECT_TRUE(gpu.empty() || makers.count(gpu)) << gpu;
  EXPECT_LE(get_hardware_name().size(), 255u);
}

TEST(SystemInfoTest, GuidsAreFreshAndWellFormed) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    char buffer[37];
    std::string guid = create_guid(buffer);
    EXPECT_TRUE(std::regex_match(
        guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 100u);
  char buffer[37];
  EXPECT_EQ(std::string(uuid_create(buffer)).size(), 36u);
}

}  // namespace
}  // namespace comm_base
}  // namespace rodezi_tekl
