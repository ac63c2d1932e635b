#pragma once
// The key-value store that every engine shares and that outlives the host:
// one SQLite file in the user's data folder. Values are opaque bytes (the
// channel's encoding of a typed value), so their types survive a restart.
// The file and its journals are readable by their owner only; a write that
// meets another connection's lock waits for it up to five seconds.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace devhost {

class KeyValueStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store's file cannot be opened or is no store (a corrupt or foreign
// file); the message names the file, which is left as it is.
class KeyValueStoreFileError : public KeyValueStoreError {
 public:
  using KeyValueStoreError::KeyValueStoreError;
};

class KeyValueStore {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr size_t kMaxKeyLength = 1024;
  static constexpr size_t kMaxValueSize = 4u * 1024 * 1024;

  // Opens or creates the file; throws KeyValueStoreFileError.
  explicit KeyValueStore(const std::string& file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  std::optional<Bytes> get(const std::string& key) const;
  // Throws KeyValueStoreError for a key or value beyond the limits.
  void set(const std::string& key, const Bytes& value);
  bool remove(const std::string& key);
  // Entries whose key starts with `prefix`, in key order.
  std::vector<std::pair<std::string, Bytes>> entries(const std::string& prefix = {}) const;
  void clear(const std::string& prefix = {});

 private:
  void exec(const char* sql);
  sqlite3* db_ = nullptr;
};

}  // namespace devhost
