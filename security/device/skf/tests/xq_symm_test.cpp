#include "security/device/skf/xq_symm.h"

#include <gtest/gtest.h>

#include <cstring>

#include "security/device/skf/qzca.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;

TEST(XqSymmTest, Sm3OfAbcIsTheStandardVector) {
  unsigned char digest[32];
  int len = 0;
  ASSERT_EQ(XQ_SM3(reinterpret_cast<const unsigned char*>("abc"), 3, digest, &len), 0);
  EXPECT_EQ(len, 32);
  EXPECT_EQ(hex(Bytes(digest, digest + 32)),
            "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
}

TEST(XqSymmTest, StreamingContextRoundTripsAndWipesItsKey) {
  const Bytes key(16, 7), iv(16, 9), plain(40, 0xA5);
  STRUCT_SYMMCONTEXT ctx;
  ASSERT_EQ(XQ_SymmInit(&ctx, 0x0402, key.data(), 16, iv.data(), 1), 0);
  Bytes cipher(64);
  int n = 64;
  ASSERT_EQ(XQ_SymmUpdate(&ctx, plain.data(), 40, cipher.data(), &n), 0);
  ASSERT_EQ(XQ_SymmFinal(&ctx, cipher.data(), &n), 0);
  EXPECT_EQ(n, 48);
  EXPECT_EQ(ctx.cipher, nullptr);
  EXPECT_EQ(Bytes(ctx.key, ctx.key + 32), Bytes(32, 0));

  Bytes one(48);
  int m = 48;
  ASSERT_EQ(XQ_SymmCompute(0x0402, key.data(), 16, iv.data(), 1, plain.data(), 40, one.data(), &m), 0);
  EXPECT_EQ(Bytes(one.begin(), one.begin() + m), Bytes(cipher.begin(), cipher.begin() + n));

  ASSERT_EQ(XQ_SymmInit(&ctx, 0x0402, key.data(), 16, iv.data(), 0), 0);
  Bytes back(64);
  int b = 64;
  ASSERT_EQ(XQ_SymmUpdate(&ctx, cipher.data(), 48, back.data(), &b), 0);
  ASSERT_EQ(XQ_SymmFinal(&ctx, back.data(), &b), 0);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + b), plain);
}

// Without an IV the context's cleared one is used: zeros, as the command line
// ciphers with an IV of zeros.
TEST(XqSymmTest, AContextWithoutAnIvHasOneOfZeros) {
  const Bytes key(16, 0x2B), plain(20, 0x61);
  testing::ScratchDir dir;
  const std::string in = dir.write("p", plain).string();
  for (const auto& [alg, name] : {std::pair{0x1402, "aes-128-cbc"}, std::pair{0x0403, "sm4-cfb"},
                                  std::pair{0x1405, "aes-128-ctr"}}) {
    SCOPED_TRACE(name);
    STRUCT_SYMMCONTEXT ctx;
    ASSERT_EQ(XQ_SymmInit(&ctx, alg, key.data(), 16, nullptr, 1), 0);
    EXPECT_EQ(Bytes(ctx.iv, ctx.iv + 16), Bytes(16, 0));
    Bytes cipher(64);
    int n = 64;
    ASSERT_EQ(XQ_SymmUpdate(&ctx, plain.data(), 20, cipher.data(), &n), 0);
    ASSERT_EQ(XQ_SymmFinal(&ctx, cipher.data(), &n), 0);
    const std::string reference = testing::run(std::string("openssl enc -") + name + " -K " +
                                               hex(key) + " -iv " + hex(Bytes(16, 0)) + " -in " +
                                               in + " | od -An -tx1 | tr -d ' \\n'");
    EXPECT_EQ(hex(Bytes(cipher.begin(), cipher.begin() + n)), reference);
  }
}

