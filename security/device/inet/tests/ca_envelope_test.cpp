#include "security/device/inet/ca_envelope.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "security/qzca_codes.h"

namespace qzca {
namespace {

TEST(CaEnvelopeTest, RequestHeadAndEnvelopeInKeyOrder) {
  const std::string head =
      createJSON4HeaderCA({"C01", "P\"1", "r4nd", "SM3withSM2", "T-9"});
  EXPECT_EQ(head,
            "{\n\t\"commandCode\":\t\"C01\",\n\t\"platformId\":\t\"P\\\"1\",\n\t\"random\":\t"
            "\"r4nd\",\n\t\"signatureAlg\":\t\"SM3withSM2\",\n\t\"transitionId\":\t\"T-9\"\n}");
  char out[512];
  int len = sizeof out;
  ASSERT_EQ(createJSON4ProtocolCA("{\"k\":1}", head, "c2ln", out, &len), 0);
  const std::string text(out);
  EXPECT_EQ(static_cast<int>(text.size()), len);
  EXPECT_LT(text.find("\"reqBody\""), text.find("\"reqHead\""));
  EXPECT_LT(text.find("\"reqHead\""), text.find("\"signatureValue\":\t\"c2ln\""));
  EXPECT_NE(text.find("\"platformId\":\t\"P\\\"1\""), std::string::npos) << text;

  // Too little room: -1 with the printed length, nothing written. The exact
  // length leaves no room for the terminator.
  const int printed = len;
  for (const int capacity : {0, printed - 1, printed}) {
    char small[512];
    std::memset(small, 'z', sizeof small);
    len = capacity;
    EXPECT_EQ(createJSON4ProtocolCA("{\"k\":1}", head, "c2ln", small, &len), -1) << capacity;
    EXPECT_EQ(len, printed);
    EXPECT_EQ(small[0], 'z');
  }
  len = sizeof out;
  EXPECT_EQ(createJSON4ProtocolCA("{\"k\":", head, "", out, &len),
            static_cast<int>(QZCA_INVALID_ARG));
}

TEST(CaEnvelopeTest, ResponsesFillOnlyWhatTheyCarry) {
  CaResponse r;
  r.encKey = "kept";
  ASSERT_EQ(parseJSON4ResponseCA(
                "{\"respHead\":{\"transitionId\":\"T\",\"resultCode\":\"0\",\"resultMsg\":\"ok\"},"
                "\"respBody\":{\"signCert\":\"S\",\"encCert\":\"E\",\"encKey\":7},"
                "\"signatureValue\":\"c2ln\"}",
                &r),
            0);
  EXPECT_EQ(r.transitionId, "T");
  EXPECT_EQ(r.resultCode, "0");
  EXPECT_EQ(r.resultMsg, "ok");
  EXPECT_EQ(r.signCert, "S");
  EXPECT_EQ(r.encCert, "E");
  EXPECT_EQ(r.encKey, "kept");  // not a text
  EXPECT_EQ(r.signatureValue, "c2ln");

  DeviceMessage m;
  m.encSymKey = "kept";
  ASSERT_EQ(parseJSON4Response("{\"header\":{\"softdeviceID\":\"D\",\"securityLevel\":3},"
                               "\"body\":{\"encMsg\":\"M\"},\"signature\":\"G\"}",
                               &m),
            0);
  EXPECT_EQ(m.softdeviceID, "D");
  EXPECT_EQ(m.securityLevel, 3);
  EXPECT_EQ(m.encMsg, "M");
  EXPECT_EQ(m.encSymKey, "kept");
  EXPECT_EQ(m.signature, "G");

  for (const char* bad : {"", "[1]", "\"text\"", "{\"respHead\":"}) {
    EXPECT_EQ(parseJSON4ResponseCA(bad, &r), static_cast<int>(QZCA_INVALID_ARG)) << bad;
    EXPECT_EQ(parseJSON4Response(bad, &m), static_cast<int>(QZCA_INVALID_ARG)) << bad;
  }
  EXPECT_EQ(r.transitionId, "T");
}

TEST(CaEnvelopeTest, CoSigningResults) {
  const std::string data =
      "{\"resultCode\":12,\"resultMsg\":\"done\",\"resultData\":{\"P2\":\"p2\",\"keyId\":\"k\","
      "\"S3\":\"s3\",\"R\":\"r\",\"S2\":\"s2\",\"T2\":\"t2\",\"publicKey\":\"pk\",\"D1\":\"d1\","
      "\"D2\":\"d2\",\"signCert\":\"sc\"}}";
  std::string a, b, c, d;
  const auto reset = [&] { a = b = c = d = "-"; };
  const struct {
    const char* name;
    std::function<int(const std::string&, CoSignStatus*)> parse;
    std::vector<std::string> expected;  // a, b, c, d
  } cases[] = {
      {"ResultJson", [&](auto& t, auto* s) { return parseJSON4ResultJson(t, s); },
       {"-", "-", "-", "-"}},
      {"InitSSK", [&](auto& t, auto* s) { return parseJSON4NextInitSSK(t, s); },
       {"-", "-", "-", "-"}},
      {"GenPartPublicKey",
       [&](auto& t, auto* s) { return parseJSON4NextGenPartPublicKey(t, s, &a, &b); },
       {"p2", "k", "-", "-"}},
      {"GetPartSign", [&](auto& t, auto* s) { return parseJSON4NextGetPartSign(t, s, &a, &b, &c); },
       {"s3", "r", "s2", "-"}},
      {"GetPartDec", [&](auto& t, auto* s) { return parseJSON4NextGetPartDec(t, s, &a); },
       {"t2", "-", "-", "-"}},
      {"ApplyCPKKeyPair",
       [&](auto& t, auto* s) { return parseJSON4NextApplyCPKKeyPair(t, s, &a, &b, &c, &d); },
       {"k", "pk", "d1", "d2"}},
      {"ApplyCertificate",
       [&](auto& t, auto* s) { return parseJSON4NextApplyCertificate(t, s, &a); },
       {"sc", "-", "-", "-"}},
  };
  for (const auto& k : cases) {
    reset();
    CoSignStatus status;
    ASSERT_EQ(k.parse(data, &status), 0) << k.name;
    EXPECT_EQ(status.resultCode, 12) << k.name;
    EXPECT_EQ(status.resultMsg, "done") << k.name;
    EXPECT_EQ((std::vector<std::string>{a, b, c, d}), k.expected) << k.name;
    // Without "resultData" every buffer stays as it was; the status still comes.
    reset();
    CoSignStatus bare;
    ASSERT_EQ(k.parse("{\"resultCode\":1}", &bare), 0) << k.name;
    EXPECT_EQ(bare.resultCode, 1);
    EXPECT_EQ((std::vector<std::string>{a, b, c, d}),
              (std::vector<std::string>{"-", "-", "-", "-"}))
        << k.name;
    EXPECT_EQ(k.parse("nope", &bare), static_cast<int>(QZCA_INVALID_ARG)) << k.name;
  }
}

TEST(CaEnvelopeTest, SignatureValueOfAResponse) {
  const struct {
    const char* text;
    int status;
    int ok;
  } cases[] = {
      {"{\"signatureValue\":\"c2lnbmF0dXJl\"}", 0, 1},
      {"{\"signatureValue\":\"c2ln*mF0\"}", static_cast<int>(QZCA_BASE64_BAD_INPUT), 0},
      {"{\"signatureValue\":\"\"}", static_cast<int>(QZCA_INVALID_ARG), 0},
      {"{\"respHead\":{}}", static_cast<int>(QZCA_INVALID_ARG), 0},
      {"garbage", static_cast<int>(QZCA_INVALID_ARG), 0},
  };
  for (const auto& c : cases) {
    int ok = -1;
    EXPECT_EQ(Internal_VerifyResponseCA(c.text, &ok), c.status) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    ok = -1;
    EXPECT_EQ(CallBack_NextCA(c.text, &ok), c.status) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  int ok = 0;
  std::string sign = "-", enc = "-", key = "-";
  testing::internal::CaptureStdout();
  EXPECT_EQ(CallBack_ApplyCertificateCA(
                "{\"respBody\":{\"signCert\":\"S\",\"encKey\":\"K\"},\"signatureValue\":\"AA==\"}",
                &ok, &sign, &enc, &key),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Func=CallBack_ApplyCertificateCA,Line=40]\n");
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(sign, "S");
  EXPECT_EQ(enc, "-");
  EXPECT_EQ(key, "K");
}

TEST(CaEnvelopeTest, SettingsTakeAtMost384Bytes) {
  ASSERT_EQ(setServerURL("https://ca.example/api"), 0);
  EXPECT_STREQ(pGlobalServerURL, "https://ca.example/api");
  const std::string longest(384, 'u');
  EXPECT_EQ(setPlatformID(longest.c_str()), 0);
  EXPECT_EQ(pGlobalPlatformID, longest);
  EXPECT_EQ(setPlatformID(std::string(385, 'v').c_str()), static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_EQ(setServerURL(nullptr), static_cast<int>(QZCA_INVALID_ARG));
  EXPECT_EQ(pGlobalPlatformID, longest);
  EXPECT_STREQ(pGlobalServerURL, "https://ca.example/api");
}

TEST(CaEnvelopeTest, RandomTextsUseTheAlphabet) {
  std::set<char> seen;
  std::set<std::string> texts;
  for (int i = 0; i < 50; ++i) {
    char buf[41];
    std::memset(buf, 'X', sizeof buf);
    randomStr(buf, 40);
    ASSERT_EQ(buf[40], 0);
    const std::string s(buf);
    ASSERT_EQ(s.size(), 40u);
    for (const char c : s) {
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << s;
      seen.insert(c);
    }
    texts.insert(s);
  }
  EXPECT_EQ(texts.size(), 50u);
  EXPECT_GT(seen.size(), 55u);  // 2000 draws from 62 characters miss almost none
  char one[1] = {'X'};
  randomStr(one, 0);
  EXPECT_EQ(one[0], 0);
}

TEST(CaEnvelopeTest, HexTexts) {
  unsigned char out[8];
  const struct {
    const char* hex;
    int result;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"00ff7A", 3, {0x00, 0xFF, 0x7A}},
      {"AbCdE", 2, {0xAB, 0xCD}},        // the odd digit is dropped
      {"zz1g", 2, {0x00, 0x10}},         // other characters count as 0
      {"f", 1, {}},                      // shorter than 2: its length
      {"", 0, {}},
      {"001122334455667788", -1, {}},    // 9 bytes into 8
  };
  for (const auto& c : cases) {
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(hex2bytes(c.hex, out, sizeof out), c.result) << c.hex;
    EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes.size()), c.bytes) << c.hex;
  }

  char text[12] = "";
  const unsigned char bytes[] = {0x0A, 0xFF, 0x10};
  EXPECT_EQ(bytes2hex(bytes, 0, text, sizeof text), 1);  // still empty
  EXPECT_EQ(bytes2hex(bytes, 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "0aff");
  EXPECT_EQ(bytes2hex(bytes + 2, 1, text, sizeof text), 0);
  EXPECT_STREQ(text, "0aff10");
  // 6 more digits and the terminator would need 13 bytes.
  EXPECT_EQ(bytes2hex(bytes, 3, text, sizeof text), -1);
  EXPECT_STREQ(text, "0aff10");
  EXPECT_EQ(bytes2hex(bytes, 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "0aff100aff");
}

}  // namespace
}  // namespace qzca
