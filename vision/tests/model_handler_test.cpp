// Face model containers: the search and split helpers, the header grammar,
// and deciphering with the configured key.
#include "vision/model_handler.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>

#include "vision/str_helper.h"
#include "vision/tests/face_container_writer.h"

namespace qzface {
namespace {

using Header = std::map<std::string, std::string>;

int64_t find(const std::string& pattern, const std::string& text) {
  return StrHelper::find(pattern.size(), reinterpret_cast<const unsigned char*>(pattern.data()),
                         text.size(), reinterpret_cast<const unsigned char*>(text.data()));
}

TEST(StrHelperTest, Find) {
  struct Case {
    std::string pattern, text;
    int64_t at;
  };
  const Case cases[] = {
      {"abc", "xxabcxabc", 2},       {"aab", "aaab", 1},       {"abab", "abaabababab", 3},
      {"aaaa", "aaa", -1},           {"a", "", -1},            {"mark", "no such", -1},
      {"abcabd", "abcabcabd", 3},    {"x", "x", 0},            {"QZ", "QQZ", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(find(c.pattern, c.text), c.at) << c.pattern << " in " << c.text;
}

TEST(StrHelperTest, Split) {
  struct Case {
    std::string text;
    bool drop_tail;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a;b;", false, {"a", "b", ""}}, {"a;b;", true, {"a", "b"}},  {"a;;b", false, {"a", "", "b"}},
      {"abc", true, {}},               {"abc", false, {"abc"}},     {"", false, {""}},
      {";", true, {""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces = {"kept"};
    StrHelper::split(';', c.text, c.drop_tail, pieces);
    std::vector<std::string> want = {"kept"};
    want.insert(want.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(pieces, want) << c.text << (c.drop_tail ? " dropping the tail" : "");
  }
}

TEST(StrHelperTest, ConvertReadsLikeStreamInput) {
  const std::pair<std::string, float> cases[] = {
      {"  1.5", 1.5f}, {"12abc", 12.0f}, {"abc", 0.0f}, {"-2e1,3", -20.0f}, {"", 0.0f},
      // Beyond a float, stream input holds the value at the largest one.
      {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX}};
  for (const auto& [text, want] : cases) {
    float value = 99.0f;
    StrHelper::convert(text, value);
    EXPECT_FLOAT_EQ(value, want) << text;
  }
}

TEST(ModelHandlerTest, HeaderGrammar) {
  struct Case {
    std::string text;
    Header header;
  };
  const Case cases[] = {
      {"a=1;b=2;", {{"a", "1"}, {"b", "2"}}},
      {"a=1;b=2", {{"a", "1"}}},                    // no closing ";": ignored
      {"a=1;a=3;", {{"a", "3"}}},                   // the later value holds
      {"a=1=2;", {{"a", "1"}}},                     // up to the next "="
      {"a=1;;b=2;", {{"a", "1"}, {"b", "2"}}},      // an empty item is skipped
      {"flag;b=2;", {{"b", "2"}}},                  // so is one without "="
      {" k = v ;", {{" k ", " v "}}},               // taken as they stand
      {"e=;", {{"e", ""}}},
  };
  ModelHandler handler;
  for (const auto& c : cases) {
    Header header = {{"z", "kept"}};
    EXPECT_EQ(handler._parse_header(reinterpret_cast<const unsigned char*>(c.text.data()), 0,
                                    c.text.size(), header),
              0);
    Header want = c.header;
    want.emplace("z", "kept");
    EXPECT_EQ(header, want) << c.text;
  }
}

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QZFACE_MODEL_KEY",
             "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 1);
  }
  int parse(const std::string& bytes, Header& header, std::string& content) {
    int64_t len = -1;
    unsigned char* out = nullptr;
    const int status = ModelHandler().parse(
        bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()), header, len, out);
    if (status == 0) {
      content.assign(reinterpret_cast<char*>(out), len);
      delete[] out;
    } else {
      EXPECT_EQ(out, nullptr);
    }
    return status;
  }
};

TEST_F(ContainerTest, SplitsHeaderAndDeciphersPayload) {
  const std::string payload = "payload with QZFaceSecurityMark inside";
  const std::string container = testing::write_raw_container("m_len=5;x=y;", payload);
  ASSERT_FALSE(container.empty());
  // Enciphered: the payload text is not readable in the container.
  EXPECT_EQ(container.find("payload with"), std::string::npos);
  Header header;
  std::string content;
  ASSERT_EQ(parse(container, header, content), 0);
  EXPECT_EQ(header, (Header{{"m_len", "5"}, {"x", "y"}}));
  EXPECT_EQ(content, payload);

  // An empty payload deciphers to nothing.
  header.clear();
  ASSERT_EQ(parse(testing::write_raw_container("a=1;", ""), header, content), 0);
  EXPECT_EQ(content, "");
}

TEST_F(ContainerTest, RefusesWhatItCannotSplit) {
  Header header;
  std::string content;
  EXPECT_EQ(parse("a=1;no separator here", header, content), -1);
  EXPECT_EQ(parse("QZFaceSecurityMarka=1;", header, content), -1);
  EXPECT_EQ(parse("", header, content), -1);
  EXPECT_EQ(parse("QZFaceSecurityMar", header, content), -1);
  EXPECT_TRUE(header.empty());
}

TEST_F(ContainerTest, NeedsTheConfiguredKey) {
  const std::string container = testing::write_raw_container("a=1;", "secret");
  for (const char* key : {"", "0011", "zz112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"}) {
    ::setenv("QZFACE_MODEL_KEY", key, 1);
    Header header;
    std::string content;
    EXPECT_EQ(parse(container, header, content), -3) << key;
  }
  ::unsetenv("QZFACE_MODEL_KEY");
  Header header;
  std::string content;
  EXPECT_EQ(parse(container, header, content), -3);
  // Another key deciphers to other bytes of the same length.
  ::setenv("QZFACE_MODEL_KEY",
           "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100", 1);
  ASSERT_EQ(parse(container, header, content), 0);
  EXPECT_EQ(content.size(), 6u);
  EXPECT_NE(content, "secret");
}

}  // namespace
}  // namespace qzface
