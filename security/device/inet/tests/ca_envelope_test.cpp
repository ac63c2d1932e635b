/*
 * Checks the JSON envelopes exchanged with a certificate authority, together with the setting,
 * random-text and hex helpers beside them. The plain tests compare fixed texts with what the
 * builders and parsers give. CaResponseTest goes further: it creates a PKI with a script, stores a
 * CA chain through trust, signs a response with the openssl command line and feeds it to the
 * verifying functions, so signatures are made by a tool independent of the code under test. Many
 * outputs are preset to a marker such as "-" or -1, which shows whether a call wrote to them.
 */
#include "security/device/inet/ca_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/base64/base64.h"
#include "security/crypto/key_encoding.h"
#include "security/device/skf/qzca.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::readFile;
using testing::run;
using testing::ScratchDir;

TEST(CaEnvelopeTest, RequestHeadAndEnvelopeInKeyOrder) {
  const std::string head =
      createJSON4HeaderCA({"C01", "P\"1", "r4nd", "SM3withSM2", "T-9"});
  // Pins the exact layout of cJSON's formatted print, with a tab after each colon and the quote of
  // P"1 escaped. A change to compact printing would fail here.
  EXPECT_EQ(head,
            "{\n\t\"commandCode\":\t\"C01\",\n\t\"platformId\":\t\"P\\\"1\",\n\t\"random\":\t"
            "\"r4nd\",\n\t\"signatureAlg\":\t\"SM3withSM2\",\n\t\"transitionId\":\t\"T-9\"\n}");
  char out[512];
  // len goes in as the room in the buffer and comes back as the length of the text, without its
  // terminator.
  int len = sizeof out;
  ASSERT_EQ(createJSON4ProtocolCA("{\"k\":1}", head, "c2ln", out, &len), 0);
  const std::string text(out);
  EXPECT_EQ(static_cast<int>(text.size()), len);
  // The search by position proves the key order, which a comparison of parsed values could not
  // show.
  EXPECT_LT(text.find("\"reqBody\""), text.find("\"reqHead\""));
  EXPECT_LT(text.find("\"reqHead\""), text.find("\"signatureValue\":\t\"c2ln\""));
  EXPECT_NE(text.find("\"platformId\":\t\"P\\\"1\""), std::string::npos) << text;

  // Too little room: -1 with the printed length, nothing written. The exact
  // length leaves no room for the terminator.
  const int printed = len;
  // The three capacities are no room at all, one byte less than the text, and exactly the text;
  // the smallest that would succeed is printed + 1.
  for (const int capacity : {0, printed - 1, printed}) {
    char small[512];
    std::memset(small, 'z', sizeof small);
    len = capacity;
    EXPECT_EQ(createJSON4ProtocolCA("{\"k\":1}", head, "c2ln", small, &len), -1) << capacity;
    EXPECT_EQ(len, printed);
    EXPECT_EQ(small[0], 'z');
  }
  // The body breaks off after its colon. It is refused although there is room, with a code
  // different from the -1 for a small buffer.
  len = sizeof out;
  EXPECT_EQ(createJSON4ProtocolCA("{\"k\":", head, "", out, &len),
            static_cast<int>(QZCA_INVALID_ARG));
}

TEST(CaEnvelopeTest, ResponsesFillOnlyWhatTheyCarry) {
  CaResponse r;
  // The answer below holds the number 7 under this key, so the preset text must survive.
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

  // An array and a bare text are valid JSON but not objects; they are refused like the empty and
  // the broken text.
  for (const char* bad : {"", "[1]", "\"text\"", "{\"respHead\":"}) {
    EXPECT_EQ(parseJSON4ResponseCA(bad, &r), static_cast<int>(QZCA_INVALID_ARG)) << bad;
    EXPECT_EQ(parseJSON4Response(bad, &m), static_cast<int>(QZCA_INVALID_ARG)) << bad;
  }
  // The four refused texts must not have cleared what the earlier good answer filled in.
  EXPECT_EQ(r.transitionId, "T");
}

