/*
 * Exercises the store that keeps request bodies, filed under a URL, until a request to that URL
 * claims them. The usual path is to file a record, make a request for the same URL, let the store
 * fill it in, and read back its body and headers. Filing has to come before building, and a record
 * that has been applied is gone, so a second request finds nothing. Other tests cover pieces
 * joined into one body, a start parked until its body arrives, a body reported lost, and the
 * length check. The fixture gives each test its own store, so no record leaks from one test to
 * another.
 */
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace webproxy {
namespace {

using foundation::Bytes;
using foundation::Dictionary;
using foundation::List;
using foundation::URLRequest;
using foundation::Value;

// Lets a test write a record inline. The entries convert to Value one by one, so text, numbers,
// booleans, bytes and lists can stand side by side in the same record.
Value record(std::initializer_list<std::pair<const char*, Value>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return Value(d);
}

// The request starts with nothing but a URL and a method, so a body or header seen later was put
// there by the test or by the store.
URLRequest request(const char* url, const char* method) {
  URLRequest r(foundation::URL::fromString(url));
  r.setHTTPMethod(method);
  return r;
}

class PostDataManagerTest : public ::testing::Test {
 protected:
  QZPWKPostDataManager store_;
};

TEST_F(PostDataManagerTest, AppliesAndConsumesARecord) {
  const char* url = "http://h/form";
  store_.setDictonaryForURL(record({{"data", Bytes{"a=1&b=2"}},
                                    {"enctype", "application/x-www-form-urlencoded"},
                                    {"encodeType", "UTF-8"},
                                    {"cookie", "sid=9"}}),
                            url);
  auto get = request(url, "GET");
  store_.buildPostRequestBodyForRequest(get);
  EXPECT_FALSE(get.HTTPBody());  // GET is left alone and the record stays

  auto post = request(url, "POST");
  // The request already has a cookie, so the record's cookie must be added behind it with "; " and
  // not replace it: "a=0" and "sid=9" become "a=0; sid=9".
  post.setValueForHTTPHeaderField("a=0", "Cookie");
  store_.buildPostRequestBodyForRequest(post);
  EXPECT_EQ(post.HTTPBody(), std::string("a=1&b=2"));
  // The encodeType is appended as it stands, without "charset=" in front of it.
  EXPECT_EQ(*post.valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded; UTF-8");
  // The record gives no length of its own, so this one is counted from the data: "a=1&b=2" is 7
  // bytes.
  EXPECT_EQ(*post.valueForHTTPHeaderField("Content-Length"), "7");
  EXPECT_EQ(*post.valueForHTTPHeaderField("Cookie"), "a=0; sid=9");

  // A second POST to the same URL shows that the first one used the record up: neither a body nor
  // a length is set.
  auto again = request(url, "POST");
  store_.buildPostRequestBodyForRequest(again);
  EXPECT_FALSE(again.HTTPBody());
  EXPECT_EQ(again.valueForHTTPHeaderField("Content-Length"), nullptr);
}

// A host may file a body stream with a record: the request reads its body from
// it, without a length it cannot know; bytes in the same record win.
TEST_F(PostDataManagerTest, AHostsBodyStreamGoesOutUnlessTheRecordHasBytes) {
  const char* url = "http://h/stream";
  // Declared with the base type so that the later comparison is between two pointers of that type.
  // The request must carry this very stream object, not another one with equal content.
  std::shared_ptr<foundation::InputStream> stream = std::make_shared<foundation::DataInputStream>("streamed");
  store_.setDictonaryForURL(record({{"stream", Value(stream)}, {"enctype", "text/plain"}}), url);
  auto post = request(url, "POST");
  store_.buildPostRequestBodyForRequest(post);
  EXPECT_EQ(post.HTTPBodyStream(), stream);
  EXPECT_FALSE(post.HTTPBody());
  EXPECT_EQ(*post.valueForHTTPHeaderField("Content-Type"), "text/plain");
  EXPECT_EQ(post.valueForHTTPHeaderField("Content-Length"), nullptr);

  // Filing again is needed because the first POST consumed the record. With both kinds of body
  // present the stream must stay unset, and the length is that of "bytes", 5.
  store_.setDictonaryForURL(record({{"stream", Value(stream)}, {"data", Bytes{"bytes"}}}), url);
  auto both = request(url, "PUT");
  store_.buildPostRequestBodyForRequest(both);
  EXPECT_EQ(both.HTTPBody(), std::string("bytes"));
  EXPECT_EQ(both.HTTPBodyStream(), nullptr);
  EXPECT_EQ(*both.valueForHTTPHeaderField("Content-Length"), "5");
}

TEST_F(PostDataManagerTest, KeepsThePagesContentTypeButNotForMultipart) {
  store_.setDictonaryForURL(record({{"data", Bytes{"x"}}, {"enctype", "text/plain"}}), "http://h/a");
  auto own = request("http://h/a", "PUT");
  // Set in lower case and read back as "Content-Type", so the lookup ignores case. The page's own
  // type wins over the record's "text/plain".
  own.setValueForHTTPHeaderField("text/csv", "content-type");
  store_.buildPostRequestBodyForRequest(own);
  EXPECT_EQ(*own.valueForHTTPHeaderField("Content-Type"), "text/csv");

  // A multipart body can only be parsed with the boundary it was written with, here "B", so the
  // record's type has to replace the page's "text/csv". The record's length, 7 for "--B--\r\n",
  // likewise replaces the 99 the request declared.
  store_.setDictonaryForURL(record({{"data", Bytes{"--B--\r\n"}},
                                    {"enctype", "multipart/form-data"},
                                    {"boundary", "B"},
                                    {"Content-Length", "7"}}),
                            "http://h/m");
  auto multi = request("http://h/m", "POST");
  multi.setValueForHTTPHeaderField("text/csv", "Content-Type");
  multi.setValueForHTTPHeaderField("99", "Content-Length");
  store_.buildPostRequestBodyForRequest(multi);
  EXPECT_EQ(*multi.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=B");
  EXPECT_EQ(*multi.valueForHTTPHeaderField("Content-Length"), "7");
}

// A multipart record that lacks its length (one a host filed) sets the
// request's length from it too: whatever the request carried goes, and the
// session sends the body's own; the length check finds no captured size.
TEST_F(PostDataManagerTest, MultipartRecordWithoutItsLength) {
  const struct {
    const char* name;
    const char* declared;  // the request's own "Content-Length", or null
  } cases[] = {{"request without a length", nullptr}, {"request with one", "7"}, {"empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto multipart = record({{"data", Bytes{"--B--\r\n"}},
                                   {"enctype", "multipart/form-data"},
                                   {"boundary", "B"},
                                   {"requestType", 4}});
    // Filed anew on each pass, so that no case depends on what the case before it left behind.
    store_.setDictonaryForURL(multipart, "http://h/m");
    auto r = request("http://h/m", "POST");
    if (c.declared) r.setValueForHTTPHeaderField(std::string(c.declared), "Content-Length");
    store_.buildPostRequestBodyAndCaculateForRequest(r);
    EXPECT_EQ(r.valueForHTTPHeaderField("Content-Length"), nullptr);
    EXPECT_EQ(*r.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=B");
    // The record's own requestType, 4, comes back, so the check did find an entry and only lacked
    // a size to compare. Without an entry the type would be 6, as LengthCheckComparesAndConsumes
    // shows.
    auto check = store_.checkBodyLengthWithRequest(r);
    EXPECT_FALSE(check.checkValid);
    EXPECT_EQ(check.postRequestType, 4);
    EXPECT_EQ(check.dataSize, std::nullopt);
  }
}

TEST_F(PostDataManagerTest, FindsPercentEncodedKeys) {
  // The escape "%20" must survive both filing and lookup unchanged, or the two would end up under
  // different keys.
  store_.setDictonaryForURL(record({{"data", Bytes{"1"}}}), "http://h/a%20b");
  auto r = request("http://h/a%20b", "POST");
  store_.buildPostRequestBodyForRequest(r);
  EXPECT_EQ(r.HTTPBody(), std::string("1"));
}

TEST_F(PostDataManagerTest, TaggedRecordsShareAUrl) {
  // With vqaNetHandleCheck=1 in the query, a second record does not replace the first. Both wait
  // under the one URL and are told apart by their "random" value.
  const char* url = "http://h/api?vqaNetHandleCheck=1";
  store_.setDictonaryForURL(record({{"data", Bytes{"first"}}, {"random", 11}}), url);
  store_.setDictonaryForURL(record({{"data", Bytes{"second"}}, {"random", 12}}), url);

  // A preflight has no "random" header of its own. The tag travels in the list of header names as
  // "random%3d12", where %3d is an escaped "=", and the item has to follow its comma directly to
  // be recognised.
  auto preflightMiss = request(url, "POST");
  preflightMiss.setValueForHTTPHeaderField("content-type, random%3d12", "Access-Control-Request-Headers");
  EXPECT_EQ(store_.getRequestRomdom(preflightMiss), std::nullopt);  // blank before the item
  auto preflight = request(url, "POST");
  preflight.setValueForHTTPHeaderField("content-type,random%3d12", "Access-Control-Request-Headers");
  EXPECT_EQ(store_.getRequestRomdom(preflight), std::string("12"));

  // Tag 12 picks the record filed second, so the order of filing does not decide for a tagged
  // request. The untagged one then gets the record that is left, and a third request gets none.
  auto tagged = request(url, "POST");
  tagged.setValueForHTTPHeaderField("12", "random");
  store_.buildPostRequestBodyForRequest(tagged);
  EXPECT_EQ(tagged.HTTPBody(), std::string("second"));
  auto untagged = request(url, "POST");
  store_.buildPostRequestBodyForRequest(untagged);
  EXPECT_EQ(untagged.HTTPBody(), std::string("first"));
  auto none = request(url, "POST");
  store_.buildPostRequestBodyForRequest(none);
  EXPECT_FALSE(none.HTTPBody());
}

// A body memory could not hold fails the next request of its URL. Under a plain
// URL it would have replaced the record there, which goes with it; under a
// tagged URL it would have joined the others, which stay for their requests.
TEST_F(PostDataManagerTest, ABodyLostToMemoryTakesOnlyWhatItWouldHaveReplaced) {
  const struct {
    const char* url;
    bool othersStay;
  } cases[] = {{"http://h/plain", false}, {"http://h/api?vqaNetHandleCheck=1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    store_.setDictonaryForURL(record({{"data", Bytes{"earlier"}}, {"random", 2}}), c.url);
    store_.setBodyLostForURL(c.url);
    // The first request to ask takes the loss and would be the one to fail. The mark is then used
    // up, so the next request, tagged 2, is not failed.
    auto failing = request(c.url, "POST");
    EXPECT_TRUE(store_.takeLostBodyForRequest(failing));
    auto other = request(c.url, "POST");
    other.setValueForHTTPHeaderField("2", "random");
    EXPECT_FALSE(store_.takeLostBodyForRequest(other));
    store_.buildPostRequestBodyForRequest(other);
    EXPECT_EQ(other.HTTPBody(), c.othersStay ? std::optional<std::string>("earlier") : std::nullopt);
  }
}

TEST_F(PostDataManagerTest, SlicesJoinIntoElements) {
  const char* url = "http://h/up";
  // Pieces without "elementfirstSlice", or with it false, continue the current element: "ab", "cd"
  // and "ef" give the single element "abcdef".
  store_.setSliceDataForURL(record({{"data", "ab"}}), url);
  store_.setSliceDataForURL(record({{"data", "cd"}}), url);
  store_.setSliceDataForURL(record({{"data", "ef"}, {"elementfirstSlice", false}}), url);
  EXPECT_EQ(store_.getSliceDataWithURL(url), (List{Value("abcdef")}));
  // The flag also counts when it comes as the text "true", and then "gh" opens a new element. A
  // list adds its entries as elements of their own, so "x" is not joined onto "gh".
  store_.setSliceDataForURL(record({{"data", "gh"}, {"elementfirstSlice", "true"}}), url);
  store_.setSliceDataForURL(record({{"data", List{Value("x"), Value("y")}}}), url);
  EXPECT_EQ(store_.getSliceDataWithURL(url),
            (List{Value("abcdef"), Value("gh"), Value("x"), Value("y")}));
  // Reading leaves the pieces in place, as the two reads above show, so they have to be deleted
  // explicitly.
  store_.deleteSliceDataWithURL(url);
  EXPECT_EQ(store_.getSliceDataWithURL(url), std::nullopt);
  store_.setSliceDataForURL(record({{"other", "1"}}), url);  // no piece
  EXPECT_EQ(store_.getSliceDataWithURL(url), std::nullopt);
}

// A body of more than 64 MiB in pieces joins whole.
TEST_F(PostDataManagerTest, ALargeSlicedBodyJoinsWhole) {
  const char* url = "http://h/big";
  // One piece is 33 MiB, or 34,603,008 bytes. Two make 69,206,016, already past 64 MiB
  // (67,108,864), and the last piece is appended beyond that point.
  const std::string piece(33u << 20, 'a');
  store_.setSliceDataForURL(record({{"data", Value(piece)}}), url);
  store_.setSliceDataForURL(record({{"data", Value(piece)}}), url);
  store_.setSliceDataForURL(record({{"data", "b"}}), url);
  const auto list = store_.getSliceDataWithURL(url);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  const std::string* joined = list->front().text();
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->size(), 2 * piece.size() + 1);
  EXPECT_EQ(joined->back(), 'b');
  // The first byte other than 'a' must sit exactly behind the two big pieces, which shows that
  // nothing was lost or changed where they join.
  EXPECT_EQ(joined->find_first_not_of('a'), 2 * piece.size());
}

TEST_F(PostDataManagerTest, DelayedBodyRestartsTheTaskOnce) {
  const char* url = "http://h/late";
  auto r = request(url, "POST");
  EXPECT_FALSE(store_.isDelayRestart(r, [] {}));  // nothing announced
  store_.setDelayBodyForURL(record({{"delay", true}}), url);
  std::promise<std::string> ran;
  // True means the start is parked and the block will run later. The block captures "r" and "ran"
  // by reference, so both must still exist when it runs.
  EXPECT_TRUE(store_.isDelayRestart(r, [&] {
    auto copy = r;
    store_.buildPostRequestBodyForRequest(copy);
    ran.set_value(copy.HTTPBody().value_or("<none>"));
  }));
  auto future = ran.get_future();
  // A wait of zero only reads the state: the block must not have run before the body is there.
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // Filing the body is what releases the block. The record must already be in the store by then,
  // because the block builds its request from it. The long wait below only keeps a failure from
  // hanging the test.
  store_.setDictonaryForURL(record({{"data", Bytes{"late body"}}}), url);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(future.get(), "late body");
  // The announcement is gone, so a later start runs at once.
  EXPECT_FALSE(store_.isDelayRestart(r, [] {}));
}

TEST_F(PostDataManagerTest, LengthCheckComparesAndConsumes) {
  const char* url = "http://h/check";
  store_.setDictonaryForURL(record({{"data", Bytes{"12345"}}, {"requestType", 3}}), url);
  auto r = request(url, "POST");
  store_.buildPostRequestBodyAndCaculateForRequest(r);
  EXPECT_EQ(*r.valueForHTTPHeaderField("Content-Length"), "5");
  // The header's 5 matches the filed size, so the check passes and reports type 0, not the
  // record's 3. It also consumes the entry: the same check again finds nothing and reports 6.
  auto ok = store_.checkBodyLengthWithRequest(r);
  EXPECT_TRUE(ok.checkValid);
  EXPECT_EQ(ok.postRequestType, 0);
  auto gone = store_.checkBodyLengthWithRequest(r);
  EXPECT_FALSE(gone.checkValid);
  EXPECT_EQ(gone.postRequestType, 6);

  // No build this time: filing alone gives the check a size. It compares 5 with the header's 4,
  // fails, and hands back the record's type 3 and the filed size for the caller to report.
  store_.setDictonaryForURL(record({{"data", Bytes{"12345"}}, {"requestType", 3}}), url);
  r.setValueForHTTPHeaderField("4", "Content-Length");
  auto bad = store_.checkBodyLengthWithRequest(r);
  EXPECT_FALSE(bad.checkValid);
  EXPECT_EQ(bad.postRequestType, 3);
  EXPECT_EQ(bad.dataSize, std::string("5"));
}

}  // namespace
}  // namespace webproxy
