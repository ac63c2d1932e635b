// The SDK against the loopback service of obx_server.py, which checks every
// signature itself and can be told to fail in the ways the SDK must survive.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "objstore/bucket.h"
#include "objstore/client.h"
#include "objstore/digest_util.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/object_request.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"
#include "objstore/string_util.h"
#include "objstore/time_util.h"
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

class ClientServerTest : public ::testing::Test {
 protected:
  void SetUp() override { sdk_set_log_level(LOG_ERROR); }
  void TearDown() override { sdk_set_log_level(LOG_DEBUG); }

  // The requests the server saw for paths containing `match`, control calls aside.
  std::vector<Json::Value> requests(const std::string& match = "") {
    std::vector<Json::Value> out;
    const Json::Value stats = server.control("stats");
    for (const Json::Value& r : stats["requests"]) {
      if (r["path"].asString().find(match) != std::string::npos) out.push_back(r);
    }
    return out;
  }

  ObxServer server;
  Client client{kAccessKey, kSecretKey, server.options()};
};

TEST_F(ClientServerTest, ObjectsRoundTripWithMetadata) {
  ObjectMetaData meta;
  meta.set_user_meta("Owner", "me");
  ObjectMetaData::set(meta.content_type, "text/plain");
  PutObjectRequest put("bk1", "dir/a b.txt");
  put.stream = new MemoryInputStream("hello object");
  put.own_stream = true;
  put.set_meta(&meta);
  PutObjectResponse put_response;
  ASSERT_EQ(client.put_object(put, &put_response), 0);

  std::string text = "stale bytes that are much longer than the object";
  ASSERT_EQ(client.get_object("bk1", "dir/a b.txt", &text), 0);
  EXPECT_EQ(text, "hello object");

  HeadObjectRequest head("bk1", "dir/a b.txt");
  HeadObjectResponse head_response;
  ASSERT_EQ(client.head_object(head, &head_response), 0);
  EXPECT_EQ(head_response.meta.content_length, 12);
  EXPECT_EQ(ObjectMetaData::get(head_response.meta.etag), md5_hex("hello object"));
  EXPECT_EQ(head_response.meta.user_meta.at("owner"), "me");
  EXPECT_EQ(ObjectMetaData::get(head_response.meta.content_type), "text/plain");

  ListObjectsRequest list("bk1");
  list.prefix = "dir/";
  ListObjectsResponse list_response;
  ASSERT_EQ(client.list_objects(list, &list_response), 0);
  ASSERT_EQ(list_response.contents.size(), 1u);
  EXPECT_EQ(list_response.contents[0].key, "dir/a b.txt");
  EXPECT_EQ(list_response.contents[0].size, 12);

  AppendObjectRequest append("bk1", "log", 0);
  append.stream = new MemoryInputStream("abc");
  append.own_stream = true;
  AppendObjectResponse append_response;
  ASSERT_EQ(client.append_object(append, &append_response), 0);
  EXPECT_EQ(append_response.next_append_offset, 3u);

  ASSERT_EQ(client.delete_object("bk1", "dir/a b.txt"), 0);
  EXPECT_EQ(client.get_object("bk1", "dir/a b.txt", &text), 404);
  EXPECT_EQ(requests("dir/a").size(), 5u) << "404 is not retried";
}

TEST_F(ClientServerTest, RetriesOnlyServerErrors) {
  struct Case {
    int status;
    int attempts;
  };
  const Case cases[] = {{503, 3}, {500, 3}, {501, 1}, {404, 1}, {400, 1}};
  for (const Case& c : cases) {
    server.control("clear");
    server.fault("status", 10, "/bk1/r", c.status);
    PutObjectRequest put("bk1", "r");
    put.stream = new MemoryInputStream("x");
    put.own_stream = true;
    PutObjectResponse response;
    EXPECT_EQ(client.put_object(put, &response), c.status);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, "InjectedFault");
    std::vector<Json::Value> seen = requests("/bk1/r");
    ASSERT_EQ(int(seen.size()), c.attempts) << c.status;
    // Every attempt carries the request id of the first build.
    for (const Json::Value& r : seen) {
      EXPECT_EQ(r["headers"]["x-vkc-request-id"].asString(), put.request_id);
      EXPECT_EQ(r["headers"]["expect"].asString(), "") << "no 100-continue";
    }
  }
  ClientOptions once = server.options();
  once.max_retries = -1;
  Client single(kAccessKey, kSecretKey, once);
  server.control("clear");
  server.fault("status", 10, "/bk1/r", 503);
  EXPECT_EQ(single.put_object("bk1", "r", "x"), 503);
  EXPECT_EQ(requests("/bk1/r").size(), 1u);
}

TEST_F(ClientServerTest, AConnectionResetIsAClientErrorAndRetried) {
  ASSERT_EQ(client.put_object("bk1", "big", std::string(200000, 'z')), 0);
  server.fault("reset", 3, "/bk1/big");
  std::string text;
  GetObjectRequest get("bk1", "big");
  GetObjectResponse response(&text);
  EXPECT_EQ(client.get_object(get, &response), RET_CLIENT_ERROR);
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, "HttpExecuteFailure");
  EXPECT_EQ(response.error->message, "");
  server.fault("reset", 1, "/bk1/big");
  EXPECT_EQ(client.get_object("bk1", "big", &text), 0);
  EXPECT_EQ(text, std::string(200000, 'z')) << "the retry overwrote the torn first attempt";
}

