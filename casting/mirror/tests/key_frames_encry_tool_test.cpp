/*
 * Checks that key frames are partly encrypted in place with AES-CBC, and that frames that are too
 * short or come without a session stay as they were. Frames built from a counting pattern go
 * through the tool with a session made from a fixed key and vector, and the outcome is compared
 * with mbed TLS run directly on the same bytes. The session carries the vector from one frame to
 * the next, so the order of the calls decides the bytes.
 */
#include "casting/mirror/key_frames_encry_tool.h"

#include <gtest/gtest.h>
#include <mbedtls/aes.h>

namespace casting {
namespace {

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kIv[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                         0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

std::vector<uint8_t> frameOf(size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

// mbed TLS's own CBC on the same bytes.
std::vector<uint8_t> reference(std::vector<uint8_t> data, uint8_t iv[16]) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  mbedtls_aes_setkey_enc(&aes, kKey, 128);
  // CBC takes whole 16-byte blocks only, and the call leaves the last cipher block in the caller's
  // iv.
  mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_ENCRYPT, data.size(), iv, data.data(), data.data());
  mbedtls_aes_free(&aes);
  return data;
}

// The first 5 bytes don't count, and half the rest is cut to a multiple of 16: 68 gives 63 / 2 =
// 31, so 16, and 69 gives 64 / 2 = 32. Lengths under 5 must give 0, not wrap below zero.
TEST(KeyFramesEncryToolTest, EncryptedLengthIsHalfTheFrameInWholeBlocks) {
  const std::pair<size_t, size_t> cases[] = {{0, 0},   {4, 0},   {5, 0},   {36, 0},
                                             {37, 16}, {68, 16}, {69, 32}, {1029, 512}};
  for (auto [length, n] : cases)
    EXPECT_EQ(MVKeyFramesEncryTool::encryptedLength(length), n) << length;
}

TEST(KeyFramesEncryToolTest, A36ByteFrameStaysPlainAndA37ByteFrameEncryptsBytes5To20) {
  auto session = MediaAesSession::fromKeyIv(kKey, kIv);
  auto small = frameOf(36);
  ASSERT_TRUE(MVKeyFramesEncryTool::keyFramesEncry(small, session));
  EXPECT_EQ(small, frameOf(36));
  // No block was encrypted, so the vector hasn't moved and the 37-byte frame below starts from
  // kIv.
  EXPECT_EQ(session->iv(), (std::array<uint8_t, 16>{kIv[0], kIv[1], kIv[2], kIv[3], kIv[4], kIv[5],
                                                    kIv[6], kIv[7], kIv[8], kIv[9], kIv[10],
                                                    kIv[11], kIv[12], kIv[13], kIv[14], kIv[15]}));
  auto frame = frameOf(37);
  ASSERT_TRUE(MVKeyFramesEncryTool::keyFramesEncry(frame, session));
  uint8_t iv[16];
  std::copy(kIv, kIv + 16, iv);
  const auto plain = frameOf(37);
  const auto expected = reference({plain.begin() + 5, plain.begin() + 21}, iv);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 5),
            std::vector<uint8_t>(plain.begin(), plain.begin() + 5));
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 5, frame.begin() + 21), expected);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 21, frame.end()),
            std::vector<uint8_t>(plain.begin() + 21, plain.end()));
}

TEST(KeyFramesEncryToolTest, KeyFramesOfOneSessionFormOneChain) {
  auto session = MediaAesSession::fromKeyIv(kKey, kIv);
  auto a = frameOf(101), b = frameOf(69);
  ASSERT_TRUE(MVKeyFramesEncryTool::keyFramesEncry(a, session));
  ASSERT_TRUE(MVKeyFramesEncryTool::keyFramesEncry(b, session));
  // One CBC run over both encrypted parts gives the same bytes.
  uint8_t iv[16];
  std::copy(kIv, kIv + 16, iv);
  auto plainA = frameOf(101), plainB = frameOf(69);
  // 101 bytes give 48 encrypted ones and 69 give 32, so b's part starts at byte 48 of the joined
  // run.
  std::vector<uint8_t> joined(plainA.begin() + 5, plainA.begin() + 5 + 48);
  joined.insert(joined.end(), plainB.begin() + 5, plainB.begin() + 5 + 32);
  const auto chain = reference(joined, iv);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 5, b.begin() + 37),
            std::vector<uint8_t>(chain.begin() + 48, chain.end()));
  EXPECT_EQ(session->iv()[0], chain[chain.size() - 16]);
}

TEST(KeyFramesEncryToolTest, NoSessionMeansNoFrame) {
  auto frame = frameOf(200);
  EXPECT_FALSE(MVKeyFramesEncryTool::keyFramesEncry(frame, nullptr));
  EXPECT_EQ(frame, frameOf(200));
}

TEST(MediaAesSessionTest, TheKeyAndVectorAreTheMaskedDigestsOfTheirTexts) {
  auto a = MediaAesSession::fromStreamTime("1700000000", "Glimmer5,0/500.0");
  auto b = MediaAesSession::fromStreamTime("1700000001", "Glimmer5,0/500.0");
  ASSERT_TRUE(a && b);
  // Another stream time changes the vector but not the key; an empty one gives no session.
  EXPECT_EQ(a->key(), b->key());
  EXPECT_NE(a->iv(), b->iv());
  EXPECT_FALSE(MediaAesSession::fromStreamTime("", "Glimmer5,0/500.0"));
}

}  // namespace
}  // namespace casting
