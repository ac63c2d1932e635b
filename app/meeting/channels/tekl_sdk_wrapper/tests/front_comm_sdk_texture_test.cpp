/*
 * Feeds widths of several value kinds to the texture singleton as host events, then checks the
 * stored size and the log text sent over the RTC channel.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"

#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"

namespace {

using namespace rtc_testing;
using channels::EncodableMap;
using channels::EncodableValue;

// A reported size is written as text and read back, so any value kind keeps
// its number exactly.
TEST_F(RtcTest, FrameSizeReportsKeepTheirNumberWhateverItsKind) {
  struct Case {
    const char* what;
    EncodableValue width;
    double expected;
    const char* logged;
  };
  const Case cases[] = {
      {"text", EncodableValue("1280"), 1280.0, "1280"},
      {"integer", EncodableValue(int64_t{1280}), 1280.0, "1280"},
      {"float with digits past the sixth", EncodableValue(1920.125), 1920.125, "1920.125"},
      {"large float", EncodableValue(1234567.5), 1234567.5, "1234567.5"},
  };
  int64_t texture = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The ids run from 41 to 44, one per case, so a size kept for an earlier case cannot satisfy a
    // later check.
    ++texture;
    // Marks the calls made so far as seen, so a log line found below belongs to this update.
    rtcCalls();
    FrontCommSdkTexture::instance().textureRendererControllerEventListener(EncodableMap{
        {"textureId", texture}, {"width", c.width}, {"height", int64_t{720}}, {"type", "update"}});
    clock.runUntilIdle();
    EXPECT_EQ(FrontCommSdkTexture::instance().getSize(texture), (TextureSize{c.expected, 720}));
    // The text must carry every digit: six significant digits would turn 1234567.5 into
    // 1.23457e+06 and the search would miss.
    const std::string line = "textureRendererController textureid:" + std::to_string(texture) +
                             ", width :" + c.logged + ", height :720";
    bool logged = false;
    for (const auto& call : rtcCalls()) logged = logged || call.find(line) != std::string::npos;
    EXPECT_TRUE(logged) << line;
  }
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
