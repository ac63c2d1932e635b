#include "casting/session/ns_data_factory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "casting/session/miv_log.h"

namespace casting {
namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(NSDataFactoryTest, SplitsHeadAndBodyAtTheLastEmptyLine) {
  Bytes m = bytesOf("HEAD\r\n\r\nBODY");
  EXPECT_EQ(MVNSDataFactory::getHeadStrInHttpCompletePackage(m), "HEAD");
  EXPECT_EQ(MVNSDataFactory::getBodyDataInHttpCompletePackage(m), bytesOf("BODY"));
  // The last empty line of the data ends the head.
  Bytes inner = bytesOf("H\r\n\r\nA\r\n\r\nB");
  EXPECT_EQ(MVNSDataFactory::getHeadStrInHttpCompletePackage(inner), "H\r\n\r\nA");
  EXPECT_EQ(MVNSDataFactory::getBodyDataInHttpCompletePackage(inner), bytesOf("B"));
  EXPECT_FALSE(MVNSDataFactory::getBodyDataInHttpCompletePackage(bytesOf("H\r\n\r\nA\r\n\r\n")));
  // The head's first Content-Type decodes the bytes after the last empty line.
  Bytes typed =
      bytesOf("Content-Type: application/json\r\n\r\nA\r\n\r\nContent-Type: text/plain\r\n\r\n[1]");
  auto obj = MVNSDataFactory::getBodyObjInHttpCompletePackage(typed);
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->size(), 1u);
  // Data that begins with the empty line has no head, but still a body.
  EXPECT_FALSE(MVNSDataFactory::getHeadStrInHttpCompletePackage(bytesOf("\r\n\r\nX")));
  EXPECT_EQ(MVNSDataFactory::getBodyDataInHttpCompletePackage(bytesOf("\r\n\r\nX")), bytesOf("X"));
  EXPECT_FALSE(MVNSDataFactory::getHeadStrInHttpCompletePackage(bytesOf("abc")));
  EXPECT_FALSE(MVNSDataFactory::getBodyDataInHttpCompletePackage(bytesOf("H\r\n\r\n")));
  EXPECT_FALSE(MVNSDataFactory::getHeadStrInHttpCompletePackage(bytesOf("\xff\xfe\r\n\r\n")));
}

