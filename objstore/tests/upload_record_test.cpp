// Multipart uploads of a file that a run does not finish, against the loopback service: the
// record beside the file leads the next run to abort what the earlier one left open, and to
// nothing else.

#include "objstore/upload_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "objstore/bucket.h"
#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/ret_code.h"
#include "obx_server_fixture.h"
#include "platform/channels/testing/allocation_limit.h"

namespace tarvo::obx::cppsdk {
namespace {

using obx_test::kAccessKey;
using obx_test::kSecretKey;
using obx_test::md5_hex;
using obx_test::ObxServer;
using obx_test::random_bytes;
using obx_test::TempDir;

constexpr const char* kBucket = "bk1";
using Ids = std::set<std::string>;

class UploadRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk_set_log_level(LOG_ERROR);
    PutBucketRequest bucket(kBucket);
    PutBucketResponse response;
    ASSERT_EQ(client.put_bucket(bucket, &response), 0);
  }
  void TearDown() override { sdk_set_log_level(LOG_DEBUG); }

  static ClientOptions small_parts(const ObxServer& server) {
    ClientOptions options = server.options();
    options.multipart_part_size = 1048576;
    options.max_parallel = 2;
    return options;
  }
  Ids open_ids() {
    Ids ids;
    const Json::Value stats = server.control("stats");
    for (const Json::Value& id : stats["upload_ids"]) ids.insert(id.asString());
    return ids;
  }
  std::string stored_md5(const std::string& key) {
    return server.control(std::string("object?bucket=") + kBucket + "&key=" + key)["md5"]
        .asString();
  }
  // An upload opened on the service and left there, as a run that ended would leave it.
  std::string left_open(Client& by, const std::string& key) {
    InitMultiUploadRequest request(kBucket, key);
    InitMultiUploadResponse response;
    EXPECT_EQ(by.init_multipart_upload(request, &response), 0);
    return response.upload_id;
  }
  // The record a run leaves when it ends with its upload open.
  static std::string leave_record(const std::string& file, const UploadRecordEntry& entry) {
    UploadRecord record(file, entry);
    EXPECT_TRUE(record.written());
    return record.path();
  }
  // The records beside `file` (not the new names of records being written).
  static std::vector<std::string> records(const std::string& file) {
    const std::filesystem::path path(file);
    const std::string stem = path.filename().string() + ".obxupload";
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem, 0) == 0 && name.find(".new.") == std::string::npos)
        out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  static Ids recorded_ids(const std::string& file) {
    Ids ids;
    for (const std::string& record : records(file)) {
      std::ifstream in(record);
      Json::Value root;
      if (Json::Reader().parse(in, root)) ids.insert(root["uploadId"].asString());
    }
    return ids;
  }
  static bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  ObxServer server;
  Client client{kAccessKey, kSecretKey, small_parts(server)};
  TempDir dir;
};

