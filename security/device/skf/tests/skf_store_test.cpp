/*
 * Exercises the file store end to end: containers guarded by a PIN with a retry counter, and
 * labelled data files whose content is scrambled and checked by a digest. Names are turned into
 * paths under the global store path, so tests can read the raw bytes, damage or resize them, and
 * call the library again to see which code it answers. Both kinds of file are a run of records, a
 * 32-bit little-endian tag and length followed by the value, and many offsets below are sums over
 * that layout. The later tests go down to the record, scramble and scatter functions that the file
 * calls rest on.
 */
#include "security/device/skf/skf_store.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_pin.h"
#include "platform/channels/testing/allocation_limit.h"
#include "security/device/skf/tests/store_fixture.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::readFile;
using testing::StoreTest;

// Both PINs have eight characters; the creation test shows that seven are refused.
constexpr const char* kPin = "pin-1234";
constexpr const char* kOtherPin = "pin-5678";
constexpr const char* kContainer = "container-a";

// Gives the path a container name maps to without creating the file, so it also serves to check
// that a file is absent. It uses EXPECT because ASSERT cannot return from a function that has a
// result.
std::filesystem::path containerPath(const char* name) {
  char path[kStorePathCapacity];
  EXPECT_EQ(Internal_GetConfusionContainerName(name, path), 0);
  return path;
}

// The same for data files, which have their own name scramble: one name gives different paths here
// and in containerPath.
std::filesystem::path dataPath(const char* name) {
  char path[kStorePathCapacity];
  EXPECT_EQ(XQ_Skf_GetConfusionFileName(name, path), 0);
  return path;
}

// Reads the counter without a PIN, so asking does not cost a retry. The limit is checked on the
// way because it must stay 5 whatever happens to the retries left.
uint32_t retriesLeft(const char* name) {
  uint32_t limit = 0, left = 0;
  EXPECT_EQ(XQ_Skf_GetUserPINInfo(name, &limit, &left), 0);
  EXPECT_EQ(limit, 5u);
  return left;
}

bool contains(const Bytes& hay, const std::string& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

bool contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST_F(StoreTest, FileNamesAreRepeatedScramblesOfTheName) {
  // The reference repeats SHA-1, Base64 and the "+/=" substitution in Python.
  const auto reference = [](const std::string& name, int rounds) {
    // The name is passed in single quotes through the shell, so test names must not contain one.
    // The result is written without a newline and can be compared as it is.
    return testing::run(
        "python3 -c \"import hashlib,base64,sys; s=sys.argv[1]\n"
        "for _ in range(int(sys.argv[2])): s=base64.b64encode(hashlib.sha1(s.encode()).digest())"
        ".decode().replace('+','t').replace('/','a').replace('=','b')\n"
        "sys.stdout.write(s)\" '" +
        name + "' " + std::to_string(rounds));
  };
  for (const char* name : {"container-a", "x", "a much longer name with spaces.CERT1"}) {
    const std::string c = containerPath(name).filename().string();
    const std::string d = dataPath(name).filename().string();
    // Ten rounds for containers and seven for data files keep the two from colliding under the
    // same name.
    EXPECT_EQ(c, reference(name, 10));
    EXPECT_EQ(d, reference(name, 7));
    for (const std::string& s : {c, d}) {
      // SHA-1 gives 20 bytes, which Base64 turns into 28 characters, the last of them a "=" that
      // the substitution makes a "b".
      EXPECT_EQ(s.size(), 28u);
      EXPECT_EQ(s.find_first_of("+/="), std::string::npos);
    }
    EXPECT_EQ(containerPath(name).parent_path().string() + "/", std::string(pGlobalDevicePath));
  }
  char path[kStorePathCapacity];
  EXPECT_EQ(Internal_GetConfusionContainerName("", path), QZCA_INVALID_ARG);
  EXPECT_EQ(XQ_Skf_GetConfusionFileName(nullptr, path), QZCA_INVALID_ARG);
}

TEST_F(StoreTest, CreatedContainerHoldsItsMarkAndInformationRecord) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  const Bytes file = readFile(containerPath(kContainer));
  // The mark and the information record.
  ASSERT_EQ(file.size(), 8u + 22 + 8 + 84);
  // Tag 0x0C303001 and length 22, both stored low byte first.
  const Bytes head1 = {0x01, 0x30, 0x30, 0x0C, 22, 0, 0, 0};
  EXPECT_TRUE(std::equal(head1.begin(), head1.end(), file.begin()));
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 30), std::string(22, 'F'));
  const Bytes head2 = {0x03, 0x30, 0x30, 0x0C, 84, 0, 0, 0};
  EXPECT_TRUE(std::equal(head2.begin(), head2.end(), file.begin() + 30));
  // The information value starts at 8 + 22 + 8 = 38: the mark's header and value, then its own
  // header.
  const unsigned char* info = file.data() + 38;
  EXPECT_EQ(info[0], 2);
  EXPECT_EQ(info[1], 0xF0);
  EXPECT_EQ(info[6], 6);
  EXPECT_EQ(info[7], 9);
  EXPECT_EQ(info[76], 5);
  // Offset 80 holds the retries left, the field a wrong PIN lowers; it starts at the full 5.
  EXPECT_EQ(info[80], 5);

  unsigned char alg = 0;
  // The outputs start with values other than the expected ones, so a call that leaves them
  // untouched fails the checks.
  uint32_t bits = 1;
  ASSERT_EQ(XQ_Skf_GetAlgorithmInfo(kContainer, &alg, &bits), 0);
  EXPECT_EQ(alg, kContainerAlgNone);
  EXPECT_EQ(bits, 0u);
  int flag = -1, locked = -1;
  uint32_t counter = 1;
  ASSERT_EQ(XQ_Skf_GetContainerStatus(kContainer, &flag, &locked, &counter), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(counter, 0u);
  // Marking the container as used raises its counter from 0 to 1.
  ASSERT_EQ(XQ_Skf_ModifyContainerStatus(kContainer, kStatusUsed), 0);
  ASSERT_EQ(XQ_Skf_GetContainerStatus(kContainer, &flag, &locked, &counter), 0);
  EXPECT_EQ(counter, 1u);

  // Neither the PIN nor the salt sits in the file in the clear.
  unsigned char salt[16];
  // The right PIN hands out the real salt, which is then searched for in the raw file.
  ASSERT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin, salt), 0);
  EXPECT_FALSE(contains(readFile(containerPath(kContainer)), std::string(kPin)));
  EXPECT_FALSE(contains(readFile(containerPath(kContainer)), Bytes(salt, salt + 16)));
}

