#pragma once
// What the framework's file log gained since a test began to watch it. The
// file logger is added once per process, into a file of the test run's own.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "casting/facade/bk_log.h"

namespace casting::testing {

class LogTail {
 public:
  LogTail() {
    const auto wanted = std::filesystem::temp_directory_path() /
                        ("bk-log-" + std::to_string(::getpid())) / "BeamKitCast.log";
    file_ = BKLog::addFileLogger(wanted).value_or(wanted);
    std::error_code ec;
    start_ = std::filesystem::exists(file_, ec) ? std::filesystem::file_size(file_, ec) : 0;
  }
  // The lines written since, in one text.
  std::string text() const {
    std::ifstream in(file_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.size() > start_ ? all.substr(start_) : std::string();
  }
  bool has(const std::string& line) const { return text().find(line) != std::string::npos; }

 private:
  std::filesystem::path file_;
  std::uintmax_t start_ = 0;
};

}  // namespace casting::testing
