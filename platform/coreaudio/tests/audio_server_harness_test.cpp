#include "platform/coreaudio/harness/audio_server_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/coreaudio/harness/bootstrap_directory.h"

namespace {

// A bundle directory with the given property list and no executable.
class HarnessLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir + "/Contents/MacOS"); }
  void writePlist(const std::string& body) {
    std::ofstream(dir + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << body
        << "</dict></plist>\n";
  }
  std::string loadError() {
    try {
      ca::AudioServerHarness h(dir);
    } catch (const ca::BundleLoadError& e) {
      return e.what();
    }
    return "";
  }
  ca::TestDirectory bundle;
  const std::string& dir = bundle.path();
};

const char* kFactories =
    "<key>CFPlugInFactories</key><dict><key>E64C0F55-69FB-4E59-9093-0E4D2F6B63C8</key>"
    "<string>Make</string></dict><key>CFPlugInTypes</key><dict>"
    "<key>443ABAB8-E7B3-491A-B985-BEB9187030DB</key><array>"
    "<string>E64C0F55-69FB-4E59-9093-0E4D2F6B63C8</string></array></dict>";

TEST_F(HarnessLoadTest, RefusesBundlesItCannotLoad) {
  EXPECT_NE(loadError().find("no property list"), std::string::npos);
  std::ofstream(dir + "/Contents/Info.plist") << "not a property list";
  EXPECT_NE(loadError().find("unreadable"), std::string::npos);
  writePlist("<key>CFBundleIdentifier</key><string>org.example.x</string>");
  EXPECT_NE(loadError().find("incomplete"), std::string::npos);
  // The executable must lie inside the bundle.
  writePlist(std::string("<key>CFBundleIdentifier</key><string>org.example.x</string>"
                         "<key>CFBundleExecutable</key><string>../../x.so</string>") +
             kFactories);
  EXPECT_NE(loadError().find("incomplete"), std::string::npos);
  writePlist(std::string("<key>CFBundleIdentifier</key><string>org.example.x</string>"
                         "<key>CFBundleExecutable</key><string>absent.so</string>") +
             kFactories);
  EXPECT_NE(loadError().find("dlopen"), std::string::npos);
}

TEST(CycleInfo, CarriesTheTimesItWasGiven) {
  AudioServerPlugInIOCycleInfo info = ca::makeCycleInfo(512, 100.0, 612.0);
  EXPECT_EQ(info.mNominalIOBufferFrameSize, 512u);
  EXPECT_EQ(info.mInputTime.mSampleTime, 100.0);
  EXPECT_EQ(info.mOutputTime.mSampleTime, 612.0);
}

}  // namespace