TEST_F(StoreTest, CreationRefusesShortPinsAndExistingContainers) {
  EXPECT_EQ(XQ_Skf_CreateContainer(kContainer, "1234567"), QZCA_PIN_INVALID);
  EXPECT_EQ(XQ_Skf_CreateContainer(kContainer, nullptr), QZCA_PIN_INVALID);
  // The PIN is checked before the file is made, so a refused creation leaves nothing that would
  // block the next one.
  EXPECT_FALSE(std::filesystem::exists(containerPath(kContainer)));
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  const Bytes before = readFile(containerPath(kContainer));
  EXPECT_EQ(XQ_Skf_CreateContainer(kContainer, kOtherPin), QZCA_CONTAINER_EXISTS);
  // Creating over an existing container must not touch it: replacing the file would lose what it
  // holds.
  EXPECT_EQ(readFile(containerPath(kContainer)), before);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, "1234567"), QZCA_PIN_INVALID);
  EXPECT_EQ(XQ_Skf_CheckUserPIN("missing", kPin), QZCA_CONTAINER_OPEN);

  EXPECT_EQ(XQ_Skf_DeleteContainer(kContainer), 0);
  EXPECT_FALSE(std::filesystem::exists(containerPath(kContainer)));
  // Deleting what is already gone succeeds, so callers need not check first.
  EXPECT_EQ(XQ_Skf_DeleteContainer(kContainer), 0);
}

TEST_F(StoreTest, WrongPinsLockTheContainerUntilUnlocked) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  // Five wrong PINs take the counter through 4, 3, 2, 1 and 0.
  for (int i = 4; i >= 0; --i) {
    EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kOtherPin), QZCA_PIN_WRONG);
    EXPECT_EQ(retriesLeft(kContainer), static_cast<uint32_t>(i));
  }
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kOtherPin), QZCA_PIN_WRONG);
  // A sixth wrong PIN must leave the unsigned counter at 0; one more subtraction would wrap it to
  // 4294967295 and open the lock.
  EXPECT_EQ(retriesLeft(kContainer), 0u);
  int flag = 0, locked = 0;
  uint32_t counter = 0;
  ASSERT_EQ(XQ_Skf_GetContainerStatus(kContainer, &flag, &locked, &counter), 0);
  EXPECT_EQ(locked, 1);

  // Unlocking takes no PIN and sets the counter back to the limit.
  ASSERT_EQ(XQ_Sof_UnLockPIN(kContainer), 0);
  EXPECT_EQ(retriesLeft(kContainer), 5u);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kOtherPin), QZCA_PIN_WRONG);
  // A right PIN in an ordinary check does not restore the retries.
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin), 0);
  EXPECT_EQ(retriesLeft(kContainer), 4u);
}

