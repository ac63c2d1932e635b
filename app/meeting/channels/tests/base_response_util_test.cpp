// The text form of a packed reply: first line, "key:value" head lines,
// body after the empty line.
#include "app/meeting/channels/base_response_util.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/meeting/channels/signalling_reader.h"
#include "app/services/tests/services_fixture.h"

namespace {

class BaseResponseUtilTest : public ServicesTest {
 protected:
  bool logged(const std::string& text) const {
    const auto lines = logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

// A head line is exactly one "key:value" pair; any other line among the
// heads is skipped with the warning and the rest is read.
TEST_F(BaseResponseUtilTest, HeadLinesAreOneKeyAndOneValue) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;  // null: the line is skipped
  };
  const Case cases[] = {
      {"app_info: value", "app_info", " value"},
      {" seq_time :12 ", "seq_time ", "12"},
      {"empty:", "empty", ""},
      {":orphan", "", "orphan"},
      {"start_time:10:30:00", "start_time", nullptr},
      {"relay_addr:10.0.0.1:8443", "relay_addr", nullptr},
      {"url:http://a/b?c=d", "url", nullptr},
      {"no colon at all", "no colon at all", nullptr},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string("multimedia 9.8 N 12\r\n") + c.line + "\r\nafter:1\r\n\r\n{}";
    host.clearSent();
    const auto r = BaseResponseUtil::createResponse(text);
    ASSERT_TRUE(r) << c.line;
    ASSERT_TRUE(r->responseHead) << c.line;
    const std::string* value = r->responseHead->find(c.key);
    ASSERT_NE(r->responseHead->find("after"), nullptr) << c.line;
    if (!c.value) {
      EXPECT_EQ(value, nullptr) << c.line;
      EXPECT_TRUE(logged("协议错误！main form line")) << c.line;
      continue;
    }
    ASSERT_NE(value, nullptr) << c.line;
    EXPECT_EQ(*value, c.value) << c.line;
    EXPECT_FALSE(logged("协议错误！main form line")) << c.line;
  }
}

TEST_F(BaseResponseUtilTest, KnownHeadsFillTheirFields) {
  const auto r = BaseResponseUtil::createResponse(
      "multimedia 9.8 N 12\r\nmethod:msg_notify\r\ncode: 200\r\ncontent-length:7\r\n"
      "content-type:text/xml; charset=utf-8\r\nseq_time:1200\r\n\r\n  {\"a\":1} \r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->superCommand, "multimedia");
  EXPECT_EQ(r->version, "9.8");
  EXPECT_EQ(r->type, "N");
  EXPECT_EQ(r->seq, 12);
  EXPECT_EQ(r->command, "msg_notify");
  EXPECT_EQ(r->code, 200);
  EXPECT_EQ(r->contentLength, 7);
  EXPECT_EQ(r->contentType, "text/xml; charset=utf-8");
  EXPECT_EQ(r->commandBody, "{\"a\":1}");
  ASSERT_TRUE(r->responseHead);
  EXPECT_EQ(r->responseHead->size(), 1u);
  EXPECT_EQ(*r->responseHead->find("seq_time"), "1200");
}

// A known head whose value holds a colon is no head line: its field stays
// unset, as does a later key that repeats it only in another case.
TEST_F(BaseResponseUtilTest, AKnownHeadWithAColonInItsValueIsSkipped) {
  const auto r = BaseResponseUtil::createResponse(
      "multimedia 9.8 N 12\r\nmethod:msg_notify:v2\r\nMethod:ping\r\ncode:200\r\n\r\n{}");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->command);
  EXPECT_EQ(r->code, 200);
  ASSERT_TRUE(r->responseHead);
  EXPECT_EQ(*r->responseHead->find("Method"), "ping");
  EXPECT_TRUE(logged("协议错误！main form line"));
}

// A sequence number, code or content length that is no decimal integer
// fails the whole parse with the format error.
TEST_F(BaseResponseUtilTest, ABadNumberFailsTheParse) {
  for (const char* text : {"multimedia 9.8 N x\r\ncode:200\r\n\r\n{}",
                           "multimedia 9.8 N 12\r\ncode:2o0\r\n\r\n{}",
                           "multimedia 9.8 N 12\r\ncontent-length:x\r\n\r\n{}",
                           "multimedia 9.8 N 1.5\r\n\r\n{}"}) {
    EXPECT_THROW(BaseResponseUtil::createResponse(text), SignallingFormatError) << text;
  }
}

// Lines are trimmed before they are read; a text without the empty line
// has no body at all.
TEST_F(BaseResponseUtilTest, LinesAreTrimmedAndATextWithoutTheEmptyLineHasNoBody) {
  const auto r = BaseResponseUtil::createResponse(" multimedia 9.8 N 12 \r\n  code:200 \r\nmethod:ping");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->superCommand, "multimedia");
  EXPECT_EQ(r->seq, 12);
  EXPECT_EQ(r->code, 200);
  EXPECT_EQ(r->command, "ping");
  EXPECT_FALSE(r->commandBody);
}

TEST_F(BaseResponseUtilTest, AnEmptyCodeOrLengthReadsAsZero) {
  const auto r = BaseResponseUtil::createResponse(
      "multimedia 9.8 R 3\r\ncode:\r\ncontent-length: \r\n\r\n{}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->contentLength, 0);
}

TEST_F(BaseResponseUtilTest, AFirstLineOfOtherThanFourFieldsGivesNone) {
  for (const char* text : {"multimedia  9.8 N 12\r\ncode:200", "multimedia 9.8 N\r\n", " "})
    EXPECT_FALSE(BaseResponseUtil::createResponse(text)) << text;
  EXPECT_FALSE(BaseResponseUtil::createResponse(""));
}

}  // namespace
