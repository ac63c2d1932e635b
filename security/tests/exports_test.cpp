// libqzca as the host loads it: exactly the interface's names, callable.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "security/tests/cli_reference.h"

namespace {

std::set<std::string> mapNames() {
  std::ifstream in(QZCA_MAP);
  std::set<std::string> names;
  const std::regex name(R"(^\s+(XQ_\w+);)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, name)) names.insert(m[1]);
  }
  return names;
}

TEST(QzcaExportsTest, ExportsExactlyTheInterface) {
  const std::string out = qzca::testing::run(
      "nm -D --defined-only --format=posix " + std::string(QZCA_LIBRARY));
  std::set<std::string> exported;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::string sym = line.substr(0, line.find(' '));
    if (sym.find('@') == std::string::npos && sym != "QZCA_1.0") exported.insert(sym);
  }
  EXPECT_EQ(exported, mapNames());
}

TEST(QzcaExportsTest, LoadsAndAnswers) {
  void* lib = dlopen(QZCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto version = reinterpret_cast<const char* (*)()>(dlsym(lib, "XQ_SDKVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "QZCA_1.3.4");
  auto status = reinterpret_cast<int (*)()>(dlsym(lib, "XQ_Sof_GetCryptDeviceStatus"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status(), -1);
  EXPECT_EQ(dlsym(lib, "XQ_Skf_CreateContainer"), nullptr);
  dlclose(lib);
}

}  // namespace
