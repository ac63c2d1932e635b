#pragma once
// A private directory for one test: made on construction, removed with all
// it holds on destruction. As a bootstrap directory it also becomes where
// Mach service names resolve (xpc_connection.h) for this process.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ca {

class TestDirectory {
 public:
  enum class Use { Plain, Bootstrap };

  explicit TestDirectory(Use use = Use::Plain) {
    char tmpl[] = "/tmp/caXXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a test directory");
    mPath = tmpl;
    if (use == Use::Bootstrap) setenv("VELACORD_MACH_BOOTSTRAP_DIR", tmpl, 1);
  }
  ~TestDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace ca
