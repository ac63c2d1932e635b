/*
 * Checks the defaults store against the real file system: what survives a reload, which folder the
 * environment selects, and which folders and files are refused because of their owner or mode. The
 * tests use two routes into the same code: a UserDefaults built directly on a path, and the shared
 * suites, whose folder is process-wide state changed through setDirectory. The shared route
 * depends on order, since a suite is created on first use and then cached until the next
 * setDirectory call. A reload is played out by building a second object on the same path, because
 * the file is read only in the constructor.
 */
#include "platform/defaults/user_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace defaults {
namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  // The folder name joins the test name and the process id, so test processes running side by side
  // do not share files. Leftovers are deleted before setDirectory, which also retires suites
  // cached by an earlier test; without that, standard() would still hold the earlier test's values
  // and path.
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("defaults_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    UserDefaults::setDirectory(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(UserDefaultsTest, ValuesSurviveAReload) {
  auto file = dir_ / "store.plist";
  {
    // The first object needs no closing step to save: each set rewrites the file before it
    // returns.
    UserDefaults d(file);
    EXPECT_TRUE(d.set("receiveServiceOnPort", 5500));
    EXPECT_TRUE(d.set("cu", "-123"));
  }
  UserDefaults again(file);
  EXPECT_EQ(again.integer("receiveServiceOnPort"), 5500);
  EXPECT_EQ(again.string("cu"), "-123");
  EXPECT_EQ(again.integer("absent"), 0);
  EXPECT_FALSE(again.string("absent"));
  // remove also saves at once, so the new object built on the next line no longer finds the key in
  // the file.
  again.remove("cu");
  EXPECT_FALSE(UserDefaults(file).string("cu"));
}

// The names map to standard.plist and suite.group.a.plist. The "suite." prefix means that even a
// suite named "standard" would get a file of its own.
TEST_F(UserDefaultsTest, SuitesAreSeparateFiles) {
  UserDefaults::standard().set("k", "standard");
  UserDefaults::suite("group.a").set("k", "group");
  EXPECT_EQ(UserDefaults::standard().string("k"), "standard");
  EXPECT_EQ(UserDefaults::suite("group.a").string("k"), "group");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "standard.plist"));
}

TEST_F(UserDefaultsTest, CorruptFileStartsEmpty) {
  auto file = dir_ / "bad.plist";
  std::filesystem::create_directories(dir_);
  std::ofstream(file) << "not a property list";
  // Parsing fails here, so the values stay the empty dictionary they were initialised with. The
  // set below then replaces the bad file with a valid one.
  UserDefaults d(file);
  EXPECT_FALSE(d.object("anything"));
  EXPECT_TRUE(d.set("k", 1));
  EXPECT_EQ(UserDefaults(file).integer("k"), 1);
}

// lstat reports on a link itself, not on its target. The 0777 mask drops the sticky bit, so a test
// that cares about that bit has to read the mode itself.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied because setenv may invalidate the pointer getenv returned. A null
  // value unsets the variable, while "" sets it to an empty string. The name is kept as a bare
  // pointer and must outlive this object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty optional means the variable was not set at all, so the destructor unsets it instead of
  // leaving an empty string behind.
  std::optional<std::string> old_;
};

TEST_F(UserDefaultsTest, TheFolderComesFromTheUsersOwnSettings) {
  // These strings must outlive the table below, which holds only their c_str() pointers.
  const std::string home = (dir_ / "home").string();
  const std::string xdg = (dir_ / "xdg").string();
  const std::string given = (dir_ / "given").string();
  struct Case {
    const char* home;
    const char* xdg;
    std::filesystem::path expected;
    const char* defaultsDir = nullptr;  // VELACORD_DEFAULTS_DIR
  };
  // The first variable holding an absolute path wins, in the order defaults folder, XDG, HOME. For
  // example, with XDG set to "relative/config" the first character is not '/', so the lookup moves
  // on to HOME and appends .config/velacord/defaults. An empty string fails the same check.
  const Case cases[] = {
      {home.c_str(), xdg.c_str(), dir_ / "given", given.c_str()},
      // A relative folder would follow the current folder: it counts as unset.
      {home.c_str(), xdg.c_str(), dir_ / "xdg/velacord/defaults", "relative/defaults"},
      {home.c_str(), nullptr, dir_ / "home/.config/velacord/defaults", "relative/defaults"},
      {nullptr, nullptr, {}, "relative/defaults"},
      {home.c_str(), nullptr, dir_ / "home/.config/velacord/defaults"},
      {home.c_str(), xdg.c_str(), dir_ / "xdg/velacord/defaults"},
      {home.c_str(), "relative/config", dir_ / "home/.config/velacord/defaults"},
      {nullptr, xdg.c_str(), dir_ / "xdg/velacord/defaults"},
      {nullptr, nullptr, {}},
      {"", "", {}},
      {"relative/home", nullptr, {}},
  };
  for (const auto& c : cases) {
    ScopedEnv d("VELACORD_DEFAULTS_DIR", c.defaultsDir);
    ScopedEnv h("HOME", c.home);
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
    // The resolved folder is cached, so it has to be cleared after the variables are set;
    // otherwise directory() would return the previous row's answer.
    UserDefaults::setDirectory({});
    EXPECT_EQ(UserDefaults::directory(), c.expected)
        << (c.home ? c.home : "(no HOME)") << " " << (c.xdg ? c.xdg : "(no XDG)") << " "
        << (c.defaultsDir ? c.defaultsDir : "(no VELACORD_DEFAULTS_DIR)");
  }
  UserDefaults::setDirectory(dir_);
}

