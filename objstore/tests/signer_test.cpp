/*
 * Checks the digest helpers against published test vectors, and the request signer against a
 * canonical text and signature fixed in the test. The signer's steps are tested apart:
 * canonical_request gives the text to be signed, generate_auth returns the authorization value,
 * and sign puts the headers on the request. The signing time is part of the result, so a test that
 * expects an exact signature must hold a FixedClock while it signs.
 */
#include "objstore/signer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "objstore/digest_util.h"
#include "objstore/http.h"
#include "objstore/string_util.h"
#include "objstore/time_util.h"

namespace tarvo::obx::cppsdk {
namespace {

std::string hex(const std::string& bytes) {
  return StringUtil::hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Copies the lines in list order, so comparisons also check the order in which headers were added.
// A null list gives an empty vector.
std::vector<std::string> header_lines(const HttpRequest& request) {
  std::vector<std::string> lines;
  for (curl_slist* item = request.header_list(); item != nullptr; item = item->next) {
    lines.push_back(item->data);
  }
  return lines;
}

// Replaces the time source for as long as it lives. The time is static so that a lambda without
// captures can read it; all instances therefore share it, and only one should be alive at a time.
class FixedClock {
 public:
  explicit FixedClock(int64_t seconds) {
    // Set before the source is installed, so no reading can see an older value.
    _now = seconds;
    TimeUtil::set_now_source([] { return _now; });
  }
  ~FixedClock() { TimeUtil::set_now_source(nullptr); }

 private:
  static inline int64_t _now = 0;
};

TEST(SignerTest, HmacSha256MatchesRfc4231) {
  EXPECT_EQ(hex(hmac_sha256(std::string(20, '\x0b'), "Hi There")),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // Test case 6: a key longer than the block is hashed first.
  EXPECT_EQ(hex(hmac_sha256(std::string(131, '\xaa'),
                            "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(SignerTest, Md5MatchesRfc1321) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, digest] : vectors) {
    MD5Util* md5 = create_md5_util();
    // Fed in two pieces: the digest is incremental.
    std::string s = text;
    // "abc" is fed as "a" and "bc"; "a" as an empty piece and "a"; the empty text as two empty
    // pieces.
    md5->Update(s.data(), s.size() / 2);
    md5->Update(s.data() + s.size() / 2, s.size() - s.size() / 2);
    unsigned char out[16];
    md5->Final(out);
    destroy_md5_util(md5);
    EXPECT_EQ(StringUtil::hex(out, 16), digest) << text;
  }
}

// The canonical text was written out by hand from the request below and its
// signature computed with the openssl command line.
TEST(SignerTest, SignsAHandWrittenRequest) {
  FixedClock clock(1700000000);
  Credential credential{"AKTEST0123456789ABCDEFGHIJ", "0123456789abcdef0123456789abcdef", "tok/en"};
  DefaultSigner signer(credential, 1200);
  HttpRequest request;
  request.method = HTTP_GET;
  request.uri = "/bucket/a b/c.txt";
  request.host = "127.0.0.1:8080";
  // Given out of order: the canonical text sorts them, and acl keeps its equals sign although its
  // value is empty.
  request.parameters = {{"uploadId", "x y"}, {"partNumber", "3"}, {"acl", ""}};
  EXPECT_EQ(signer.canonical_request(request),
            "GET\n/bucket/a%20b/c.txt\nacl=&partNumber=3&uploadId=x%20y\n"
            "host:127.0.0.1%3A8080\nx-vkc-security-token:tok%2Fen");
  // The canonical text above already held the token line before this call adds the header. The
  // token is percent-encoded there but goes out raw in the header.
  signer.sign(request);
  EXPECT_EQ(header_lines(request),
            (std::vector<std::string>{
                "x-vkc-security-token:tok/en",
                "Authorization:vkc-auth-v1/AKTEST0123456789ABCDEFGHIJ/2023-11-14T22:13:20Z/1200/"
                "host;x-vkc-security-token/"
                "483b081d9ad24bb29412fe94a23b094f9ed7c5474e45a54c84f62c0d7e0e37d6"}));
}

TEST(SignerTest, CanonicalFormEdgeCases) {
  DefaultSigner signer(Credential{"ak", "sk", ""}, 1200);
  HttpRequest request;
  request.uri = "/";
  request.host = "h";
  // No parameters: an empty third line; an unset method reads UNKNOWN.
  EXPECT_EQ(signer.canonical_request(request), "UNKNOWN\n/\n\nhost:h");
  // A number that names no method reads the same as an unset one.
  request.method = 6;
  EXPECT_EQ(signer.canonical_request(request).substr(0, 8), "UNKNOWN\n");
  request.method = HTTP_PUT;
  // The whole name=value text sorts, so a=2 comes before ab=1; names and
  // values are signed trimmed.
  request.parameters = {{"ab", "1"}, {"a", "2"}, {" c ", " v "}};
  // The equals sign (0x3D) sorts before b (0x62). Had " c " been sorted untrimmed, its leading
  // space would have put it first.
  EXPECT_EQ(signer.canonical_request(request), "PUT\n/\na=2&ab=1&c=v\nhost:h");
  // The 60 given here takes the place of the constructor's 1200, and the request itself is left
  // unchanged.
  std::string auth = signer.generate_auth(request, 60);
  EXPECT_NE(auth.find("/60/host/"), std::string::npos) << auth;
  EXPECT_TRUE(header_lines(request).empty()) << "no token, no token header";
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
