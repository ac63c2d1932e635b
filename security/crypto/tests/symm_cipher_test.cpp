/*
 * Holds the symmetric cipher functions to outside references: block and stream modes to the
 * openssl command, GCM and CCM to Python's cryptography package. Inputs are mostly random, so
 * expected values are computed during the run rather than stored. The streaming interface goes
 * symm_init, then symm_update, then symm_final, with an int that carries the capacity in and the
 * byte count out; symm_compute does all of it in one call. The remaining tests pin the refusal
 * codes, the room each update needs, and the layout of AES_GCM_ENCRYPT.
 */
#include "security/crypto/symm_cipher.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "security/qzca_codes.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::run;
using testing::randomBytes;
using testing::ScratchDir;

// The AES codes name only the mode, so keyLen, in bytes, selects the key size. cliName must name
// the same size, or the two sides would run different ciphers.
struct StreamCase {
  int32_t alg;
  int keyLen;
  const char* cliName;
};

std::vector<StreamCase> streamCases() {
  return {
      {SYMM_SM4_ECB, 16, "sm4-ecb"},     {SYMM_SM4_CBC, 16, "sm4-cbc"},
      {SYMM_SM4_CFB, 16, "sm4-cfb"},     {SYMM_SM4_OFB, 16, "sm4-ofb"},
      {SYMM_SM4_CTR, 16, "sm4-ctr"},     {SYMM_AES_ECB, 16, "aes-128-ecb"},
      {SYMM_AES_ECB, 24, "aes-192-ecb"}, {SYMM_AES_ECB, 32, "aes-256-ecb"},
      {SYMM_AES_CBC, 16, "aes-128-cbc"}, {SYMM_AES_CBC, 24, "aes-192-cbc"},
      {SYMM_AES_CBC, 32, "aes-256-cbc"}, {SYMM_AES_CFB, 16, "aes-128-cfb"},
      {SYMM_AES_CFB, 32, "aes-256-cfb"}, {SYMM_AES_OFB, 24, "aes-192-ofb"},
      {SYMM_AES_OFB, 32, "aes-256-ofb"}, {SYMM_AES_CTR, 16, "aes-128-ctr"},
      {SYMM_AES_CTR, 32, "aes-256-ctr"},
  };
}

TEST(SymmCipherTest, StreamingModesMatchOpensslEnc) {
  ScratchDir dir;
  for (const StreamCase& c : streamCases()) {
    // Less than a block, exactly one, two and a part, and four whole ones. ECB and CBC pad these
    // to 16, 32, 48 and 80 bytes; the other modes keep the length.
    for (size_t len : {1u, 16u, 37u, 64u}) {
      SCOPED_TRACE(std::string(c.cliName) + " len " + std::to_string(len));
      const Bytes key = randomBytes(c.keyLen), iv = randomBytes(16), plain = randomBytes(len);
      const auto in = dir.write("plain", plain);
      // The command gets no IV for ECB, while symm_compute below is still handed one. The outputs
      // match only if ECB ignores it.
      const std::string ivArg = c.alg == SYMM_SM4_ECB || c.alg == SYMM_AES_ECB
                                    ? ""
                                    : " -iv " + hex(iv);
      // -K gives the key itself, so the tool derives nothing from a password and writes no salt
      // header; the file is the bare cipher text.
      run("openssl enc -" + std::string(c.cliName) + " -K " + hex(key) + ivArg + " -in " +
          in.string() + " -out " + (dir.path() / "cipher").string());
      const Bytes expected = testing::readFile(dir.path() / "cipher");

      // Padding adds at most one block of 16 bytes, as it does for the 64-byte input.
      Bytes out(len + 16);
      int outLen = static_cast<int>(out.size());
      ASSERT_EQ(symm_compute(c.alg, key.data(), c.keyLen, iv.data(), 1, plain.data(),
                             static_cast<int>(len), out.data(), &outLen),
                1);
      out.resize(outLen);
      EXPECT_EQ(hex(out), hex(expected));

      Bytes back(expected.size() + 16);
      int backLen = static_cast<int>(back.size());
      ASSERT_EQ(symm_compute(c.alg, key.data(), c.keyLen, iv.data(), 0, expected.data(),
                             static_cast<int>(expected.size()), back.data(), &backLen),
                1);
      back.resize(backLen);
      EXPECT_EQ(back, plain);
    }
  }
}