TEST_F(StoreTest, APinChangeTakesTheOldPinAndSetsTheRetriesBack) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  // A wrong old PIN in a change counts like a failed check, so changing the PIN gives no free
  // guesses.
  EXPECT_EQ(XQ_Sof_ModifyUserPIN(kContainer, kOtherPin, "new-pin-1"), QZCA_PIN_WRONG);
  EXPECT_EQ(retriesLeft(kContainer), 4u);
  EXPECT_EQ(XQ_Sof_ModifyUserPIN(kContainer, kPin, "short"), QZCA_PIN_INVALID);
  EXPECT_EQ(XQ_Sof_ModifyUserPIN(kContainer, nullptr, kOtherPin), QZCA_PIN_INVALID);
  EXPECT_EQ(XQ_Sof_ModifyUserPIN("missing", kPin, kOtherPin), QZCA_CONTAINER_OPEN);
  ASSERT_EQ(XQ_Sof_ModifyUserPIN(kContainer, kPin, kOtherPin), 0);
  // A successful change sets the counter from 4 back to 5, unlike an ordinary right check.
  EXPECT_EQ(retriesLeft(kContainer), 5u);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin), QZCA_PIN_WRONG);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kOtherPin), 0);
}

TEST_F(StoreTest, TopLayerPinOperationsNameTheUsersContainer) {
  char name[kContainerNameCapacity];
  // The top layer takes a user name and derives the container name itself, so the container must
  // be created under that derived name for the calls below to find it.
  ASSERT_EQ(XQ_Skf_GetContainerName("alice", name), 0);
  ASSERT_EQ(XQ_Skf_CreateContainer(name, kPin), 0);
  EXPECT_EQ(XQ_ModifyUserPIN("alice", kOtherPin, "new-pin-1"), QZCA_PIN_WRONG);
  // The counter of the derived container dropped, which proves that both layers reach the same
  // file.
  EXPECT_EQ(retriesLeft(name), 4u);
  EXPECT_EQ(XQ_UnLockPIN("alice"), 0);
  EXPECT_EQ(retriesLeft(name), 5u);
  EXPECT_EQ(XQ_ModifyUserPIN("alice", kPin, kOtherPin), 0);
  EXPECT_EQ(XQ_Skf_CheckUserPIN(name, kOtherPin), 0);
  EXPECT_EQ(XQ_UnLockPIN("bob"), QZCA_CONTAINER_OPEN);
}

TEST_F(StoreTest, DataFilesRoundTripWithLabel) {
  const std::string text = "-----BEGIN CERTIFICATE----- not really";
  const Bytes data(text.begin(), text.end());
  ASSERT_EQ(XQ_Sof_WriteFile("c.CERT1", "signCert", data.data(), static_cast<int>(data.size())), 0);
  const Bytes file = readFile(dataPath("c.CERT1"));
  // Four headers of 8 bytes, then label 32, length 4, digest 32, and a data value of 192 cover
  // bytes, the text and a 16-byte tag. For the 38 characters here that is 346 bytes.
  EXPECT_EQ(file.size(), 4 * 8 + 32 + 4 + 32 + 192 + data.size() + 16);
  EXPECT_FALSE(contains(file, text));

  Bytes out(data.size());
  char label[32];
  std::memset(label, 'x', sizeof label);
  int len = static_cast<int>(out.size()) - 1;
  EXPECT_EQ(XQ_Sof_ReadFile("c.CERT1", label, out.data(), &len), QZCA_BUFFER_SMALL);
  // A buffer one byte short is refused with len still at the capacity passed in, 37; the needed
  // size is not reported.
  EXPECT_EQ(len, static_cast<int>(data.size()) - 1);
  len = static_cast<int>(out.size());
  ASSERT_EQ(XQ_Sof_ReadFile("c.CERT1", label, out.data(), &len), 0);
  EXPECT_EQ(out, data);
  EXPECT_EQ(std::string(label, 8), "signCert");
  // The label comes back without a terminator, so a caller must bound it or clear its buffer
  // beforehand.
  EXPECT_EQ(label[8], 'x');

  ASSERT_EQ(XQ_WriteFile("notes", data.data(), 3), 0);
  // The length is both input and output: it has to hold the capacity before each read.
  len = 3;
  ASSERT_EQ(XQ_ReadFile("notes", out.data(), &len), 0);
  EXPECT_EQ(len, 3);
  ASSERT_EQ(XQ_DeleteFile("notes"), 0);
  EXPECT_EQ(XQ_ReadFile("notes", out.data(), &len), QZCA_FILE_OPEN);
  // As with containers, deleting a missing data file is a success.
  EXPECT_EQ(XQ_DeleteFile("notes"), 0);
  EXPECT_EQ(XQ_WriteFile("notes", nullptr, 3), QZCA_INVALID_ARG);
  EXPECT_EQ(XQ_WriteFile("notes", data.data(), 0), QZCA_INVALID_ARG);
  EXPECT_EQ(XQ_ReadFile("c.CERT1", out.data(), nullptr), QZCA_INVALID_ARG);
}