TEST(NSDataFactoryTest, CompleteMessagesAndFrames) {
  struct Case {
    std::string bytes;
    bool complete;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nx", false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbod", false},
      {"HTTP/1.1 200 OK\r\nContent-Length:4\r\n\r\n", true},  // no space: no length
      {"HTTP/1.1 200 OK\r\nContent-Length:4\r\n\r\nbody", false},
      {"HTTP/1.1 200 OK\r\n", false},
      {"abc", false},
      // The length counts from the last empty line.
      {"H\r\n\r\nA\r\n\r\n", true},
      {"H\r\nContent-Length: 5\r\n\r\nA\r\n\r\n", false},
      {"H\r\nContent-Length: 5\r\n\r\nA\r\n\r\nBCDEF", true},
      {"H\r\nContent-Length: -1\r\n\r\n", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(MVNSDataFactory::isHttpCompletePackage(bytesOf(c.bytes)), c.complete) << c.bytes;

  Bytes frame(20, 0);
  EXPECT_TRUE(MVNSDataFactory::isTolmEncryCompletePackage(frame));
  frame.push_back(0);
  EXPECT_FALSE(MVNSDataFactory::isTolmEncryCompletePackage(frame));
  EXPECT_FALSE(MVNSDataFactory::isTolmEncryCompletePackage(Bytes(19, 0)));
  Bytes one{3, 0, 0, 0};
  one.resize(23, 0);
  EXPECT_TRUE(MVNSDataFactory::isTolmEncryCompletePackage(one));
}

TEST(NSDataFactoryTest, CutsTheFirstOfSeveralMessages) {
  std::string two = "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nhiPOST /b HTTP/1.1\r\n";
  auto cut =
      MVNSDataFactory::cutHttpPackage(reinterpret_cast<const uint8_t*>(two.data()), two.size());
  EXPECT_EQ(cut.status, PackageCut::kComplete);
  EXPECT_EQ(cut.length, two.find("POST /b"));
  // Any length is waited for; only a negative one is no message.
  std::string huge = "H\r\nContent-Length: 999999999999\r\n\r\n";
  EXPECT_EQ(
      MVNSDataFactory::cutHttpPackage(reinterpret_cast<const uint8_t*>(huge.data()), huge.size())
          .status,
      PackageCut::kIncomplete);
  std::string big = "H\r\nContent-Length: 9437184\r\n\r\n" + std::string(9437184, 'x');
  const auto whole =
      MVNSDataFactory::cutHttpPackage(reinterpret_cast<const uint8_t*>(big.data()), big.size());
  EXPECT_EQ(whole.status, PackageCut::kComplete);
  EXPECT_EQ(whole.length, big.size());
  std::string negative = "H\r\nContent-Length: -5\r\n\r\n";
  EXPECT_EQ(MVNSDataFactory::cutHttpPackage(reinterpret_cast<const uint8_t*>(negative.data()),
                                            negative.size())
                .status,
            PackageCut::kInvalid);
  uint8_t largeFrame[] = {0xff, 0xff, 0xff, 0x7f};
  EXPECT_EQ(MVNSDataFactory::cutEncryPackage(largeFrame, 4).status, PackageCut::kIncomplete);
  uint8_t neg[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(MVNSDataFactory::cutEncryPackage(neg, 4).status, PackageCut::kInvalid);
}

TEST(NSDataFactoryTest, HeadValues) {
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nX:nospace\r\nContent-Type: application/json";
  EXPECT_EQ(MVNSDataFactory::getHttpHeadValueFromStr(head, "Content-Length:"), "12");
  EXPECT_EQ(MVNSDataFactory::getHttpHeadValueFromStr(head, "Content-Type:"), "application/json");
  EXPECT_FALSE(MVNSDataFactory::getHttpHeadValueFromStr(head, "X:"));
  EXPECT_FALSE(MVNSDataFactory::getHttpHeadValueFromStr(head, "content-length:"));
  EXPECT_FALSE(MVNSDataFactory::getHttpHeadValueFromStr("", "A:"));
  EXPECT_FALSE(MVNSDataFactory::getHttpHeadValueFromStr(head, ""));
}

TEST(NSDataFactoryTest, BodiesDecodeByContentType) {
  defaults::Value d = defaults::Value::dict();
  d.set("state", "playing");
  auto bin = *defaults::toBinaryPropertyList(d);
  auto message = [&](const std::string& type, const Bytes& body) {
    Bytes m = bytesOf("POST /tolm-event HTTP/1.1\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    m.insert(m.end(), body.begin(), body.end());
    return m;
  };
  auto plist = MVNSDataFactory::getBodyObjInHttpCompletePackage(
      message("application/x-apple-binary-plist", bin));
  ASSERT_TRUE(plist);
  EXPECT_EQ(plist->find("state")->text(), "playing");
  EXPECT_FALSE(MVNSDataFactory::getBodyObjInHttpCompletePackage(message("text/plain", bin)));
  auto json = MVNSDataFactory::getBodyObjInHttpCompletePackage(
      message("application/json", bytesOf("{\"b\":1,\"a\":[true,\"x\"]}")));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->dictEntries()->front().first, "b");
  EXPECT_EQ(json->find("a")->size(), 2u);
  EXPECT_FALSE(MVNSDataFactory::getBodyObjInHttpCompletePackage(
      message("application/json", bytesOf("{broken"))));
}

// A decoded value is copied, compared, written and freed one level per call, so
// the reader stops at 64 levels: a document nested a million deep gives nothing
// instead of overflowing the stack.
TEST(NSDataFactoryTest, JsonNestsUpTo64Levels) {
  auto parse = [](int depth) {
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    return parseJsonValue(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  auto deepest = parse(64);
  ASSERT_TRUE(deepest);
  const defaults::Value* v = &*deepest;
  for (int level = 1; level < 64; ++level) {
    ASSERT_EQ(v->size(), 1u) << level;
    v = &v->array()->front();
  }
  EXPECT_TRUE(v->isArray());
  EXPECT_EQ(v->size(), 0u);
  EXPECT_FALSE(parse(65));
  EXPECT_FALSE(parse(1000000));
}

TEST(NSStringFactoryTest, MatchesAndEscapes) {
  EXPECT_EQ(MVNSStringFactory::firstMatchWithPattern("http/1.1 603 Auth\r\n", "HTTP/1.1 (.*?) "),
            "603");
  EXPECT_EQ(MVNSStringFactory::firstMatchWithPattern("a\nb", "a(.)b"), "\n");
  EXPECT_FALSE(MVNSStringFactory::firstMatchWithPattern("abc", "("));
  auto maps =
      MVNSStringFactory::matchesWithPatternKeys("k1=v1;k2=v2", "(\\w+)=(\\w+)", {"key", "value"});
  ASSERT_TRUE(maps);
  ASSERT_EQ(maps->size(), 2u);
  EXPECT_EQ((*maps)[1][0], (std::pair<std::string, std::string>{"key", "k2"}));
  EXPECT_EQ((*maps)[1][1], (std::pair<std::string, std::string>{"value", "v2"}));
  EXPECT_FALSE(MVNSStringFactory::matchesWithPatternKeys("none", "(\\d)", {"d"}));
  // Case is folded beyond ASCII, and empty matches are found at every place.
  EXPECT_EQ(MVNSStringFactory::firstMatchWithPattern("Crème BRÛLÉE", "(brûlée)"), "BRÛLÉE");
  auto empty = MVNSStringFactory::matchesWithPattern("ab", "x*");
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->size(), 3u);
  EXPECT_EQ((*empty)[2].ranges[0], (std::pair<size_t, size_t>(2, 0)));
  EXPECT_EQ(MVNSStringFactory::escapeContainChineseString("a b-._会?"), "a%20b-._%E4%BC%9A%3F");
  EXPECT_EQ(MVNSStringFactory::escapeContainChineseString("|~"), "%7C~");
  EXPECT_EQ(MVNSStringFactory::UTF8StringWithHZGB2312Data(Bytes{0xC4, 0xE3}), "你");
}

TEST(NSStringFactoryTest, TextsOfAnyLengthAreMatched) {
  // A reply head with a 4 MB reason phrase: the whole of it is group 1.
  const std::string reason(4 * 1024 * 1024, 'r');
  const std::string head = "HTTP/1.1 " + reason + " \r\n";
  const auto first = MVNSStringFactory::firstMatchWithPattern(head, "HTTP/1.1 (.*?) ");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), reason.size());
  // 300,000 pairs in a 2.4 MB text, each found with its byte ranges.
  std::string pairs;
  for (int i = 0; i < 300000; ++i) pairs += "k=" + std::to_string(i % 10) + "v;";
  const auto all = MVNSStringFactory::matchesWithPattern(pairs, "(\\w)=(\\d)");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 300000u);
  EXPECT_EQ(all->back().ranges[2], (std::pair<size_t, size_t>(299999 * 5 + 2, 1)));
}