// With no folder of the user's own, nothing is written anywhere, least of
// all in a fixed folder under the shared temporary folder.
TEST_F(UserDefaultsTest, WithoutAPrivateFolderNothingIsWritten) {
  ScopedEnv noOverride("VELACORD_DEFAULTS_DIR", nullptr);
  ScopedEnv h("HOME", nullptr);
  ScopedEnv x("XDG_CONFIG_HOME", nullptr);
  UserDefaults::setDirectory({});
  // Such a file may already exist on the machine, so the test compares its presence before and
  // after instead of demanding that it be absent.
  const bool hadShared = std::filesystem::exists("/tmp/.config/velacord/defaults/standard.plist");
  // The suite has an empty path, so save returns false, but the value was put in the dictionary
  // before save ran. The cached suite therefore still returns 1 below.
  EXPECT_FALSE(UserDefaults::standard().set("k", 1))
      << "a write that went nowhere reported success";
  EXPECT_EQ(UserDefaults::standard().integer("k"), 1) << "the value is kept in memory";
  EXPECT_EQ(std::filesystem::exists("/tmp/.config/velacord/defaults/standard.plist"), hadShared);
  UserDefaults::setDirectory(dir_);
}

TEST_F(UserDefaultsTest, FolderAndFileAreTheOwnersAlone) {
  // With no umask, the modes checked below come from what the store itself asks for and not from
  // the environment of the test run.
  const mode_t oldMask = ::umask(0);
  auto nested = dir_ / "a/b";
  UserDefaults d(nested / "store.plist");
  EXPECT_TRUE(d.set("k", 1));
  ::umask(oldMask);
  EXPECT_EQ(modeOf(dir_ / "a"), 0700u);
  EXPECT_EQ(modeOf(nested), 0700u);
  EXPECT_EQ(modeOf(nested / "store.plist"), 0600u);
  // A folder of ours that others may read is written into as it is, and left as it was;
  // the file is the owner's alone again, and nothing but the file is left in the folder.
  ASSERT_EQ(::chmod(nested.c_str(), 0755), 0);
  // The next set does not write into this file: it renames a new 0600 file over it, which is why
  // the 0644 is gone afterwards.
  ASSERT_EQ(::chmod((nested / "store.plist").c_str(), 0644), 0);
  EXPECT_TRUE(d.set("k", 2));
  EXPECT_EQ(modeOf(nested), 0755u);
  EXPECT_EQ(modeOf(nested / "store.plist"), 0600u);
  // The count shows that the temporary file, named store.plist plus a random suffix, was renamed
  // and not left beside the target.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(nested)) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "store.plist");
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(UserDefaults(nested / "store.plist").integer("k"), 2);
}

// A folder made first by another user is refused, not written into.
TEST_F(UserDefaultsTest, AFolderOfAnotherUserIsRefused) {
  auto theirs = dir_ / "theirs";
  std::filesystem::create_directories(theirs);
  constexpr uid_t kOtherUser = 65534;
  // Changing the owner usually needs root. If the process already runs as that user, the folder
  // would be its own and the refusal could not be seen.
  if (::geteuid() == kOtherUser || ::chown(theirs.c_str(), kOtherUser, kOtherUser) != 0)
    GTEST_SKIP() << "cannot give a folder to another user here";
  ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
  UserDefaults d(theirs / "store.plist");
  EXPECT_FALSE(d.set("k", 1));
  EXPECT_FALSE(std::filesystem::exists(theirs / "store.plist"));
  EXPECT_TRUE(std::filesystem::is_empty(theirs));
}

