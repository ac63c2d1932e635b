#include "security/device/skf/skf_pin.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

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

// The file as the format says, checked with other tools: scrypt by Python's
// hashlib over the seal's salt and cost, SM4-CBC by the openssl command line,
// SM3 of the salt beside it.
TEST_F(PinTest, TheSaltIsUnderScryptOfThePinAtTheFilesCost) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kName, kPin), 0);
  unsigned char salt[16];
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin, salt), 0);
  const Bytes f = readFile(file());
  const size_t seal = valueOffset(f, kTagSeal), info = valueOffset(f, kTagInfo);
  ASSERT_EQ(seal + 56, f.size());
  EXPECT_EQ(f[seal], 1);      // version
  EXPECT_EQ(f[seal + 1], 1);  // scrypt
  EXPECT_EQ(f[seal + 2], kPinKdfMinLogN);
  EXPECT_EQ(f[seal + 3], 8);
  EXPECT_EQ(f[seal + 4], 2);
  const std::string key = testing::runPython(
      "import hashlib,sys\n"
      "sys.stdout.write(hashlib.scrypt(b'pin-1234', salt=bytes.fromhex(sys.argv[1]), n=1024, "
      "r=8, p=2, dklen=16).hex())\n",
      hex(Bytes(f.begin() + seal + 8, f.begin() + seal + 24)));
  const std::string in = dir_.write("salt", Bytes(salt, salt + 16)).string();
  const std::string wrapped = testing::run(
      "openssl enc -sm4-cbc -e -K " + key + " -iv " +
      hex(Bytes(PIN_EXT_IVEC, PIN_EXT_IVEC + 16)) + " -in " + in + " | od -An -tx1 | tr -d ' \\n'");
  EXPECT_EQ(wrapped, hex(Bytes(f.begin() + info + 12, f.begin() + info + 44)));
  unsigned char digest[32];
  sm3(salt, 16, digest);
  EXPECT_EQ(hex(Bytes(digest, digest + 32)), hex(Bytes(f.begin() + info + 44, f.begin() + info + 76)));
  // The older form's key does not open it.
  unsigned char legacy[16];
  ASSERT_EQ(Internal_PINReduction(kPin, f.data() + info + 12, legacy), 0);
  EXPECT_NE(Bytes(legacy, legacy + 16), Bytes(salt, salt + 16));
}

TEST_F(PinTest, TheCostIsASettingWithinTheFormatsRange) {
  setPinKdfCost(5);
  EXPECT_EQ(pinKdfCost(), kPinKdfMinLogN);
  setPinKdfCost(40);
  EXPECT_EQ(pinKdfCost(), kPinKdfMaxLogN);
  setPinKdfCost(11);
  ASSERT_EQ(XQ_Skf_CreateContainer("eleven", kPin), 0);
  setPinKdfCost(kPinKdfMinLogN);
  ASSERT_EQ(XQ_Skf_CreateContainer("ten", kPin), 0);
  // Each file is read at its own cost.
  EXPECT_EQ(readFile(file("eleven"))[valueOffset(readFile(file("eleven")), kTagSeal) + 2], 11);
  EXPECT_EQ(XQ_Skf_CheckUserPIN("eleven", kPin), 0);
  EXPECT_EQ(XQ_Skf_CheckUserPIN("ten", kPin), 0);
  EXPECT_EQ(XQ_Skf_CheckUserPIN("eleven", kWrongPin), QZCA_PIN_WRONG);
}

