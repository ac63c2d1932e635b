#pragma once
// Gives each test a defaults directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
  ~DefaultsDirectory() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace casting::testing
