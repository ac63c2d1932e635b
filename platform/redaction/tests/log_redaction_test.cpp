#include "platform/redaction/log_redaction.h"

#include <gtest/gtest.h>

#include <string>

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
      // Short and common carriers of secrets.
      {"sig", true},          {"SIG", true},           {"url_sig", true},    {"api_key", true},
      {"apiKey", true},       {"X-Api-Key", true},     {"pwd", true},        {"userPwd", true},
      {"key_pass", true},     {"keyPass", true},       {"hostPIN", true},    {"signal", false},
      {"design", false},      {"assign", false},       {"key", false},       {"monkey", false},
      {"pwdHint", false},     {"keypad", false},       {"ak", false},        {"signal_type", false},
      // Names written with escapes stand for what they spell.
      {"%74oken", true},      {"api%5Fkey", true},     {"\\u0074oken", true}, {"\\u0053ig", true},
      {"p\\u0077d", true},    {"%70%69%6e", true},     {"%70ing", false},     {"\\u0070ing", false},
      {"%zz", false},
      // Signs, secret keys and the PINs of hosts and meetings in lower case.
      {"sign", true},         {"SIGN", true},          {"url_sign", true},   {"sk", true},
      {"user_sk", true},      {"private_key", true},   {"privateKey", true}, {"hostpin", true},
      {"meetingpin", true},   {"task", false},         {"disk", false},      {"signed", false},
      {"sign_type", false},   {"spin", false},
      // Escaped twice over, or more deeply than any sender does.
      {"%2574oken", true},    {"%252570wd", true},     {"%2570ing", false},
      {"%25252525252574ask", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isSecretName(c.name), c.secret) << c.name;
  EXPECT_EQ(maskedSecret("12345678"), "***");
  EXPECT_EQ(maskedSecret(""), "");
  EXPECT_EQ(redactedJson(R"({"pin":"12345678","subject":"weekly"})"),
            R"({"pin":"***","subject":"weekly"})");
  EXPECT_EQ(redactedJson(R"({"list":[{"file_url":"https://b.test/k/a.bin?authorization=sig&v=2"}]})"),
            R"({"list":[{"file_url":"https://b.test/k/a.bin?authorization=***&v=2"}]})");
}

// Credentials stand in more places of an address than its query: the authority
// (user:password@) and the fragment, where an implicit grant puts its tokens.
TEST(LogRedactionTest, AddressesLoseTheirCredentialsWherever) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"https://alice:hunter2@m.test/x?a=1", "https://alice:***@m.test/x?a=1"},
      {"https://ghp_tok123@m.test/repo", "https://***@m.test/repo"},
      {"ftp://u:p@w@m.test:21/f", "ftp://u:***@m.test:21/f"},
      {"https://m.test/cb#access_token=t1&state=s", "https://m.test/cb#access_token=***&state=s"},
      {"https://m.test/a?x=1#id_token=t2", "https://m.test/a?x=1#id_token=***"},
      {"https://m.test/dev/auth?ak=AK01&sig=0c1f", "https://m.test/dev/auth?ak=AK01&sig=***"},
      {"https://m.test/a?%74oken=t3&x=1", "https://m.test/a?%74oken=***&x=1"},
      {"https://m.test/a?api_key=k&pwd=p&hostPIN=1",
       "https://m.test/a?api_key=***&pwd=***&hostPIN=***"},
      {"https://m.test/user@example.com?q=1", "https://m.test/user@example.com?q=1"},
      {"https://m.test/plain#frag", "https://m.test/plain#frag"},
      {"https://m.test/plain", "https://m.test/plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactedUrl(c.in), c.out) << c.in;
  EXPECT_EQ(redactedJson(R"({"a":"https://u:pw@m.test/","b":"https://m.test/#access_token=t"})"),
            R"({"a":"https://u:***@m.test/","b":"https://m.test/#access_token=***"})");
  EXPECT_EQ(redactedJson(R"({"\u0074oken":"t4","sig":"s","key_pass":"kp","n":1})"),
            R"({"token":"***","sig":"***","key_pass":"***","n":1})");
  EXPECT_EQ(redactedBody("user=a&%70wd=p5&apiKey=k"), "user=a&%70wd=***&apiKey=***");
}

// The masked text is the document as the JSON library reads it, written out
// again: member order, repeated members (first place, last value), number
// forms and escapes.
TEST(LogRedactionTest, ReadsDocumentsAsTheJsonLibraryDoes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2,"b":3})", R"({"b":3,"a":2})"},
      {R"({"x":{"token":"t","token":"u","y":[1,{"z":2,"z":{"pin":"1"}}]},"x":{"q":1}})",
       R"({"x":{"q":1}})"},
      {R"({"x":{"token":"t","y":[1,{"z":2,"z":{"pin":"1"}}]},"a":{"pin":"2","pin":"3"}})",
       R"({"x":{"token":"***","y":[1,{"z":{"pin":"***"}}]},"a":{"pin":"***"}})"},
      {R"([1,-2,18446744073709551615,-9223372036854775808,1.0,1e2,-0.0,3.141592653589793])",
       R"([1,-2,18446744073709551615,-9223372036854775808,1.0,100.0,-0.0,3.141592653589793])"},
      {R"({"s":"\u00e9\n\"q\"","e":{},"a":[],"n":null,"t":true,"f":false})",
       R"({"s":"é\n\"q\"","e":{},"a":[],"n":null,"t":true,"f":false})"},
      {R"(  "just a text" )", R"("just a text")"},
      {"42", "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redactedJson(c.in), c.out) << c.in;
    EXPECT_EQ(redactedBody(c.in), c.out) << c.in;
  }
}