// A write refuses the folders that reading refuses, and leaves their mode as it was: a shared
// sticky folder named as the settings' folder kept losing its mode and sticky bit.
TEST_F(UserDefaultsTest, AWriteRefusesAFolderThatOthersMayWriteAndLeavesItAsItWas) {
  struct Case {
    const char* what;
    mode_t mode;
    bool written;
  };
  // A folder is refused when its mode has a group or other write bit: 0770 & 0022 leaves 0020,
  // while 0755 & 0022 leaves 0. The sticky bit does not make up for world write access.
  const Case cases[] = {
      {"the user's own", 0700, true},
      {"readable by all", 0755, true},
      {"group-writable", 0770, false},
      {"world-writable", 0777, false},
      {"world-writable and sticky", 01777, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto folder = dir_ / ("shared" + std::to_string(round++));
    std::filesystem::create_directories(folder);
    // chmod sets the exact mode, whereas the mode given by create_directories is cut down by the
    // umask.
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    EXPECT_EQ(UserDefaults(folder / "store.plist").set("k", 1), c.written);
    // The shared suites write their folder the same way.
    UserDefaults::setDirectory(folder);
    EXPECT_EQ(UserDefaults::standard().set("k", 2), c.written);
    UserDefaults::setDirectory(dir_);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    // The wider 07777 mask keeps the sticky bit in the comparison, so the last row also fails if
    // only that bit were lost.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(std::filesystem::exists(folder / "store.plist"), c.written);
    EXPECT_EQ(std::filesystem::exists(folder / "standard.plist"), c.written);
  }
}

// Settings are read only from a folder and a file of this user's alone: one
// that another user owns, or that others may change, could hold a planted
// setting (a trusted authority), and starts empty instead.
TEST_F(UserDefaultsTest, OnlyTheUsersOwnSettingsAreRead) {
  constexpr uid_t kOtherUser = 65534;
  const bool canChown = ::geteuid() == 0;
  struct Case {
    const char* what;
    mode_t folderMode;
    mode_t fileMode;
    bool otherFolderOwner;
    bool otherFileOwner;
    // When set, standard.plist is a symbolic link to the planted file, and fileMode is not
    // applied.
    bool linked;
    bool read;
  };
  const Case cases[] = {
      {"the user's own", 0700, 0600, false, false, false, true},
      {"readable by all, written by the owner", 0755, 0644, false, false, false, true},
      {"a group-writable folder", 0770, 0600, false, false, false, false},
      {"a world-writable folder", 0777, 0600, false, false, false, false},
      {"a world-writable sticky folder", 01777, 0600, false, false, false, false},
      {"a group-writable file", 0700, 0660, false, false, false, false},
      {"a world-writable file", 0700, 0606, false, false, false, false},
      {"a link to the file", 0700, 0600, false, false, true, false},
      {"a folder of another user", 0755, 0644, true, false, false, false},
      {"a file of another user", 0700, 0644, false, true, false, false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if ((c.otherFolderOwner || c.otherFileOwner) && !canChown) {
      std::printf("skipped (not root, cannot give a file away): %s\n", c.what);
      continue;
    }
    const auto folder = dir_ / ("case" + std::to_string(round++));
    // The file carries the standard suite's name, so one file serves both the direct read and the
    // read through standard() below.
    const auto file = folder / "standard.plist";
    {
      // The setting is written while the folder is still missing, so the store creates it as 0700
      // and accepts the write. Loosening modes or changing owners first would make this set fail.
      UserDefaults planted(folder / "planted.plist");
      ASSERT_TRUE(planted.set("NXCastTrustedCAFile", "/tmp/planted-ca.pem"));
    }
    if (c.linked)
      std::filesystem::create_symlink(folder / "planted.plist", file);
    else
      std::filesystem::rename(folder / "planted.plist", file);
    // chmod follows links, so it is skipped for the linked row. The target keeps its acceptable
    // 0600 and owner, which leaves the link itself as the only ground for refusal.
    if (!c.linked) ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    if (c.otherFileOwner) ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    if (c.otherFolderOwner) ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(UserDefaults(file).string("NXCastTrustedCAFile"),
              c.read ? std::optional<std::string>("/tmp/planted-ca.pem") : std::nullopt);
    // The shared suites read their folder the same way.
    UserDefaults::setDirectory(folder);
    // setDirectory dropped the cached suite, so standard() builds a new one and reads the file
    // under this row's modes and owners.
    EXPECT_EQ(UserDefaults::standard().string("NXCastTrustedCAFile").has_value(), c.read);
    UserDefaults::setDirectory(dir_);
  }
}

}  // namespace
}  // namespace defaults
