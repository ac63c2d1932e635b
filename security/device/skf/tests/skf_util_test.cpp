#include "security/device/skf/skf_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "security/device/skf/qzca.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;

TEST(Base64Test, EncodesAndDecodesRfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x80", "//6A"}};
  for (const auto& [plain, text] : vectors) {
    char out[16];
    int outLen = sizeof out;
    ASSERT_EQ(XQ_Base64_Encode(reinterpret_cast<const unsigned char*>(plain.data()),
                               static_cast<int>(plain.size()), out, &outLen),
              0);
    EXPECT_EQ(std::string(out), text);
    EXPECT_EQ(outLen, static_cast<int>(text.size()));
    unsigned char back[16];
    int backLen = sizeof back;
    ASSERT_EQ(XQ_Base64_Decode(text.data(), static_cast<int>(text.size()), back, &backLen), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), backLen), plain);
  }
}

TEST(Base64Test, ReportsSizesAndBadText) {
  const unsigned char three[3] = {1, 2, 3};
  char out[8];
  int outLen = 4;
  EXPECT_EQ(XQ_Base64_Encode(three, 3, out, &outLen), QZCA_BASE64_BUFFER_SMALL);
  EXPECT_EQ(outLen, 5);
  outLen = 8;
  EXPECT_EQ(XQ_Base64_Encode(three, 0, out, &outLen), 0);
  EXPECT_EQ(outLen, 8);

  unsigned char bytes[8];
  int len = 3;
  ASSERT_EQ(XQ_Base64_Decode("QQ==", 4, bytes, &len), 0);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(bytes[0], 'A');
  len = 2;
  EXPECT_EQ(XQ_Base64_Decode("QQ==", 4, bytes, &len), QZCA_BASE64_BUFFER_SMALL);
  EXPECT_EQ(len, 3);
  len = 8;
  ASSERT_EQ(XQ_Base64_Decode("Zm9v\r\nYmFy\n", 11, bytes, &len), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), len), "foobar");
  for (const char* bad : {"QQ=A", "Q===", "Zm9v\rYg==", "Zm 9v", "Zm9\x80", "Zm-_"}) {
    len = 8;
    EXPECT_EQ(XQ_Base64_Decode(bad, static_cast<int>(std::strlen(bad)), bytes, &len),
              QZCA_BASE64_BAD_INPUT)
        << bad;
  }
}

TEST(SkfUtilTest, Sm4CbcMatchesOpensslEnc) {
  testing::ScratchDir dir;
  const Bytes key(16, 0x11), iv(16, 0x22), plain = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto in = dir.write("p", plain);
  testing::run("openssl enc -sm4-cbc -K " + testing::hex(key) + " -iv " + testing::hex(iv) +
               " -in " + in.string() + " -out " + (dir.path() / "c").string());
  const Bytes expected = testing::readFile(dir.path() / "c");
  Bytes out(32);
  int n = 0;
  ASSERT_EQ(sm4_encrypt_cbc(key.data(), iv.data(), plain.data(), 16, out.data(), &n), 1);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + n), expected);
  Bytes back(48);
  ASSERT_EQ(sm4_decrypt_cbc(key.data(), iv.data(), out.data(), n, back.data(), &n), 1);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + n), plain);
  ASSERT_EQ(sm4_encrypt_ecb(key.data(), plain.data(), 16, out.data(), &n), 1);
  EXPECT_EQ(n, 32);
  ASSERT_EQ(sm4_decrypt_ecb(key.data(), out.data(), n, back.data(), &n), 1);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + n), plain);
}

TEST(SkfUtilTest, PrimesAreSafe) {
  BIGNUM* p = BN_new();
  BIGNUM* q = BN_new();
  ASSERT_EQ(PrimeRandomBigNumber(p, 256), 1);
  EXPECT_EQ(BN_num_bits(p), 256);
  EXPECT_EQ(BN_check_prime(p, nullptr, nullptr), 1);
  BN_rshift1(q, p);
  EXPECT_EQ(BN_check_prime(q, nullptr, nullptr), 1);
  ASSERT_EQ(RandomBigNumber(q, 128), 1);
  EXPECT_LE(BN_num_bits(q), 128);
  BN_free(p);
  BN_free(q);
  unsigned char buf[4] = {};
  EXPECT_EQ(XQ_Sof_GetRandom(buf, 4), 1);
}

}  // namespace
}  // namespace qzca