// An object of many members (in no order, one repeated) reads as the library
// reads it; it once took a time that grew with the square of the members.
TEST(LogRedactionTest, ObjectsOfManyMembers) {
  std::string text = "{";
  std::string expected = "{";
  for (int i = 0; i < 19000; ++i) {
    // 7919 is prime to 19000: every name once.
    const std::string name = "\"k" + std::to_string((i * 7919) % 19000) + "\":";
    text += name + std::to_string(i) + ",";
    expected += name + (name == "\"k5\":" ? std::string("\"again\"") : std::to_string(i)) + ",";
  }
  text += R"("k5":"again","password":"p"})";
  expected += R"("password":"***"})";
  EXPECT_EQ(redactedJson(text), expected);
}

// Text that is not JSON keeps what holds no secret and loses its secrets all the same.
TEST(LogRedactionTest, TextThatIsNotJsonIsMaskedOnItsBytes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"{\"a\":1", "{\"a\":1"},
      {"{\"a\":1}x", "{\"a\":1}x"},
      {"[1e400]", "[1e400]"},
      {"{'a':1}", "{'a':1}"},
      {"[1,]", "[1,]"},
      {R"({"pin":"482913","subject":"Weekly")", R"({"pin":"***","subject":"Weekly")"},
      {R"({"sign":"0c1f", "sk":"k"}})", R"({"sign":"***", "sk":"***"}})"},
      {"hostpin=1234&x=1", "hostpin=***&x=1"},
      {"{\"a\":\"x\ny\"", "{\"a\":\"x\\x0ay\""},
      {"{\"a\":\"" + std::string(300, 'z'),
       "{\"a\":\"" + std::string(250, 'z') + " ...(306 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactedJson(c.in), c.out) << c.in;
}

// A name wrapped in thousands of layers of escapes costs its reader a few passes, not a pass
// (and a copy, and a stack frame) per layer.
TEST(LogRedactionTest, DeeplyEscapedNamesAreBoundedAndMasked) {
  std::string name = "%";
  for (int i = 0; i < 8000; ++i) name += "25";
  name += "74oken";
  EXPECT_TRUE(isSecretName(name));
  EXPECT_EQ(redactedBody(name + "=abc&x=1"), name + "=***&x=1");
  EXPECT_EQ(redactedJson("{\"" + name + "\":\"abc\",\"x\":1}"),
            "{\"" + name + "\":\"***\",\"x\":1}");
}

TEST(LogRedactionTest, DeepJsonIsNotWalked) {
  const std::string deep = std::string(100000, '[') + "\"token\"" + std::string(100000, ']');
  EXPECT_EQ(redactedJson(deep), "<200007 bytes>");
  EXPECT_EQ(redactedBody(deep), "<200007 bytes>");
}

}  // namespace