TEST_F(ClientServerTest, UnreadableBodiesAreServiceErrors) {
  const char* kinds[] = {"malformed", "empty"};
  for (const char* kind : kinds) {
    server.control("clear");
    server.fault(kind, 3, "");
    InitMultiUploadRequest init("bk1", "k");
    InitMultiUploadResponse response;
    EXPECT_EQ(client.init_multipart_upload(init, &response), RET_SERVICE_ERROR) << kind;
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, "MalformedJson");
    EXPECT_EQ(requests("/bk1/k").size(), 3u);
  }
  // JSON nested past the reader's depth is unreadable, whether an error or a
  // listing brings it.
  ASSERT_EQ(client.put_object("bk1", "deep", "0123456789"), 0);
  struct DeepCase {
    const char* name;
    const char* kind;
    int status;
  };
  const DeepCase deep[] = {{"403 to a get", "deep_error", 403},
                           {"403 to a ranged get", "deep_error", 403},
                           {"403 to a listing", "deep_error", 403},
                           {"200 to a listing", "deep", 200}};
  for (const DeepCase& c : deep) {
    server.control("clear");
    server.fault(c.kind, 3, "/bk1", c.status);
    std::string text;
    GetObjectRequest get("bk1", "deep");
    if (std::string(c.name).find("ranged") != std::string::npos) get.set_range(2, 5);
    GetObjectResponse got(&text);
    ListObjectsRequest list("bk1");
    ListObjectsResponse listed;
    bool listing = std::string(c.name).find("listing") != std::string::npos;
    VkcResponse& response = listing ? static_cast<VkcResponse&>(listed) : got;
    EXPECT_EQ(listing ? client.list_objects(list, &listed) : client.get_object(get, &got),
              RET_SERVICE_ERROR)
        << c.name;
    ASSERT_TRUE(response.error) << c.name;
    EXPECT_EQ(response.error->code, "MalformedJson") << c.name;
  }
  server.control("clear");
  server.fault("big_error", 3, "/bk1/k");
  DeleteObjectRequest del("bk1", "k");
  DeleteObjectResponse response;
  EXPECT_EQ(client.delete_object(del, &response), RET_SERVICE_ERROR);
  EXPECT_EQ(response.http_response.error_body, std::string(5 << 20, 'x'));
}

TEST_F(ClientServerTest, SignaturesAreCheckedByTheService) {
  Client wrong(kAccessKey, "ffffffffffffffffffffffffffffffff", server.options());
  PutObjectRequest put("bk1", "s");
  put.stream = new MemoryInputStream("x");
  put.own_stream = true;
  PutObjectResponse response;
  EXPECT_EQ(wrong.put_object(put, &response), 403);
  EXPECT_EQ(response.error->code, "SignatureDoesNotMatch");

  Client with_token(Credential{kAccessKey, kSecretKey, "session/token"}, server.options());
  EXPECT_EQ(with_token.put_object("bk1", "s", "with token"), 0);
  EXPECT_EQ(requests("/bk1/s").back()["headers"]["x-vkc-security-token"].asString(),
            "session/token");

  static std::atomic<int64_t> shift{0};
  shift = -7200;
  TimeUtil::set_now_source([] { return int64_t(time(nullptr)) + shift.load(); });
  std::string text;
  GetObjectRequest get("bk1", "s");
  GetObjectResponse expired(&text);
  EXPECT_EQ(client.get_object(get, &expired), 403);
  TimeUtil::set_now_source(nullptr);
  EXPECT_EQ(expired.error->code, "RequestExpired");

  // A presigned URL fetches the object without any other header.
  std::string url = client.generate_url("bk1", "s", 300);
  ASSERT_NE(url.find("authorization=vkc-auth-v1%2F"), std::string::npos) << url;
  std::string body;
  EXPECT_EQ(server.get(url, &body), 200);
  EXPECT_EQ(body, "with token");
  EXPECT_EQ(client.generate_url("x@evil/", "s", 300), "");

  // A URL presigned with a token carries the token too.
  url = with_token.generate_url("bk1", "s", 300);
  EXPECT_NE(url.find("x-vkc-security-token=session%2Ftoken"), std::string::npos) << url;
  body.clear();
  EXPECT_EQ(server.get(url, &body), 200) << body;
  EXPECT_EQ(body, "with token");

  // Tokens and keys beyond ASCII are signed and verified as bytes.
  Credential wide{kAccessKey, kSecretKey, "sess\xe4\xb8\xad/t\xffk"};
  Client with_wide_token(wide, server.options());
  EXPECT_EQ(with_wide_token.put_object("bk1", "\xe4\xb8\xad/\xe6\x96\x87", "wide"), 0);
  body.clear();
  EXPECT_EQ(
      server.get(with_wide_token.generate_url("bk1", "\xe4\xb8\xad/\xe6\x96\x87", 300), &body), 200)
      << body;
  EXPECT_EQ(body, "wide");
}

TEST_F(ClientServerTest, ArgumentsThatWouldRedirectOrSplitARequestAreRefused) {
  for (const char* bucket : {"x@evil/", "a:8080", "q?x", "..", "sp ace"}) {
    EXPECT_EQ(client.put_object(bucket, "k", "x"), RET_ILLEGAL_ARGUMENT) << bucket;
  }
  PutObjectRequest put("bk1", "k");
  ObjectMetaData meta;
  meta.set_user_meta("note", "a\r\nAuthorization: forged");
  put.set_meta(&meta);
  PutObjectResponse response;
  EXPECT_EQ(client.put_object(put, &response), RET_ILLEGAL_ARGUMENT);
  GetObjectRequest slashes("bk1", "///");
  std::string text;
  GetObjectResponse get_response(&text);
  EXPECT_EQ(client.get_object(slashes, &get_response), RET_ILLEGAL_ARGUMENT);
  Client split_token(Credential{kAccessKey, kSecretKey, "t\r\nX-Injected: 1"}, server.options());
  EXPECT_EQ(split_token.put_object("bk1", "k", "x"), RET_ILLEGAL_ARGUMENT);
  EXPECT_TRUE(requests().empty()) << "nothing was sent";
  EXPECT_EQ(client.put_object("bk1", "a/", "x"), 0) << "a letter and a slash is a key";
  // Names the service may not take are still the service's to refuse.
  for (const char* bucket : {"Upper", "ab", "a_b"}) {
    const size_t sent = requests().size();
    client.put_object(bucket, "k", "x");
    EXPECT_GT(requests().size(), sent) << bucket;
  }
}

