// The real dev host and App playing the AI windows: the meeting-room end
// page counts down on its own and asks the host to close it.
#include <gtest/gtest.h>

#include "platform/host/tests/host_process_support.h"

namespace {

const QByteArray kClosed = "gone: the end page closed itself";

TEST(AigcHostLaunchTest, TheRoomEndPageClosesItselfAfterItsCountdown) {
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    // Five ticks of a second and the sixth that asks; the ceiling leaves room
    // for a loaded machine.
    const QByteArray out = devhost::testing::runHostUntil(
        VELACORD_HOST_PROGRAM, VELACORD_APP_ENGINE,
        {"--page", "/MeetingRoomAigcPage", "--scenario", "room-aigc-end", "--lang", lang},
        {kClosed}, 60000);
    EXPECT_TRUE(out.contains("aiInSightToNA action:end_page_auto_close")) << out.toStdString();
    EXPECT_TRUE(out.contains(kClosed));
  }
}

}  // namespace