TEST_F(StoreTest, EveryChangedByteOfTheDataIsNoticed) {
  const Bytes data = {'s', 'e', 'c', 'r', 'e', 't', ' ', 'd', 'a', 't', 'a'};
  ASSERT_EQ(XQ_WriteFile("f", data.data(), static_cast<int>(data.size())), 0);
  const auto path = dataPath("f");
  const Bytes good = readFile(path);
  // The data record is the file's last: its header, cover, cipher text and tag.
  // Cover bytes outside the 32 that hold the data key are filler nobody reads.
  const size_t cipherStart = good.size() - (data.size() + 16);
  // Bytes 40 to 91 are the length and digest records.
  const size_t lengthStart = 8 + 32, digestEnd = lengthStart + 8 + 4 + 8 + 32;
  // With 11 data bytes the file has 319 bytes: cipher text at 292 to 302 and tag at 303 to 318.
  // For the label record and the cover no fixed result is demanded, just that a successful read
  // returns the right data.
  for (size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    // Flipping one bit guarantees that the byte differs from the original, which writing a fixed
    // value would not.
    bad[i] ^= 0x01;
    std::filesystem::remove(path);
    {
      // The inner block closes the stream, so that all bytes are in the file before it is read.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bad.data()), bad.size());
    }
    Bytes out(data.size());
    int len = static_cast<int>(out.size());
    const int r = XQ_ReadFile("f", out.data(), &len);
    if (i >= lengthStart && i < digestEnd) EXPECT_NE(r, 0) << "byte " << i;
    // A changed tag leaves the text as it was, which its digest then confirms.
    if (i >= cipherStart && i < good.size() - 16) EXPECT_EQ(r, QZCA_DIGEST_MISMATCH) << "byte " << i;
    if (i >= good.size() - 16) EXPECT_EQ(r, 0) << "byte " << i;
    // Whatever is read back is the data itself.
    if (r == 0) EXPECT_EQ(out, data) << "byte " << i;
  }
}

TEST_F(StoreTest, ADamagedReadStillGivesTheStoredLength) {
  const Bytes data = {'s', 'e', 'c', 'r', 'e', 't'};
  ASSERT_EQ(XQ_WriteFile("g", data.data(), static_cast<int>(data.size())), 0);
  const auto path = dataPath("g");
  Bytes bad = readFile(path);
  bad[bad.size() - 17] ^= 0x01;  // the cipher text's last byte, just before the tag
  std::filesystem::remove(path);
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bad.data()), bad.size());
  }
  // Five spare bytes keep the capacity, 11, apart from the stored length, 6, so the check on len
  // shows which one was returned.
  Bytes out(data.size() + 5);
  int len = static_cast<int>(out.size());
  EXPECT_EQ(XQ_ReadFile("g", out.data(), &len), QZCA_DIGEST_MISMATCH);
  EXPECT_EQ(len, static_cast<int>(data.size()));
}

