// The meeting-detail page the window state dismisses: popped while its
// navigator is mounted, left alone once it is gone.
#include <QLabel>

#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace window_testing;

class MeetingDetailTest : public WindowStateTest {
 protected:
  MeetingDetailTest() { widgetsApp(); }
  static std::unique_ptr<nav::Navigator> navigator(const nav::NavigatorKey& key) {
    auto made = std::make_unique<nav::Navigator>(key, [](const nav::RouteSettings& settings) {
      return std::make_unique<nav::Route>(settings, [] { return new QLabel("page"); });
    });
    made->pushNamed("/");
    made->pushNamed("/meetingDetail");
    return made;
  }
};

TEST_F(MeetingDetailTest, DismissingPopsTheDetailOnce) {
  nav::NavigatorKey key;
  auto shown = navigator(key);
  ASSERT_EQ(shown->depth(), 2);
  window->setMeetingDetailContext(key);
  window->dismissMeetingDetail();
  EXPECT_EQ(shown->depth(), 1);
  window->dismissMeetingDetail();
  EXPECT_EQ(shown->depth(), 1);
}

TEST_F(MeetingDetailTest, AGoneNavigatorIsLeftAlone) {
  nav::NavigatorKey key;
  window->setMeetingDetailContext(key);
  navigator(key).reset();
  window->dismissMeetingDetail();
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
