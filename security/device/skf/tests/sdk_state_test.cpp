/*
 * Checks how the library is brought up: the version texts, the refusals before initialisation, how
 * the store directory is made and its path kept, and how a user's container is named. An init call
 * that succeeds leaves its path in the global pGlobalDevicePath, and the later calls of the same
 * test work on that store. The device id goes into container names and so is shared state too,
 * which is why tests that need a blank start declare a FreshSdk first.
 */
#include "security/device/skf/sdk_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "security/device/skf/qzca.h"
#include "security/device/skf/tests/fresh_sdk.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::FreshSdk;
using testing::ScratchDir;

TEST(SdkStateTest, VersionTexts) {
  EXPECT_STREQ(XQ_SDKVersion(), "QZCA_1.3.4");
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(XQ_Sof_GetVersion(out), 0);
  EXPECT_EQ(std::string(out, 5), "2.0.0");
  // The version is copied as five characters without a terminator, so the sixth byte keeps its
  // filler.
  EXPECT_EQ(out[5], 'x');
}

TEST(SdkStateTest, NothingWorksBeforeInitialisation) {
  const FreshSdk fresh;
  EXPECT_EQ(XQ_Sof_GetCryptDeviceStatus(), -1);
  EXPECT_EQ(XQ_ModifyUserPIN("alice", "12345678", "87654321"), QZCA_NOT_INITIALISED);
  EXPECT_EQ(XQ_UnLockPIN("alice"), QZCA_NOT_INITIALISED);
  unsigned char buf[4] = {1, 2, 3, 4};
  EXPECT_EQ(XQ_WriteFile("f", buf, 4), QZCA_NOT_INITIALISED);

  ScratchDir dir;
  const std::string store = (dir.path() / "store").string();
  EXPECT_EQ(XQ_InitSDK(store.c_str(), nullptr), QZCA_INVALID_ARG);
  EXPECT_EQ(XQ_InitSDK(nullptr, "device"), QZCA_INVALID_ARG);
  EXPECT_EQ(XQ_Sof_GetCryptDeviceStatus(), -1);
  // The refused calls must leave no directory behind, so arguments are checked before anything is
  // made.
  EXPECT_FALSE(std::filesystem::exists(store));
}

TEST(SdkStateTest, InitCreatesTheStoreAndEndsItsPathWithASeparator) {
  ScratchDir dir;
  const std::string nested = (dir.path() / "a" / "b" / "store").string();
  ASSERT_EQ(XQ_InitSDK(nested.c_str(), "device"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_EQ(std::string(pGlobalDevicePath), nested + "/");
  EXPECT_EQ(XQ_Sof_GetCryptDeviceStatus(), 1);

  // A backslash counts as a closing separator: the path is kept as given, yet the directory made
  // is plain "c".
  const std::string backslashed = (dir.path() / "c").string() + "\\";
  ASSERT_EQ(XQ_Sof_InitSDK(backslashed.c_str()), 0);
  EXPECT_EQ(std::string(pGlobalDevicePath), backslashed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "c"));

  // A plain file where the directory should be cannot become the store.
  testing::ScratchDir other;
  const auto file = other.write("plain", {1});
  EXPECT_EQ(XQ_Sof_InitSDK((file / "store").string().c_str()), QZCA_MKDIR);
  EXPECT_EQ(XQ_Sof_InitSDK(file.string().c_str()), QZCA_MKDIR);
  EXPECT_EQ(XQ_Sof_InitSDK((file.string() + "/").c_str()), QZCA_MKDIR);
  const std::string tooLong(400, 'a');
  EXPECT_EQ(XQ_Sof_InitSDK(tooLong.c_str()), QZCA_INVALID_ARG);
  // 384 bytes are taken with their separator, not one more.
  const std::string base = other.path().string() + "/";
  // With a base of 30 bytes this is 30 + 200 + 1 + 152 + 1 = 384. Two components are used because
  // common file systems refuse a single name over 255 bytes.
  const std::string deep = base + std::string(200, 'd') + "/" +
                           std::string(384 - base.size() - 202, 'e') + "/";
  ASSERT_EQ(deep.size(), 384u);
  ASSERT_EQ(XQ_Sof_InitSDK(deep.c_str()), 0);
  EXPECT_EQ(std::string(pGlobalDevicePath), deep);
  const unsigned char data[2] = {'o', 'k'};
  ASSERT_EQ(XQ_WriteFile("f", data, 2), 0);
  unsigned char back[2];
  int backLen = 2;
  ASSERT_EQ(XQ_ReadFile("f", back, &backLen), 0);
  EXPECT_EQ(std::filesystem::directory_iterator(deep)->path().parent_path().string() + "/", deep);
  // The limit counts the separator that gets added: 383 bytes plus "/" is 384 and passes, while
  // the 385 bytes below are refused.
  const std::string noSeparator = deep.substr(0, 383);
  ASSERT_EQ(XQ_Sof_InitSDK(noSeparator.c_str()), 0);
  EXPECT_EQ(std::string(pGlobalDevicePath), noSeparator + "/");
  EXPECT_EQ(XQ_Sof_InitSDK((deep + "f").c_str()), QZCA_INVALID_ARG);
  // An empty path is a directory that cannot be made.
  EXPECT_EQ(XQ_Sof_InitSDK(""), QZCA_MKDIR);
}

TEST(SdkStateTest, ContainerNamesJoinUserAndDeviceFingerprints) {
  // No device id yet: the name is the user's fingerprint alone.
  const FreshSdk fresh;
  ScratchDir dir;
  const std::string store = dir.path().string();
  const auto reference = [&](const std::string& text) {
    const auto f = dir.write("text", testing::Bytes(text.begin(), text.end()));
    std::string out = testing::run("openssl dgst -sha256 -c " + f.string());
    // With -c the digest is printed as colon-separated hex: 64 digits and 31 colons make the 95
    // characters taken here.
    out = out.substr(out.find("= ") + 2, 95);
    for (char& c : out) c = static_cast<char>(std::toupper(c));
    return out;
  };

  ASSERT_EQ(XQ_Sof_InitSDK(store.c_str()), 0);
  char name[kContainerNameCapacity];
  ASSERT_EQ(XQ_Skf_GetContainerName("alice", name), 0);
  EXPECT_EQ(std::string(name), reference("alice"));

  ASSERT_EQ(XQ_InitSDK(store.c_str(), "device-1"), 0);
  ASSERT_EQ(XQ_Skf_GetContainerName("alice", name), 0);
  // Two fingerprints of 95 characters, joined with nothing between them.
  EXPECT_EQ(std::strlen(name), 190u);
  EXPECT_EQ(std::string(name), reference("alice") + reference("device-1"));
  const std::string first = name;

  ASSERT_EQ(XQ_InitSDK(store.c_str(), "device-2"), 0);
  ASSERT_EQ(XQ_Skf_GetContainerName("alice", name), 0);
  EXPECT_NE(std::string(name), first);
  EXPECT_EQ(XQ_Skf_GetContainerName(nullptr, name), 1);
  EXPECT_EQ(XQ_Skf_GetContainerName("alice", nullptr), 1);
}

}  // namespace
}  // namespace qzca