TEST_F(UploadRecordTest, ARecordIsPrivateLockedWhileHeldAndOnePerUpload) {
  const std::string file = dir.path("f.bin");
  const std::string stem = file + ".obxupload.";
  UploadRecord first(file, {"bk1", "a/b c", "id-1"});
  ASSERT_TRUE(first.written());
  ASSERT_EQ(first.path().rfind(stem, 0), 0u);
  const std::string tag = first.path().substr(stem.size());
  EXPECT_EQ(tag.size(), 32u);
  EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(first.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Json::Value root;
  ASSERT_TRUE(Json::Reader().parse(dir.read(first.path().substr(dir.path("").size())), root));
  EXPECT_EQ(root["bucket"].asString(), "bk1");
  EXPECT_EQ(root["key"].asString(), "a/b c");
  EXPECT_EQ(root["uploadId"].asString(), "id-1");

  // Another upload of the same file has a record of its own; each is locked while it is held.
  std::string second_path;
  {
    UploadRecord second(file, {"bk1", "a/b c", "id-2"});
    ASSERT_TRUE(second.written());
    second_path = second.path();
    EXPECT_NE(second_path, first.path());
    EXPECT_EQ(records(file), (std::vector<std::string>{std::min(first.path(), second_path),
                                                       std::max(first.path(), second_path)}));
    const int fd = ::open(second_path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
  }
  // Released without being dropped, as a run that ends leaves it: unlocked, still there.
  const int fd = ::open(second_path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
  first.drop();
  EXPECT_FALSE(exists(first.path()));
  EXPECT_EQ(records(file), std::vector<std::string>{second_path});
}

TEST_F(UploadRecordTest, WhatIsNotARecordIsDroppedAndTheUploadGoesOn) {
  const std::string data = random_bytes(1500000, 11);
  const std::string path = dir.file("f.bin", data);
  const std::string named = path + ".obxupload.0123456789abcdef0123456789abcdef";
  struct Case {
    const char* name;
    std::string file;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"not json", path + ".obxupload", "{\"bucket\":"},
      {"no upload id", path + ".obxupload", R"({"bucket":"bk1","key":"f","started":1})"},
      {"numbers for texts", path + ".obxupload",
       R"({"bucket":1,"key":"f","uploadId":"x","started":1})"},
      {"empty key", path + ".obxupload", R"({"bucket":"bk1","key":"","uploadId":"x"})"},
      {"a text its name was not drawn from", named, R"({"bucket":"bk1","key":"f","uploadId":"x"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.file(c.file.substr(dir.path("").size()), c.content);
    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_TRUE(records(path).empty());
    EXPECT_TRUE(open_ids().empty());
  }
}

TEST_F(UploadRecordTest, AFailedUploadIsAbortedAndLeavesNoRecord) {
  struct Case {
    const char* name;
    const char* match;
    int status;
    int times;
    int32_t result;
  };
  const Case cases[] = {
      {"a part refused", "partNumber=2", 403, 1, RET_SERVICE_ERROR},
      {"completion refused", "/bk1/f?uploadId", 400, 1, RET_SERVICE_ERROR},
      {"start refused", "/bk1/f?uploads", 500, 3, RET_SERVICE_ERROR},
  };
  const std::string path = dir.file("f.bin", random_bytes(2500000, 12));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.control("clear");
    server.fault("status", c.times, c.match, c.status);
    EXPECT_EQ(client.upload_super_file(kBucket, "f", path), c.result);
    EXPECT_TRUE(open_ids().empty());
    EXPECT_TRUE(records(path).empty());
  }
}

TEST_F(UploadRecordTest, UploadsLeftRecordedAreAbortedByTheNextStart) {
  const std::string data = random_bytes(1500000, 13);
  const std::string path = dir.file("f.bin", data);
  // Two earlier runs of this file, to two keys, ended with their uploads open; another client
  // has an upload of the same key open that nothing recorded.
  const std::string to_f = left_open(client, "f");
  const std::string to_g = left_open(client, "g");
  leave_record(path, {kBucket, "f", to_f});
  leave_record(path, {kBucket, "g", to_g});
  Client other(kAccessKey, kSecretKey, small_parts(server));
  const std::string others = left_open(other, "f");
  ASSERT_EQ(open_ids(), (Ids{to_f, to_g, others}));

  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_EQ(stored_md5("f"), md5_hex(data));
  EXPECT_EQ(open_ids(), Ids{others});
  EXPECT_TRUE(records(path).empty());
}

// A record is read whole at any length: a long key makes a record of thousands of bytes.
TEST_F(UploadRecordTest, ALongRecordIsReadWholeAndItsUploadAborted) {
  const std::string data = random_bytes(1500000, 14);
  const std::string path = dir.file("f.bin", data);
  const std::string long_key(6000, 'k');
  const std::string left = left_open(client, long_key);
  const std::string record = leave_record(path, {kBucket, long_key, left});
  ASSERT_GT(std::filesystem::file_size(record), 6000u);
  // Spaces before the text are JSON too, whatever their number.
  dir.file("f.bin.obxupload", std::string(100000, ' ') +
                                  R"({"bucket":"bk1","key":"f","uploadId":")" +
                                  left_open(client, "f") + "\"}");
  ASSERT_EQ(open_ids().size(), 2u);

  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_EQ(stored_md5("f"), md5_hex(data));
  EXPECT_TRUE(open_ids().empty());
  EXPECT_TRUE(records(path).empty());
}

// A record that memory cannot build is not written, rather than written cut short, which would
// name no upload; once memory allows, the same record is written whole.
TEST_F(UploadRecordTest, ARecordMemoryCannotBuildIsNotWritten) {
  const std::string file = dir.path("f.bin");
  bool written = true;
  size_t refused = 0;
  {
    // Below the first buffer a string stream takes (512 bytes), which the record's text needs.
    channels::testing::ScopedAllocationLimit limit(500);
    UploadRecord record(file, {kBucket, "f", "id-1"});
    written = record.written();
    refused = limit.refused();
  }
  EXPECT_FALSE(written);
  EXPECT_GT(refused, 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
  UploadRecord record(file, {kBucket, "f", "id-1"});
  ASSERT_TRUE(record.written());
  EXPECT_EQ(recorded_ids(file), Ids{"id-1"});
}

// A record that the machine cannot hold is neither read nor dropped, and the upload goes on.
TEST_F(UploadRecordTest, ARecordTooLargeToHoldIsKept) {
  const std::string data = random_bytes(1500000, 15);
  const std::string path = dir.file("f.bin", data);
  const std::string record = dir.file("f.bin.obxupload", "");
  ASSERT_EQ(::truncate(record.c_str(), off_t(1) << 43), 0);  // sparse: no disk is used

  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_EQ(stored_md5("f"), md5_hex(data));
  EXPECT_TRUE(open_ids().empty());
  EXPECT_EQ(records(path), std::vector<std::string>{record});
  EXPECT_EQ(std::filesystem::file_size(record), uintmax_t(1) << 43);
}

// Nothing but its own recorded upload is ever aborted, and no record changes what an upload
// returns or keeps a later one from running.
TEST_F(UploadRecordTest, NoUploadButARecordedOneIsTouched) {
  const std::string data = random_bytes(1500000, 16);
  const std::string path = dir.file("f.bin", data);
  const auto old_record = [&](const std::string& started) {
    dir.file("f.bin.obxupload",
             R"({"bucket":"bk1","key":"f","uploadId":"","started":)" + started + "}");
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string bucket;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"the start refused three times", [&] { server.fault("status", 3, "/bk1/f?uploads", 500); },
       kBucket, RET_SERVICE_ERROR},
      {"a record of a start whose answer was lost",
       [&] { old_record(std::to_string(std::time(nullptr))); }, kBucket, RET_OK},
      {"a record started at the latest time", [&] { old_record("9223372036854775807"); }, kBucket,
       RET_OK},
      {"a record started at the earliest time", [&] { old_record("-9223372036854775808"); },
       kBucket, RET_OK},
      {"a bucket name that is refused", [] {}, "Bad Bucket", RET_ILLEGAL_ARGUMENT},
  };
  Client other(kAccessKey, kSecretKey, small_parts(server));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.control("clear");
    const std::string others = left_open(other, "f");
    c.arrange();
    EXPECT_EQ(client.upload_super_file(c.bucket, "f", path), c.result);
    EXPECT_EQ(open_ids(), Ids{others});
    // What follows runs as if nothing had happened before it.
    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), RET_OK);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_EQ(open_ids(), Ids{others});
    EXPECT_TRUE(records(path).empty());
    AbortMultipartUploadRequest abort(kBucket, "f", others);
    AbortMultipartUploadResponse response;
    EXPECT_EQ(other.abort_multipart_upload(abort, &response), 0);
  }
}