// A container or data file that memory cannot hold cannot be opened: the call answers its code.
// No size is refused before that, past 2^31 bytes too.
TEST_F(StoreTest, AFileTooLargeToHoldCannotBeOpened) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  const Bytes data = {'d'};
  ASSERT_EQ(XQ_WriteFile("large", data.data(), 1), 0);
  // 3 GiB is 3221225472, above the 2147483647 a signed 32-bit size can hold. The shift is done in
  // uintmax_t because it would overflow an int.
  for (const uintmax_t size : {uintmax_t(1) << 30, uintmax_t(3) << 30}) {
    SCOPED_TRACE(size);
    // Growing the file adds zero bytes at its end and keeps the valid records in front, so size is
    // the thing that stops the calls.
    std::filesystem::resize_file(containerPath(kContainer), size);
    std::filesystem::resize_file(dataPath("large"), size);
    // The 64 MiB limit lasts for one pass of the loop and is set after the files are resized.
    channels::testing::ScopedAllocationLimit limit(64 << 20);
    EXPECT_EQ(XQ_Sof_ModifyUserPIN(kContainer, kPin, kOtherPin), QZCA_CONTAINER_OPEN);
    unsigned char salt[kSaltLength];
    EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin, salt), QZCA_CONTAINER_OPEN);
    Bytes out(16);
    int len = static_cast<int>(out.size());
    EXPECT_EQ(XQ_ReadFile("large", out.data(), &len), QZCA_FILE_OPEN);
    // Shows that an allocation really was refused, so the codes above come from lack of memory and
    // not from another check.
    EXPECT_GT(limit.refused(), 0u);
  }
}

// No exception leaves an exported call: work that memory cannot hold answers -1, and the same
// call goes through once memory suffices.
TEST_F(StoreTest, AnExportedCallWhoseWorkMemoryCannotHoldAnswersMinusOne) {
  // The 8 MiB input is allocated before the 1 MiB limit begins; inside the block the test itself
  // would run out of memory.
  const Bytes data(8 << 20, 'd');
  {
    channels::testing::ScopedAllocationLimit limit(1 << 20);
    EXPECT_EQ(XQ_Sof_WriteFile("big", "label", data.data(), static_cast<int>(data.size())), -1);
    EXPECT_EQ(XQ_WriteFile("big", data.data(), static_cast<int>(data.size())), -1);
    EXPECT_GT(limit.refused(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dataPath("big"))) << "nothing half-written";
  // The same arguments succeed after the limit is gone, so the failed attempts left nothing that
  // stands in the way.
  ASSERT_EQ(XQ_WriteFile("big", data.data(), static_cast<int>(data.size())), 0);
  Bytes out(data.size());
  int len = static_cast<int>(out.size());
  ASSERT_EQ(XQ_ReadFile("big", out.data(), &len), 0);
  EXPECT_EQ(out, data);
}

// A data file whose digest record no longer matches: the data is still unscrambled into the
// caller's buffer, and the mismatch reported.
TEST_F(StoreTest, AMismatchedDigestLeavesTheUnscrambledDataInTheBuffer) {
  const Bytes data = {'p', 'l', 'a', 'i', 'n'};
  ASSERT_EQ(XQ_WriteFile("m", data.data(), static_cast<int>(data.size())), 0);
  const auto path = dataPath("m");
  Bytes bad = readFile(path);
  // The digest record's first value byte: after the label and length records and its header.
  bad[8 + 32 + 8 + 4 + 8] ^= 0x01;
  std::filesystem::remove(path);
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bad.data()), bad.size());
  }
  // Eight bytes for five of data: the three spare ones must keep their filler, which shows that
  // nothing is written past the stored length.
  Bytes out(data.size() + 3, 0xEE);
  int len = static_cast<int>(out.size());
  EXPECT_EQ(XQ_ReadFile("m", out.data(), &len), QZCA_DIGEST_MISMATCH);
  EXPECT_EQ(len, static_cast<int>(data.size()));
  // The data is right because the damage hit the stored digest and not the cipher text; the error
  // code alone tells the caller not to rely on it.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + len), data);
  EXPECT_EQ(Bytes(out.begin() + len, out.end()), Bytes(3, 0xEE));
}