TEST_F(ClientServerTest, ACopyByNamesThatIsNeverSentIsRefused) {
  ASSERT_EQ(client.put_object("bk1", "src", "x"), 0);
  ObjectMetaData split;
  split.set_user_meta("note", "a\r\nAuthorization: forged");
  struct Case {
    const char* name;
    const char* bucket;
    ObjectMetaData* meta;
  } cases[] = {
      {"bucket name that would move the request", "x@evil", nullptr},
      {"metadata that would split the request", "bk1", &split},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(client.copy_object("bk1", "src", c.bucket, "copy", "", c.meta), RET_ILLEGAL_ARGUMENT)
        << c.name;
  }
  EXPECT_TRUE(requests("copy").empty()) << "nothing was sent";
}

TEST_F(ClientServerTest, BatchSendKeepsAtMostTenRunning) {
  server.control("delay?ms=80");
  std::vector<VkcRequestContext> contexts;
  for (int i = 0; i < 25; ++i) {
    auto* request = new PutObjectRequest("bk1", "batch/" + std::to_string(i));
    request->stream = new MemoryInputStream("item " + std::to_string(i));
    request->own_stream = true;
    contexts.emplace_back(request, new PutObjectResponse(), true);
  }
  EXPECT_EQ(client.send_request(0, contexts.data(), 0), 0);
  EXPECT_EQ(client.send_request(int32_t(contexts.size()), contexts.data(), 0), 0);
  for (const VkcRequestContext& c : contexts) EXPECT_FALSE(c.response->error);
  Json::Value stats = server.control("stats");
  EXPECT_EQ(stats["requests"].size(), 25u);
  EXPECT_LE(stats["max_in_flight"].asInt(), 10);
  EXPECT_GT(stats["max_in_flight"].asInt(), 1);
  std::string text;
  ASSERT_EQ(client.get_object("bk1", "batch/24", &text), 0);
  EXPECT_EQ(text, "item 24");
}

TEST_F(ClientServerTest, ParallelUploadDownloadAndCopyOfALargeFile) {
  TempDir dir;
  const std::string data = random_bytes(26214400, 7);
  std::string path = dir.file("big.bin", data);
  ClientOptions options = server.options();
  options.calculate_md5 = true;
  Client md5_client(kAccessKey, kSecretKey, options);
  ASSERT_EQ(md5_client.upload_super_file("bk1", "big.bin", path), 0);
  std::vector<int64_t> sizes;
  for (const Json::Value& r : requests("/bk1/big.bin")) {
    if (r["method"].asString() == "PUT") {
      sizes.push_back(r["body_size"].asInt64());
      EXPECT_FALSE(r["headers"]["content-md5"].asString().empty());
    }
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int64_t>{5242880, 10485760, 10485760}));
  EXPECT_EQ(server.control("object?bucket=bk1&key=big.bin")["md5"].asString(), md5_hex(data));
  EXPECT_EQ(server.control("stats")["uploads"].asInt(), 0);

  int fd = open(dir.path("down.bin").c_str(), O_RDWR | O_CREAT, 0600);
  std::vector<std::pair<int64_t, uint64_t>> done;
  ASSERT_EQ(client.parallel_download("bk1", "big.bin", fd, 0, -1, nullptr,
                                     [&](int64_t at, uint64_t n) { done.emplace_back(at, n); }),
            0);
  close(fd);
  EXPECT_EQ(md5_hex(dir.read("down.bin")), md5_hex(data));
  EXPECT_EQ(done, (std::vector<std::pair<int64_t, uint64_t>>{
                      {0, 10485760}, {10485760, 10485760}, {20971520, 5242880}}));

  ASSERT_EQ(client.parallel_copy("bk1", "big.bin", "bk2", "copy.bin", ""), 0);
  EXPECT_EQ(server.control("object?bucket=bk2&key=copy.bin")["md5"].asString(), md5_hex(data));
}

// A stream that starts past byte 0 is uploaded as the stream's bytes, as `upload_file` sends it:
// parts cut from byte 0 would store bytes the caller left out and lose as many at its end.
TEST_F(ClientServerTest, PartsAreCutFromTheStreamStart) {
  TempDir dir;
  const std::string data = random_bytes(3 << 20, 3);
  std::string path = dir.file("f.bin", data);
  ClientOptions options = server.options();
  options.multipart_part_size = 1048576;
  Client small_parts(kAccessKey, kSecretKey, options);
  int fd = open(path.c_str(), O_RDONLY);
  FileInputStream tail(fd, 1000, -1);
  ASSERT_EQ(small_parts.parallel_upload("bk1", "tail", tail), 0);
  close(fd);
  EXPECT_EQ(server.control("object?bucket=bk1&key=tail")["md5"].asString(),
            md5_hex(data.substr(1000)));

  TempDir empty_dir;
  ASSERT_EQ(small_parts.upload_super_file("bk1", "empty", empty_dir.file("e", "")), 0);
  EXPECT_EQ(server.control("object?bucket=bk1&key=empty")["size"].asInt(), 0);
}