TEST(CaEnvelopeTest, CoSigningResults) {
  // The keys stand in a different order from the one in which the parsers hand them out, so a
  // parser reading by position instead of by name would fail.
  const std::string data =
      "{\"resultCode\":12,\"resultMsg\":\"done\",\"resultData\":{\"P2\":\"p2\",\"keyId\":\"k\","
      "\"S3\":\"s3\",\"R\":\"r\",\"S2\":\"s2\",\"T2\":\"t2\",\"publicKey\":\"pk\",\"D1\":\"d1\","
      "\"D2\":\"d2\",\"signCert\":\"sc\"}}";
  std::string a, b, c, d;
  // "-" occurs in none of the values, so a buffer still holding it was not written.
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
    // A fresh status is used so that the 12 of the first parse cannot pass for a result of this
    // one.
    CoSignStatus bare;
    ASSERT_EQ(k.parse("{\"resultCode\":1}", &bare), 0) << k.name;
    EXPECT_EQ(bare.resultCode, 1);
    EXPECT_EQ((std::vector<std::string>{a, b, c, d}),
              (std::vector<std::string>{"-", "-", "-", "-"}))
        << k.name;
    EXPECT_EQ(k.parse("nope", &bare), static_cast<int>(QZCA_INVALID_ARG)) << k.name;
  }
}

