// The content area's view follows its state while it lives and leaves the
// state safe to notify once it is gone.
#include "app/meeting/mainwindow/window/conf_main_content.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

class ConfMainContentViewTest : public WindowStateTest {
 protected:
  ConfMainContentViewTest() { widgetsApp(); }
};

TEST_F(ConfMainContentViewTest, RebuildsOnTheStatesNotificationsWhileItLives) {
  auto view = std::make_unique<ConfMainContent>(content);
  EXPECT_EQ(view->state(), content);
  EXPECT_EQ(view->objectName(), "ConfMainContent");
  content->setIdleShouldCancel(true);
  content->setIdleShouldCancel(true);
  content->notifyListeners();
  EXPECT_EQ(view->rebuilds(), 2);
  view.reset();
  // Nothing is left to call.
  content->notifyListeners();
  content->setIdleShouldCancel(false);
  EXPECT_FALSE(content->idleShouldCancel());
}

TEST_F(ConfMainContentViewTest, AViewWithoutStateIsEmpty) {
  ConfMainContent view(nullptr);
  EXPECT_EQ(view.state(), nullptr);
  EXPECT_EQ(view.rebuilds(), 0);
}

}  // namespace