// A file that cannot be opened has no size to send: its upload fails as a local failure before
// anything goes out, instead of storing an empty object.
TEST_F(ClientServerTest, AnUploadOfAFileThatCannotBeOpenedIsAClientErrorUnsent) {
  const std::string missing = "/nonexistent/obx/file";
  const struct {
    const char* name;
    std::function<int32_t()> upload;
  } cases[] = {
      {"upload_file by path", [&] { return client.upload_file("bk1", "k", missing); }},
      {"upload_file by descriptor", [&] { return client.upload_file("bk1", "k", -1); }},
      {"upload_super_file by path", [&] { return client.upload_super_file("bk1", "k", missing); }},
      {"upload_super_file by descriptor", [&] { return client.upload_super_file("bk1", "k", -1); }},
      {"parallel_upload",
       [&] {
         FileInputStream stream(missing);
         return client.parallel_upload("bk1", "k", stream);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.control("clear");
    EXPECT_EQ(c.upload(), RET_CLIENT_ERROR);
    EXPECT_TRUE(requests().empty()) << "nothing was sent";
  }
}

// A multipart upload needs a key that names an object: without one it would run on the bucket
// itself, store nothing and answer success.
TEST_F(ClientServerTest, AnUploadInPartsWithoutAKeyIsRefusedUnsent) {
  TempDir dir;
  const std::string path = dir.file("f.bin", random_bytes(1000, 4));
  for (const char* key : {"", "/", "///"}) {
    SCOPED_TRACE(std::string("key \"") + key + "\"");
    server.control("clear");
    EXPECT_EQ(client.upload_super_file("bk1", key, path), RET_ILLEGAL_ARGUMENT);
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(client.upload_super_file("bk1", key, fd), RET_ILLEGAL_ARGUMENT);
    close(fd);
    MultipleUploadHelper helper(client);
    EXPECT_EQ(helper.init("bk1", key), RET_ILLEGAL_ARGUMENT);
    EXPECT_TRUE(helper.upload_id().empty());
    EXPECT_TRUE(requests().empty()) << "nothing was sent";
  }
  // One letter before a slash is a key.
  ASSERT_EQ(client.upload_super_file("bk1", "a/", path), 0);
  EXPECT_EQ(server.control("object?bucket=bk1&key=a/")["size"].asInt(), 1000);
}
TEST_F(ClientServerTest, RangedReadsRefuseAWholeObjectAnswer) {
  TempDir dir;
  const std::string data = random_bytes(100000, 5);
  ASSERT_EQ(client.put_object("bk1", "obj", data), 0);
  std::string existing(150000, '#');
  std::string path = dir.file("out.bin", existing);
  server.fault("ignore_range", 3, "/bk1/obj");
  EXPECT_EQ(client.download_file("bk1", "obj", path, 40000, 1000), RET_CLIENT_ERROR);
  EXPECT_EQ(dir.read("out.bin"), existing) << "nothing was written at the range's offset";
  // A 200 without any body is no answer to a range either.
  server.fault("empty_get", 3, "/bk1/obj");
  EXPECT_EQ(client.download_file("bk1", "obj", path, 40000, 1000), RET_CLIENT_ERROR);
  server.fault("empty_get", 3, "/bk1/obj");
  std::string text = "untouched";
  GetObjectRequest ranged("bk1", "obj");
  ranged.set_range(0, 9);
  GetObjectResponse ranged_response(&text);
  EXPECT_EQ(client.get_object(ranged, &ranged_response), RET_CLIENT_ERROR);
  ASSERT_TRUE(ranged_response.error);
  EXPECT_EQ(ranged_response.error->code, "HttpExecuteFailure");

  std::string etag;
  int64_t length = 0;
  std::string range;
  ASSERT_EQ(client.download_file("bk1", "obj", path, 40000, 1000, nullptr, &etag, &length, &range),
            0);
  std::string now = dir.read("out.bin");
  EXPECT_EQ(now.substr(40000, 1000), data.substr(40000, 1000));
  EXPECT_EQ(now.substr(41000), existing.substr(41000)) << "bytes after the range stay";
  EXPECT_EQ(etag, md5_hex(data));
  EXPECT_EQ(length, 1000);
  EXPECT_EQ(range, "bytes 40000-40999/100000");
}

TEST_F(ClientServerTest, DownloadArgumentsAreCheckedWhereTheFileIsOpen) {
  TempDir dir;
  ASSERT_EQ(client.put_object("bk1", "obj", random_bytes(100000, 6)), 0);
  const std::string existing(1000, '#');
  const std::string path = dir.file("out.bin", existing);
  const size_t gets = requests("/bk1/obj").size();
  struct Case {
    const char* name;
    int64_t start, size;
    int32_t result;
  };
  const Case unsent[] = {
      {"unset start", -1, 10, RET_ILLEGAL_ARGUMENT},
      {"unset size", 0, -1, RET_ILLEGAL_ARGUMENT},
      // Would ask for everything from the start on.
      {"other negative size", 0, -5, RET_ILLEGAL_ARGUMENT},
      {"empty range", 0, 0, RET_OK},
      {"range end past 64 bits", INT64_MAX, 2, RET_ILLEGAL_ARGUMENT},
  };
  for (const Case& c : unsent) {
    EXPECT_EQ(client.download_file("bk1", "obj", path, c.start, c.size), c.result) << c.name;
  }
  EXPECT_EQ(requests("/bk1/obj").size(), gets) << "none of these is sent";
  EXPECT_EQ(dir.read("out.bin"), existing);
  // The path is opened before the arguments are looked at.
  EXPECT_EQ(client.download_file("bk1", "obj", dir.path("fresh.bin"), -1, 10),
            RET_ILLEGAL_ARGUMENT);
  EXPECT_EQ(access(dir.path("fresh.bin").c_str(), F_OK), 0);
  // Sent, and failing where the bytes cannot be written: at a negative file offset, or into
  // a descriptor that is not open.
  EXPECT_EQ(client.download_file("bk1", "obj", path, -5, 10), RET_CLIENT_ERROR);
  EXPECT_EQ(client.download_file("bk1", "obj", -1, 0, 10), RET_CLIENT_ERROR);
  EXPECT_GT(requests("/bk1/obj").size(), gets);
  EXPECT_EQ(dir.read("out.bin"), existing);
}

// Without a size the object's whole length is asked for from `start`, which stays: the server
// answers what lies before the end, and a range that begins past the end is its failure.
TEST_F(ClientServerTest, ASizeLessParallelDownloadAsksForTheWholeLengthFromItsStart) {
  TempDir dir;
  const std::string data = random_bytes(100000, 11);
  ASSERT_EQ(client.put_object("bk1", "obj", data), 0);
  const std::string existing(150000, '#');
  const std::string path = dir.file("down.bin", existing);
  int fd = open(path.c_str(), O_RDWR);
  server.control("clear");
  ASSERT_EQ(client.parallel_download("bk1", "obj", fd, 40000, -1), 0);
  std::vector<std::string> ranges;
  for (const Json::Value& r : requests("/bk1/obj")) {
    if (r["method"].asString() == "GET") ranges.push_back(r["headers"]["range"].asString());
  }
  EXPECT_EQ(ranges, std::vector<std::string>{"bytes=40000-139999"});
  const std::string now = dir.read("down.bin");
  EXPECT_EQ(now.substr(0, 40000), existing.substr(0, 40000));
  EXPECT_EQ(now.substr(40000, 60000), data.substr(40000));
  EXPECT_EQ(now.substr(100000), existing.substr(100000));

  server.control("clear");
  EXPECT_EQ(client.parallel_download("bk1", "obj", fd, 200000, -1), 416);
  close(fd);
  ranges.clear();
  for (const Json::Value& r : requests("/bk1/obj")) {
    if (r["method"].asString() == "GET") ranges.push_back(r["headers"]["range"].asString());
  }
  EXPECT_EQ(ranges, std::vector<std::string>{"bytes=200000-299999"});
  EXPECT_EQ(dir.read("down.bin"), now);
}

// Parts planned over the whole length from `start`: the last one reaches past the end and gets
// what the object holds there.
TEST_F(ClientServerTest, ASizeLessParallelDownloadInPartsKeepsItsStart) {
  TempDir dir;
  const std::string data = random_bytes(26214400, 12);
  ASSERT_EQ(client.put_object("bk1", "large", data), 0);
  int fd = open(dir.path("down.bin").c_str(), O_RDWR | O_CREAT, 0600);
  server.control("clear");
  std::vector<std::pair<int64_t, uint64_t>> done;
  ASSERT_EQ(client.parallel_download("bk1", "large", fd, 100, -1, nullptr,
                                     [&](int64_t at, uint64_t n) { done.emplace_back(at, n); }),
            0);
  close(fd);
  std::vector<std::string> ranges;
  for (const Json::Value& r : requests("/bk1/large")) {
    if (r["method"].asString() == "GET") ranges.push_back(r["headers"]["range"].asString());
  }
  std::sort(ranges.begin(), ranges.end());
  EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=100-10485859", "bytes=10485860-20971619",
                                              "bytes=20971620-26214499"}));
  EXPECT_EQ(done, (std::vector<std::pair<int64_t, uint64_t>>{
                      {100, 10485760}, {10485860, 10485760}, {20971620, 5242780}}));
  const std::string now = dir.read("down.bin");
  ASSERT_EQ(now.size(), data.size());
  EXPECT_EQ(md5_hex(now.substr(100)), md5_hex(data.substr(100)));
}

