// The small window's size switch while sharing, on the real window and
// tool-bar state of a meeting in the scenario world.
#include "app/meeting/content/conf_wnd_switch_button.h"

#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"

namespace {

using content_testing::app;
using namespace window_testing;

class ConfWndSwitchButtonTest : public MainWindowTest {
 protected:
  ConfWndSwitchButtonTest() { app(); }
  // The reports as the host gets them: the record itself, in the plain
  // local-report form.
  std::vector<std::string> switches() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) out.push_back(m.params.value_or(""));
    return out;
  }
};

TEST_F(ConfWndSwitchButtonTest, EachButtonSetsItsSizeAndIsReported) {
  joinMeeting();
  window->setStyle(ConfMainWndStyle::screenShare);
  ConfWndSwitchButton view(window, bar);
  view.show();
  const std::string cid = std::to_string(conf().cid);
  struct Case {
    int index;
    ConfSmallWndStyle style;
    bool member;
    std::string source;
  } cases[] = {{2, ConfSmallWndStyle::maximum, true, "3"},
               {0, ConfSmallWndStyle::minimize, false, "1"},
               {1, ConfSmallWndStyle::normal, false, "2"}};
  std::vector<std::string> want;
  for (const auto& c : cases) {
    pointer_events::click(view.button(c.index));
    clock.runUntilIdle();
    EXPECT_EQ(window->smallStyle(), c.style) << c.source;
    EXPECT_EQ(bar->selectMember(), c.member) << c.source;
    want.push_back(R"({"rep_id":"20003.11.15","rep_type":"click","rep_params":{"id":")" + cid +
                   R"(","source":")" + c.source + R"("}})");
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(view.imageOf(i).endsWith("_s.svg"), i == c.index) << c.source << i;
  }
  EXPECT_EQ(switches(), want);
}

}  // namespace
