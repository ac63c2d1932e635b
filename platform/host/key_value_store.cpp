/*
 * Stores byte values under byte keys in one SQLite table. The constructor tightens the file modes,
 * opens the database and creates the table; after that each method prepares its own statement,
 * binds the bytes, steps it and finalizes it on return. SQLite failures become exceptions, with a
 * separate type for those met while opening.
 */
#include "platform/host/key_value_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace devhost {
namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// On failure SQLite leaves the statement null, so throwing here leaks nothing.
Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
    throw KeyValueStoreError(std::string("key-value store: ") + sqlite3_errmsg(db));
  return Statement(s);
}

// An empty value is an empty blob, never SQL NULL.
void bindBytes(sqlite3_stmt* s, int index, const void* data, size_t size) {
  if (size == 0)
    sqlite3_bind_zeroblob(s, index, 0);
  else
    sqlite3_bind_blob(s, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
}

// For statements that return no rows: anything but SQLITE_DONE, including a lock still held after
// the timeout, throws.
void finish(sqlite3* db, sqlite3_stmt* s) {
  if (sqlite3_step(s) != SQLITE_DONE)
    throw KeyValueStoreError(std::string("key-value store: ") + sqlite3_errmsg(db));
}

KeyValueStore::Bytes columnBytes(sqlite3_stmt* s, int column) {
  // The blob is fetched before its size, the order SQLite advises. A zero-length blob comes back
  // as a null pointer and becomes empty bytes.
  const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(s, column));
  const int size = sqlite3_column_bytes(s, column);
  return data ? KeyValueStore::Bytes(data, data + size) : KeyValueStore::Bytes();
}

// A writer of another engine holds the lock for a moment; wait rather than fail.
constexpr int kBusyTimeoutMs = 5000;

// The store holds every engine's values: only its owner reads it, whatever the
// folder's mode. SQLite gives its journal files the main file's mode, and
// files left by an earlier run are tightened too. A file that cannot be
// opened here is left to SQLite, which names the reason.
void keepPrivate(const std::string& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string name = file + suffix;
    // Only the main file is created here, already with mode 0600, so it never exists with a wider
    // one; the journal files are opened only if present.
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | (*suffix ? 0 : O_CREAT), 0600);
    if (fd < 0) continue;
    struct stat st {};
    // Only files owned by this user with group or other bits are changed: 0644 has 044 set and
    // becomes 0600, while 0600 is left alone.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
      ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
  }
}

// Keys with the prefix: compared as bytes, so no pattern characters to escape.
constexpr const char* kPrefixClause = "substr(key, 1, length(?1)) = ?1";

}  // namespace

KeyValueStore::KeyValueStore(const std::string& file) {
  keepPrivate(file);
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // A failed open usually still returns a handle that holds the reason and must be closed, so
    // the message is copied first.
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw KeyValueStoreFileError("cannot open key-value store '" + file + "': " + why);
  }
  // Set before the first statements, so that switching the journal mode and creating the table
  // also wait for a lock.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE IF NOT EXISTS kv (key BLOB PRIMARY KEY NOT NULL, value BLOB NOT NULL)");
  } catch (const KeyValueStoreError&) {
    // SQLite reads the file's content only when a statement needs it, so a file that is no
    // database fails here and not at the open. The destructor does not run when a constructor
    // throws, hence the close.
    const std::string why = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw KeyValueStoreFileError("cannot read key-value store '" + file + "': " + why);
  }
}

// Every statement is finalized inside the method that made it, so none is left to make the close
// fail as busy.
KeyValueStore::~KeyValueStore() { sqlite3_close(db_); }

void KeyValueStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : "unknown error";
    sqlite3_free(error);
    throw KeyValueStoreError("key-value store: " + why);
  }
}

std::optional<KeyValueStore::Bytes> KeyValueStore::get(const std::string& key) const {
  Statement s = prepare(db_, "SELECT value FROM kv WHERE key = ?1");
  bindBytes(s.get(), 1, key.data(), key.size());
  const int rc = sqlite3_step(s.get());
  // A stored empty value returns empty bytes; only a missing key returns nullopt.
  if (rc == SQLITE_ROW) return columnBytes(s.get(), 0);
  if (rc != SQLITE_DONE)
    throw KeyValueStoreError(std::string("key-value store: ") + sqlite3_errmsg(db_));
  return std::nullopt;
}

void KeyValueStore::set(const std::string& key, const Bytes& value) {
  // A key of 1024 bytes passes and one of 1025 does not. These checks also keep the sizes within
  // the int that binding casts to.
  if (key.empty() || key.size() > kMaxKeyLength)
    throw KeyValueStoreError("key of " + std::to_string(key.size()) + " bytes is not allowed");
  if (value.size() > kMaxValueSize)
    throw KeyValueStoreError("value of " + std::to_string(value.size()) + " bytes is too large");
  Statement s = prepare(db_,
                        "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  bindBytes(s.get(), 1, key.data(), key.size());
  bindBytes(s.get(), 2, value.data(), value.size());
  finish(db_, s.get());
}

bool KeyValueStore::remove(const std::string& key) {
  Statement s = prepare(db_, "DELETE FROM kv WHERE key = ?1");
  bindBytes(s.get(), 1, key.data(), key.size());
  finish(db_, s.get());
  // Counts the rows of the delete just run: 1 if the key existed, otherwise 0.
  return sqlite3_changes(db_) > 0;
}

std::vector<std::pair<std::string, KeyValueStore::Bytes>> KeyValueStore::entries(
    const std::string& prefix) const {
  // For the prefix "ab" the clause compares the first two bytes of each key. An empty prefix
  // compares empty with empty and so matches every row.
  Statement s = prepare(
      db_,
      (std::string("SELECT key, value FROM kv WHERE ") + kPrefixClause + " ORDER BY key").c_str());
  bindBytes(s.get(), 1, prefix.data(), prefix.size());
  std::vector<std::pair<std::string, Bytes>> out;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    Bytes key = columnBytes(s.get(), 0);
    out.emplace_back(std::string(key.begin(), key.end()), columnBytes(s.get(), 1));
  }
  // The loop also ends on an error, so a read that breaks off midway throws instead of returning a
  // partial list.
  if (rc != SQLITE_DONE)
    throw KeyValueStoreError(std::string("key-value store: ") + sqlite3_errmsg(db_));
  return out;
}

// With the default empty prefix this deletes every entry; the table itself stays.
void KeyValueStore::clear(const std::string& prefix) {
  Statement s = prepare(db_, (std::string("DELETE FROM kv WHERE ") + kPrefixClause).c_str());
  bindBytes(s.get(), 1, prefix.data(), prefix.size());
  finish(db_, s.get());
}

}  // namespace devhost