TEST_F(ClientServerTest, AParallelDownloadTooLargeToPlanFailsUnsent) {
  TempDir dir;
  ASSERT_EQ(client.put_object("bk1", "obj", "x"), 0);
  const size_t gets = requests("/bk1/obj").size();
  int fd = open(dir.path("down.bin").c_str(), O_RDWR | O_CREAT, 0600);
  // Past 64 bits at its end.
  EXPECT_EQ(client.parallel_download("bk1", "obj", fd, INT64_MAX - 5, 20971520),
            RET_ILLEGAL_ARGUMENT);
  // Nearly 9 * 10^11 parts: more than the machine can hold.
  EXPECT_EQ(client.parallel_download("bk1", "obj", fd, 0, INT64_MAX), RET_CLIENT_ERROR);
  close(fd);
  EXPECT_EQ(requests("/bk1/obj").size(), gets);
}

// The stream form writes each part at the part's own first byte, wherever the caller's stream
// starts; the descriptor form starts its stream at `start`, which is the same place.
TEST_F(ClientServerTest, AStreamParallelDownloadWritesEachPartAtItsFirstByte) {
  TempDir dir;
  const std::string data = random_bytes(20971620, 16);
  ASSERT_EQ(client.put_object("bk1", "large", data), 0);
  const std::string path = dir.file("down.bin", std::string(300, '#'));
  int fd = open(path.c_str(), O_RDWR);
  FileOutputStream stream(fd, 0);
  std::vector<std::pair<int64_t, uint64_t>> done;
  ASSERT_EQ(client.parallel_download("bk1", "large", stream, 100, 20971520, nullptr,
                                     [&](int64_t at, uint64_t n) { done.emplace_back(at, n); }),
            0);
  close(fd);
  EXPECT_EQ(done,
            (std::vector<std::pair<int64_t, uint64_t>>{{100, 10485760}, {10485860, 10485760}}));
  const std::string now = dir.read("down.bin");
  ASSERT_EQ(now.size(), data.size());
  EXPECT_EQ(now.substr(0, 100), std::string(100, '#'));
  EXPECT_EQ(md5_hex(now.substr(100)), md5_hex(data.substr(100)));
}

