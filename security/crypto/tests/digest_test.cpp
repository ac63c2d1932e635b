/*
 * Checks the digest, CMAC and PKCS#5 padding functions. Hashes and MACs are computed over random
 * messages and compared as lower-case hex with what the openssl command prints for the same bytes,
 * passed to it through a scratch file. Padding needs no outside reference: a message is padded,
 * joined back together and unpadded, and hand-made blocks then break one padding rule at a time.
 * Refusals are matched by exact return code, since callers see those values.
 */
#include "security/crypto/digest.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "security/crypto/pkcs5_padding.h"
#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;
using testing::randomBytes;
using testing::ScratchDir;

// Trailing newlines and spaces go first, or the last word would come out empty. A line without a
// space is returned whole, because npos + 1 wraps to 0.
std::string lastWord(const std::string& line) {
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s.substr(s.find_last_of(' ') + 1);
}

TEST(DigestTest, HashMessageMatchesOpensslDgst) {
  ScratchDir dir;
  const struct {
    int id;
    const char* cli;
    int len;
  } cases[] = {{kDigestMd5, "md5", 16}, {kDigestSha1, "sha1", 20},
               {kDigestSha256, "sha256", 32}, {kDigestSm3, "sm3", 32}};
  for (const auto& c : cases) {
    for (size_t n : {0u, 3u, 200u}) {
      SCOPED_TRACE(std::string(c.cli) + " " + std::to_string(n));
      const Bytes msg = randomBytes(n);
      const auto f = dir.write("msg", msg);
      const std::string expected = lastWord(run("openssl dgst -" + std::string(c.cli) + " " +
                                                f.string()));
      // 32 bytes hold the longest digest in the table. Cutting to outLen keeps the unused tail of
      // a 16- or 20-byte digest out of the hex.
      Bytes out(32);
      int outLen = 0;
      ASSERT_EQ(HashMessage(c.id, msg.data(), static_cast<int>(n), out.data(), &outLen), 1);
      ASSERT_EQ(outLen, c.len);
      out.resize(outLen);
      EXPECT_EQ(hex(out), expected);
      if (c.id == kDigestSm3) {
        Bytes sm3(32);
        ASSERT_EQ(SM3(msg.data(), static_cast<int>(n), sm3.data()), 1);
        EXPECT_EQ(hex(sm3), expected);
      }
    }
  }
  Bytes out(32);
  int outLen = 0;
  EXPECT_EQ(HashMessage(675, out.data(), 1, out.data(), &outLen), -1);  // SHA-224
}

TEST(DigestTest, CmacMatchesOpensslMac) {
  for (int keyLen : {16, 24, 32}) {
    for (size_t n : {0u, 16u, 41u}) {
      SCOPED_TRACE(std::to_string(keyLen) + " " + std::to_string(n));
      const Bytes key = randomBytes(keyLen), msg = randomBytes(n);
      ScratchDir dir;
      const auto f = dir.write("msg", msg);
      std::string expected = run("openssl mac -cipher AES-" + std::to_string(keyLen * 8) +
                                 "-CBC -macopt hexkey:" + hex(key) + " -in " + f.string() +
                                 " CMAC");
      // The command ends its output with a newline and may print upper-case hex, while hex() gives
      // lower case.
      expected.erase(expected.find_last_not_of("\n") + 1);
      for (char& ch : expected) ch = static_cast<char>(std::tolower(ch));
      Bytes mac(16);
      int macLen = 0;
      ASSERT_EQ(CMAC_Message(key.data(), keyLen, msg.data(), static_cast<int>(n), mac.data(),
                             &macLen),
                1);
      EXPECT_EQ(macLen, 16);
      EXPECT_EQ(hex(mac), expected);
    }
  }
  Bytes key = randomBytes(20), mac(16);
  int macLen = 0;
  // 20 bytes is not an AES key size, so the key is refused before any MAC counts.
  EXPECT_EQ(CMAC_Message(key.data(), 20, key.data(), 20, mac.data(), &macLen),
            QZCA_SYMM_KEY_LENGTH);
}

TEST(Pkcs5PaddingTest, PadsAndUnpads) {
  const struct {
    int inLen;
    int whole;
    int pad;
  } cases[] = {{0, 0, 16}, {5, 0, 11}, {16, 16, 16}, {33, 32, 15}};
  for (const auto& c : cases) {
    // The spare byte keeps in.data() non-null when inLen is 0; a null input returns
    // QZCA_PAD_MISSING, as checked below.
    Bytes in = randomBytes(static_cast<size_t>(c.inLen) + 1), last(16);
    int whole = -1;
    ASSERT_EQ(pkcs5_padding(16, in.data(), c.inLen, last.data(), &whole), 0);
    EXPECT_EQ(whole, c.whole);
    // For 33 bytes, 32 stay in whole blocks and one goes to last[0], leaving last[1] to last[15]
    // as fifteen bytes of value 15. A full 16-byte input gains a whole block of 16s.
    for (int i = 16 - c.pad; i < 16; ++i) EXPECT_EQ(last[i], c.pad);
    Bytes joined(in.begin(), in.begin() + c.whole);
    joined.insert(joined.end(), last.begin(), last.end());
    int plain = -1;
    ASSERT_EQ(pkcs5_unpadding(16, joined.data(), static_cast<int>(joined.size()), &plain), 0);
    EXPECT_EQ(plain, c.inLen);
  }
  // Sixteen 4s are a validly padded block, so each refusal below comes from its one change: a
  // length of 15, a pad count of 0, a count of 17, or a 3 among the last four bytes.
  Bytes block(16, 4);
  int plain = 0;
  EXPECT_EQ(pkcs5_unpadding(16, block.data(), 15, &plain), QZCA_PAD_LENGTH);
  block[15] = 0;
  EXPECT_EQ(pkcs5_unpadding(16, block.data(), 16, &plain), QZCA_PAD_BAD);
  block[15] = 17;
  EXPECT_EQ(pkcs5_unpadding(16, block.data(), 16, &plain), QZCA_PAD_BAD);
  block[15] = 4;
  block[13] = 3;
  EXPECT_EQ(pkcs5_unpadding(16, block.data(), 16, &plain), QZCA_PAD_BAD);
  EXPECT_EQ(pkcs5_unpadding(16, nullptr, 16, &plain), QZCA_PAD_MISSING);
  EXPECT_EQ(pkcs5_padding(16, nullptr, 0, block.data(), &plain), QZCA_PAD_MISSING);
}

}  // namespace
}  // namespace qzca
