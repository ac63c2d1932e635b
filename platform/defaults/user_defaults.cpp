#include "platform/defaults/user_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace defaults {

namespace {
// Larger files are not ours: refuse them rather than read them in.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

// The shared suites and their folder are never destroyed: a thread that
// reads or writes a setting while the process exits finds them whole.
std::mutex gSharedMutex;
std::filesystem::path& gDirectory = *new std::filesystem::path;
using Suites = std::map<std::string, std::unique_ptr<UserDefaults>>;
Suites& sharedSuites() {
  static Suites* suites = new Suites;
  return *suites;
}
// The suites of folders left behind, kept alive for a thread that still
// holds one.
std::vector<std::unique_ptr<UserDefaults>>& retiredSuites() {
  static auto* retired = new std::vector<std::unique_ptr<UserDefaults>>;
  return *retired;
}

// Only an absolute folder of the user's own: a relative one would follow the
// current folder, and a fixed one under the shared temporary folder could be
// made first by another user.
std::filesystem::path privateBase(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || value[0] != '/') return {};
  return value;
}

std::filesystem::path defaultDirectory() {
  if (auto dir = privateBase("VELACORD_DEFAULTS_DIR"); !dir.empty()) return dir;
  if (auto config = privateBase("XDG_CONFIG_HOME"); !config.empty())
    return config / "velacord/defaults";
  if (auto home = privateBase("HOME"); !home.empty()) return home / ".config/velacord/defaults";
  return {};
}

// Whether a setting read from `st` can be trusted: this user's own, and no one
// else may change it. A setting planted by another user (a trusted authority,
// say) would otherwise be taken as the user's.
bool ownedAlone(const struct stat& st) {
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the missing folders of `dir` for the owner alone and checks that the
// last is a folder that reading would take: this user's, and writable by no
// one else. A folder that fails is refused, never written into nor changed: it
// may be shared (a sticky folder of all users), and is not ours to close.
bool ensurePrivateFolder(const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  std::filesystem::path walked;
  for (const auto& part : dir) {
    walked /= part;
    if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ownedAlone(st);
}

// The file's bytes when the file and its folder pass what a write demands of
// them: the folder and the file this user's, writable by no one else, the
// file a regular file reached through no link. Nothing otherwise.
std::optional<std::vector<uint8_t>> readPrivateFile(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
  struct stat folder {};
  if (::lstat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || !ownedAlone(folder))
    return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::vector<uint8_t> bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ownedAlone(st) &&
            static_cast<std::uintmax_t>(st.st_size) <= kMaxFileSize;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ok = false;
      else
        done += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void syncFolder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

UserDefaults& sharedSuite(const std::string& name) {
  std::lock_guard lock(gSharedMutex);
  if (gDirectory.empty()) gDirectory = defaultDirectory();
  auto& slot = sharedSuites()[name];
  // Without a private folder the suite lives in memory only.
  if (!slot)
    slot = std::make_unique<UserDefaults>(gDirectory.empty() ? std::filesystem::path()
                                                             : gDirectory / (name + ".plist"));
  return *slot;
}
}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  const auto bytes = readPrivateFile(file_);
  if (!bytes) return;
  if (auto v = parsePropertyList(*bytes); v && v->isDict()) values_ = std::move(*v);
}

UserDefaults& UserDefaults::standard() { return sharedSuite("standard"); }
UserDefaults& UserDefaults::suite(const std::string& name) { return sharedSuite("suite." + name); }

void UserDefaults::setDirectory(std::filesystem::path dir) {
  std::lock_guard lock(gSharedMutex);
  gDirectory = std::move(dir);
  // The next use makes fresh suites in the new folder; one still held
  // elsewhere keeps working on its old file.
  for (auto& [name, suite] : sharedSuites()) retiredSuites().push_back(std::move(suite));
  sharedSuites().clear();
}

std::filesystem::path UserDefaults::directory() {
  std::lock_guard lock(gSharedMutex);
  if (gDirectory.empty()) gDirectory = defaultDirectory();
  return gDirectory;
}

std::optional<Value> UserDefaults::object(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto* v = values_.find(key)) return *v;
  return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  auto v = object(key);
  if (v && v->string()) return *v->string();
  return std::nullopt;
}

int64_t UserDefaults::integer(const std::string& key) const {
  auto v = object(key);
  return v ? v->intValue() : 0;
}

bool UserDefaults::boolean(const std::string& key) const { return integer(key) != 0; }

bool UserDefaults::set(const std::string& key, Value value) {
  std::lock_guard lock(mutex_);
  values_.set(key, std::move(value));
  return save();
}

bool UserDefaults::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
  return save();
}

bool UserDefaults::save() const {
  if (file_.empty()) return false;
  auto bytes = toBinaryPropertyList(values_);
  if (!bytes) return false;
  const std::filesystem::path dir = file_.parent_path().empty() ? "." : file_.parent_path();
  if (!ensurePrivateFolder(dir)) return false;
  // A fresh name of our own (O_EXCL, 0600), synced before it replaces the
  // file, so a crash leaves the old file or the new one, never a part.
  std::string tmp = file_.string() + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = writeAll(fd, *bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), file_.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  syncFolder(dir);
  return true;
}

}  // namespace defaults