TEST(SymmCipherTest, CbcOfOneBlockGainsAFullPaddingBlock) {
  const Bytes key = randomBytes(16), iv = randomBytes(16), plain = randomBytes(16);
  SymmState* s = nullptr;
  ASSERT_EQ(symm_init(&s, SYMM_AES_CBC, key.data(), 16, iv.data(), 1), 1);
  Bytes out(32);
  int n = 32;
  ASSERT_EQ(symm_update(s, plain.data(), 16, out.data(), &n), 1);
  // n goes in as the count already written, 16, and the final block is added behind it in the same
  // buffer, which makes 32.
  ASSERT_EQ(symm_final(s, out.data(), &n), 1);
  EXPECT_EQ(n, 32);

  ASSERT_EQ(symm_init(&s, SYMM_AES_CBC, key.data(), 16, iv.data(), 0), 1);
  Bytes back(48);
  int m = 48;
  // Decrypting holds the last block back, so this gives 16 of the 32 bytes. The final step finds
  // that the held block is all padding and adds nothing.
  ASSERT_EQ(symm_update(s, out.data(), 32, back.data(), &m), 1);
  ASSERT_EQ(symm_final(s, back.data(), &m), 1);
  back.resize(m);
  EXPECT_EQ(back, plain);
}

// Without an IV a fresh context ciphers with its cleared one, in every mode.
TEST(SymmCipherTest, MissingIvCiphersWithZeros) {
  // 40 bytes are two blocks and a half, so chaining from one block to the next is compared too.
  // CBC pads them to 48, within the 64 bytes of room.
  const Bytes key = randomBytes(16), zeros(16, 0), plain = randomBytes(40);
  for (int32_t alg : {SYMM_SM4_CBC, SYMM_SM4_CFB, SYMM_SM4_OFB, SYMM_SM4_CTR, SYMM_AES_CBC,
                      SYMM_AES_CFB, SYMM_AES_OFB, SYMM_AES_CTR}) {
    SCOPED_TRACE(alg);
    Bytes withZeros(64), withNone(64);
    int a = 64, b = 64;
    ASSERT_EQ(symm_compute(alg, key.data(), 16, zeros.data(), 1, plain.data(), 40,
                           withZeros.data(), &a), 1);
    ASSERT_EQ(symm_compute(alg, key.data(), 16, nullptr, 1, plain.data(), 40, withNone.data(), &b),
              1);
    // The lengths must agree before either buffer is compared up to its own length.
    ASSERT_EQ(a, b);
    EXPECT_EQ(Bytes(withNone.begin(), withNone.begin() + b),
              Bytes(withZeros.begin(), withZeros.begin() + a));
  }
}

