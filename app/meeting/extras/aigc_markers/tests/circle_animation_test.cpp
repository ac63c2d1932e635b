// The AI-minutes markers: their icons by kind and pointer state, where a
// click opens the item, the detail pop-up they open on hover and the
// 200 ms check that closes it after the pointer left, and the sweep line.
#include "app/meeting/extras/aigc_markers/circle_animation.h"

#include <QTest>

#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"
#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/ai/conf_aigc/zelk_person_avatar.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace aigc_testing;

class CircleAnimationTest : public AigcPointerTest {
 protected:
  template <typename Marker>
  Marker* marker(AigcContentPtr entry, bool independent = true) {
    return placed(new Marker(std::move(entry), 5000, ConfAigcPlace{independent, {}}, root.get()),
                  QPoint(200, 600));
  }
  std::vector<std::string> noteReports() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json outer = Json::parse(*m.params);
      const Json r = outer.contains("data") ? Json::parse(outer["data"].get<std::string>()) : outer;
      if (r["rep_id"] == "20010.1.32") out.push_back(r["rep_params"]["source"]);
    }
    return out;
  }
};

TEST_F(CircleAnimationTest, IconsByKindAndPointer) {
  struct Case {
    const char* type;
    const char* icon;
  };
  for (const Case& c : std::vector<Case>{{"todo", "conf_aigc_at"},
                                         {"flag", "conf_aigc_flag"},
                                         {"screen_share", "conf_aigc_share"},
                                         {"lum_share", "conf_aigc_share"},
                                         {"upvote", "conf_aigc_vote"},
                                         {"screenShot", "conf_aigc_clip_image"},
                                         {"topic", ""}}) {
    EXPECT_EQ(CircleAnimation::iconName(c.type), c.icon) << c.type;
  }
  auto* flag = marker<CircleAnimation>(item("flag", "f"));
  EXPECT_EQ(flag->size(), QSize(24, 40));
  EXPECT_EQ(flag->circle(), QRect(0, 8, 24, 24));
  EXPECT_EQ(flag->imagePath(), "images/meeting/aigc/conf_aigc_flag_color.png");
  enter(flag);
  EXPECT_EQ(flag->imagePath(), "images/meeting/aigc/conf_aigc_flag_h.png");
  QTest::mousePress(flag, Qt::LeftButton, {}, QPoint(12, 20));
  EXPECT_EQ(flag->imagePath(), "images/meeting/aigc/conf_aigc_flag_d.png");
}

TEST_F(CircleAnimationTest, ClickOpensTheNotesOrTheMinutes) {
  struct Case {
    const char* type;
    const char* command;
  };
  for (const Case& c : std::vector<Case>{{"flag", "open_meeting_template_window_and_locate"},
                                         {"upvote", "open_meeting_template_window_and_locate"},
                                         {"screen_share", "open_meeting_template_window_and_locate"},
                                         {"todo", "open_note_window_and_locate"},
                                         {"screenShot", "open_note_window_and_locate"}}) {
    auto* view = marker<CircleAnimation>(item(c.type, "x"));
    // Only the primary button clicks.
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(12, 20));
    QTest::mouseClick(view, Qt::MiddleButton, {}, QPoint(12, 20));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(12, 20));
    settle();
    EXPECT_EQ(mainCommands(), std::vector<std::string>{c.command}) << c.type;
    EXPECT_EQ(host.sentMessages("active_current_app").size(), 1u) << c.type;
    EXPECT_EQ(noteReports(), std::vector<std::string>{"2"}) << c.type;
    delete view;
  }
  // A key point's avatar always opens the notes; without a picture it shows
  // the default head.
  auto* point = marker<CircleAnimationClipImage>(item("point", "p"));
  auto avatars = viewsOf<ZelkPersonAvatar>(point);
  ASSERT_EQ(avatars.size(), 1u);
  EXPECT_EQ(avatars[0]->source(), ZelkPersonAvatar::Source::defaultHead);
  QTest::mouseClick(point, Qt::RightButton, {}, QPoint(12, 20));
  QTest::mouseClick(point, Qt::LeftButton, {}, QPoint(12, 20));
  settle();
  EXPECT_EQ(mainCommands(), std::vector<std::string>{"open_note_window_and_locate"});
  // An entry without a type does nothing.
  auto untyped = std::make_shared<QeBMConfAIGCContent>();
  auto* none = marker<CircleAnimation>(untyped);
  QTest::mouseClick(none, Qt::LeftButton, {}, QPoint(12, 20));
  settle();
  EXPECT_TRUE(mainCommands().empty());
}