TEST_F(PinTest, AContainerOfTheOlderFormOpensAndIsWrappedAnew) {
  installContainer(kName, "legacy_sm2.container");
  const Bytes old = readFile(file());
  const size_t info = valueOffset(old, kTagInfo);
  // It is the older form: one SHA-256 of the PIN opens it, and it has no seal.
  unsigned char salt[16], digest[32];
  ASSERT_EQ(Internal_PINReduction(kPin, old.data() + info + 12, salt), 0);
  sm3(salt, 16, digest);
  ASSERT_EQ(Bytes(digest, digest + 32), Bytes(old.begin() + info + 44, old.begin() + info + 76));
  Container c;
  ASSERT_EQ(c.parse(old.data(), old.size()), 0);
  ASSERT_FALSE(c.sealed());

  // A wrong PIN costs a retry and leaves the form.
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kWrongPin), QZCA_PIN_WRONG);
  EXPECT_EQ(left(), 4u);
  ASSERT_EQ(c.load(kName), 0);
  EXPECT_FALSE(c.sealed());
  // The right one opens it and wraps the same salt anew.
  unsigned char opened[16];
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin, opened), 0);
  EXPECT_EQ(Bytes(opened, opened + 16), Bytes(salt, salt + 16));
  ASSERT_EQ(c.load(kName), 0);
  EXPECT_TRUE(c.sealed());
  const Bytes now = readFile(file());
  unsigned char legacy[16];
  ASSERT_EQ(Internal_PINReduction(kPin, now.data() + valueOffset(now, kTagInfo) + 12, legacy), 0);
  EXPECT_NE(Bytes(legacy, legacy + 16), Bytes(salt, salt + 16));
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kName, kPin, opened), 0);
  EXPECT_EQ(Bytes(opened, opened + 16), Bytes(salt, salt + 16));
  // A right PIN does not give the retry back.
  EXPECT_EQ(left(), 4u);
}

// Every byte of a container, flipped: reported as damage or a broken record,
// never as a wrong PIN, and no retry goes.
TEST_F(PinTest, DamageAnywhereIsReportedAndCostsNoRetry) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kName, kPin), 0);
  const Bytes good = readFile(file());
  const size_t info = valueOffset(good, kTagInfo);
  for (size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    bad[i] ^= 0x01;
    writeFile(bad);
    const int r = XQ_Skf_CheckUserPIN(kName, kPin);
    EXPECT_TRUE(r == QZCA_DIGEST_MISMATCH || r == QZCA_RECORD_MISSING) << "byte " << i << ": " << r;
    // The salt area and the counters in particular.
    if (i >= info && i < info + kInfoRecordLength) {
      EXPECT_EQ(r, QZCA_DIGEST_MISMATCH) << "byte " << i;
      uint32_t limit = 0, l = 0;
      EXPECT_EQ(XQ_Skf_GetUserPINInfo(kName, &limit, &l), QZCA_DIGEST_MISMATCH) << "byte " << i;
    }
    EXPECT_EQ(readFile(file()), bad) << "byte " << i;
  }
  writeFile(good);
  EXPECT_EQ(left(), 5u);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), 0);
}

TEST_F(PinTest, ASealOfAnotherFormIsNotRead) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kName, kPin), 0);
  const Bytes good = readFile(file());
  const size_t seal = valueOffset(good, kTagSeal);
  // A whole file (its digest right) of a later version, or of a cost beyond the
  // format that would take all memory to check.
  for (const auto& [offset, value] : {std::pair<size_t, unsigned char>{0, 2}, {1, 2}, {2, 40},
                                      {3, 200}, {4, 0}}) {
    Bytes other = good;
    other[seal + offset] = value;
    unsigned int n = 0;
    EVP_Digest(other.data(), other.size() - 32, other.data() + other.size() - 32, &n, EVP_sha256(),
               nullptr);
    writeFile(other);
    EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), QZCA_DECODE) << offset;
    unsigned char alg = 0;
    uint32_t bits = 0;
    EXPECT_EQ(XQ_Skf_GetAlgorithmInfo(kName, &alg, &bits), QZCA_DECODE) << offset;
  }
  // A seal that is not the last record, or a record no container has.
  Bytes moved = good;
  moved.insert(moved.end(), {0x01, 0x30, 0x30, 0x0C, 0, 0, 0, 0});
  writeFile(moved);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), QZCA_DIGEST_MISMATCH);
  Bytes stray = good;
  stray.insert(stray.begin(), {0x99, 0x30, 0x30, 0x0C, 0, 0, 0, 0});
  writeFile(stray);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kName, kPin), QZCA_DIGEST_MISMATCH);
}

}  // namespace
}  // namespace qzca
