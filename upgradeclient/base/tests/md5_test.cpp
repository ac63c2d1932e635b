/*
 * Checks the MD5 class and the file digest built on it against published vectors and against each
 * other. The vector table gives fixed answers for short inputs; for files of other sizes, the
 * in-memory digest of the same bytes is the expected value.
 */
#include "upgradeclient/base/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace md5_comm {
namespace {

// The test suite of RFC 1321, appendix A.5.
const std::pair<std::string, std::string> kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321Vectors) {
  for (const auto& [input, digest] : kRfc1321) {
    MD5 whole;
    whole.update(input.data(), input.size());
    EXPECT_EQ(whole.toString(), digest) << '"' << input << '"';
    // Byte by byte crosses every block boundary.
    MD5 bytes;
    for (char c : input) bytes.update(&c, 1);
    EXPECT_EQ(bytes.toString(), digest) << '"' << input << '"';
  }
}

// Taking a digest must leave the running state untouched: "a", a digest, then "bc" has to end at
// the digest of "abc".
TEST(Md5Test, UpdatesAfterADigestContinueTheInput) {
  MD5 md5;
  md5.update("a", 1);
  EXPECT_EQ(md5.toString(), "0cc175b9c0f1b6a831c399e269772661");
  md5.update("bc", 2);
  EXPECT_EQ(md5.toString(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Test, HexIsLowerCaseHighHalfFirst) {
  // 0x0f checks that a leading zero is kept, and 0xa5 that the high half is written first.
  const uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(MD5::bytesToHexString(bytes, 4), "000fa5ff");
}

TEST(Md5Test, FileDigest) {
  std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / ("md5_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A file that cannot be opened gives an empty text, unlike an empty file, which gives the digest
  // of no bytes (the case of 0 copies below).
  EXPECT_EQ(FileDigest((dir / "missing").string()), "");
  // This vector is 80 characters long, so 13 copies make 1,040 bytes: one full block and 16 bytes
  // of a second.
  std::string content = kRfc1321[6].first;
  // Sizes around the 1,024-byte read block.
  for (int copies : {0, 1, 13, 14}) {
    std::string data;
    for (int i = 0; i < copies; ++i) data += content;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(dir / "file", std::ios::binary) << data;
    MD5 expected;
    expected.update(data.data(), data.size());
    EXPECT_EQ(FileDigest((dir / "file").string()), expected.toString()) << copies;
  }
  std::ofstream(dir / "file", std::ios::binary | std::ios::trunc) << content;
  EXPECT_EQ(FileDigest((dir / "file").string()), kRfc1321[6].second);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace md5_comm