// One test PKI for the suite; each case has a store of its own holding the
// CA chain (root, issuing CA) as XQ_InitCerts stores it.
class CaResponseTest : public ::testing::Test {
 protected:
  // The script runs once and the cases read its files from pki_. dir_ is an ordinary member, and
  // GoogleTest builds a new fixture object for each test, so stores and scratch files are not
  // shared.
  static void SetUpTestSuite() {
    pki_ = new ScratchDir;
    run(std::string("sh ") + QZCA_MAKE_PKI + " " + pki_->path().string() + " >/dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(XQ_InitSDK((dir_.path() / "store").string().c_str(), "device-0005"), 0);
  }
  // Stores the CA chain that verification relies on. ASSERT_EQ leaves just this function when it
  // fails; the calling test carries on.
  void trust(const std::string& root, const std::string& sub) {
    ASSERT_EQ(XQ_InitCerts(nullptr, nullptr, nullptr, pki(root + ".pem").c_str(),
                           pki(sub + ".pem").c_str()), 0);
  }
  static std::string pki(const std::string& n) { return (pki_->path() / n).string(); }
  // A response whose signature value is key's over its texts (SM2 as r then s).
  std::string signedResponse(const CaResponse& r, const std::string& key, bool sm2) const {
    // What is signed is the text that caResponseSignedText builds from the fields, not the JSON
    // around them. The order of keys or the spacing of the envelope therefore has no influence on
    // the signature.
    const std::string text = caResponseSignedText(r);
    const std::string in = dir_.write("text", Bytes(text.begin(), text.end())).string();
    const std::string out = (dir_.path() / "sig").string();
    // SM2 hashes an identity of the signer together with the message, so distid has to equal the
    // identity the verifier uses. -rawin makes openssl do this hashing itself instead of expecting
    // a finished digest.
    run(sm2 ? "openssl pkeyutl -sign -rawin -digest sm3 -pkeyopt distid:1234567812345678 -inkey " +
                  pki(key + ".key") + " -in " + in + " -out " + out
            : "openssl dgst -sha256 -sign " + pki(key + ".key") + " -out " + out + " " + in);
    Bytes sig = readFile(out);
    if (sm2) {
      // The DER drops leading zeros (one signature in 128 has a short r or s);
      // the response carries both as 32 bytes, right-aligned.
      unsigned char rv[32], sv[32];
      int rl = 32, sl = 32;
      EXPECT_EQ(der_sm2_decode_Signature(sig.data(), static_cast<int>(sig.size()), rv, &rl, sv, &sl),
                0);
      // A short r of 31 bytes starts at index 1 and a short s of 31 bytes at index 33, each after
      // one zero. Copied to 0 and 32 instead, such a signature would fail to verify, and the test
      // would break only now and then.
      Bytes rs(64, 0);
      std::copy(rv, rv + rl, rs.begin() + (32 - rl));
      std::copy(sv, sv + sl, rs.begin() + (64 - sl));
      sig = rs;
    }
    return envelope(r, velacord::base64::encode(
                           std::string_view(reinterpret_cast<const char*>(sig.data()), sig.size())));
  }
  // The fields are joined without escaping, so they must not contain a quote or a backslash. The
  // signature has to stay the last value, because a test below cuts it out from the end.
  static std::string envelope(const CaResponse& r, const std::string& signature) {
    return "{\"respHead\":{\"transitionId\":\"" + r.transitionId + "\",\"resultCode\":\"" +
           r.resultCode + "\",\"resultMsg\":\"" + r.resultMsg + "\"},\"respBody\":{\"signCert\":\"" +
           r.signCert + "\",\"encCert\":\"" + r.encCert + "\",\"encKey\":\"" + r.encKey +
           "\"},\"signatureValue\":\"" + signature + "\"}";
  }

  static ScratchDir* pki_;
  ScratchDir dir_;
};

ScratchDir* CaResponseTest::pki_ = nullptr;

TEST(CaEnvelopeTest, SignedTextsCannotTakeEachOthersPlace) {
  CaResponse a, b;
  a.transitionId = "T1";
  a.resultMsg = "ok";
  b.transitionId = "T";
  b.resultCode = "1";
  b.resultMsg = "ok";
  // Each field is written as its length, a colon and its text, empty ones as "0:". Simply joined,
  // both responses would read "T1ok"; with the lengths, b gives "1:T1:12:ok0:0:0:", so text cannot
  // move from one field to the next under the same signature.
  EXPECT_EQ(caResponseSignedText(a), "2:T10:2:ok0:0:0:");
  EXPECT_NE(caResponseSignedText(a), caResponseSignedText(b));
}

TEST_F(CaResponseTest, TheSignatureIsTheIssuingCasOverTheResponse) {
  const CaResponse r{"T-7", "0", "issued", "U0lHTg==", "RU5D", "S0VZ", ""};
  // Differs from r in one certificate text alone, which must be enough to make r's signature fail.
  CaResponse changed = r;
  changed.signCert = "T1RIRVI=";
  const struct {
    const char *root, *sub, *key;
    // One chain signs with SM2 and the other with RSA over SHA-256. In both, the key is that of
    // the certificate passed as the second one to trust.
    bool sm2;
  } chains[] = {{"gm_root", "gm_sub", "gm_sub", true}, {"rsa_root", "rsa_leaf", "rsa_leaf", false}};
  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.sub);
    trust(chain.root, chain.sub);
    const std::string good = signedResponse(r, chain.key, chain.sm2);
    // The last :" opens the signature value. Adding 2 skips these two characters, and the 4 also
    // takes off the closing "} of the envelope: from a tail of :"AB"}, 6 characters long, 2
    // remain.
    const std::string value = good.substr(good.rfind(":\"") + 2, good.size() - good.rfind(":\"") - 4);
    const struct {
      std::string text;
      int status;
      int ok;
    } cases[] = {
        {good, 0, 1},
        // Another text under the same signature, a signature of another key, none at all.
        {envelope(changed, value), static_cast<int>(QZCA_CERT_SIGNATURE), 0},
        {signedResponse(r, chain.sm2 ? "gm_leaf" : "rsa_other", chain.sm2),
         static_cast<int>(QZCA_CERT_SIGNATURE), 0},
        {"{\"signatureValue\":\"c2lnbmF0dXJl\"}", static_cast<int>(QZCA_CERT_SIGNATURE), 0},
        {"{\"signatureValue\":\"c2ln*mF0\"}", static_cast<int>(QZCA_BASE64_BAD_INPUT), 0},
        {"{\"signatureValue\":\"\"}", static_cast<int>(QZCA_INVALID_ARG), 0},
        {"{\"respHead\":{}}", static_cast<int>(QZCA_INVALID_ARG), 0},
        {"garbage", static_cast<int>(QZCA_INVALID_ARG), 0},
    };
    for (const auto& c : cases) {
      // Starts at -1 so that the 0 expected after a failure must have been written by the call.
      int ok = -1;
      EXPECT_EQ(Internal_VerifyResponseCA(c.text, &ok), c.status) << c.text;
      EXPECT_EQ(ok, c.ok) << c.text;
      ok = -1;
      EXPECT_EQ(CallBack_NextCA(c.text, &ok), c.status) << c.text;
      EXPECT_EQ(ok, c.ok) << c.text;
    }
    // Only a verified response hands out its certificates and key.
    for (const bool verified : {false, true}) {
      int ok = -1;
      std::string sign = "-", enc = "-", key = "-";
      ::testing::internal::CaptureStdout();
      EXPECT_EQ(CallBack_ApplyCertificateCA(verified ? good : envelope(changed, value), &ok, &sign,
                                            &enc, &key),
                verified ? 0 : static_cast<int>(QZCA_CERT_SIGNATURE));
      // The trace line is expected for the refused response as well, so it is printed whatever the
      // verification gives.
      EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                "[Func=CallBack_ApplyCertificateCA,Line=40]\n");
      EXPECT_EQ(ok, verified ? 1 : 0);
      // After a refusal the buffers keep their markers; a caller never receives a certificate from
      // a response that failed to verify.
      EXPECT_EQ(sign, verified ? "U0lHTg==" : "-");
      EXPECT_EQ(enc, verified ? "RU5D" : "-");
      EXPECT_EQ(key, verified ? "S0VZ" : "-");
    }
  }
}