TEST(SymmCipherTest, RefusesBadArguments) {
  const Bytes key = randomBytes(32), iv = randomBytes(16), data = randomBytes(32);
  SymmState* s = nullptr;
  // AES takes keys of 16, 24 or 32 bytes; 20 is none of them.
  EXPECT_EQ(symm_init(&s, SYMM_AES_ECB, key.data(), 20, nullptr, 1), QZCA_SYMM_KEY_LENGTH);
  EXPECT_EQ(symm_init(&s, 0x0406, key.data(), 16, iv.data(), 1), QZCA_SYMM_ARG);
  // 32 bytes suit AES, but SM4 has only 16-byte keys.
  EXPECT_EQ(symm_init(&s, SYMM_SM4_CBC, key.data(), 32, iv.data(), 1), QZCA_SYMM_KEY_LENGTH);
  EXPECT_EQ(symm_init(&s, SYMM_AES_CBC, nullptr, 16, iv.data(), 1), QZCA_SYMM_ARG);
  EXPECT_EQ(symm_init(nullptr, SYMM_AES_CBC, key.data(), 16, iv.data(), 1), QZCA_SYMM_ARG);
  // None of the refused calls may have stored a state.
  EXPECT_EQ(s, nullptr);
  // The one-shot runs the init first: its refusal comes before the update's.
  Bytes sink(64);
  int sinkLen = 64;
  EXPECT_EQ(symm_compute(SYMM_AES_CBC, key.data(), 20, iv.data(), 1, data.data(), 0, sink.data(),
                         &sinkLen),
            QZCA_SYMM_KEY_LENGTH);
  EXPECT_EQ(symm_compute(SYMM_AES_CBC, key.data(), 16, iv.data(), 1, data.data(), 0, sink.data(),
                         &sinkLen),
            QZCA_SYMM_ARG);

  // Every mode needs at least the input's length.
  ASSERT_EQ(symm_init(&s, SYMM_AES_CTR, key.data(), 16, iv.data(), 1), 1);
  Bytes out(64);
  int n = 31;
  EXPECT_EQ(symm_update(s, data.data(), 32, out.data(), &n), QZCA_SYMM_OUTPUT_SMALL);
  n = 0;
  EXPECT_EQ(symm_update(s, data.data(), 0, out.data(), &n), QZCA_SYMM_ARG);
  // The same state goes on working after two refused updates, so a refusal does not spoil it.
  n = 32;
  EXPECT_EQ(symm_update(s, data.data(), 32, out.data(), &n), 1);
  symm_free(s);

  ASSERT_EQ(symm_init(&s, SYMM_SM4_CBC, key.data(), 16, iv.data(), 1), 1);
  n = 6;
  ASSERT_EQ(symm_update(s, data.data(), 7, out.data(), &n), QZCA_SYMM_OUTPUT_SMALL);
  // Seven bytes of room are required although nothing comes out: the capacity is measured against
  // the input's length even when the bytes are only buffered.
  n = 7;
  ASSERT_EQ(symm_update(s, data.data(), 7, out.data(), &n), 1);
  EXPECT_EQ(n, 0);  // held back until the block fills
  // The count is an input as well, the bytes written so far, so a negative one is refused. The
  // state survives, and the next call succeeds.
  int count = -1;
  EXPECT_EQ(symm_final(s, out.data(), &count), QZCA_SYMM_ARG);
  count = 0;
  EXPECT_EQ(symm_final(s, out.data(), &count), 1);
  // The 7 held bytes and 9 bytes of padding make one block.
  EXPECT_EQ(count, 16);
}

// Block modes give out whole blocks, buffered bytes of earlier updates
// included, and decrypting keep the last whole block back: the capacity must
// hold the input's length and what the update gives out.
TEST(SymmCipherTest, BlockModeUpdatesNeedRoomForWhatTheyGiveOut) {
  // One symm_update call: capacity goes in through the length argument, result is the expected
  // return value.
  struct Step {
    int inLen;
    int capacity;
    int result;
    int produced;  // when the result is 1
  };
  // The steps run in order on one state, so bytes held by one step count in the next.
  struct Case {
    const char* name;
    int32_t alg;
    int encrypt;
    std::vector<Step> steps;
  };
  const int kSmall = QZCA_SYMM_OUTPUT_SMALL;
  // In the third case 7 bytes are held and 9 more complete a block, so 16 bytes of room are needed
  // although the input is only 9. The two refused tries take in nothing, or the last step would
  // not give exactly 16. Decrypting, 32 bytes in give 16 out and keep 16. The next 16 push that
  // block out and are held in turn, and then a single byte is enough to release a whole block. In
  // the last case 5 + 11 bytes fill a block that is still held until more input arrives.
  const std::vector<Case> cases = {
      {"one block into a buffer of its size", SYMM_AES_CBC, 1, {{16, 16, 1, 16}}},
      {"a part block is held back", SYMM_SM4_CBC, 1, {{7, 7, 1, 0}, {16, 16, 1, 16}}},
      {"a held part block completes with the next input",
       SYMM_AES_ECB,
       1,
       {{7, 7, 1, 0}, {9, 9, kSmall, 0}, {9, 15, kSmall, 0}, {9, 16, 1, 16}}},
      {"below the input's length", SYMM_AES_CBC, 1, {{15, 14, kSmall, 0}, {15, 15, 1, 0}}},
      {"decrypting keeps the last block back",
       SYMM_AES_CBC,
       0,
       {{32, 32, 1, 16}, {16, 16, 1, 16}, {1, 1, kSmall, 0}, {1, 15, kSmall, 0}, {1, 16, 1, 16}}},
      {"decrypting a part block", SYMM_SM4_ECB, 0, {{5, 5, 1, 0}, {11, 11, 1, 0}, {16, 16, 1, 16}}},
  };
  const Bytes key = randomBytes(16), iv = randomBytes(16), data = randomBytes(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymmState* s = nullptr;
    ASSERT_EQ(symm_init(&s, c.alg, key.data(), 16, iv.data(), c.encrypt), 1);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      // The buffer is exactly as large as the capacity passed, with no slack behind it.
      Bytes out(static_cast<size_t>(step.capacity));
      int n = step.capacity;
      ASSERT_EQ(symm_update(s, data.data(), step.inLen, out.data(), &n), step.result);
      // The count is compared only after success; this test does not fix what a refusal leaves in
      // it.
      if (step.result == 1) EXPECT_EQ(n, step.produced);
    }
    symm_free(s);
  }
}