// An abort that the service did not confirm keeps the record, and the next start aborts the
// upload.
TEST_F(UploadRecordTest, ARecordGoesOnlyOnceTheServiceSaysItsUploadIsGone) {
  const std::string data = random_bytes(2500000, 17);
  const std::string path = dir.file("f.bin", data);
  struct Case {
    const char* name;
    // Sets the faults up; the upload that must stay open and recorded after the first run, or
    // empty when it is the run's own.
    std::function<std::string()> arrange;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"a left upload whose abort is answered 500",
       [&] {
         const std::string id = left_open(client, "f");
         leave_record(path, {kBucket, "f", id});
         server.fault("status", 3, "uploadId=" + id, 500);
         return id;
       },
       RET_OK},
      {"a failed upload whose abort is answered 500",
       [&] {
         server.fault("status", 1, "partNumber=2", 403);
         server.fault("status", 3, "/bk1/f?uploadId", 500, "DELETE");
         return std::string();
       },
       RET_SERVICE_ERROR},
      // Only a 404 that names the upload as unknown says it is gone.
      {"a left upload whose abort is answered 404 for another reason",
       [&] {
         const std::string id = left_open(client, "f");
         leave_record(path, {kBucket, "f", id});
         server.fault("status", 1, "uploadId=" + id, 404, "DELETE");
         return id;
       },
       RET_OK},
      {"a failed upload whose abort is answered 404 for another reason",
       [&] {
         server.fault("status", 1, "partNumber=2", 403);
         server.fault("status", 1, "/bk1/f?uploadId", 404, "DELETE");
         return std::string();
       },
       RET_SERVICE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.control("clear");
    const std::string left = c.arrange();
    EXPECT_EQ(client.upload_super_file(kBucket, "f", path), c.result);
    const Ids open = open_ids();
    ASSERT_EQ(open.size(), 1u);
    if (!left.empty()) EXPECT_EQ(*open.begin(), left);
    EXPECT_EQ(recorded_ids(path), open);

    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), RET_OK);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_TRUE(open_ids().empty());
    EXPECT_TRUE(records(path).empty());
  }
}