TEST_F(StoreTest, ScrambleRoundTripsAndChecksItsTag) {
  const Bytes key = {'k', 'e', 'y'}, data(100, 0x5A);
  Bytes out(data.size() + kScrambleOverhead);
  // One byte below the 308 that 100 bytes of input need.
  int outLen = static_cast<int>(out.size()) - 1;
  EXPECT_EQ(DoDataConfusion(key.data(), 3, data.data(), 100, out.data(), &outLen),
            QZCA_BUFFER_SMALL);
  outLen = static_cast<int>(out.size());
  ASSERT_EQ(DoDataConfusion(key.data(), 3, data.data(), 100, out.data(), &outLen), 0);
  EXPECT_EQ(outLen, 100 + 208);
  Bytes back(100);
  int backLen = 99;
  EXPECT_EQ(UndoDataConfusion(key.data(), 3, out.data(), outLen, back.data(), &backLen),
            QZCA_BUFFER_SMALL);
  backLen = 100;
  // Here 1 means that the tag matched and 0 that it did not, the reverse of the usual 0 for
  // success, so callers must compare with 1.
  ASSERT_EQ(UndoDataConfusion(key.data(), 3, out.data(), outLen, back.data(), &backLen), 1);
  EXPECT_EQ(back, data);
  const Bytes otherKey = {'k', 'e', 'z'};
  EXPECT_EQ(UndoDataConfusion(otherKey.data(), 3, out.data(), outLen, back.data(), &backLen), 0);
  // 207 bytes are less than the overhead of 208 alone, so the input is refused before any tag
  // could be compared.
  EXPECT_EQ(UndoDataConfusion(key.data(), 3, out.data(), 207, back.data(), &backLen),
            QZCA_INVALID_ARG);
}

TEST_F(StoreTest, BlockScatterRoundTrips) {
  const Bytes key = {'s', 'a', 'l', 't'};
  // Less than a block, exactly one, one byte over, and several blocks with a part-filled last one.
  for (int len : {1, 32, 33, 100}) {
    Bytes data(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) data[i] = static_cast<unsigned char>(i * 7);
    // Every started block of 32 bytes takes 192 in the output: 1 and 32 bytes need 192, 33 need
    // 384 and 100 need 768.
    const int need = 192 * ((len + 31) / 32);
    Bytes out(static_cast<size_t>(need));
    int outLen = need - 1;
    EXPECT_EQ(DoDataDiv(key.data(), 4, data.data(), len, out.data(), &outLen),
              QZCA_SCATTER_OUTPUT_SMALL);
    // Unlike a data file read, this refusal stores the needed size, and the next call passes that
    // value on as its capacity.
    EXPECT_EQ(outLen, need);
    ASSERT_EQ(DoDataDiv(key.data(), 4, data.data(), len, out.data(), &outLen), 0);
    Bytes back(static_cast<size_t>(len));
    EXPECT_EQ(UndoDataDiv(key.data(), 4, out.data(), need - 1, back.data(), len),
              QZCA_SCATTER_INPUT_SHORT);
    ASSERT_EQ(UndoDataDiv(key.data(), 4, out.data(), need, back.data(), len), 0);
    EXPECT_EQ(back, data);
  }
}

// A container file of any size is read: here one with a record of 80 KiB
// before its own.
TEST_F(StoreTest, ALargeContainerFileIsRead) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  const auto path = containerPath(kContainer);
  const Bytes file = readFile(path);
  ASSERT_GT(file.size(), 32u);
  Bytes grown = {0x05, 0x30, 0x30, 0x0C, 0x00, 0x40, 0x01, 0x00};  // the key pair id, 80 KiB
  // The header claims 0x00014000 = 81920 bytes, and the same number of filler bytes follows, so
  // the scan steps exactly onto the container's own first record.
  grown.resize(grown.size() + (80u << 10), 0x5A);
  grown.insert(grown.end(), file.begin(), file.end());
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(grown.data()), grown.size());
  }
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin), 0);
  // With the salt damaged the PIN is wrong, so the file was read through.
  grown[grown.size() - 84 + 12] ^= 1;
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(grown.data()), grown.size());
  }
  // The information record is the last 84 bytes and the protected salt starts 12 bytes into it, so
  // the changed byte is the first of the salt.
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin), QZCA_PIN_WRONG);
}

