#include "platform/redaction/log_redaction.h"

#include <gtest/gtest.h>

namespace {

TEST(LogRedactionTest, MasksSecretsAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string url;
    std::string body;
  };
  const Case cases[] = {
      {"https://m.test/oauth?client_id=abc&client_secret=s3&grant_type=client_credentials",
       "https://m.test/oauth?client_id=***&client_secret=***&grant_type=client_credentials",
       "https://m.test/oauth?client_id=***&client_secret=***&grant_type=client_credentials"},
      {"https://m.test/chat?access_token=t#frag", "https://m.test/chat?access_token=***#frag",
       "https://m.test/chat?access_token=***"},
      {"https://m.test/plain", "https://m.test/plain", "<20 bytes>"},
      {R"({"a":1,"nested":{"accessToken":"t","x":[{"password":"p"}]}})",
       R"({"a":1,"nested":{"accessToken":"t","x":[{"password":"p"}]}})",
       R"({"a":1,"nested":{"accessToken":"***","x":[{"password":"***"}]}})"},
      {"user=a&Signature=zz", "user=a&Signature=zz", "user=a&Signature=***"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactedUrl(c.in), c.url) << c.in;
    EXPECT_EQ(redactedBody(c.in), c.body) << c.in;
  }
}

TEST(LogRedactionTest, SecretNamesAndValues) {
  struct Case {
    const char* name;
    bool secret;
  };
  const Case cases[] = {
      {"access_token", true}, {"Authorization", true}, {"Set-Cookie", true}, {"pin", true},
      {"PIN", true},          {"meeting_pin", true},   {"hostPin", true},    {"ping", false},
      {"mapping", false},     {"pinned", false},       {"userId", false},    {"spinner", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSecretName(c.name), c.secret) << c.name;
  EXPECT_EQ(maskedSecret("12345678"), "***");
  EXPECT_EQ(maskedSecret(""), "");
  EXPECT_EQ(redactedJson(R"({"pin":"12345678","subject":"weekly"})"),
            R"({"pin":"***","subject":"weekly"})");
  EXPECT_EQ(redactedJson(R"({"list":[{"file_url":"https://b.test/k/a.bin?authorization=sig&v=2"}]})"),
            R"({"list":[{"file_url":"https://b.test/k/a.bin?authorization=***&v=2"}]})");
}

TEST(LogRedactionTest, DeepJsonIsNotWalked) {
  const std::string deep = std::string(100000, '[') + "\"token\"" + std::string(100000, ']');
  EXPECT_EQ(redactedJson(deep), "<200007 bytes>");
  EXPECT_EQ(redactedBody(deep), "<200007 bytes>");
}

}  // namespace