TEST_F(UploadRecordTest, ARecordIsKeptWhileTheServiceCannotBeReached) {
  const std::string path = dir.file("f.bin", random_bytes(100, 14));
  const std::string record = leave_record(path, {kBucket, "f", "some-id"});
  ClientOptions options = server.options();
  options.endpoint = "http://127.0.0.1:1";
  options.max_retries = 0;
  Client cut_off(kAccessKey, kSecretKey, options);
  // The start's own failure, as the upload has without a record.
  EXPECT_EQ(cut_off.upload_super_file(kBucket, "f", path), RET_SERVICE_ERROR);
  EXPECT_EQ(records(path), std::vector<std::string>{record});
  // Reached again, the service is asked to abort it (it never knew the id) and the upload runs.
  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_TRUE(records(path).empty());
}

// Two uploads of one file at once, to two keys, through one client or one each: neither takes
// the other's record for one left behind.
TEST_F(UploadRecordTest, TwoUploadsOfOneFileAtOnceBothComplete) {
  const std::string data = random_bytes(1500000, 18);
  const std::string path = dir.file("f.bin", data);
  // Each request takes a while, so the second start comes while the first upload runs.
  server.control("delay?ms=20");
  Client second_client(kAccessKey, kSecretKey, small_parts(server));
  for (const bool shared : {true, false}) {
    for (const int offset_ms : {0, 10, 30, 60}) {
      SCOPED_TRACE(std::string(shared ? "one client" : "a client each") + ", second start after " +
                   std::to_string(offset_ms) + " ms");
      Client& second = shared ? client : second_client;
      int32_t first_result = -1;
      int32_t second_result = -1;
      std::thread first_thread(
          [&] { first_result = client.upload_super_file(kBucket, "k1", path); });
      std::this_thread::sleep_for(std::chrono::milliseconds(offset_ms));
      std::thread second_thread(
          [&] { second_result = second.upload_super_file(kBucket, "k2", path); });
      first_thread.join();
      second_thread.join();
      EXPECT_EQ(first_result, 0);
      EXPECT_EQ(second_result, 0);
      EXPECT_EQ(stored_md5("k1"), md5_hex(data));
      EXPECT_EQ(stored_md5("k2"), md5_hex(data));
      EXPECT_TRUE(open_ids().empty());
      EXPECT_TRUE(records(path).empty());
      EXPECT_EQ(client.delete_object(kBucket, "k1"), 0);
      EXPECT_EQ(client.delete_object(kBucket, "k2"), 0);
    }
  }
}