// Does not call trust, so the store made by SetUp holds no CA certificate. The signature value is
// decodable Base64, which leaves the missing certificate as the cause of the error, and ok must
// still come back as 0.
TEST_F(CaResponseTest, WithoutACaCertificateNothingVerifies) {
  int ok = -1;
  EXPECT_EQ(Internal_VerifyResponseCA("{\"signatureValue\":\"c2lnbmF0dXJl\"}", &ok),
            static_cast<int>(QZCA_FILE_OPEN));
  EXPECT_EQ(ok, 0);
}

// Success is 1 here, unlike the 0 of the parsers above.
TEST(CaEnvelopeTest, CreatingTheProtocolSucceeds) { EXPECT_EQ(Internal_CreateProtocolCA(), 1); }

TEST(CaEnvelopeTest, SettingsTakeAtMost384Bytes) {
  ASSERT_EQ(setServerURL("https://ca.example/api"), 0);
  EXPECT_STREQ(pGlobalServerURL, "https://ca.example/api");
  // 384 bytes are accepted and 385 refused. A refused or null value leaves the earlier setting as
  // it was, which the last two checks confirm. The settings are global and keep these values after
  // the test.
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
    // Fills the terminator's place too, so the zero found at index 40 must come from randomStr;
    // the buffer needs one byte more than the length asked for.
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
  // 56 different characters are enough to pass, so up to 6 of the 62 may be missing.
  EXPECT_GT(seen.size(), 55u);  // 2000 draws from 62 characters miss almost none
  char one[1] = {'X'};
  // Length 0 writes the terminator and nothing else, so one byte of room suffices.
  randomStr(one, 0);
  EXPECT_EQ(one[0], 0);
}

TEST(CaEnvelopeTest, RandomTextsComeFromTheCLibraryGenerator) {
  // The same seed gives the same text.
  char first[33], second[33];
  // srand sets a state shared by the whole process. No other code may draw from rand between the
  // seeding and the call, or the two texts would differ.
  std::srand(20270104);
  randomStr(first, 32);
  std::srand(20270104);
  randomStr(second, 32);
  EXPECT_STREQ(first, second);
  std::srand(20270105);
  randomStr(second, 32);
  EXPECT_STRNE(first, second);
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
    // Compares as many bytes as the case lists, so for the cases with an empty list the return
    // value is all that is tested.
    EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes.size()), c.bytes) << c.hex;
  }

  // bytes2hex adds to the text already in the buffer, so the buffer must begin as a terminated
  // string. The checks below build on one another, and their order matters.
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
  // Appending still works after the refusal: 6 characters, 4 more and the terminator take 11 of
  // the 12 bytes.
  EXPECT_EQ(bytes2hex(bytes, 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "0aff100aff");
}

}  // namespace
}  // namespace qzca
