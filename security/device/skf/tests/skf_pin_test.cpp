#include "security/device/skf/skf_pin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "security/device/skf/tests/store_fixture.h"
#include "security/device/skf/skf_util.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::hex;
using testing::readFile;
using testing::StoreTest;

constexpr const char* kPin = "pin-1234";
constexpr const char* kWrongPin = "pin-0000";
constexpr const char* kName = "pin-box";

class PinTest : public StoreTest {
 protected:
  std::filesystem::path file(const char* name = kName) const {
    char path[kStorePathCapacity];
    EXPECT_EQ(Internal_GetConfusionContainerName(name, path), 0);
    return path;
  }
  void writeFile(const Bytes& b, const char* name = kName) const {
    std::ofstream(file(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Offset of a record's value in a file's bytes.
  static size_t valueOffset(const Bytes& f, uint32_t tag) {
    for (size_t pos = 0; pos + 8 <= f.size();) {
      uint32_t t = 0, len = 0;
      std::memcpy(&t, f.data() + pos, 4);
      std::memcpy(&len, f.data() + pos + 4, 4);
      if (t == tag) return pos + 8;
      pos += 8 + len;
    }
    ADD_FAILURE() << "no record " << std::hex << tag;
    return 0;
  }
  uint32_t left(const char* name = kName) const {
    uint32_t limit = 0, l = 0;
    EXPECT_EQ(XQ_Skf_GetUserPINInfo(name, &limit, &l), 0);
    return l;
  }
};

// The file as the format says, checked with the command line: the mark and the
// information record and nothing else, the salt under SM4-CBC keyed by the
// first 16 bytes of SHA-256 of the PIN, SM3 of the salt beside it.
TEST_F(PinTest, TheSaltIsUnderSm4KeyedByTheFirstHalfOfSha256OfThePin) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kName, kPin), 0);
  unsigned char salt[16];
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin, salt), 0);
  const Bytes f = readFile(file());
  ASSERT_EQ(f.size(), 8u + 22 + 8 + 84);
  const size_t info = valueOffset(f, kTagInfo);
  ASSERT_EQ(info, 38u);
  const std::string key =
      testing::run("printf '%s' " + std::string(kPin) + " | openssl dgst -sha256 -r | cut -c1-32")
          .substr(0, 32);
  const std::string in = dir_.write("salt", Bytes(salt, salt + 16)).string();
  const std::string wrapped = testing::run(
      "openssl enc -sm4-cbc -e -K " + key + " -iv " +
      hex(Bytes(PIN_EXT_IVEC, PIN_EXT_IVEC + 16)) + " -in " + in + " | od -An -tx1 | tr -d ' \\n'");
  EXPECT_EQ(wrapped, hex(Bytes(f.begin() + info + 12, f.begin() + info + 44)));
  unsigned char digest[32];
  sm3(salt, 16, digest);
  EXPECT_EQ(hex(Bytes(digest, digest + 32)), hex(Bytes(f.begin() + info + 44, f.begin() + info + 76)));
  // A right PIN writes nothing.
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), 0);
  EXPECT_EQ(readFile(file()), f);
}

// Files of the format written elsewhere open and stay as they are.
TEST_F(PinTest, AStoredContainerOpensAndIsLeftAsItIs) {
  for (const char* fixture : {"legacy_sm2.container", "legacy_rsa.container", "legacy_ecc.container"}) {
    SCOPED_TRACE(fixture);
    installContainer(kName, fixture);
    const Bytes before = readFile(file());
    unsigned char salt[16];
    ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin, salt), 0);
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kWrongPin), QZCA_PIN_WRONG);
    EXPECT_EQ(left(), 4u);
    // Only the retries left changed.
    const Bytes after = readFile(file());
    ASSERT_EQ(after.size(), before.size());
    const size_t info = valueOffset(before, kTagInfo);
    for (size_t i = 0; i < before.size(); ++i)
      if (i < info + 80 || i >= info + 84) EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
}

// A PIN change protects the same salt under the new PIN and sets the retries
// back: bytes 12 to 83 of the information record change, nothing else, also
// on a container that wrong PINs locked.
TEST_F(PinTest, APinChangeRewritesOnlyTheProtectedSaltAndTheRetries) {
  installContainer(kName, "legacy_sm2.container");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kWrongPin), QZCA_PIN_WRONG);
  EXPECT_EQ(left(), 0u);
  unsigned char salt[16];
  {
    Container c;
    ASSERT_EQ(c.load(kName), 0);
    ASSERT_EQ(Internal_UnwrapSalt(c, kPin, salt), 0);
  }
  const Bytes before = readFile(file());
  EXPECT_EQ(XQ_Skf_ModifyUserPIN(kName, kWrongPin, "new-pin-1"), QZCA_PIN_WRONG);
  EXPECT_EQ(readFile(file()), before);
  ASSERT_EQ(XQ_Skf_ModifyUserPIN(kName, kPin, "new-pin-1"), 0);
  EXPECT_EQ(left(), 5u);
  const Bytes after = readFile(file());
  ASSERT_EQ(after.size(), before.size());
  const size_t info = valueOffset(before, kTagInfo);
  for (size_t i = 0; i < before.size(); ++i)
    if (i < info + 12 || i >= info + 44) {
      if (i >= info + 80 && i < info + 84) continue;
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), QZCA_PIN_WRONG);
  unsigned char opened[16];
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, "new-pin-1", opened), 0);
  EXPECT_EQ(Bytes(opened, opened + 16), Bytes(salt, salt + 16));
}

// A damaged salt or digest fails every PIN check as a wrong PIN, and counts
// (the padding block after the salt is not looked at); records of other tags
// are passed over by the lookups.
TEST_F(PinTest, ADamagedSaltFailsThePinCheckAndOtherRecordsAreSkipped) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kName, kPin), 0);
  const Bytes good = readFile(file());
  const size_t info = valueOffset(good, kTagInfo);
  for (size_t i = info + 12; i < info + 76; ++i) {
    if (i == info + 28) i = info + 44;
    Bytes bad = good;
    bad[i] ^= 0x01;
    writeFile(bad);
    EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), QZCA_PIN_WRONG) << "byte " << i;
    EXPECT_EQ(left(), 4u) << "byte " << i;
  }
  Bytes more = good;
  more.insert(more.begin(), {0x99, 0x30, 0x30, 0x0C, 2, 0, 0, 0, 'x', 'y'});
  more.insert(more.end(), {0x20, 0x30, 0x30, 0x0C, 1, 0, 0, 0, 'z'});
  writeFile(more);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), 0);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kWrongPin), QZCA_PIN_WRONG);
  EXPECT_EQ(left(), 4u);
  // Both stay where they were.
  const Bytes now = readFile(file());
  EXPECT_EQ(Bytes(now.begin(), now.begin() + 10), Bytes(more.begin(), more.begin() + 10));
  EXPECT_EQ(Bytes(now.end() - 9, now.end()), Bytes(more.end() - 9, more.end()));
}

}  // namespace
}  // namespace qzca