TEST_F(CircleAnimationTest, HoverOpensTheDetailAndLeavingClosesItUnlessThePointerIsOnIt) {
  auto entry = item("todo", "call Li");
  auto* view = marker<CircleAnimation>(entry);
  enter(view);
  ASSERT_EQ(shownPages().size(), 1u);
  const Json page = shownPages()[0];
  EXPECT_EQ(page["param"]["type"], "todo");
  // The anchor is the marker's place in its window, on the window's frame.
  const QPoint inWindow = view->mapTo(view->window(), view->circle().topLeft());
  EXPECT_DOUBLE_EQ(page["rect"]["top"].get<double>(), 100 + inWindow.y() - 73);
  EXPECT_TRUE(view->hovering());

  struct Case {
    const char* name;
    QPointF mouse;
    bool reenter;
    size_t closes;
  };
  const QPointF onPanel = ConfAigcPopup::panelRect.center();
  const std::vector<Case> cases{{"into the pop-up", onPanel, false, 0},
                                {"back onto the marker", QPointF(0, 0), true, 0},
                                {"elsewhere", QPointF(0, 0), false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
    host.clearSent();
    mouse = c.mouse;
    leave(view);
    EXPECT_FALSE(view->hovering());
    if (c.reenter) enter(view);
    settle(ConfAigcPopup::kLeaveCheckMs);
    EXPECT_EQ(closes(), c.closes);
  }
}

// The marker is its 24 x 24 circle; the rest of its 40 high strip is the
// bar's: the pointer there neither hovers nor clicks the marker.
TEST_F(CircleAnimationTest, OnlyTheCircleHoversAndClicksAndAnchorsThePopup) {
  auto* view = marker<CircleAnimation>(item("flag", "f"));
  window_events::Pointer pointer(*view);
  pointer.move(*view, QPointF(12, 3));
  settle();
  EXPECT_FALSE(view->hovering());
  EXPECT_TRUE(shownPages().empty());
  pointer.click(*view, QPointF(12, 37));
  settle();
  EXPECT_TRUE(mainCommands().empty());

  pointer.move(*view, QPointF(12, 20));
  settle();
  EXPECT_TRUE(view->hovering());
  ASSERT_EQ(shownPages().size(), 1u);
  // The pop-up stands on the circle's top, on the window's frame.
  const QPoint inWindow = view->mapTo(view->window(), view->circle().topLeft());
  EXPECT_DOUBLE_EQ(shownPages()[0]["rect"]["top"].get<double>(), 100 + inWindow.y() - 73);
  pointer.click(*view, QPointF(12, 20));
  settle();
  EXPECT_EQ(mainCommands(), std::vector<std::string>{"open_meeting_template_window_and_locate"});
  host.clearSent();
  // A press is a click while it stays within 18 of where it went down,
  // wherever it is let go: released in the strip below the circle it is
  // one; dragged further away and back, or begun beside the circle, none.
  pointer.press(*view, QPointF(12, 20));
  pointer.release(*view, QPointF(12, 37));
  settle();
  EXPECT_EQ(mainCommands(), std::vector<std::string>{"open_meeting_template_window_and_locate"});
  host.clearSent();
  pointer.press(*view, QPointF(12, 20));
  pointer.dragTo(*view, QPointF(12, 20), QPointF(12, 50));
  pointer.dragTo(*view, QPointF(12, 50), QPointF(12, 20));
  pointer.release(*view, QPointF(12, 20));
  pointer.press(*view, QPointF(12, 37));
  pointer.release(*view, QPointF(12, 20));
  settle();
  EXPECT_TRUE(mainCommands().empty());
  // The avatar inside a key point's circle takes its clicks to the marker.
  auto* point = marker<CircleAnimationClipImage>(item("point", "p"));
  pointer.click(*point, QPointF(12, 20));
  settle();
  EXPECT_EQ(mainCommands(), std::vector<std::string>{"open_note_window_and_locate"});
}

// The pointer's entry and leave count while a button is held, as the
// toolkit's hover does: a press begun beside the marker and dragged over
// it opens the detail, and dragged off it again starts the leave check.
TEST_F(CircleAnimationTest, HoverFollowsThePointerWithAButtonHeld) {
  auto* view = marker<CircleAnimation>(item("todo", "call Li"));
  window_events::Pointer pointer(*view);
  pointer.move(*view, QPointF(12, 60));
  settle();
  host.clearSent();
  pointer.press(*view, QPointF(12, 60));
  pointer.dragTo(*view, QPointF(12, 60), QPointF(12, 20), 4);
  settle();
  EXPECT_TRUE(view->hovering());
  EXPECT_EQ(shownPages().size(), 1u);
  pointer.dragTo(*view, QPointF(12, 20), QPointF(12, 60), 4);
  settle();
  EXPECT_FALSE(view->hovering());
  // The release brings no second entry or leave.
  pointer.release(*view, QPointF(12, 60));
  settle();
  EXPECT_FALSE(view->hovering());
  EXPECT_EQ(shownPages().size(), 1u);
  EXPECT_TRUE(mainCommands().empty());
  settle(ConfAigcPopup::kLeaveCheckMs);
}

TEST_F(CircleAnimationTest, LeavingDoesNotCloseAnotherItemsPopupNorNeedTheMarker) {
  auto* first = marker<CircleAnimation>(item("todo", "a"));
  auto* second = marker<CircleAnimation>(item("flag", "b"));
  enter(first);
  enter(second);  // the pop-up now shows the second entry
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  host.clearSent();
  leave(first);
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 0u);
  // The check runs after its marker is gone.
  leave(second);
  delete second;
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{});
}

TEST_F(CircleAnimationTest, SweepLineFadesInFromTheLeft) {
  MyGradientContainer line;
  EXPECT_EQ(line.size(), QSize(300, 1));
  QImage picture(300, 1, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  line.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  const QColor left = picture.pixelColor(0, 0);
  const QColor right = picture.pixelColor(picture.width() - 1, 0);
  EXPECT_LT(left.alpha(), 80);
  EXPECT_GT(right.alpha(), 240);
  EXPECT_EQ(right.blue(), 0xFF);
  EXPECT_NEAR(right.red(), 0x33, 4);
}

}  // namespace
