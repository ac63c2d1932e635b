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

// The host's one-shot cipher with no IV: the modes that take one cipher with
// zeros, as the command line does with an all-zero IV.
TEST(QzcaExportsTest, SymmComputeWithoutIvCiphersUnderZeros) {
  void* lib = dlopen(QZCA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Compute = int (*)(int, const unsigned char*, int, const unsigned char*, int,
                          const unsigned char*, int, unsigned char*, int*);
  auto compute = reinterpret_cast<Compute>(dlsym(lib, "XQ_SymmCompute"));
  ASSERT_NE(compute, nullptr);
  qzca::testing::ScratchDir dir;
  qzca::testing::Bytes key(16), plain(37);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0xA5 ^ (i * 29));
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 3);
  const auto in = dir.write("plain", plain);
  const struct {
    int alg;
    const char* cli;
  } cases[] = {{0x0402, "sm4-cbc"}, {0x0405, "sm4-ctr"}, {0x1402, "aes-128-cbc"},
               {0x1403, "aes-128-cfb"}, {0x1404, "aes-128-ofb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cli);
    qzca::testing::run("openssl enc -" + std::string(c.cli) + " -K " + qzca::testing::hex(key) +
                       " -iv " + std::string(32, '0') + " -in " + in.string() + " -out " +
                       (dir.path() / "cipher").string());
    const qzca::testing::Bytes expected = qzca::testing::readFile(dir.path() / "cipher");
    qzca::testing::Bytes out(64);
    int outLen = static_cast<int>(out.size());
    ASSERT_EQ(compute(c.alg, key.data(), 16, nullptr, 1, plain.data(), 37, out.data(), &outLen), 0);
    out.resize(static_cast<size_t>(outLen));
    EXPECT_EQ(qzca::testing::hex(out), qzca::testing::hex(expected));
  }
  dlclose(lib);
}

}  // namespace