TEST(XqSymmTest, WrappersCheckTheirArguments) {
  const Bytes key(40, 1), iv(16, 2), data(32, 3);
  Bytes out(64);
  STRUCT_SYMMCONTEXT ctx{};
  EXPECT_EQ(XQ_SymmInit(nullptr, 0x1402, key.data(), 16, iv.data(), 1), QZCA_SYMM_ARG);
  EXPECT_EQ(XQ_SymmInit(&ctx, 0x1402, nullptr, 16, iv.data(), 1), QZCA_SYMM_ARG);
  EXPECT_EQ(XQ_SymmInit(&ctx, 0x1402, key.data(), -1, iv.data(), 1), QZCA_SYMM_KEY_LENGTH);
  EXPECT_EQ(XQ_SymmInit(&ctx, 0x1402, key.data(), 40, iv.data(), 1), QZCA_SYMM_KEY_LENGTH);
  EXPECT_EQ(XQ_SymmInit(&ctx, 0x1401, key.data(), 20, nullptr, 1), QZCA_SYMM_KEY_LENGTH);
  EXPECT_EQ(XQ_SymmInit(&ctx, 0x0406, key.data(), 16, iv.data(), 1), QZCA_SYMM_ARG);

  ASSERT_EQ(XQ_SymmInit(&ctx, 0x1405, key.data(), 16, iv.data(), 1), 0);
  int n = 31;
  EXPECT_EQ(XQ_SymmUpdate(&ctx, data.data(), 32, out.data(), &n), QZCA_SYMM_OUTPUT_SMALL);
  n = 64;
  EXPECT_EQ(XQ_SymmUpdate(&ctx, data.data(), 0, out.data(), &n), QZCA_SYMM_ARG);
  EXPECT_EQ(XQ_SymmUpdate(&ctx, data.data(), 32, nullptr, &n), QZCA_SYMM_ARG);
  n = 0;
  EXPECT_EQ(XQ_SymmFinal(&ctx, out.data(), &n), 0);
  EXPECT_EQ(XQ_SymmFinal(&ctx, out.data(), &n), QZCA_SYMM_ARG);  // already final

  n = 31;
  EXPECT_EQ(XQ_SymmCompute(0x1405, key.data(), 16, iv.data(), 1, data.data(), 32, out.data(), &n),
            QZCA_SYMM_OUTPUT_SMALL);
  // A key no cipher fits is reported before the output's room.
  n = 8;
  EXPECT_EQ(XQ_SymmCompute(0x1401, key.data(), 20, iv.data(), 1, data.data(), 32, out.data(), &n),
            QZCA_SYMM_KEY_LENGTH);
  n = 64;
  EXPECT_EQ(XQ_SymmCompute(0x1402, key.data(), -2, iv.data(), 1, data.data(), 32, out.data(), &n),
            QZCA_SYMM_KEY_LENGTH);
  // A wrong padding on decryption is a failure, not the engine's 0 read as success.
  n = 64;
  EXPECT_EQ(XQ_SymmCompute(0x1402, key.data(), 16, iv.data(), 0, data.data(), 32, out.data(), &n) != 0,
            true);
}

TEST(XqSymmTest, ComputeExAppendsAndChecksTheTag) {
  const Bytes key(32, 4), iv(12, 5), aad = {1, 2, 3}, plain(20, 6);
  for (int alg : {0x1406, 0x1407}) {
    SCOPED_TRACE(alg);
    Bytes sealed(36);
    int n = 35;
    EXPECT_EQ(XQ_SymmCompute_ex(alg, 1, key.data(), 32, iv.data(), 12, aad.data(), 3, plain.data(),
                                20, sealed.data(), &n),
              QZCA_SYMM_OUTPUT_SMALL);
    n = 36;
    ASSERT_EQ(XQ_SymmCompute_ex(alg, 1, key.data(), 32, iv.data(), 12, aad.data(), 3, plain.data(),
                                20, sealed.data(), &n),
              0);
    EXPECT_EQ(n, 36);
    Bytes open(20);
    int m = 20;
    ASSERT_EQ(XQ_SymmCompute_ex(alg, 0, key.data(), 32, iv.data(), 12, aad.data(), 3,
                                sealed.data(), 36, open.data(), &m),
              0);
    EXPECT_EQ(m, 20);
    EXPECT_EQ(open, plain);
    sealed[35] ^= 0x80;
    EXPECT_EQ(XQ_SymmCompute_ex(alg, 0, key.data(), 32, iv.data(), 12, aad.data(), 3,
                                sealed.data(), 36, open.data(), &m),
              QZCA_DIGEST_MISMATCH);
    EXPECT_EQ(XQ_SymmCompute_ex(alg, 0, key.data(), 32, iv.data(), 12, aad.data(), 3,
                                sealed.data(), 15, open.data(), &m),
              QZCA_SYMM_ARG);
  }
  Bytes out(64);
  int n = 64;
  EXPECT_EQ(XQ_SymmCompute_ex(0x1406, 1, nullptr, 32, iv.data(), 12, nullptr, 0, plain.data(), 20,
                              out.data(), &n),
            QZCA_SYMM_ARG);
  EXPECT_EQ(XQ_SymmCompute_ex(0x1406, 1, key.data(), -1, iv.data(), 12, nullptr, 0, plain.data(),
                              20, out.data(), &n),
            QZCA_SYMM_KEY_LENGTH);
  // Other codes run the one-shot engine, which reads a whole block of IV.
  const Bytes block_iv(16, 5);
  ASSERT_EQ(XQ_SymmCompute_ex(0x1405, 1, key.data(), 32, block_iv.data(), 16, nullptr, 0, plain.data(),
                              20, out.data(), &n),
            0);
  EXPECT_EQ(n, 20);
}

TEST(XqSymmTest, CmacTurnsTheEngineResultIntoStatus) {
  const Bytes key(16, 1), msg(5, 2);
  unsigned char mac[16];
  int len = 0;
  EXPECT_EQ(XQ_CMAC(key.data(), 16, msg.data(), 5, mac, &len), 0);
  EXPECT_EQ(len, 16);
  EXPECT_EQ(XQ_CMAC(key.data(), 15, msg.data(), 5, mac, &len), QZCA_SYMM_KEY_LENGTH);
  unsigned char random[8] = {};
  EXPECT_EQ(XQ_GenSymmKey(random, 8), 0);
  EXPECT_NE(Bytes(random, random + 8), Bytes(8, 0));
}

}  // namespace
}  // namespace qzca