// The extension's forms give the factory's results and log their failures
// as errors; the keyed form logs nothing of its own.
TEST(NSStringFactoryTest, EscapingEncodesTheReservedCharactersAndKeepsTheRestOfAscii) {
  // The 29 characters the link protocol's addresses may not carry as they are.
  const std::string reserved = "?!@#$^&%*+,:;='\"`<>()[]{}/\\| ";
  ASSERT_EQ(reserved.size(), 29u);
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    const bool encoded = reserved.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(MVNSStringFactory::escapeContainChineseString(one), encoded ? escaped : one) << c;
  }
  EXPECT_EQ(MVNSStringFactory::escapeContainChineseString("é"), "%C3%A9");
  // An empty key list gives one empty map per match.
  auto maps = MVNSStringFactory::matchesWithPatternKeys("a1b2", "(\\d)", {});
  ASSERT_TRUE(maps);
  ASSERT_EQ(maps->size(), 2u);
  EXPECT_TRUE((*maps)[0].empty());
}

TEST(MVRegexTest, ExtensionFormsLogTheirFailures) {
  std::vector<std::pair<std::string, unsigned>> lines;
  MIVLog::redirectMIVLogToTarget(
      [&](const std::string& line, unsigned level) { lines.emplace_back(line, level); });
  struct Case {
    const char* name;
    std::function<bool()> run;  // whether the result is the expected one
    const char* logged;         // nullptr: nothing logged
  } cases[] = {
      {"first match found", [] { return firstMatchWithPattern("ab12", "(\\d+)") == "12"; },
       nullptr},
      {"first match missing", [] { return !firstMatchWithPattern("ab", "(\\d+)"); },
       "没有找到匹配内容 (\\d+)"},
      {"first match bad pattern", [] { return !firstMatchWithPattern("ab", "("); },
       "匹配方案错误:"},
      {"all matches",
       [] {
         auto m = matchesWithPattern("a1b22", "(\\d+)");
         return m && m->size() == 2 && (*m)[1].ranges[1] == std::make_pair<size_t, size_t>(3, 2);
       },
       nullptr},
      {"all matches bad pattern", [] { return !matchesWithPattern("ab", "("); }, "匹配方案错误:"},
      {"keyed matches",
       [] {
         auto m = matchesWithPatternKeys("x=1", "(\\w)=(\\d)", {"k", "v"});
         return m && m->size() == 1 &&
                (*m)[0][1] == std::make_pair(std::string("v"), std::string("1"));
       },
       nullptr},
      {"keyed no match", [] { return !matchesWithPatternKeys("x", "(\\d)", {"d"}); }, nullptr},
  };
  for (auto& c : cases) {
    lines.clear();
    EXPECT_TRUE(c.run()) << c.name;
    if (!c.logged) {
      EXPECT_TRUE(lines.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].first.find(std::string("--{ ") + c.logged), std::string::npos)
        << c.name << ": " << lines[0].first;
    EXPECT_EQ(lines[0].second, 4u) << c.name;
  }
  MIVLog::redirectMIVLogToTarget(nullptr);
}

}  // namespace
}  // namespace casting
