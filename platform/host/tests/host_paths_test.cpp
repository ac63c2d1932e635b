/*
 * Resolves HostPaths against four layers of input, from an explicit setting down to HOME, and
 * checks the folders and store file that come out. The environment is replaced through guards that
 * put it back, and each expected path lies below a temporary root.
 */
#include "platform/host/host_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

namespace devhost {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // An empty value unsets the variable, so "" in a case means absent.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is held, so the name must outlive the guard, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HostPathsTest, ResolvesFromSettingEnvironmentAndXdg) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  struct Case {
    const char* name;
    std::string setting, envDir, xdgData, xdgCache;
    std::string data, cache;
  };
  // Each row drops the strongest source left in the row before. With a setting or
  // VELACORD_DATA_DIR the cache follows the data folder: root/s gives root/s/cache although
  // XDG_CACHE_HOME names root/xc.
  const Case cases[] = {
      {"setting wins", root + "/s", root + "/e", root + "/xd", root + "/xc", root + "/s",
       root + "/s/cache"},
      {"environment", "", root + "/e", root + "/xd", root + "/xc", root + "/e", root + "/e/cache"},
      {"xdg", "", "", root + "/xd", root + "/xc", root + "/xd/velacord", root + "/xc/velacord"},
      {"home", "", "", "", "", root + "/home/.local/share/velacord",
       root + "/home/.cache/velacord"},
  };
  for (const auto& c : cases) {
    ScopedEnv e1("VELACORD_DATA_DIR", c.envDir), e2("XDG_DATA_HOME", c.xdgData),
        e3("XDG_CACHE_HOME", c.xdgCache), e4("HOME", root + "/home");
    HostPaths p = HostPaths::resolve(c.setting);
    EXPECT_EQ(p.data, c.data) << c.name;
    EXPECT_EQ(p.cache, c.cache) << c.name;
    EXPECT_EQ(p.storeFile(), c.data + "/store.sqlite") << c.name;
    for (const char* kind : {"data", "cache", "temporary", "documents", "downloads"}) {
      struct stat st {};
      // Nothing in the test creates these folders, so a successful stat shows that HostPaths did.
      ASSERT_EQ(stat(p.byKind(kind).c_str(), &st), 0) << c.name << " " << kind;
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    EXPECT_EQ(p.byKind("root"), "") << c.name;
  }
}

TEST(HostPathsTest, FolderThatCannotBeMadeIsAnError) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("file").toStdString();
  FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);
  // A regular file cannot be a parent folder, whatever the user's rights.
  EXPECT_THROW(HostPaths::resolve(file + "/sub"), HostPathsError);
}

}  // namespace
}  // namespace devhost