// An empty range is done unsent, and its outputs are those of an answer that carried nothing:
// no entity tag, no content range, the record's length of -1 (unknown), a record emptied into
// the caller's.
TEST_F(ClientServerTest, AnEmptyRangeFillsTheOutputsOfAnAnswerWithNothing) {
  TempDir dir;
  ASSERT_EQ(client.put_object("bk1", "obj", "0123456789"), 0);
  const std::string path = dir.file("out.bin", "untouched");
  const size_t gets = requests("/bk1/obj").size();
  std::string etag = "stale";
  int64_t length = 77;
  std::string range = "stale";
  ObjectMetaData meta;
  ObjectMetaData::set(meta.etag, "stale");
  ObjectMetaData::set(meta.content_range, "stale");
  meta.content_length = 77;
  meta.set_user_meta("owner", "me");
  EXPECT_EQ(client.download_file("bk1", "obj", path, 4, 0, &meta, &etag, &length, &range), 0);
  EXPECT_EQ(etag, "");
  EXPECT_EQ(length, -1);
  EXPECT_EQ(range, "");
  EXPECT_FALSE(meta.etag);
  EXPECT_FALSE(meta.content_range);
  EXPECT_EQ(meta.content_length, -1);
  EXPECT_TRUE(meta.user_meta.empty());
  EXPECT_EQ(requests("/bk1/obj").size(), gets);
  EXPECT_EQ(dir.read("out.bin"), "untouched");
}

// A 200 answer whose body memory cannot hold fails the call with the library's own code, as an
// error body that large does; nothing escapes through libcurl, and the next call goes through.
TEST_F(ClientServerTest, AnAnswerTooLargeToHoldFailsTheCall) {
  TempDir dir;
  const std::string data = random_bytes(4 << 20, 13);
  ASSERT_EQ(client.put_object("bk1", "big", data), 0);
  const std::string path = dir.file("f.bin", random_bytes(1000, 14));
  server.control("clear");
  server.fault("big", 100, "/bk1/up");
  {
    channels::testing::ScopedAllocationLimit limit(1 << 20);
    std::string text;
    EXPECT_EQ(client.get_object("bk1", "big", &text), RET_CLIENT_ERROR);
    // The initiation's answer is the one that cannot be held; the initiation reads its failed
    // transfer as the error record it leaves, 1000.
    EXPECT_EQ(client.upload_super_file("bk1", "up", path), RET_SERVICE_ERROR);
    EXPECT_GT(limit.refused(), 0u);
  }
  std::string text;
  ASSERT_EQ(client.get_object("bk1", "big", &text), 0);
  EXPECT_EQ(md5_hex(text), md5_hex(data));
  // The blanks before the answer are read past once they can be held.
  EXPECT_EQ(client.upload_super_file("bk1", "up", path), 0);
  EXPECT_EQ(server.control("object?bucket=bk1&key=up")["size"].asInt(), 1000);
}

// Sets an allocation limit once the whole answer is in: the answer itself is held, and what
// reading it asks for past the limit is refused.
struct LimitOnceAnswered {
  explicit LimitOnceAnswered(VkcResponse& response, size_t largest) : largest(largest) {
    response.progress_callback = &LimitOnceAnswered::arm;
    response.progress_user_data = this;
  }
  static void arm(int64_t, int64_t transferred, int64_t total, void* user) {
    auto* self = static_cast<LimitOnceAnswered*>(user);
    if (total > 0 && transferred == total && !self->limit) self->limit.emplace(self->largest);
  }
  size_t refused() const { return limit ? limit->refused() : 0; }

  size_t largest;
  std::optional<channels::testing::ScopedAllocationLimit> limit;
};

// An answer held whole whose reading memory cannot afford fails the call with the library's own
// code, as one too large to hold does, whether it is the JSON of an error or of a success; the
// next call goes through.
TEST_F(ClientServerTest, AnAnswerTooLargeToReadFailsTheCall) {
  ASSERT_EQ(client.put_object("bk1", "obj", "object text"), 0);
  for (int status : {404, 403, 500}) {
    SCOPED_TRACE(status);
    server.control("clear");
    // One for each attempt: the limit stays for the retries, which cannot hold the answer.
    server.fault("big_json", 3, "/bk1/obj", status);
    std::string text;
    GetObjectRequest get("bk1", "obj");
    GetObjectResponse got(&text);
    {
      LimitOnceAnswered limit(got, 1 << 20);
      EXPECT_EQ(client.get_object(get, &got), RET_CLIENT_ERROR);
      EXPECT_GT(limit.refused(), 0u);
    }
    EXPECT_EQ(got.status, RET_CLIENT_ERROR);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->code, "HttpExecuteFailure");
    EXPECT_EQ(got.error->message, "");
    std::string again;
    ASSERT_EQ(client.get_object("bk1", "obj", &again), 0);
    EXPECT_EQ(again, "object text");
  }

  // The answer that starts a multipart upload.
  TempDir dir;
  const std::string path = dir.file("f.bin", random_bytes(1000, 15));
  server.control("clear");
  server.fault("big_json", 3, "/bk1/up", 200);
  InitMultiUploadRequest init("bk1", "up");
  InitMultiUploadResponse started;
  {
    LimitOnceAnswered limit(started, 1 << 20);
    EXPECT_EQ(client.init_multipart_upload(init, &started), RET_CLIENT_ERROR);
    EXPECT_GT(limit.refused(), 0u);
  }
  ASSERT_TRUE(started.error);
  EXPECT_EQ(started.error->code, "HttpExecuteFailure");
  EXPECT_EQ(client.upload_super_file("bk1", "up", path), 0);
  EXPECT_EQ(server.control("object?bucket=bk1&key=up")["size"].asInt(), 1000);
}

