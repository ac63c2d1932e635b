#include <gtest/gtest.h>

#include <set>

#include "webproxy/wk_net_handle/qzp_web_proxy_bridge.h"

namespace webproxy {
namespace {

using foundation::Dictionary;
using foundation::List;
using foundation::Value;

Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return Value(d);
}

struct BodyCase {
  const char* name;
  Value data;
  Value encodeType;
  std::optional<std::string> common;
  std::optional<std::string> plain;
};

std::vector<BodyCase> bodyCases() {
  return {
      {"dictionary in key order", dict({{"b", "2"}, {"a", "1"}}), Value(), "b=2&a=1",
       "b=2\r\na=1"},
      {"last value empty ends with separator", dict({{"a", "1"}, {"b", ""}}), Value(), "a=1&",
       "a=1\r\n"},
      {"non-text value skipped", dict({{"a", 1}, {"b", "2"}}), Value(), "b=2", "b=2"},
      {"escaped equals in text", Value("a%3Db"), Value(), "a=b", "a=b"},
      {"broken escape in text", Value("a%zzb"), Value(), "", ""},
      {"NUL cuts a text", Value("ab%00cd"), Value(), "ab", "ab"},
      {"list joined unchanged", Value(List{Value("q=%E4%B8%AD"), Value("r=1")}), Value(),
       "q=%E4%B8%AD&r=1", "q=%E4%B8%AD\r\nr=1"},
      {"list in GBK", Value(List{Value("q=%E4%B8%AD"), Value("r=a%20b")}), Value("GBK"),
       "q=%D6%D0&r=a%20b", "q=%E4%B8%AD\r\nr=a%20b"},
      {"GBK keeps escaped ASCII escaped", Value(List{Value("q=a%26b%3Dc%2Bd+%E4%B8%AD%25")}),
       Value("GBK"), "q=a%26b%3Dc%2Bd+%D6%D0%25", "q=a%26b%3Dc%2Bd+%E4%B8%AD%25"},
      {"GBK escapes what a URL may not hold, a NUL too",
       Value(List{Value("q=\xE4\xB8\xAD x"), Value("n=%00")}), Value("GBK"), "q=%D6%D0%20x&n=%00",
       "q=\xE4\xB8\xAD x\r\nn=%00"},
      {"gbk in lower case is not GBK", Value(List{Value("q=%E4%B8%AD")}), Value("gbk"),
       "q=%E4%B8%AD", "q=%E4%B8%AD"},
      {"other kinds give nothing", Value(3), Value(), std::nullopt, std::nullopt},
  };
}

TEST(QZPWebProxyBridgeEncodingTest, CommonAndPlainBodies) {
  QZPWebProxyBridge bridge;
  for (const auto& c : bodyCases()) {
    EXPECT_EQ(bridge.buildCommonBodyDataEncodeType(c.data, &c.encodeType), c.common) << c.name;
    EXPECT_EQ(bridge.buildTextPlainBody(c.data), c.plain) << c.name;
  }
}

TEST(QZPWebProxyBridgeEncodingTest, BlobBodies) {
  QZPWebProxyBridge bridge;
  EXPECT_EQ(bridge.buildBlobBodyData(Value("aGk=")), std::string("hi"));
  EXPECT_EQ(bridge.buildBlobBodyData(Value(List{Value("aGk="), Value("eA==")})), std::string("hi"));
  EXPECT_EQ(bridge.buildBlobBodyData(Value("a G\nk*=")), std::string("hi"));  // unknown skipped
  EXPECT_EQ(bridge.buildBlobBodyData(Value("")), std::nullopt);
  EXPECT_EQ(bridge.buildBlobBodyData(Value(List{})), std::nullopt);
  EXPECT_EQ(bridge.buildBlobBodyData(Value(List{Value(1)})), std::nullopt);
  EXPECT_EQ(bridge.buildBlobBodyData(Value("a")), std::nullopt);
}

TEST(QZPWebProxyBridgeEncodingTest, BoundariesAreFreshAndFromTheMap) {
  QZPWebProxyBridge bridge;
  const std::string prefix = "----WebKitFormBoundary";
  std::set<std::string> seen;
  for (int i = 0; i < 32; ++i) {
    std::string b = bridge.generateUniqueBoundaryString();
    ASSERT_EQ(b.size(), 38u);
    EXPECT_EQ(b.substr(0, prefix.size()), prefix);
    for (char c : b.substr(prefix.size())) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 32u);
  EXPECT_EQ(bridge.addBoundaryToMultiPartHeaderLast("B", false), "--B\r\n");
  EXPECT_EQ(bridge.addBoundaryToMultiPartHeaderLast("B", true), "--B--\r\n");
}

TEST(QZPWebProxyBridgeEncodingTest, UrlArguments) {
  QZPWebProxyBridge bridge;
  Dictionary p = bridge.paramsWithURLArguments("name=a&skip&data=x=y&name=b&=e");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(*p.find("name")->text(), "b");
  EXPECT_EQ(*p.find("data")->text(), "x=y");
  EXPECT_EQ(*p.find("")->text(), "e");
  EXPECT_TRUE(bridge.paramsWithURLArguments("").empty());
}

struct MultipartCase {
  const char* name;
  List entries;
  std::string expected;  // with "B" as the boundary
};

std::vector<MultipartCase> multipartCases() {
  return {
      {"one field", {Value("q=1")},
       "--B\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\n1\r\n--B--\r\n"},
      {"field name and value decoded", {Value("a%20b=c%26d")},
       "--B\r\nContent-Disposition: form-data; name=\"a b\"\r\n\r\nc&d\r\n--B--\r\n"},
      {"field with empty value", {Value("q=")},
       "--B\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\n\r\n--B--\r\n"},
      {"field without equals and non-texts skipped", {Value("q"), Value(4), Value("")},
       "--B--\r\n"},
      {"file with type",
       {Value("blob://name=f%20ile&filename=a b.txt&type=text%2Fplain&data=aGk=")},
       "--B\r\nContent-Disposition: form-data; name=\"f ile\"; filename=\"a b.txt\"\r\n"
       "Content-Type: text/plain\r\n\r\nhi\r\n--B--\r\n"},
      {"file data in the next entry",
       {Value("file:///x?name=f&filename=x.bin&data=next"), Value("AAE="), Value("q=1")},
       std::string("--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n\r\n") +
           std::string("\0\1", 2) +
           "\r\n--B\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\n1\r\n--B--\r\n"},
      {"file whose Base64 fails keeps its header",
       {Value("blob:name=f&data=*")},
       "--B\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n\r\n--B--\r\n"},
      {"file entry without name contributes nothing", {Value("blob:data=aGk=")}, "--B--\r\n"},
      {"NUL in a value keeps the part whole", {Value("q=a%00b")},
       "--B\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\na\r\n--B--\r\n"},
  };
}

TEST(QZPWebProxyBridgeEncodingTest, MultipartBodies) {
  QZPWebProxyBridge bridge;
  for (const auto& c : multipartCases())
    EXPECT_EQ(bridge.buildFormDataBodyBoundary(Value(c.entries), "B"), c.expected) << c.name;
  EXPECT_EQ(bridge.buildFormDataBodyBoundary(Value(List{}), "B"), std::nullopt);
  EXPECT_EQ(bridge.buildFormDataBodyBoundary(Value("q=1"), "B"), std::nullopt);
}

}  // namespace
}  // namespace webproxy
