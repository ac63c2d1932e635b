/*
 * Runs KeyValueStore on real SQLite files in temporary folders, so that encoding, limits, file
 * modes and locking are checked against the database itself. Tests that need a second look at a
 * file close the first store by ending its block, then open the path again. The lock test instead
 * brings in a raw SQLite connection on another thread, which writes to the store's own table.
 */
#include "platform/host/key_value_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <thread>

namespace devhost {
namespace {

using Bytes = KeyValueStore::Bytes;

TEST(KeyValueStoreTest, StoresReplacesAndRemoves) {
  QTemporaryDir dir;
  KeyValueStore store(dir.filePath("kv.sqlite").toStdString());
  struct Case {
    std::string key;
    Bytes value;
  };
  // These keys would break if they were pasted into SQL, matched as patterns or cut at a NUL. The
  // explicit length 10 keeps the whole of "nul\0inside"; without it the string would end after
  // "nul".
  const Case cases[] = {
      {"plain", {1, 2, 3}},
      {"empty value", {}},
      {"quote ' and \"; DROP TABLE kv; --", {7}},
      {"pattern % _ *", {8}},
      {std::string("nul\0inside", 10), {0, 0}},
      {"中文键", {0xe4}},
  };
  for (const auto& c : cases) store.set(c.key, c.value);
  // Reading starts only after every key is written, so a key that overwrote another would show
  // here or in the count below.
  for (const auto& c : cases) EXPECT_EQ(store.get(c.key), c.value) << c.key;
  EXPECT_EQ(store.entries().size(), std::size(cases));
  store.set("plain", {9});
  EXPECT_EQ(store.get("plain"), Bytes{9});
  EXPECT_TRUE(store.remove("plain"));
  EXPECT_FALSE(store.remove("plain"));
  EXPECT_EQ(store.get("plain"), std::nullopt);
  // A key cut at its NUL would have been stored as "nul" and found here.
  EXPECT_EQ(store.get("nul"), std::nullopt);
}

TEST(KeyValueStoreTest, PrefixesMatchLiterally) {
  QTemporaryDir dir;
  KeyValueStore store(dir.filePath("kv.sqlite").toStdString());
  for (const char* k : {"a.1", "a.2", "a%", "ab", "b.1"}) store.set(k, {1});
  auto keys = [&](const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& [k, v] : store.entries(prefix)) out.push_back(k);
    return out;
  };
  EXPECT_EQ(keys("a."), (std::vector<std::string>{"a.1", "a.2"}));
  // As a LIKE pattern "a%" would also match a.1, a.2 and ab; taken literally it matches one key.
  EXPECT_EQ(keys("a%"), (std::vector<std::string>{"a%"}));
  EXPECT_EQ(keys("").size(), 5u);
  store.clear("a");
  EXPECT_EQ(keys(""), (std::vector<std::string>{"b.1"}));
  store.clear();
  EXPECT_TRUE(keys("").empty());
}

TEST(KeyValueStoreTest, SurvivesReopeningTheFile) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("kv.sqlite").toStdString();
  {
    // Closed at the end of the block, so the value read below comes from the file.
    KeyValueStore store(file);
    store.set("kept", {4, 5});
  }
  KeyValueStore again(file);
  EXPECT_EQ(again.get("kept"), (Bytes{4, 5}));
}

TEST(KeyValueStoreTest, RefusesBadKeysValuesAndFiles) {
  QTemporaryDir dir;
  KeyValueStore store(dir.filePath("kv.sqlite").toStdString());
  EXPECT_THROW(store.set("", {1}), KeyValueStoreError);
  EXPECT_THROW(store.set(std::string(KeyValueStore::kMaxKeyLength + 1, 'k'), {1}),
               KeyValueStoreError);
  EXPECT_THROW(store.set("big", Bytes(KeyValueStore::kMaxValueSize + 1)), KeyValueStoreError);
  // A refused value leaves no entry behind.
  EXPECT_EQ(store.get("big"), std::nullopt);
  EXPECT_THROW(KeyValueStore(dir.filePath("missing/dir/kv.sqlite").toStdString()),
               KeyValueStoreFileError);
}

TEST(KeyValueStoreTest, AFileThatIsNoStoreIsNamedAndKept) {
  QTemporaryDir dir;
  const QString file = dir.filePath("store.sqlite");
  // The content must not be empty: SQLite takes a zero-length file as a new database.
  const QByteArray garbage(4096, '\x5a');
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  try {
    KeyValueStore store(file.toStdString());
    ADD_FAILURE() << "opened a file that is no store";
  } catch (const KeyValueStoreFileError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(file.toStdString()), std::string::npos) << what;
    EXPECT_NE(what.find("file is not a database"), std::string::npos) << what;
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), garbage) << "the file is left as it was";
}

// Permission bits only; the mask drops the file type that st_mode also carries.
mode_t modeOf(const QString& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.toLocal8Bit().constData(), &st), 0) << file.toStdString();
  return st.st_mode & 0777;
}

// A data folder that others may enter does not open the store to them.
TEST(KeyValueStoreTest, OnlyItsOwnerReadsTheStore) {
  QTemporaryDir dir;
  // QTemporaryDir makes its folder for the owner alone, so it is opened up here to let the files'
  // own modes decide.
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  const QString fresh = dir.filePath("store.sqlite");
  {
    KeyValueStore store(fresh.toStdString());
    store.set("k", {1});
    EXPECT_EQ(modeOf(fresh), 0600u);
    // Checked while the store is open, because SQLite normally deletes the -wal file when the last
    // connection closes.
    EXPECT_EQ(modeOf(fresh + "-wal"), 0600u);
  }
  // A store an earlier run left readable to all is tightened.
  const QString old = dir.filePath("old.sqlite");
  { KeyValueStore(old.toStdString()).set("k", {2}); }
  ASSERT_EQ(::chmod(old.toLocal8Bit().constData(), 0644), 0);
  KeyValueStore reopened(old.toStdString());
  EXPECT_EQ(modeOf(old), 0600u);
  EXPECT_EQ(reopened.get("k"), Bytes{2});
}

// Another engine's write in progress delays a write instead of failing it.
TEST(KeyValueStoreTest, AWriteWaitsForAnotherConnectionsLock) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("store.sqlite").toStdString();
  KeyValueStore store(file);
  std::promise<void> locked;
  std::thread other([&] {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. The row is key x'61', the byte of "a", with
    // value x'01', which the store reads back below as Bytes{1}.
    EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO kv VALUES (x'61', x'01')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Signalled only once the lock is held; otherwise the store could write first and the test
    // would pass without any waiting.
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  });
  locked.get_future().wait();
  // Without a busy timeout or retry SQLite would report the database as busy here; the write has
  // to outlast the 300 ms hold.
  EXPECT_NO_THROW(store.set("b", {2}));
  other.join();
  EXPECT_EQ(store.get("a"), Bytes{1});
  EXPECT_EQ(store.get("b"), Bytes{2});
}

}  // namespace
}  // namespace devhost