// An answer that is not JSON fails the call as malformed however large it is, and the lines that
// log it hold its head only: from the answer held to the call's code nothing asks memory in
// proportion to it, the 404 of a read (its error line) and the start of an upload in parts (the
// debug line of every body) alike.
TEST_F(ClientServerTest, AnAnswerThatIsNotJsonIsLoggedByItsHead) {
  TempDir dir;
  const std::string log = dir.path("sdk.log");
  const std::string path = dir.file("f.bin", random_bytes(1000, 16));
  ASSERT_EQ(client.put_object("bk1", "obj", "object text"), 0);
  ClientOptions options = server.options();
  options.max_retries = 0;
  Client once(kAccessKey, kSecretKey, options);
  const std::string shown = std::string(kLogHeadBytes, 'x') + "... (3145728 bytes)";
  sdk_set_log_filename(log.c_str());
  sdk_set_log_level(LOG_DEBUG);

  server.fault("big_text", 1, "/bk1/obj", 404);
  std::string text;
  GetObjectRequest get("bk1", "obj");
  GetObjectResponse got(&text);
  {
    LimitOnceAnswered limit(got, 64 << 10);
    EXPECT_EQ(once.get_object(get, &got), RET_SERVICE_ERROR);
    EXPECT_EQ(limit.refused(), 0u);
  }
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->code, "MalformedJson");

  // The body is held from its announced length; a limit just above it leaves no room for a copy.
  server.fault("big_text", 1, "/bk1/up", 200, "POST");
  {
    channels::testing::ScopedAllocationLimit limit((3 << 20) + (64 << 10));
    EXPECT_EQ(once.upload_super_file("bk1", "up", path), RET_SERVICE_ERROR);
    EXPECT_EQ(limit.refused(), 0u);
  }
  sdk_set_log_stream(stderr);
  sdk_set_log_level(LOG_ERROR);
  const std::string logged = dir.read("sdk.log");
  EXPECT_NE(logged.find("malformed json: '" + shown + "'\n"), std::string::npos);
  EXPECT_NE(logged.find("response body: " + shown + "\n"), std::string::npos);
  EXPECT_NE(logged.find("parse response fail\n"), std::string::npos);
  EXPECT_EQ(logged.find(std::string(kLogHeadBytes + 1, 'x')), std::string::npos);

  std::string again;
  ASSERT_EQ(client.get_object("bk1", "obj", &again), 0);
  EXPECT_EQ(again, "object text");
  EXPECT_EQ(client.upload_super_file("bk1", "up", path), 0);
  EXPECT_EQ(server.control("object?bucket=bk1&key=up")["size"].asInt(), 1000);
}

