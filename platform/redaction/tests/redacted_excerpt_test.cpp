#include <gtest/gtest.h>

#include <string>

#include "platform/redaction/log_redaction.h"

namespace {

TEST(RedactedExcerptTest, BoundedMaskedAndOnOneLine) {
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  };
  const Case cases[] = {
      {R"({"cid":1,"token":"abc","data":"xyz"})", 256, R"({"cid":1,"token":"***","data":"xyz"})"},
      {R"({"password": 12345, "a":2})", 256, R"({"password": ***, "a":2})"},
      {R"({"secret":{"x":["}",2]},"b":1})", 256, R"({"secret":***,"b":1})"},
      {R"({"a\"token":"kept"})", 256, R"({"a\"token":"***"})"},
      {R"(["token","x"])", 256, R"(["token","x"])"},
      {"a=1&access_token=zz&b=2", 256, "a=1&access_token=***&b=2"},
      {R"({"u":"https://h/x?signature=abc&y=1"})", 256, R"({"u":"https://h/x?signature=***&y=1"})"},
      {"line1\nline2\t\x7f", 256, "line1\\x0aline2\\x09\\x7f"},
      {"\xff\xc0\x80 \xe4\xb8\xad \xed\xa0\x80", 256,
       "\\xff\\xc0\\x80 \xe4\xb8\xad \\xed\\xa0\\x80"},
      {std::string(300, 'a'), 256, std::string(256, 'a') + " ...(300 bytes)"},
      {"ab\xe4\xb8\xad", 4, "ab ...(5 bytes)"},
      {R"({"token":")" + std::string(300, 'k'), 40, R"({"token":"***" ...(310 bytes))"},
      {std::string(100000, '['), 8, "[[[[[[[[ ...(100000 bytes)"},
      {"", 256, ""},
      // Heads, bearer tokens, escaped names and credentials in addresses.
      {"GET /x HTTP/1.1\r\nAuthorization: Bearer abc.def-1\r\nHost: h", 256,
       "GET /x HTTP/1.1\\x0d\\x0aAuthorization: ***\\x0d\\x0aHost: h"},
      {"heads Cookie:sid=7; lang=en", 256, "heads Cookie:***"},
      {"refused: bearer eyJhbGciOi.x_y= (expired)", 256, "refused: bearer *** (expired)"},
      {"BEARER\tabc", 256, "BEARER\\x09***"},
      {"a bearerX abc, unbearer abc", 256, "a bearerX abc, unbearer abc"},
      {R"({"\u0074oken":"abc","a":1})", 256, R"({"\u0074oken":"***","a":1})"},
      {R"({"hostPIN":"4829","sig":"0c1f"})", 256, R"({"hostPIN":"***","sig":"***"})"},
      {"%74oken=zz&b=2", 256, "%74oken=***&b=2"},
      {"x?api_key=k1&pwd=p1&key_pass=k2", 256, "x?api_key=***&pwd=***&key_pass=***"},
      {"failed https://u:pw@h.test/a - refused", 256, "failed https://u:***@h.test/a - refused"},
      {R"({"u":"https://tok@h.test/#access_token=t"})", 256,
       R"({"u":"https://***@h.test/#access_token=***"})"},
      {"signal: 5, design=x", 256, "signal: 5, design=x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.substr(0, 60));
    EXPECT_EQ(redactedExcerpt(c.in, c.max), c.out);
  }
}

}  // namespace
