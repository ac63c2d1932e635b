// The host's window pictures: only PNG bytes within the limit count, and a
// window whose engine is not there gives none.
#include "platform/host/window_pictures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/engine/window_picture.h"
#include "platform/host/dev_host.h"

namespace devhost {
namespace {

TEST(WindowPicturesTest, OnlyPngBytesWithinTheLimitArePictures) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR";
  struct Case {
    const char* name;
    std::string bytes;
    bool picture;
  };
  const std::vector<Case> cases = {
      {"png", png, true},
      {"the signature alone", png.substr(0, 8), true},
      {"cut signature", png.substr(0, 7), false},
      {"empty", "", false},
      {"jpeg", std::string("\xff\xd8\xff\xe0", 4) + "JFIF", false},
      {"text", "not a picture", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        WindowPictures::isPng(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
        c.picture);
  }
  EXPECT_FALSE(WindowPictures::isPng(nullptr, 8));
  // Beyond the limit the size alone refuses it; the bytes are not read.
  EXPECT_FALSE(WindowPictures::isPng(reinterpret_cast<const uint8_t*>(png.data()),
                                     engine::kMaxWindowPictureBytes + 1));
}

TEST(WindowPicturesTest, AWindowWithoutEngineGivesNoPicture) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  HostSettings settings;
  settings.engineProgram = "/nonexistent/engine";
  settings.dataDir = dir.path().toStdString();
  DevHost host(settings);
  WindowPictures pictures(host);
  bool called = false;
  pictures.request(42, [&](std::optional<std::string> png) {
    called = true;
    EXPECT_FALSE(png.has_value());
  });
  EXPECT_TRUE(called);
}

}  // namespace
}  // namespace devhost
