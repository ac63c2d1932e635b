/*
 * Checks how raw system texts become the short names for maker, version and architecture, and then
 * what the running machine itself reports. Parsers are fed fixed strings, streams and a made-up
 * device directory, so their results do not depend on the hardware. The live queries are held only
 * to the form of their answers, except for the architecture.
 */
#include "upgradeclient/base/system_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace rodezi_tekl {
namespace comm_base {
namespace {

TEST(SystemInfoTest, ManufactureFromText) {
  // The match is by substring and case-sensitive, and "Apple" wins over "Intel" even when it
  // stands later in the text. A text with neither gives "unknown".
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
  // Up to three leading numbers are kept and missing ones become 0, so "6" gives "6.0.0"; whatever
  // follows the third number is dropped.
  EXPECT_EQ(version_from_release("6.1.0-18-amd64"), "6.1.0");
  EXPECT_EQ(version_from_release("5.10.197"), "5.10.197");
  EXPECT_EQ(version_from_release("6"), "6.0.0");
  EXPECT_EQ(version_from_release("garbage"), "0.0.0");
  // Numbers are read whole, however many digits they have.
  EXPECT_EQ(version_from_release("4294967296.12345678901.3-rc1"), "4294967296.12345678901.3");
  EXPECT_EQ(architecture_from_machine("x86_64"), "x64");
  EXPECT_EQ(architecture_from_machine("i386"), "x86");
  EXPECT_EQ(architecture_from_machine("arm64"), "arm64");
  EXPECT_EQ(architecture_from_machine("ppc64"), "ppc64");
  EXPECT_EQ(architecture_from_machine("riscv64"), "riscv64");
  // Vendor ids go through two steps, id to name and name to maker. One Intel id is enough, even
  // beside another vendor.
  EXPECT_EQ(manufacture_from_text(chipset_names_from_vendors("0x8086\n0x1002\n")), "intel");
  EXPECT_EQ(manufacture_from_text(chipset_names_from_vendors("0x1af4\n")), "unknown");
}

TEST(SystemInfoTest, TheCpuMakerIsReadFromItsLineWhereverItStands) {
  std::string many;
  // 200 lines of 40 bytes put 8,000 bytes ahead of the model name, so a reader that looked only at
  // a short start of the text would miss it.
  for (int i = 0; i < 200; ++i) many += "flags\t\t: fpu vme de pse tsc msr pae mce\n";
  // The first case shows that a maker found on the vendor_id line is not overridden by the model
  // name; the second has only the model name to go by.
  const std::pair<std::string, const char*> cases[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: AMD\n", "intel"},
      {"processor\t: 0\nmodel name\t: Apple M2\n", "apple"},
      {many + "model name\t: Intel(R) Xeon(R) Gold 6230\n", "intel"},
      {many, "unknown"},
      {"", "unknown"},
  };
  for (const auto& [text, expected] : cases) {
    std::istringstream in(text);
    EXPECT_EQ(cpu_manufacture_from_cpuinfo(in), expected) << text.substr(0, 40);
  }
}

TEST(SystemInfoTest, EveryDisplayControllerOfTheDeviceListCounts) {
  namespace fs = std::filesystem;
  // mkdtemp writes the final name over the six X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char pattern[] = "/tmp/pci-devicesXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root(pattern);
  auto device = [&](const std::string& name, const char* cls, const char* vendor) {
    fs::create_directory(root / name);
    std::ofstream(root / name / "class") << cls << "\n";
    std::ofstream(root / name / "vendor") << vendor << "\n";
  };
  // More devices than any fixed list would hold; the one Intel adapter may be read last.
  for (int i = 0; i < 1100; ++i) device("0000:" + std::to_string(i), "0x030000", "0x1002");
  device("0000:intel", "0x030200", "0x8086");
  // Has the same vendor as the adapter above but a class that does not begin with 0x03, so it must
  // be left out: 1,100 + 1 = 1,101 entries are expected.
  device("0000:bridge", "0x060400", "0x8086");
  const std::optional<std::string> vendors = display_vendor_ids(root.string());
  ASSERT_TRUE(vendors.has_value());
  EXPECT_EQ(std::count(vendors->begin(), vendors->end(), '\n'), 1101);
  // Each id holds one 'x', so equal counts of 'x' and line ends rule out blank or merged lines.
  EXPECT_EQ(std::count(vendors->begin(), vendors->end(), 'x'), 1101);
  EXPECT_NE(vendors->find("0x8086\n"), std::string::npos);
  EXPECT_EQ(manufacture_from_text(chipset_names_from_vendors(*vendors)), "intel");
  fs::remove_all(root);
  // A directory that does not exist gives no value at all, which callers can tell apart from a
  // list.
  EXPECT_FALSE(display_vendor_ids(root.string()).has_value());
}

TEST(SystemInfoTest, ThisMachineGivesTextsOfTheExpectedForms) {
  EXPECT_TRUE(std::regex_match(get_operating_system_version(), std::regex(R"(\d+\.\d+\.\d+)")));
  // Unlike the other checks here, this one demands a fixed value, so the test expects an x86-64
  // machine.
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
    // Room for 32 hex digits, 4 hyphens and the closing null.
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