TEST(SymmCipherTest, BadPaddingFailsFinal) {
  // A text enciphered without padding whose last plain byte is 0 cannot unpad.
  ScratchDir dir;
  const Bytes key = randomBytes(16), iv = randomBytes(16), zeros(32, 0);
  const auto in = dir.write("plain", zeros);
  // -nopad encrypts the 32 zero bytes as they are. Valid padding ends in a byte from 1 to 16, so
  // the final zero cannot be taken for one.
  run("openssl enc -aes-128-cbc -nopad -K " + hex(key) + " -iv " + hex(iv) + " -in " +
      in.string() + " -out " + (dir.path() / "cipher").string());
  const Bytes text = testing::readFile(dir.path() / "cipher");
  Bytes out(48);
  int n = 48;
  // Failed padding gives 0, unlike the argument errors above, which have codes of their own.
  EXPECT_EQ(symm_compute(SYMM_AES_CBC, key.data(), 16, iv.data(), 0, text.data(), 32, out.data(),
                         &n),
            0);
}

// All lengths are in bytes. The cases vary the IV length as well, with 7, 12 and 13 for CCM and 12
// and 16 for GCM.
struct AeadCase {
  int32_t alg;
  int keyLen;
  int ivLen;
  size_t aadLen;
  size_t textLen;
};

TEST(SymmCipherTest, GcmAndCcmMatchPythonCryptography) {
  const AeadCase cases[] = {
      {SYMM_AES_GCM, 16, 12, 0, 0},  {SYMM_AES_GCM, 24, 12, 20, 33}, {SYMM_AES_GCM, 32, 16, 5, 64},
      {SYMM_AES_CCM, 16, 13, 0, 1},  {SYMM_AES_CCM, 24, 7, 9, 40},   {SYMM_AES_CCM, 32, 12, 16, 17},
  };
  for (const AeadCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.alg) + "/" + std::to_string(c.keyLen) + "/" +
                 std::to_string(c.textLen));
    const Bytes key = randomBytes(c.keyLen), iv = randomBytes(c.ivLen),
                aad = randomBytes(c.aadLen), plain = randomBytes(c.textLen);
    const std::string cls = c.alg == SYMM_AES_GCM ? "AESGCM" : "AESCCM";
    // The script prints cipher text and tag as one hex string. The quotes around the last two
    // arguments keep an empty one in place; without them the shell would drop it and the four-way
    // unpacking would fail. An empty AAD is passed on as None.
    const std::string expected =
        run("python3 -c \"from cryptography.hazmat.primitives.ciphers.aead import " + cls +
            "; import sys; k,n,a,p=(bytes.fromhex(x) for x in sys.argv[1:]); "
            "sys.stdout.write(" + cls + "(k).encrypt(n,p,a or None).hex())\" " + hex(key) + " " +
            hex(iv) + " '" + hex(aad) + "' '" + hex(plain) + "'");

    // The extra byte keeps the buffer from being empty when textLen is 0.
    Bytes out(c.textLen + 1), tag(16);
    // Starting from 0 shows that this function uses the length only as output, not as a capacity
    // the way symm_compute does.
    int outLen = 0;
    ASSERT_EQ(symm_compute_gcm_ccm(c.alg, 1, key.data(), c.keyLen, iv.data(), c.ivLen, aad.data(),
                                   static_cast<int>(c.aadLen), plain.data(),
                                   static_cast<int>(c.textLen), out.data(), &outLen, tag.data()),
              1);
    out.resize(outLen);
    EXPECT_EQ(hex(out) + hex(tag), expected);

    Bytes back(c.textLen + 1);
    int backLen = 0;
    ASSERT_EQ(symm_compute_gcm_ccm(c.alg, 0, key.data(), c.keyLen, iv.data(), c.ivLen,
                                   aad.data(), static_cast<int>(c.aadLen), out.data(), outLen,
                                   back.data(), &backLen, tag.data()),
              1);
    back.resize(backLen);
    EXPECT_EQ(back, plain);

    Bytes badTag = tag;
    // One changed bit in the tag must make decryption return 0, with key, IV, AAD and text all
    // unchanged.
    badTag[5] ^= 0x10;
    EXPECT_EQ(symm_compute_gcm_ccm(c.alg, 0, key.data(), c.keyLen, iv.data(), c.ivLen,
                                   aad.data(), static_cast<int>(c.aadLen), out.data(), outLen,
                                   back.data(), &backLen, badTag.data()),
              0);
  }
  Bytes key = randomBytes(16), tag(16), out(4);
  int n = 0;
  // A mode without a tag is refused. The key buffer merely stands in for IV and text, as the call
  // stops at the algorithm.
  EXPECT_EQ(symm_compute_gcm_ccm(SYMM_AES_CBC, 1, key.data(), 16, key.data(), 12, nullptr, 0,
                                 key.data(), 4, out.data(), &n, tag.data()),
            QZCA_INVALID_ARG);
  // Called directly, the GCM function answers a 20-byte key with -1.
  EXPECT_EQ(aes_gcm_encrypt_ex(key.data(), 20, key.data(), 12, nullptr, 0, key.data(), 4,
                               out.data(), &n, tag.data()),
            -1);
}