TEST_F(StoreTest, RecordScanRefusesRecordsThatOverrunTheFile) {
  ASSERT_EQ(XQ_Skf_CreateContainer(kContainer, kPin), 0);
  const auto path = containerPath(kContainer);
  Bytes file = readFile(path);
  // Claim a huge mark record: the information record behind it is out of reach.
  file[4] = 0xFF;
  // The length bytes now read FF 00 00 7F, that is 0x7F0000FF, far beyond the end of the file
  // though still positive as a signed number.
  file[7] = 0x7F;
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), file.size());
  }
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin), QZCA_RECORD_MISSING);
  { std::ofstream(path, std::ios::binary | std::ios::trunc); }
  // An empty file still opens, so the answer is a missing record and not a failure to open the
  // container.
  EXPECT_EQ(XQ_Skf_CheckUserPIN(kContainer, kPin), QZCA_RECORD_MISSING);

  // The record functions read and write through the same stream, which "wb+" allows.
  FILE* f = std::fopen((dir_.path() / "records").c_str(), "wb+");
  ASSERT_NE(f, nullptr);
  const unsigned char a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9}, c[2] = {7, 7};
  EXPECT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x11, a, 4), 0);
  EXPECT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x11, b, 4), 0);  // in place
  // A value of another length is not written, though the call answers 0: the select below still
  // finds the four bytes of b. Code that needs a new length cannot rely on this call to store it.
  EXPECT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x11, c, 2), 0);  // kept
  EXPECT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x11, nullptr, 2), QZCA_INVALID_ARG);
  unsigned char out[4];
  // The capacity must cover the whole stored value; 3 for 4 bytes is refused rather than cut
  // short.
  int cap = 3;
  EXPECT_EQ(Internal_SelectContainerInfo(f, 0x11, out, &cap), QZCA_BUFFER_SMALL);
  cap = 4;
  ASSERT_EQ(Internal_SelectContainerInfo(f, 0x11, out, &cap), 0);
  EXPECT_EQ(Bytes(out, out + 4), Bytes(b, b + 4));
  EXPECT_EQ(Internal_SelectContainerInfo(f, 0x12, out, &cap), QZCA_RECORD_MISSING);
  EXPECT_EQ(Internal_SelectContainerInfo(nullptr, 0x12, out, &cap), QZCA_CONTAINER_OPEN);
  std::fclose(f);
}

// A scan from the start reads the records before a damaged one; only what lies
// behind the damage is out of reach.
TEST_F(StoreTest, RecordsBeforeAnOverrunningRecordAreRead) {
  const Bytes data = {'c', 'e', 'r', 't'};
  ASSERT_EQ(XQ_WriteFile("h", data.data(), static_cast<int>(data.size())), 0);
  const auto path = dataPath("h");
  Bytes grown = readFile(path);
  // A trailing record that claims more bytes than follow it.
  for (unsigned char b : {0x05, 0x31, 0x30, 0x0C, 0x00, 0x01, 0x00, 0x00, 0xAA}) grown.push_back(b);
  std::filesystem::remove(path);
  {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(grown.data()), grown.size());
  }
  Bytes out(8);
  int len = static_cast<int>(out.size());
  // The broken record claims 256 bytes and has one, but the four records the read needs lie before
  // it.
  ASSERT_EQ(XQ_ReadFile("h", out.data(), &len), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + len), data);

  FILE* f = std::fopen((dir_.path() / "records").c_str(), "wb+");
  ASSERT_NE(f, nullptr);
  const unsigned char a[4] = {1, 2, 3, 4};
  ASSERT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x11, a, 4), 0);
  // Tag 0x12, length 0x100, two value bytes.
  const unsigned char broken[] = {0x12, 0, 0, 0, 0x00, 0x01, 0, 0, 7, 7};
  // The calls above move the stream position, and C asks for a seek or flush when an update stream
  // turns from reading to writing.
  ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
  ASSERT_EQ(std::fwrite(broken, 1, sizeof broken, f), sizeof broken);
  std::fflush(f);
  unsigned char value[4] = {};
  int cap = 4;
  ASSERT_EQ(Internal_SelectContainerInfo(f, 0x11, value, &cap), 0);
  EXPECT_EQ(Bytes(value, value + 4), Bytes(a, a + 4));
  EXPECT_EQ(cap, 4);
  // The tag is there, but its value runs past the end, so the record counts as missing.
  EXPECT_EQ(Internal_SelectContainerInfo(f, 0x12, value, &cap), QZCA_RECORD_MISSING);
  // The record before the damage is updated in place; nothing is appended behind it.
  const unsigned char b[4] = {5, 6, 7, 8};
  ASSERT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x11, b, 4), 0);
  ASSERT_EQ(Internal_SelectContainerInfo(f, 0x11, value, &cap), 0);
  EXPECT_EQ(Bytes(value, value + 4), Bytes(b, b + 4));
  // A new record would land behind the damage, where a scan could not reach it, so the append is
  // refused.
  EXPECT_EQ(Internal_InsertOrUpdateContainerInfo(f, 0x13, b, 4), QZCA_CONTAINER_APPEND);
  ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
  // The size is unchanged: 8 + 4 bytes for the good record and 10 for the broken one, 22 in all.
  EXPECT_EQ(std::ftell(f), 12 + static_cast<long>(sizeof broken));
  std::fclose(f);
}

