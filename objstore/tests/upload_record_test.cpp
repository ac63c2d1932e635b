// Multipart uploads of a file that a run does not finish, against the loopback service: the
// record beside the file leads the next run to abort what was left open.

#include "objstore/upload_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "objstore/bucket.h"
#include "objstore/client.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/ret_code.h"
#include "obx_server_fixture.h"

namespace tarvo::obx::cppsdk {
namespace {

using obx_test::kAccessKey;
using obx_test::kSecretKey;
using obx_test::md5_hex;
using obx_test::ObxServer;
using obx_test::random_bytes;
using obx_test::TempDir;

constexpr const char* kBucket = "bk1";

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
  int open_uploads() { return server.control("stats")["uploads"].asInt(); }
  std::string stored_md5(const std::string& key) {
    return server.control(std::string("object?bucket=") + kBucket + "&key=" + key)["md5"]
        .asString();
  }
  static bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  ObxServer server;
  Client client{kAccessKey, kSecretKey, small_parts(server)};
  TempDir dir;
};

TEST_F(UploadRecordTest, RecordRoundTripsAndIsPrivate) {
  UploadRecord record(dir.path("f.bin"));
  EXPECT_EQ(record.path(), dir.path("f.bin") + ".obxupload");
  EXPECT_FALSE(record.read());
  ASSERT_TRUE(record.write({"bk1", "a/b c", "id-1", 1700000000}));
  struct stat st;
  ASSERT_EQ(::stat(record.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(record.read());
  EXPECT_EQ(record.read()->bucket, "bk1");
  EXPECT_EQ(record.read()->key, "a/b c");
  EXPECT_EQ(record.read()->upload_id, "id-1");
  EXPECT_EQ(record.read()->started, 1700000000);
  // A second write replaces the first whole and leaves no other file behind.
  ASSERT_TRUE(record.write({"bk1", "k", "", 5}));
  EXPECT_EQ(record.read()->upload_id, "");
  EXPECT_EQ(record.read()->key, "k");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path(""))) files += e.exists();
  EXPECT_EQ(files, 1u);
  record.remove();
  EXPECT_FALSE(exists(record.path()));
}

TEST_F(UploadRecordTest, WhatIsNotARecordIsDroppedAndTheUploadGoesOn) {
  struct Case {
    const char* name;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"not json", "{\"bucket\":"},
      {"no upload id", R"({"bucket":"bk1","key":"f","started":1})"},
      {"numbers for texts", R"({"bucket":1,"key":"f","uploadId":"x","started":1})"},
      {"empty key", R"({"bucket":"bk1","key":"","uploadId":"x","started":1})"},
      {"too long",
       std::string(5000, ' ') + R"({"bucket":"bk1","key":"f","uploadId":"x","started":1})"},
  };
  const std::string data = random_bytes(1500000, 11);
  const std::string path = dir.file("f.bin", data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.file("f.bin.obxupload", c.content);
    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_FALSE(exists(path + ".obxupload"));
    EXPECT_EQ(open_uploads(), 0);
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
    EXPECT_EQ(open_uploads(), 0);
    EXPECT_FALSE(exists(path + ".obxupload"));
  }
}

TEST_F(UploadRecordTest, AnUploadLeftOpenIsAbortedByTheNextStart) {
  const std::string data = random_bytes(1500000, 13);
  const std::string path = dir.file("f.bin", data);
  // One run started an upload and was cut off; another began a start whose answer it never
  // saw; an upload of the same key begun long before either is someone else's.
  MultipleUploadHelper left(client);
  ASSERT_EQ(left.init(kBucket, "f"), 0);
  MultipleUploadHelper lost(client);
  ASSERT_EQ(lost.init(kBucket, "f"), 0);
  MultipleUploadHelper other(client);
  ASSERT_EQ(other.init(kBucket, "other"), 0);
  ASSERT_EQ(open_uploads(), 3);

  UploadRecord record(path);
  ASSERT_TRUE(record.write({kBucket, "f", left.upload_id(), int64_t(std::time(nullptr))}));
  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_EQ(open_uploads(), 2) << "the recorded upload is aborted";
  EXPECT_FALSE(exists(record.path()));

  // A start on its way: the target's uploads begun around then are aborted, not others'.
  ASSERT_TRUE(record.write({kBucket, "f", "", int64_t(std::time(nullptr))}));
  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_EQ(open_uploads(), 1);
  EXPECT_EQ(stored_md5("f"), md5_hex(data));
  ASSERT_TRUE(record.write({kBucket, "other", "", int64_t(std::time(nullptr)) - 7200}));
  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_EQ(open_uploads(), 1) << "an upload begun two hours before is left alone";
  EXPECT_EQ(other.abort(), 0);
  EXPECT_EQ(open_uploads(), 0);
}

TEST_F(UploadRecordTest, ARecordIsKeptWhileTheServiceCannotBeReached) {
  const std::string path = dir.file("f.bin", random_bytes(100, 14));
  UploadRecord record(path);
  ASSERT_TRUE(record.write({kBucket, "f", "some-id", 1}));
  ClientOptions options = server.options();
  options.endpoint = "http://127.0.0.1:1";
  options.max_retries = 0;
  Client cut_off(kAccessKey, kSecretKey, options);
  EXPECT_EQ(cut_off.upload_super_file(kBucket, "f", path), RET_CLIENT_ERROR);
  ASSERT_TRUE(record.read());
  EXPECT_EQ(record.read()->upload_id, "some-id");
  // Reached again, the service is asked to abort it (it never knew the id) and the upload runs.
  ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
  EXPECT_FALSE(exists(record.path()));
}

// A run killed at any moment of an upload: the next start leaves nothing open and stores the
// object whole.
TEST_F(UploadRecordTest, KilledRunsLeaveNothingOpenAfterTheNextStart) {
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
  int interrupted = 0;  // runs that left an upload open on the service
  int recorded = 0;     // runs that left a record
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    server.control("clear");
    const pid_t pid = upload_in_child();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(span * (run + 1) / kRuns);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    server.settle();
    interrupted += open_uploads() > 0;
    recorded += exists(path + ".obxupload");

    ASSERT_EQ(client.upload_super_file(kBucket, "f", path), 0);
    EXPECT_EQ(open_uploads(), 0);
    EXPECT_EQ(stored_md5("f"), md5_hex(data));
    EXPECT_FALSE(exists(path + ".obxupload"));
  }
  // The kills did land inside uploads.
  EXPECT_GT(interrupted, 0);
  EXPECT_GT(recorded, 0);
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
