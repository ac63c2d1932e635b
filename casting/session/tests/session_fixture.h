#pragma once
// Gives each test a defaults directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "casting/session/cast_foundation_tool.h"
#include "platform/defaults/user_defaults.h"

namespace casting::testing {

class DefaultsDirectory {
 public:
  DefaultsDirectory() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("casting_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    defaults::UserDefaults::setDirectory(dir_);
  }
  // The kit writes settings from background queues too (a link connection's
  // usage-report start): a file that such a write adds while the folder goes
  // is taken on the next try.
  ~DefaultsDirectory() {
    std::error_code error;
    for (int attempt = 0; attempt < 10; ++attempt)
      if (std::filesystem::remove_all(dir_, error), !error) break;
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A usage report's fields, read back the way the report service reads them.
inline std::map<std::string, std::string> decodeReport(const std::string& url,
                                                       const std::string& columnOrder) {
  std::map<std::string, std::string> out;
  auto q = url.find('?');
  std::string query = q == std::string::npos ? std::string() : url.substr(q + 1);
  auto s = query.find("&s=");
  if (query.rfind("v=", 0) != 0 || s == std::string::npos) return out;
  out["v"] = query.substr(2, s - 2);
  auto scrambled = percentDecode(query.substr(s + 3));
  auto plain =
      NXCastFoundationTool::cylindricalDisplacementDecryptWithString(scrambled, columnOrder);
  if (!plain) return out;
  size_t at = 0;
  while (at <= plain->size()) {
    auto amp = plain->find('&', at);
    std::string pair = plain->substr(at, amp == std::string::npos ? std::string::npos : amp - at);
    auto eq = pair.find('=');
    if (eq != std::string::npos) out[pair.substr(0, eq)] = pair.substr(eq + 1);
    if (amp == std::string::npos) break;
    at = amp + 1;
  }
  return out;
}

}  // namespace casting::testing
