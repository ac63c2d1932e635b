#pragma once
// Folders, files and settings for the algorithm-side tests.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

extern char** environ;

namespace qzar::testing {

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() / ("qzar_" + std::to_string(::getpid()) + "_" +
                                                      info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

// Sets a setting for a scope and puts the previous value back.
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedSetting() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

#ifdef QZAR_TEST_SOVIK_SDK
// The settings under which the real face library is bound and reads the
// writer's models: its model key, its file, an Intel CPU.
struct RealFaceLibrarySettings {
  ScopedSetting key{"QZFACE_MODEL_KEY",
                    "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0"};
  ScopedSetting library{"QZAR_FACE_LIBRARY", QZAR_TEST_SOVIK_SDK};
  ScopedSetting intel{"VELACORD_HW_CPUTYPE", "7"};
};
#endif

#ifdef QZAR_TEST_MODEL_WRITER
// Writes the synthetic models into `folder` with the model writer (which
// inherits the model key setting); its exit status, -1 when it did not run.
inline int write_test_models(const std::string& folder) {
  const char* argv[] = {QZAR_TEST_MODEL_WRITER, folder.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, QZAR_TEST_MODEL_WRITER, nullptr, nullptr, const_cast<char**>(argv),
                  environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace qzar::testing