// file with the value of its record tag replaced (records: tag, length, value,
// 32-bit little-endian).
Bytes withRecord(const Bytes& file, uint32_t tag, const Bytes& value) {
  Bytes out;
  // Expects a well-formed file: a record length is used without comparing it with the bytes left.
  for (size_t pos = 0; pos + 8 <= file.size();) {
    // The top byte is widened first, because shifting a value of 0x80 or more by 24 would overflow
    // an int.
    const uint32_t t = file[pos] | file[pos + 1] << 8 | file[pos + 2] << 16 |
                       static_cast<uint32_t>(file[pos + 3]) << 24;
    const uint32_t n = file[pos + 4] | file[pos + 5] << 8 | file[pos + 6] << 16 |
                       static_cast<uint32_t>(file[pos + 7]) << 24;
    // Both branches yield a temporary, whose life the reference extends to the end of this pass.
    const Bytes& v = t == tag ? value : Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + n);
    out.insert(out.end(), file.begin() + pos, file.begin() + pos + 4);
    // The length is written anew from the replacement, low byte first: a 40-byte value gives 28 00
    // 00 00 in hex.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v.size() >> (8 * i)));
    out.insert(out.end(), v.begin(), v.end());
    // Advances by the old length n, since pos runs over the input and not over the output.
    pos += 8 + n;
  }
  return out;
}

// The record lengths of a data file are checked where a value is read, and
// only as far as the read needs them.
TEST_F(StoreTest, DataFileRecordLengthsAreCheckedWhereTheyAreRead) {
  const Bytes data = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};
  const auto path = dataPath("r");
  // Replaces the data file; the unnamed stream closes at the end of its statement, so the file is
  // complete when put returns.
  auto put = [&](const Bytes& file) {
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), file.size());
  };
  ASSERT_EQ(XQ_Skf_WriteFile("r", "signCert", data.data(), static_cast<int>(data.size())), 0);
  const Bytes original = readFile(path);

  // A longer length record: its first 32 bits are the length.
  put(withRecord(original, 0x0C303103, {7, 0, 0, 0, 0, 0, 0, 0}));
  Bytes out(data.size());
  int len = static_cast<int>(out.size());
  // A null label pointer is accepted and means that the label is not wanted.
  ASSERT_EQ(XQ_Skf_ReadFile("r", nullptr, out.data(), &len), 0);
  EXPECT_EQ(out, data);
  // One too short to hold them.
  put(withRecord(original, 0x0C303103, {7, 0, 0}));
  len = static_cast<int>(out.size());
  EXPECT_EQ(XQ_Skf_ReadFile("r", nullptr, out.data(), &len), QZCA_DIGEST_MISMATCH);

  // A label longer than the format's 32 characters is copied out as the 32 the buffer holds.
  put(withRecord(original, 0x0C303101, Bytes(40, 'x')));
  len = static_cast<int>(out.size());
  ASSERT_EQ(XQ_Skf_ReadFile("r", nullptr, out.data(), &len), 0);
  EXPECT_EQ(out, data);
  // The 33rd byte stays zero and ends the 32 copied characters, so the label can be read as a
  // string.
  char label[33] = {};
  len = static_cast<int>(out.size());
  // Cleared so that the comparison below cannot pass on data left over from the read before.
  out.assign(out.size(), 0);
  EXPECT_EQ(XQ_Skf_ReadFile("r", label, out.data(), &len), 0);
  EXPECT_EQ(std::string(label), std::string(32, 'x'));
  EXPECT_EQ(out, data);

  // A short digest record fails the comparison, after the capacity check.
  put(withRecord(original, 0x0C303104, Bytes(31, 0)));
  // With room for 6 of 7 bytes and a bad digest too, the capacity error is the one reported, and
  // len keeps its value.
  len = static_cast<int>(data.size()) - 1;
  EXPECT_EQ(XQ_Skf_ReadFile("r", nullptr, out.data(), &len), QZCA_BUFFER_SMALL);
  EXPECT_EQ(len, static_cast<int>(data.size()) - 1);
  len = static_cast<int>(out.size());
  EXPECT_EQ(XQ_Skf_ReadFile("r", nullptr, out.data(), &len), QZCA_DIGEST_MISMATCH);
}

}  // namespace
}  // namespace qzca