// In a folder everyone may write to, only this user's private files count as records: a record
// planted by another user, one anyone could have changed, a link or a FIFO is left as it is.
TEST_F(UploadRecordTest, APlantedRecordIsNeverActedOn) {
  const std::string shared = dir.path("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string data = random_bytes(1500000, 19);
  const std::string path = shared + "/f.bin";
  std::ofstream(path, std::ios::binary) << data;
  Client other(kAccessKey, kSecretKey, small_parts(server));
  const std::string others = left_open(other, "f");
  const std::string old_name = path + ".obxupload";
  const std::string text = R"({"bucket":"bk1","key":"f","uploadId":")" + others + "\"}";
  const auto write = [](const std::string& file, const std::string& content, mode_t mode) {
    std::ofstream(file, std::ios::binary) << content;
    EXPECT_EQ(::chmod(file.c_str(), mode), 0);
  };
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    bool needs_root;                     // to give a file to another user
    std::function<std::string()> plant;  // the planted name
  };
  const std::vector<Case> cases = {
      {"another user's, under the old name", true,
       [&] {
         write(old_name, text, 0644);
         EXPECT_EQ(::chown(old_name.c_str(), 65534, 65534), 0);
         return old_name;
       }},
      {"another user's, under a record's name", true,
       [&] {
         const std::string planted = leave_record(path, {kBucket, "f", others});
         EXPECT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
         return planted;
       }},
      {"writable by everyone", false,
       [&] {
         write(old_name, text, 0666);
         return old_name;
       }},
      {"writable by the group", false,
       [&] {
         const std::string planted = leave_record(path, {kBucket, "f", others});
         EXPECT_EQ(::chmod(planted.c_str(), 0620), 0);
         return planted;
       }},
      {"a link to a record elsewhere", false,
       [&] {
         write(dir.path("elsewhere"), text, 0600);
         EXPECT_EQ(::symlink(dir.path("elsewhere").c_str(), old_name.c_str()), 0);
         return old_name;
       }},
      {"a FIFO", false,
       [&] {
         EXPECT_EQ(::mkfifo(old_name.c_str(), 0600), 0);
         return old_name;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !root) continue;  // only root can give a file away
    const std::string planted = c.plant();
    auto upload = std::async(std::launch::async,
                             [&] { return client.upload_super_file(kBucket, "f", path); });
    if (upload.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // Let a reader held up at the FIFO go, so the test can end.
      const int fd = ::open(old_name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << "the upload was held up by what lies at the record's name";
    }
    EXPECT_EQ(upload.get(), 0);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_EQ(open_ids(), Ids{others});
    EXPECT_TRUE(exists(planted)) << "what is not this user's record is left alone";
    ::unlink(planted.c_str());
  }
}

// Records nobody can act on take no place from those that can: neither names another user
// planted nor this user's records whose aborts the service refuses keep a left upload open.
TEST_F(UploadRecordTest, PlantedAndRefusedRecordsDoNotHoldLeftUploadsOpen) {
  const std::string data = random_bytes(1500000, 20);
  const std::string shared = dir.path("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string path = shared + "/f.bin";
  std::ofstream(path, std::ios::binary) << data;
  const auto set_age = [](const std::string& file, time_t seconds_ago) {
    const timespec when[2] = {{std::time(nullptr) - seconds_ago, 0},
                              {std::time(nullptr) - seconds_ago, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), when, 0), 0);
  };

  if (::geteuid() == 0) {  // only root can give a file away
    SCOPED_TRACE("200 names planted by another user");
    const std::string left = left_open(client, "f");
    leave_record(path, {kBucket, "f", left});
    for (int i = 0; i < 200; ++i) {
      char tag[33];
      std::snprintf(tag, sizeof tag, "%032x", i);
      const std::string planted = path + ".obxupload." + tag;
      std::ofstream(planted) << R"({"bucket":"bk1","key":"f","uploadId":"planted"})";
      ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
      set_age(planted, 1000);  // older than the user's own record
    }
    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_TRUE(open_ids().empty());
    EXPECT_EQ(records(path).size(), 200u) << "the planted names are left as they are";
    for (const std::string& planted : records(path)) ::unlink(planted.c_str());
  }

  SCOPED_TRACE("36 records whose aborts are refused, 4 whose aborts are not");
  server.control("clear");
  server.fault("status", 1000, "uploadId=refused-", 403, "DELETE");
  for (int i = 0; i < 36; ++i) {
    set_age(leave_record(path, {kBucket, "f", "refused-" + std::to_string(i)}), 1000 - i);
  }
  Ids left;
  for (int i = 0; i < 4; ++i) {
    const std::string id = left_open(client, "g" + std::to_string(i));
    left.insert(id);
    set_age(leave_record(path, {kBucket, "g" + std::to_string(i), id}), 100 - i);
  }
  ASSERT_EQ(open_ids(), left);
  // However many records a start tries, every one is tried within as many starts as it takes
  // to go once through all of them.
  for (int run = 0; run < 3; ++run) ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_TRUE(open_ids().empty());
  EXPECT_EQ(records(path).size(), 36u) << "a refused abort keeps its record";
}

// A run killed at any moment of an upload: the next start aborts every upload a record names,
// and only those, drops their records and stores the object whole.
TEST_F(UploadRecordTest, KilledRunsLeaveTheNextStartWhatTheyRecorded) {
  const std::string data = random_bytes(3500000, 15);
  const std::string path = dir.file("f.bin", data);
  const auto upload_in_child = [&]() {
    const pid_t pid = fork();
    if (pid == 0) {
      Client child(kAccessKey, kSecretKey, small_parts(server));
      _exit(child.upload_super_file(kBucket, "f", path) == 0 ? 0 : 1);
    }
    return pid;
  };
  // How long a whole run takes here, so that the kills spread over all of it.
  const auto begun = std::chrono::steady_clock::now();
  const pid_t whole = upload_in_child();
  ASSERT_GT(whole, 0);
  int status = 0;
  ASSERT_EQ(waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begun);

  constexpr int kRuns = 40;
  int recorded = 0;  // runs that left an open upload recorded
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    server.control("clear");
    const pid_t pid = upload_in_child();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(span * (run + 1) / kRuns);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    server.settle();
    const Ids open = open_ids();
    const Ids named = recorded_ids(path);
    // A kill after the service completed an upload and before its record went leaves a record
    // of an upload that is gone; the next start drops that one too.
    recorded += std::any_of(named.begin(), named.end(),
                            [&](const std::string& id) { return open.count(id) > 0; });

    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_TRUE(records(path).empty());
    Ids expected;
    std::set_difference(open.begin(), open.end(), named.begin(), named.end(),
                        std::inserter(expected, expected.end()));
    EXPECT_EQ(open_ids(), expected);
  }
  // The kills did land inside uploads.
  EXPECT_GT(recorded, 0);
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
