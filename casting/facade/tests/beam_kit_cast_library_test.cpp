// The shared library: a program that links only it gets the facade and the
// layers beneath it from the library itself.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "casting/facade/beam_kit_cast.h"
#include "casting/facade/qr_code_image.h"

namespace casting {
namespace {

std::string libraryOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(BeamKitCastLibraryTest, TheFacadeAndItsLayersComeFromTheLibrary) {
  BeamKitCast& facade = BeamKitCast::shared();
  EXPECT_EQ(&facade, &BeamKitCast::shared());
  EXPECT_NE(libraryOf(reinterpret_cast<const void*>(&BeamKitCast::shared)).find("libBeamKitCast.so"),
            std::string::npos);
  EXPECT_NE(libraryOf(reinterpret_cast<const void*>(&MVOfficeIPCast::sharedOfficeIPCast)).find("libBeamKitCast.so"),
            std::string::npos);
  // The shared facade's creation added the framework's file logger.
  const char* state = std::getenv("XDG_STATE_HOME");
  ASSERT_TRUE(state);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(state) / "velacord/BeamKitCast.log"));

  auto config = BKCConfig::instance();
  config->serverURL = "127.0.0.1:9";
  config->userName = "Lee";
  facade.initialConfiguration(config);
  facade.resetServerURL(std::string("127.0.0.1:10"));
  ASSERT_EQ(facade.userConfig(), config);
  EXPECT_EQ(facade.userConfig()->serverURL, std::optional<std::string>("127.0.0.1:10"));

  const auto image = QRCodeImageWithMessageString("qrcode?boxip=127.0.0.1", BKTextEncoding::utf8, 4, {300, 150});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, image->height);
  EXPECT_LE(image->width, 150);
}

}  // namespace
}  // namespace casting
