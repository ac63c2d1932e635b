#include "platform/defaults/user_defaults.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <unistd.h>

namespace defaults {

namespace {
// Larger files are not ours: refuse them rather than read them in.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

std::mutex gSharedMutex;
std::filesystem::path gDirectory;
std::map<std::string, std::unique_ptr<UserDefaults>>& sharedSuites() {
  static std::map<std::string, std::unique_ptr<UserDefaults>> suites;
  return suites;
}

std::filesystem::path defaultDirectory() {
  if (const char* dir = std::getenv("VELACORD_DEFAULTS_DIR"); dir && *dir) return dir;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".config/velacord/defaults";
}

UserDefaults& sharedSuite(const std::string& name) {
  std::lock_guard lock(gSharedMutex);
  if (gDirectory.empty()) gDirectory = defaultDirectory();
  auto& slot = sharedSuites()[name];
  if (!slot) slot = std::make_unique<UserDefaults>(gDirectory / (name + ".plist"));
  return *slot;
}
}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file_, ec);
  if (ec || size > kMaxFileSize) return;
  std::ifstream in(file_, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (auto v = parsePropertyList(bytes); v && v->isDict()) values_ = std::move(*v);
}

UserDefaults& UserDefaults::standard() { return sharedSuite("standard"); }
UserDefaults& UserDefaults::suite(const std::string& name) { return sharedSuite("suite." + name); }

void UserDefaults::setDirectory(std::filesystem::path dir) {
  std::lock_guard lock(gSharedMutex);
  gDirectory = std::move(dir);
  // Callers hold no references across a change of directory (tests only).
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
  auto bytes = toBinaryPropertyList(values_);
  if (!bytes) return false;
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  auto tmp = file_;
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!out) return false;
  }
  std::filesystem::rename(tmp, file_, ec);
  return !ec;
}

}  // namespace defaults
