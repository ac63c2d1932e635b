#pragma once
// The per-user defaults of the native libraries: named suites of keyed
// property-list values, each kept in one binary property-list file and
// rewritten whole on every change: through a fresh temporary file of the
// owner's alone (0600), synced, then renamed, so a crash never leaves half a
// file. The folder is made for its owner alone (0700); one that belongs to
// another user is never written into. Any thread may read and write.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/defaults/property_list.h"

namespace defaults {

class UserDefaults {
 public:
  // A store backed by `file`; a missing or unreadable file starts empty, and
  // so does one that is not this user's alone (its folder or itself owned by
  // another user or writable by others, or a link): such a file is never read.
  // An empty path keeps the values in memory only.
  explicit UserDefaults(std::filesystem::path file);

  // The standard suite and named suites, in the defaults directory.
  static UserDefaults& standard();
  static UserDefaults& suite(const std::string& name);
  // Where the shared suites live: $VELACORD_DEFAULTS_DIR, else
  // $XDG_CONFIG_HOME/velacord/defaults, else $HOME/.config/velacord/defaults
  // (absolute paths only). Empty when there is none of them: the shared
  // suites then keep their values in memory and `set` returns false, since a
  // fixed folder in the shared temporary folder could be another user's.
  // Changing it makes the shared suites afresh in the new folder (tests give
  // each case a directory of its own); a suite obtained before keeps its old
  // file, so a thread still using one is not left with a dangling reference.
  static void setDirectory(std::filesystem::path dir);
  static std::filesystem::path directory();

  std::optional<Value> object(const std::string& key) const;
  std::optional<std::string> string(const std::string& key) const;
  // Absent or not a number reads as 0 / false.
  int64_t integer(const std::string& key) const;
  bool boolean(const std::string& key) const;

  // Returns false when the file could not be written; the value is kept in
  // memory either way.
  bool set(const std::string& key, Value value);
  bool remove(const std::string& key);

  const std::filesystem::path& file() const { return file_; }

 private:
  bool save() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Value values_ = Value::dict();
};

}  // namespace defaults
