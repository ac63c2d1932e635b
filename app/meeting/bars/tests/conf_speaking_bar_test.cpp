// The speaking bar: the floating form's rule of three members and a
// speaker, the embedded form that always shows, the cut names with the
// whole list on hover, and rebuilding only on a change of what it shows.
#include "app/meeting/bars/conf_speaking_bar.h"

#include <QLabel>

#include "app/l10n/s.h"

#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include <nlohmann/json.hpp>

namespace {

using namespace window_testing;

class SpeakingBarTest : public WindowStateTest {
 protected:
  SpeakingBarTest() {
    widgetsApp();
    members = ConfMemberListViewModel::create();
  }
  ~SpeakingBarTest() override { members->dispose(); }
  void set(const std::string& desc, int64_t joined) {
    members->speakingDesc = desc;
    content->joinedMemberCount = joined;
    members->notifyListeners();
  }
  std::shared_ptr<ConfMemberListViewModel> members;
};

TEST_F(SpeakingBarTest, TheFloatingBarNeedsASpeakerAndThreeMembers) {
  struct Case {
    std::string desc;
    int64_t joined;
    bool shown;
  };
  const Case cases[] = {{"Alice", 2, false}, {"Alice", 3, true}, {"", 3, false}, {"", 10, false},
                        {"Alice、Bob", 10, true}};
  ConfSpeakingBar floating(false, members, content);
  ConfSpeakingBar embedded(true, members, content);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc + " " + std::to_string(c.joined));
    set(c.desc, c.joined);
    EXPECT_EQ(floating.isShowingBox(), c.shown);
    EXPECT_EQ(floating.size(), c.shown ? QSize(148, 26) : QSize(0, 0));
    // The embedded form shows whatever the count, the label alone when
    // nobody speaks.
    ASSERT_TRUE(embedded.isShowingBox());
    EXPECT_EQ(embedded.size(), QSize(148, 32));
    EXPECT_EQ(embedded.namesText().toStdString(), c.desc);
  }
  EXPECT_EQ(embedded.label()->text().toStdString(), S().conf_speaking_bar_tips());
  EXPECT_EQ(embedded.label()->font().pixelSize(), 13);
}

TEST_F(SpeakingBarTest, ALongListIsCutAndHoveringShowsItWhole) {
  const std::string all = "Alexander Longname、Bartholomew Example、Christopher Third";
  set(all, 5);
  ConfSpeakingBar bar(false, members, content);
  bar.show();
  ASSERT_TRUE(bar.isShowingBox());
  // The names get what the label leaves of the 148 and no more.
  EXPECT_LE(bar.names()->geometry().right(), ConfSpeakingBar::kWidth - 5);
  EXPECT_GT(QFontMetrics(bar.label()->font()).horizontalAdvance(QString::fromStdString(all)),
            bar.names()->width());
  pointer_events::enter(bar.names());
  clock.runUntilIdle();
  const auto tips = host.sentMessages("show_tooltip");
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(tips[0].params.value_or("{}")).value("tips", ""), all);
}

TEST_F(SpeakingBarTest, ANotificationThatChangesNothingShownKeepsTheBox) {
  set("Alice", 3);
  ConfSpeakingBar bar(true, members, content);
  QWidget* before = bar.names();
  members->notifyListeners();
  content->notifyListeners();
  EXPECT_EQ(bar.names(), before);
  set("Bob", 3);
  EXPECT_NE(bar.names(), before);
  EXPECT_EQ(bar.namesText(), "Bob");
}

}  // namespace