TEST(SymmCipherTest, StoreScrambleLayout) {
  const Bytes key = randomBytes(32), plain = randomBytes(10);
  // 10 bytes of text and a 16-byte tag make 26, so a capacity of 25 is refused.
  Bytes out(26);
  int n = 25;
  EXPECT_EQ(AES_GCM_ENCRYPT(key.data(), plain.data(), 10, out.data(), &n), QZCA_BUFFER_SMALL);
  n = 26;
  ASSERT_EQ(AES_GCM_ENCRYPT(key.data(), plain.data(), 10, out.data(), &n), 1);
  EXPECT_EQ(n, 26);
  // The layout is AES-256-GCM with IV = key[0..11] and AAD = key[0..3].
  const Bytes iv(key.begin(), key.begin() + 12), aad(key.begin(), key.begin() + 4);
  const std::string expected =
      run("python3 -c \"from cryptography.hazmat.primitives.ciphers.aead import AESGCM; "
          "import sys; k,n,a,p=(bytes.fromhex(x) for x in sys.argv[1:]); "
          "sys.stdout.write(AESGCM(k).encrypt(n,p,a).hex())\" " +
          hex(key) + " " + hex(iv) + " " + hex(aad) + " " + hex(plain));
  EXPECT_EQ(hex(out), expected);

  Bytes back(10);
  // 26 bytes less the tag leave 10 of text, so 9 is one too few.
  int m = 9;
  EXPECT_EQ(AES_GCM_DECRYPT(key.data(), out.data(), 26, back.data(), &m), QZCA_BUFFER_SMALL);
  m = 10;
  ASSERT_EQ(AES_GCM_DECRYPT(key.data(), out.data(), 26, back.data(), &m), 1);
  EXPECT_EQ(back, plain);
  // Byte 3 is in the cipher text, so the tag no longer matches and the result is 0.
  out[3] ^= 1;
  m = 10;
  EXPECT_EQ(AES_GCM_DECRYPT(key.data(), out.data(), 26, back.data(), &m), 0);
  // 15 bytes cannot even hold the tag, which counts as a bad argument rather than a failed check.
  EXPECT_EQ(AES_GCM_DECRYPT(key.data(), out.data(), 15, back.data(), &m), QZCA_INVALID_ARG);
  EXPECT_EQ(AES_GCM_ENCRYPT(nullptr, plain.data(), 10, out.data(), &n), QZCA_INVALID_ARG);
}

}  // namespace
}  // namespace qzca