// A start whose answer memory can hold and read, but whose upload id (640 KiB, under a limit of
// 1 MiB) it cannot afford to use, fails the call with the code an answer too large to read gives
// it, an upload in parts and a copy in parts alike: the record's text and the parts' signatures
// take two to three times the id's length. The abort the helper then sends cannot be afforded
// either, and that ends nothing; no record is left half-written, and the next call goes through.
TEST_F(ClientServerTest, AnUploadIdTooLargeToUseFailsTheCall) {
  TempDir dir;
  const std::string path = dir.file("f.bin", random_bytes(1000, 17));
  const std::string source = random_bytes(3 << 20, 18);
  ClientOptions options = server.options();
  options.multipart_part_size = 1 << 20;
  Client parts(kAccessKey, kSecretKey, options);
  ASSERT_EQ(parts.put_object("bk1", "src", source), 0);
  struct Case {
    const char* name;
    const char* target;
    std::function<int32_t()> call;
  };
  const Case cases[] = {
      {"upload", "/bk1/up", [&] { return parts.upload_super_file("bk1", "up", path); }},
      {"copy", "/bk2/copy", [&] { return parts.parallel_copy("bk1", "src", "bk2", "copy", ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.control("clear");
    server.fault("long_upload_id", 1, c.target);
    {
      channels::testing::ScopedAllocationLimit limit(1 << 20);
      EXPECT_EQ(c.call(), RET_CLIENT_ERROR);
      EXPECT_GT(limit.refused(), 0u);
    }
    EXPECT_EQ(requests(c.target).size(), 1u)
        << "the start only: neither a part nor the abort could be built";
    EXPECT_EQ(
        std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path("")), {}),
        std::vector<std::filesystem::path>{path});
    EXPECT_EQ(c.call(), 0);
  }
  EXPECT_EQ(server.control("object?bucket=bk1&key=up")["md5"].asString(),
            md5_hex(dir.read("f.bin")));
  EXPECT_EQ(server.control("object?bucket=bk2&key=copy")["md5"].asString(), md5_hex(source));
}

TEST_F(ClientServerTest, BucketsAndAccessControl) {
  PutBucketRequest create("bk3");
  PutBucketResponse created;
  ASSERT_EQ(client.put_bucket(create, &created), 0);
  HeadBucketRequest head("bk3");
  HeadBucketResponse headed;
  EXPECT_EQ(client.head_bucket(head, &headed), 0);
  ListBucketsRequest list;
  ListBucketsResponse listed;
  ASSERT_EQ(client.list_buckets(list, &listed), 0);
  ASSERT_FALSE(listed.buckets.empty());
  EXPECT_EQ(listed.buckets[0].name, "bk3");
  EXPECT_GT(listed.buckets[0].creation_date, 1700000000);

  PutBucketAclRequest put_acl("bk3");
  Grant grant;
  grant.grantee = {{"user-9"}};
  grant.permission = {"FULL_CONTROL"};
  grant.effect = "Allow";
  put_acl.access_control_list = {grant};
  PutBucketAclResponse put_done;
  ASSERT_EQ(client.put_bucket_acl(put_acl, &put_done), 0);
  GetBucketAclRequest get_acl("bk3");
  GetBucketAclResponse got;
  ASSERT_EQ(client.get_bucket_acl(get_acl, &got), 0);
  ASSERT_EQ(got.access_control_list.size(), 1u);
  EXPECT_EQ(got.access_control_list[0].grantee[0].id, "user-9");
  EXPECT_EQ(got.access_control_list[0].effect, "Allow");
  EXPECT_EQ(got.owner_id, "owner-1");

  GetBucketLocationRequest where("bk3");
  GetBucketLocationResponse location;
  ASSERT_EQ(client.get_bucket_location(where, &location), 0);
  EXPECT_EQ(location.location_constraint, "local");
  DeleteBucketRequest drop("bk3");
  DeleteBucketResponse dropped;
  EXPECT_EQ(client.delete_bucket(drop, &dropped), 0);
  EXPECT_EQ(client.head_bucket(head, &headed), 404);
}

TEST_F(ClientServerTest, AnUploadDroppedUnfinishedIsAborted) {
  {
    MultipleUploadHelper helper(client);
    ASSERT_EQ(helper.init("bk1", "abandoned"), 0);
    EXPECT_FALSE(helper.upload_id().empty());
    EXPECT_EQ(server.control("stats")["uploads"].asInt(), 1);
  }
  EXPECT_EQ(server.control("stats")["uploads"].asInt(), 0);
  MultipleUploadHelper idle(client);
  EXPECT_EQ(idle.complete(), RET_CLIENT_ERROR);
  server.fault("status", 3, "/bk1/refused", 500);
  EXPECT_EQ(idle.init("bk1", "refused"), RET_SERVICE_ERROR);
  EXPECT_EQ(idle.upload_id(), "");
}

TEST_F(ClientServerTest, ACompletionThatIsNeverSentKeepsTheUploadOpen) {
  ObjectMetaData meta;
  meta.set_user_meta("note", "a\r\nAuthorization: forged");
  {
    MultipleUploadHelper helper(client);
    // Initiation sends the basic metadata only, so the user metadata is refused at completion.
    ASSERT_EQ(helper.init("bk1", "unsent", &meta), 0);
    EXPECT_EQ(helper.complete(), RET_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(helper.upload_id().empty()) << "the upload is still pending";
    EXPECT_EQ(requests("unsent").size(), 1u) << "only the initiation went out";
  }
  EXPECT_EQ(server.control("stats")["uploads"].asInt(), 0) << "dropped unfinished, so aborted";
}

TEST_F(ClientServerTest, TlsVerifiesThePeer) {
  ObxServer tls_server(true);
  Client tls_client(kAccessKey, kSecretKey, tls_server.options());
  EXPECT_EQ(tls_client.put_object("bk1", "t", "secret payload"), RET_CLIENT_ERROR)
      << "an unknown certificate is refused";
  setenv("OBX_CA_BUNDLE", tls_server.ca_file().c_str(), 1);
  EXPECT_EQ(tls_client.put_object("bk1", "t", "secret payload"), 0);
  std::string text;
  EXPECT_EQ(tls_client.get_object("bk1", "t", &text), 0);
  unsetenv("OBX_CA_BUNDLE");
  EXPECT_EQ(text, "secret payload");
}

// The bundle adds to the system's roots: a service the system trusts stays
// trusted when a deployment names its own authority.
TEST_F(ClientServerTest, ACaBundleAddsToTheSystemRoots) {
  ObxServer system_trusted(true);
  ObxServer deployment(true);
  const char* previous = getenv("SSL_CERT_FILE");
  std::string saved = previous ? previous : "";
  setenv("SSL_CERT_FILE", system_trusted.ca_file().c_str(), 1);
  setenv("OBX_CA_BUNDLE", deployment.ca_file().c_str(), 1);
  Client to_system(kAccessKey, kSecretKey, system_trusted.options());
  Client to_deployment(kAccessKey, kSecretKey, deployment.options());
  EXPECT_EQ(to_system.put_object("bk1", "t", "payload"), 0) << "the system's roots are kept";
  EXPECT_EQ(to_deployment.put_object("bk1", "t", "payload"), 0) << "the bundle's roots are added";
  setenv("OBX_CA_BUNDLE", (deployment.ca_file() + ".missing").c_str(), 1);
  EXPECT_EQ(to_system.put_object("bk1", "t", "payload"), RET_CLIENT_ERROR)
      << "a bundle that cannot be read fails the transfer";
  unsetenv("OBX_CA_BUNDLE");
  if (previous)
    setenv("SSL_CERT_FILE", saved.c_str(), 1);
  else
    unsetenv("SSL_CERT_FILE");
}

TEST_F(ClientServerTest, DebugLogsMaskCredentials) {
  TempDir dir;
  std::string log = dir.path("sdk.log");
  sdk_set_log_filename(log.c_str());
  sdk_set_log_level(LOG_DEBUG);
  Client with_token(Credential{kAccessKey, kSecretKey, "tok-SECRET-123"}, server.options());
  EXPECT_EQ(with_token.put_object("bk1", "logged", "x"), 0);
  sdk_set_log_stream(stderr);
  std::string text = dir.read("sdk.log");
  EXPECT_NE(text.find("=> Send header"), std::string::npos);
  EXPECT_NE(text.find("canonical request: ["), std::string::npos);
  EXPECT_EQ(text.find(kSecretKey), std::string::npos);
  EXPECT_EQ(text.find("tok-SECRET-123"), std::string::npos);
  EXPECT_EQ(text.find("vkc-auth-v1/"), std::string::npos) << "the authorization value is masked";
}

}  // namespace
}  // namespace tarvo::obx::cppsdk

// A part list the machine cannot hold is an allocation failure to report, not an abort.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
