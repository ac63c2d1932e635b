/*
 * Feeds hand-written status lines, headers and JSON to response objects, and builds requests to
 * compare their URIs, headers and bodies, all without a network. Responses are entered at one of
 * three depths: set_error_by_json for an error body, handle_response after write_header and
 * write_body, or do_handle_chain with the body field set directly. Unreadable content has to end
 * as an error object with a status, not as an exception. For a successful HTTP status, text that
 * the JSON reader rejects gives MalformedJson, while readable JSON with members of the wrong kind
 * gives InvalidContent.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objstore/bucket.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/object_request.h"
#include "objstore/ret_code.h"
#include "objstore/time_util.h"

namespace tarvo::obx::cppsdk {
namespace {

// Copies the texts in list order, so tests can check positions as well as content; the list itself
// stays with the request.
std::vector<std::string> header_lines(const HttpRequest& request) {
  std::vector<std::string> lines;
  for (curl_slist* item = request.header_list(); item != nullptr; item = item->next)
    lines.push_back(item->data);
  return lines;
}

Json::Value parse(const std::string& text) {
  Json::Value root;
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failure the
  // test goes on with whatever root holds.
  EXPECT_TRUE(Json::Reader().parse(text, root)) << text;
  return root;
}

// 1001 arrays, one inside the other and properly closed, so depth is the only thing wrong.
// JsonCpp's default limit is 1000 levels.
const std::string kDeepJson = std::string(1001, '[') + std::string(1001, ']');

TEST(ResponseTest, ErrorBodies) {
  struct Case {
    std::string body;
    int32_t status;
    const char* code;
    const char* message;
    const char* request_id;
  };
  // A readable or empty body keeps the HTTP status 403, and a missing field becomes an empty text.
  // A body that is not JSON, is not an object or has a code that is not a text turns the status
  // into 1000 and the code into MalformedJson.
  const Case cases[] = {
      {R"({"code":"AccessDenied","message":"no","requestId":"r-1"})", 403, "AccessDenied", "no",
       "r-1"},
      {"", 403, "UnknownError", "", ""},
      {"<html>oops</html>", 1000, "MalformedJson", "", "mine"},
      {R"({"code":{"nested":1}})", 1000, "MalformedJson", "", "mine"},
      {R"({"code":"X"} trailing)", 1000, "MalformedJson", "", "mine"},
      {R"("just text")", 1000, "MalformedJson", "", "mine"},
      {R"({"message":"only"})", 403, "", "only", ""},
      // Deeper than the reader goes: it throws rather than fails.
      {kDeepJson, 1000, "MalformedJson", "", "mine"},
      {"{\"code\":" + kDeepJson + "}", 1000, "MalformedJson", "", "mine"},
  };
  for (const Case& c : cases) {
    PutObjectResponse response;
    // Set beforehand to show where the error's id comes from: only the unreadable bodies take it
    // over, while an empty body or one without requestId leaves the error's id empty.
    response.request_id = "mine";
    response.set_error_by_json(403, c.body);
    EXPECT_EQ(response.status, c.status) << c.body;
    ASSERT_TRUE(response.error) << c.body;
    EXPECT_EQ(response.error->code, c.code) << c.body;
    EXPECT_EQ(response.error->message, c.message) << c.body;
    EXPECT_EQ(response.error->request_id, c.request_id) << c.body;
  }
}

// A body that cannot be read is logged whole up to the head that a line holds, and a longer one
// by that head and its length: an error's body that is not JSON or whose fields are not texts,
// and a success's body (its debug line and its error line).
TEST(ResponseTest, UnreadableBodiesAreLoggedUpToTheirHead) {
  // 5 MiB of filler, far past the head. The shorter bodies must be logged whole, and the largest
  // of them is 3017 bytes (14 + 3000 + 3), so kLogHeadBytes has to lie between these sizes for the
  // table to hold.
  const size_t longer = 5 << 20;
  struct Case {
    const char* name;
    std::string body;
    bool success;
    std::vector<std::string> lines;
  };
  const std::string html = "<html>" + std::string(3000, 'e') + "</html>";
  const std::string fields = R"({"code":{"n":")" + std::string(3000, 'c') + R"("}})";
  const std::string listed = R"({"bucket":[")" + std::string(3000, 's') + R"("]})";
  const std::string long_html = "<html>" + std::string(longer, 'e') + "</html>";
  const std::string long_fields = R"({"code":{"n":")" + std::string(longer, 'c') + R"("}})";
  const std::string long_listed = R"({"bucket":[")" + std::string(longer, 's') + R"("]})";
  // Builds the expected cut form. For long_html the length shown is that of the full text, 6 +
  // 5242880 + 7, so the line ends in "... (5242893 bytes)".
  const auto head = [](const std::string& text) {
    return text.substr(0, kLogHeadBytes) + "... (" + std::to_string(text.size()) + " bytes)";
  };
  // The success cases expect two lines for one body, the first of them a debug line, so the debug
  // level has to be in force when this test runs.
  const Case cases[] = {
      {"not json", html, false, {"malformed json: '" + html + "'\n"}},
      {"fields not texts", fields, false, {"invalid response json content: " + fields + "\n"}},
      {"success not read",
       listed,
       true,
       {"response body: " + listed + "\n", "invalid response json content: " + listed + "\n"}},
      {"long, not json", long_html, false, {"malformed json: '" + head(long_html) + "'\n"}},
      {"long, fields not texts",
       long_fields,
       false,
       {"invalid response json content: " + head(long_fields) + "\n"}},
      {"long, success not read",
       long_listed,
       true,
       {"response body: " + head(long_listed) + "\n",
        "invalid response json content: " + head(long_listed) + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* log = tmpfile();
    ASSERT_NE(log, nullptr);
    sdk_set_log_stream(log);
    if (c.success) {
      // In the success bodies "bucket" is a list where this response wants a text, so parsing
      // succeeds and reading the field fails.
      InitMultiUploadResponse invalid;
      invalid.http_response.write_header("HTTP/1.1 200 OK");
      invalid.http_response.write_body(c.body.data(), int64_t(c.body.size()));
      invalid.handle_response(invalid.http_response);
    } else {
      PutObjectResponse failed;
      failed.set_error_by_json(500, c.body);
    }
    // Put back before the file is read and closed, so that no later log statement writes to a
    // closed stream.
    sdk_set_log_stream(stderr);
    // The file started empty, so the write position equals the number of bytes logged. The rewind
    // is also what C requires between writing and reading the same stream.
    std::string text(size_t(ftell(log)), '\0');
    rewind(log);
    ASSERT_EQ(fread(text.data(), 1, text.size(), log), text.size());
    fclose(log);
    for (const std::string& line : c.lines) {
      // A search, since each log line has a prefix and other lines may surround it. The failure
      // message is cut to 100 characters because some of these lines run to the full logged head.
      EXPECT_NE(text.find(line), std::string::npos) << line.substr(0, 100);
    }
  }
}

TEST(ResponseTest, JsonBodiesThatCannotBeReadAreServiceErrors) {
  struct Case {
    std::string body;
    const char* code;  // empty: success
  };
  // An empty body is an error here, unlike in ErrorBodies where it only lacks detail. The
  // top-level array [1,2] is valid JSON but not an object, so it counts as InvalidContent and not
  // as MalformedJson.
  const Case cases[] = {
      {R"({"bucket":"b","key":"k","uploadId":"u"})", ""},
      {"", "MalformedJson"},
      {"{broken", "MalformedJson"},
      {R"({"bucket":["not","text"]})", "InvalidContent"},
      {R"([1,2])", "InvalidContent"},
      {kDeepJson, "MalformedJson"},
      {R"({"bucket":)" + kDeepJson + "}", "MalformedJson"},
  };
  for (const Case& c : cases) {
    InitMultiUploadResponse response;
    // The status line goes in through write_header like any other header line, ahead of them and
    // of the body.
    response.http_response.write_header("HTTP/1.1 200 OK");
    response.http_response.write_header("x-vkc-request-id: rid");
    response.http_response.write_body(c.body.data(), int64_t(c.body.size()));
    response.handle_response(response.http_response);
    if (*c.code == '\0') {
      EXPECT_FALSE(response.error) << c.body;
      EXPECT_EQ(response.upload_id, "u");
      continue;
    }
    ASSERT_TRUE(response.error) << c.body;
    // The HTTP status was 200, so the failure shows only because handling the body replaces the
    // status.
    EXPECT_EQ(response.status, RET_SERVICE_ERROR) << c.body;
    EXPECT_EQ(response.error->code, c.code) << c.body;
    // These bodies carry no request id; it comes from the x-vkc-request-id header.
    EXPECT_EQ(response.error->request_id, "rid");
  }
}

TEST(ResponseTest, ObjectHeadersIntoMetadata) {
  ObjectMetaData meta;
  // Set before the headers are read, to show that set_by_header adds to the user metadata and does
  // not replace it.
  meta.set_user_meta("kept", 7);
  meta.set_by_header(
      {{"content-length", "100"},
       {"content-range", "bytes 0-99/1000"},
       {"etag", "\"abc\""},
       {"last-modified", "Tue, 14 Nov 2023 22:13:20 GMT"},
       {"x-vkc-next-append-offset", "12a"},
       {"x-vkc-meta-owner", "me"},
       {"x-vkc-restore", "ongoing-request=\"false\", expiry-date=\"Fri, 01 Dec 2023\""}});
  // In a ranged answer content-length is the size of the piece, 100, and the whole object's size
  // is the number after the slash in content-range, 1000.
  EXPECT_EQ(meta.content_length, 100);
  EXPECT_EQ(meta.instance_length, 1000);
  EXPECT_EQ(ObjectMetaData::get(meta.etag), "abc");
  EXPECT_EQ(meta.last_modified, 1700000000);
  // "12a" is not a number to its end, so the offset is 0 and not 12.
  EXPECT_EQ(meta.next_append_offset, 0u);
  EXPECT_EQ(meta.user_meta.at("owner"), "me");
  EXPECT_EQ(meta.user_meta.at("kept"), "7");
  EXPECT_FALSE(meta.restore_status.ongoing);
  // The date holds a comma itself, so the value has to be read between its quotes; cutting the
  // header at commas would leave just "Fri".
  EXPECT_EQ(meta.restore_status.expiry_date, "Fri, 01 Dec 2023");
  // No storage class header was given, so this is the default text.
  EXPECT_EQ(meta.storage_class_text(), "STANDARD");

  // Quotes are removed only as a pair: a lone quote stays as it is, and two quotes with nothing
  // between them give an empty etag.
  const std::pair<const char*, const char*> etags[] = {{"abc", "abc"}, {"\"", "\""}, {"\"\"", ""}};
  for (const auto& [raw, stored] : etags) {
    ObjectMetaData m;
    m.set_by_header({{"etag", raw}});
    EXPECT_EQ(ObjectMetaData::get(m.etag), stored) << raw;
  }
  meta.clear();
  EXPECT_EQ(meta.content_length, -1);
  EXPECT_FALSE(meta.etag);
  EXPECT_EQ(meta.user_meta.size(), 2u) << "clear keeps the user metadata";
}

TEST(ResponseTest, ObjectRequestsBuildTheirHeaders) {
  ObjectMetaData meta;
  ObjectMetaData::set(meta.content_type, "text/plain");
  meta.expires = 1700000000;
  meta.set_user_meta("Owner", "me");
  PutObjectRequest put("bucket", "dir/key");
  put.set_meta(&meta);
  HttpRequest request;
  ASSERT_EQ(put.build_http_request(request, false), 0);
  // The checks by index below also fix the order: content headers first, then user metadata, whose
  // name keeps its upper case behind the prefix.
  std::vector<std::string> lines = header_lines(request);
  EXPECT_EQ(lines[0], "Content-Type:text/plain");
  EXPECT_EQ(lines[1], "Expires:Tue, 14 Nov 2023 22:13:20 GMT");
  EXPECT_EQ(lines[2], "x-vkc-meta-Owner:me");
  // With false as the second argument the bucket is part of the path; the range cases below pass
  // true and get "/k" alone.
  EXPECT_EQ(request.uri, "/bucket/dir/key");

  struct RangeCase {
    int64_t start, end;
    const char* header;
  };
  // A bound of -1 is left out of the header, and with both at -1 no header is sent. "bytes=-499"
  // therefore means the last 499 bytes in HTTP, not the bytes from 0 to 499.
  const RangeCase ranges[] = {{100, -1, "Range:bytes=100-"},
                              {-1, 499, "Range:bytes=-499"},
                              {0, -1, "Range:bytes=0-"},
                              {-1, -1, nullptr}};
  for (const RangeCase& c : ranges) {
    GetObjectRequest get("bucket", "k");
    get.set_range(c.start, c.end);
    HttpRequest r;
    ASSERT_EQ(get.build_http_request(r, true), 0);
    EXPECT_EQ(r.uri, "/k");
    std::vector<std::string> l = header_lines(r);
    // The list may be empty, so that is tested before l[0] is touched; rfind with position 0
    // checks for a prefix.
    bool has_range = !l.empty() && l[0].rfind("Range:", 0) == 0;
    EXPECT_EQ(has_range, c.header != nullptr);
    if (c.header) EXPECT_EQ(l[0], c.header);
  }

  // A header that would split the request is refused before anything is sent.
  GetObjectRequest bad("bucket", "k");
  bad.set_request_header("X-Custom", "a\r\nInjected: 1");
  HttpRequest r;
  EXPECT_EQ(bad.build_http_request(r, false), RET_ILLEGAL_ARGUMENT);
}

TEST(ResponseTest, CompleteBodyAndPartNumbers) {
  CompleteMultipartUploadRequest empty("b", "k", "u");
  HttpRequest r1;
  // Building with no parts succeeds and leaves the body empty rather than writing an empty parts
  // list.
  ASSERT_EQ(empty.build_http_request(r1, false), 0);
  EXPECT_EQ(empty.body, "");
  CompleteMultipartUploadRequest complete("b", "k", "u");
  // Part numbers run from 1 to 10000 with both ends allowed. A refused part must leave nothing
  // behind, which the body compared below confirms.
  EXPECT_EQ(complete.add_part(0, "x"), RET_ILLEGAL_ARGUMENT);
  EXPECT_EQ(complete.add_part(10001, "x"), RET_ILLEGAL_ARGUMENT);
  EXPECT_EQ(complete.add_part(2, "t2"), 0);
  EXPECT_EQ(complete.add_part(1, "t"), 0);
  EXPECT_EQ(complete.add_part(10000, "t"), 0);
  HttpRequest r2;
  ASSERT_EQ(complete.build_http_request(r2, false), 0);
  // Parts stay in the order they were added, 2 before 1, so a caller who needs ascending numbers
  // adds them that way.
  EXPECT_EQ(
      complete.body,
      R"({"parts":[{"eTag":"t2","partNumber":2},{"eTag":"t","partNumber":1},{"eTag":"t","partNumber":10000}]})");
  EXPECT_EQ(r2.input_stream->get_size(), int64_t(complete.body.size()));
  EXPECT_EQ(r2.parameters.at("uploadId"), "u");

  CopyPartRequest copy("b", "k", 3, "u", "src", "s k");
  // Both ends are included, so 0 to 1048575 asks for 1048576 bytes, which is 1 MiB.
  copy.range_start = 0;
  copy.range_end = 1048575;
  HttpRequest r3;
  ASSERT_EQ(copy.build_http_request(r3, false), 0);
  std::vector<std::string> lines = header_lines(r3);
  EXPECT_EQ(lines[0], "x-vkc-copy-source-range:bytes=0-1048575");
  // The space in the source key is percent-encoded, while the slash between bucket and key stays
  // plain.
  EXPECT_EQ(lines[1], "x-vkc-copy-source:/src/s%20k");
}

TEST(ResponseTest, AccessControlListsBothWays) {
  std::string text;
  // An empty list of grants is written as a bare null, not as an object with an empty list; the
  // newline comes from the writer.
  ASSERT_EQ(Grant::serialize_to_json({}, &text, true), 0);
  EXPECT_EQ(text, "null\n");

  Grant grant;
  grant.grantee = {{"u1"}, {"u2"}};
  grant.permission = {"READ"};
  grant.resource = {"bucket/*"};
  grant.condition.ip_address = {"10.0.0.0/8"};
  grant.condition.referer_string_like = {"*.example"};
  grant.condition.current_time.date_less_than = "2030-01-01T00:00:00Z";
  grant.condition.secure_transport = true;
  grant.effect = "Allow";
  // The last argument turns on the policy fields: condition, effect and resource. JsonCpp sorts
  // object members by name, so the expected text is alphabetical whatever the order of assignment.
  ASSERT_EQ(Grant::serialize_to_json({grant}, &text, true), 0);
  EXPECT_EQ(
      text,
      R"({"accessControlList":[{"condition":{"currentTime":{"dateLessThan":"2030-01-01T00:00:00Z"},)"
      R"("ipAddress":["10.0.0.0/8"],"referer":{"stringLike":["*.example"]},"secureTransport":true},)"
      R"("effect":"Allow","grantee":[{"id":"u1"},{"id":"u2"}],"permission":["READ"],"resource":["bucket/*"]}]})"
      "\n");
  std::vector<Grant> back;
  // Reads the written text back, so the two directions are held to the same member names.
  ASSERT_EQ(Grant::deserialize_to_grants(parse(text), &back, true), 0);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].grantee.size(), 2u);
  EXPECT_TRUE(back[0].condition.secure_transport);
  EXPECT_EQ(back[0].condition.current_time.date_less_than, "2030-01-01T00:00:00Z");
  EXPECT_EQ(back[0].effect, "Allow");

  // Without the policy fields nothing of them is written or read.
  ASSERT_EQ(Grant::serialize_to_json({grant}, &text, false), 0);
  EXPECT_EQ(text,
            R"({"accessControlList":[{"grantee":[{"id":"u1"},{"id":"u2"}],"permission":["READ"]}]})"
            "\n");
  Grant plain;
  // False counts as not set: with nothing else in the condition, the whole member is left out.
  plain.condition.secure_transport = false;
  ASSERT_EQ(Grant::serialize_to_json({plain}, &text, true), 0);
  EXPECT_EQ(text.find("condition"), std::string::npos);

  // A grantee without an id is accepted and gets an empty one. The vector still held the grant
  // from the round trip, so finding the new one at index 0 shows that old content is replaced.
  ASSERT_EQ(Grant::deserialize_to_grants(parse(R"({"accessControlList":[{"grantee":[{}]}]})"),
                                         &back, false),
            0);
  EXPECT_EQ(back[0].grantee[0].id, "");
  // The first grant is good and the second has an object where a permission text belongs. The call
  // fails, but the caller's vector has already changed, so the return code must be checked before
  // the grants are used.
  EXPECT_EQ(Grant::deserialize_to_grants(
                parse(R"({"accessControlList":[{"permission":["R"]},{"permission":[{"x":1}]}]})"),
                &back, false),
            RET_ILLEGAL_OPERATION);
  EXPECT_EQ(back.size(), 1u) << "the grants read before the error stay";
}

TEST(ResponseTest, BrokenAccessControlListIsInvalidContent) {
  GetBucketAclResponse response;
  response.http_response.write_header("HTTP/1.1 200 OK");
  // The wrong kind sits three levels down, in a grantee's id, and still has to fail the whole
  // response although the owner is readable.
  std::string body = R"({"owner":{"id":"o"},"accessControlList":[{"grantee":[{"id":{"x":1}}]}]})";
  response.http_response.write_body(body.data(), int64_t(body.size()));
  response.handle_response(response.http_response);
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, "InvalidContent");
  EXPECT_EQ(response.status, RET_SERVICE_ERROR);
}

// A member present with the wrong kind is invalid content, never an empty
// list read as success.
TEST(ResponseTest, MembersOfTheWrongKindAreInvalidContent) {
  struct Case {
    const char* name;
    // A factory, so that each case gets a fresh response of its own type, handled below through
    // the JsonResponse base.
    std::function<std::unique_ptr<JsonResponse>()> make;
    const char* body;
    bool valid;
  };
  auto bucket_acl = [] { return std::make_unique<GetBucketAclResponse>(); };
  auto object_acl = [] { return std::make_unique<GetObjectAclResponse>(); };
  auto objects = [] { return std::make_unique<ListObjectsResponse>(); };
  auto uploads = [] { return std::make_unique<ListMultipartUploadsResponse>(); };
  auto parts = [] { return std::make_unique<ListPartsResponse>(); };
  auto buckets = [] { return std::make_unique<ListBucketsResponse>(); };
  // Null, absent and empty lists are valid and give no error. A text, number or object in place of
  // a list is refused, even an object whose members would look like proper entries.
  const Case cases[] = {
      {"permission as text", bucket_acl, R"({"accessControlList":[{"permission":"READ"}]})", false},
      {"object permission as text", object_acl, R"({"accessControlList":[{"permission":"READ"}]})",
       false},
      {"permission holding a number", object_acl, R"({"accessControlList":[{"permission":[1]}]})",
       false},
      {"list as text", bucket_acl, R"({"accessControlList":"x"})", false},
      {"list as object", object_acl, R"({"accessControlList":{"a":{"permission":["R"]}}})", false},
      {"grantee as text", object_acl, R"({"accessControlList":[{"grantee":"me"}]})", false},
      {"resource as text", bucket_acl, R"({"accessControlList":[{"resource":"b/*"}]})", false},
      {"ip addresses as text", bucket_acl,
       R"({"accessControlList":[{"condition":{"ipAddress":"1.2.3.4"}}]})", false},
      {"referer list as object", bucket_acl,
       R"({"accessControlList":[{"condition":{"referer":{"stringLike":{"a":"b"}}}}]})", false},
      {"null lists", bucket_acl,
       R"({"accessControlList":[{"grantee":null,"permission":null,"resource":null}]})", true},
      {"common prefixes as text", objects, R"({"commonPrefixes":"x"})", false},
      {"common prefixes as object", objects, R"({"commonPrefixes":{"a":{"prefix":"p/"}}})", false},
      {"common prefix as text", objects, R"({"commonPrefixes":["p/"]})", false},
      {"contents as number", objects, R"({"contents":5})", false},
      {"common prefixes", objects, R"({"commonPrefixes":[{"prefix":"p/"}],"contents":[]})", true},
      {"upload prefixes as text", uploads, R"({"commonPrefixes":"x"})", false},
      {"uploads as object", uploads, R"({"uploads":{}})", false},
      {"parts as object", parts, R"({"parts":{"1":{"partNumber":1}}})", false},
      {"buckets as text", buckets, R"({"buckets":"b"})", false},
      {"absent lists", buckets, R"({})", true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<JsonResponse> response = c.make();
    // Setting the body directly and running the chain skips the status line and headers, which
    // play no part in these cases.
    response->body = c.body;
    response->do_handle_chain(response->http_response);
    if (c.valid) {
      EXPECT_FALSE(response->error) << c.name;
      continue;
    }
    // ASSERT, because the next lines read through error and would have nothing to read if it were
    // unset.
    ASSERT_TRUE(response->error) << c.name;
    EXPECT_EQ(response->error->code, "InvalidContent") << c.name;
    EXPECT_EQ(response->status, RET_SERVICE_ERROR) << c.name;
  }
}

TEST(ResponseTest, DatesAndListings) {
  EXPECT_EQ(TimeUtil::utctime_to_timestamp("2023-11-14T22:13:20Z"), 1700000000);
  // 18 characters where 20 are needed, so the result is -1, the value for any text refused here.
  EXPECT_EQ(TimeUtil::utctime_to_timestamp("2023-11-14T22:13:2"), -1);
  // Only the first 20 characters are read.
  EXPECT_EQ(TimeUtil::utctime_to_timestamp("2023-11-14T22:13:20Zjunk"), 1700000000);
  // The separator must be a T; a space at the same length is refused.
  EXPECT_EQ(TimeUtil::utctime_to_timestamp("2023-11-14 22:13:20Z"), -1);
  EXPECT_EQ(DateUtil::parse_iso8601_date("2023-11-14T22:13:20Z"), 1700000000);
  EXPECT_EQ(DateUtil::format_rfc822_date(1700000000), "Tue, 14 Nov 2023 22:13:20 GMT");
  ListBucketsResponse list;
  list.body =
      R"({"owner":{"id":"o","displayName":"d"},"buckets":[{"name":"b","creationDate":"2023-11-14T22:13:20Z"}]})";
  // Runs the date parsing through a real listing: the ISO text of creationDate has to arrive as
  // seconds since 1970, and the nested owner fields as plain members.
  list.do_handle_chain(list.http_response);
  ASSERT_FALSE(list.error);
  ASSERT_EQ(list.buckets.size(), 1u);
  EXPECT_EQ(list.buckets[0].creation_date, 1700000000);
  EXPECT_EQ(list.owner_display_name, "d");
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
