// The cast-mode selector and its tips, in a real window, against the
// window's mode model.
#include "app/casting/pages/cast_mode_widgets.h"

#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/input_code_scene_widget.h"
#include "app/casting/pages/wireless_main_page.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "platform/engine/testing/window_events.h"

namespace {

class CastModeWidgetsTest : public CastingPageTest {
 protected:
  // The height of 600 matters: whether a tip opens below or above its icon depends on the room
  // left under it.
  CastModeWidgetsTest() {
    window.resize(460, 600);
    fillBackground(&window, QColor(0xFFF5F6F7));
  }
  // The overlays are reached through static functions and outlast a test unless cleared. The
  // destructor body runs before the members go, so the tips are cleared while the window still
  // exists.
  ~CastModeWidgetsTest() override { WirelessPopupWindowUtil::clearOverlay(); }
  // Gives null for an empty slot as well as for another kind of widget, so callers assert the
  // result before using it.
  CastModeTipWidget* tip(QWidget* slot) { return dynamic_cast<CastModeTipWidget*>(slot); }
  int tipsOnScreen() {
    // Pending events run first, so tips just opened or replaced have settled before the count.
    // Hidden tips are left out.
    QApplication::processEvents();
    int n = 0;
    for (QWidget* w : window.findChildren<QWidget*>())
      n += dynamic_cast<CastModeTipWidget*>(w) != nullptr && w->isVisible();
    return n;
  }
  void tapTip(CastModeItemWidget* option) {
    QTest::mouseClick(option->tipIcon(), Qt::LeftButton, {}, QPoint(8, 8));
    QApplication::processEvents();
  }
  QWidget window;
};

TEST_F(CastModeWidgetsTest, ChoosingAnOptionWithoutACastSwitchesTheModeAtOnce) {
  S::load(Locale{"en", {}, {}});
  auto* select = new CastModeSelectWidget(&window);
  select->move(40, 40);
  showAndActivate(&window);
  // The mode model is a shared instance, so the test first checks that mirror is selected and ends
  // by switching back to it.
  auto& mode = WirelessModeViewModel::instance();
  EXPECT_TRUE(select->mirrorOption()->selected());
  EXPECT_FALSE(select->extendOption()->selected());
  EXPECT_EQ(select->mirrorOption()->label()->text().toStdString(), "mirror mode");
  EXPECT_EQ(select->extendOption()->label()->text().toStdString(), "extend mode(AirPlay)");
  QTest::mouseClick(select->extendOption()->checkBox(), Qt::LeftButton, {}, QPoint(8, 8));
  QApplication::processEvents();
  // Mode 1 is extend and 0 is mirror, as the selected options show.
  EXPECT_EQ(mode.castMode(), 1);
  EXPECT_TRUE(select->extendOption()->selected());
  EXPECT_FALSE(select->mirrorOption()->selected());
  EXPECT_TRUE(callsOf("stopScreen").empty()) << "nothing is cast, nothing is stopped";
  // The options are laid out side by side, 63 px apart, after every rebuild.
  const int gap = select->extendOption()->geometry().left() - select->mirrorOption()->geometry().right() - 1;
  // QRect::right() is the last pixel inside, hence the extra 1: an option ending at x 99 and the
  // next starting at x 163 leave 163 - 99 - 1 = 63 free pixels.
  EXPECT_EQ(gap, 63);
  QTest::mouseClick(select->mirrorOption()->checkBox(), Qt::LeftButton, {}, QPoint(8, 8));
  QApplication::processEvents();
  EXPECT_EQ(mode.castMode(), 0);
  EXPECT_TRUE(select->mirrorOption()->selected());
}

TEST_F(CastModeWidgetsTest, TipsOpenBelowWhenThereIsRoomElseAboveOneOfEachKind) {
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    S::load(Locale{lang, {}, {}});
    auto* top = new CastModeSelectWidget(&window);
    top->move(60, 40);
    auto* bottom = new CastModeSelectWidget(&window);
    // 380 + its height + 220 is beyond the window's 600.
    bottom->move(60, 380);
    showAndActivate(&window);
    // In the second language's pass the window is already visible, so the new selectors would stay
    // hidden without their own show().
    top->show();
    bottom->show();
    QApplication::processEvents();

    tapTip(top->mirrorOption());
    tapTip(top->mirrorOption());
    EXPECT_EQ(tipsOnScreen(), 1) << "a second mirror tip replaces the first";
    CastModeTipWidget* mirror = tip(WirelessPopupWindowUtil::mirrorTipOverlay());
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->showsBelow());
    QWidget* icon = top->mirrorOption()->tipIcon();
    // The middle of the icon's lower edge in window coordinates, the point from which a tip below
    // is placed.
    const QPoint iconBottom = icon->mapTo(&window, QPoint(icon->width() / 2, icon->height()));
    EXPECT_EQ(mirror->geometry().top(), iconBottom.y() + 5);
    // For an even width QRect::center() rounds down: a tip 246 wide starting at x 0 has its centre
    // at 122, and the 1 makes it 123, the true half.
    EXPECT_EQ(mirror->geometry().center().x() + 1, iconBottom.x());
    EXPECT_EQ(mirror->pointer()->y(), 0);
    EXPECT_EQ(mirror->width(), 246);
    // 246 x 200 with a body 194 high, unless longer texts need more.
    if (std::string(lang) == "zh") {
      EXPECT_EQ(mirror->height(), 200);
      // The pointer takes the top 6 px and the body the other 194, together the 200 checked above.
      EXPECT_EQ(mirror->body()->geometry(), QRect(0, 6, 246, 194));
    } else {
      EXPECT_GE(mirror->height(), 200);
    }

    tapTip(bottom->extendOption());
    EXPECT_EQ(tipsOnScreen(), 2) << "the two kinds stand together";
    CastModeTipWidget* extend = tip(WirelessPopupWindowUtil::extendTipOverlay());
    ASSERT_NE(extend, nullptr);
    EXPECT_FALSE(extend->showsBelow());
    QWidget* low = bottom->extendOption()->tipIcon();
    // Above the icon the order is mirrored: the tip's lower edge ends 5 px over the icon's top,
    // and the pointer sits at the tip's bottom.
    EXPECT_EQ(extend->geometry().bottom() + 1, low->mapTo(&window, QPoint(0, 0)).y() - 5);
    EXPECT_EQ(extend->pointer()->geometry().bottom(), extend->height() - 1);
    const QImage shot = renderWidget(&window);
    saveTestImage(shot, QString("wireless_mode_tips_") + lang);
    // The tip's body is white where its picture and texts leave room.
    EXPECT_LE(colorDistance(shot.pixelColor(mirror->mapTo(&window, QPoint(4, 100)) * shot.devicePixelRatio()),
                            Qt::white), 6);

    // The tips go while their icons still exist, and the next language starts its count from none.
    WirelessPopupWindowUtil::clearOverlay();
    EXPECT_EQ(tipsOnScreen(), 0);
    delete top;
    delete bottom;
  }
}

// The tip hangs from its icon: when the scene grows under it (the typed code
// found its room and the rooms beside it), the tip moves with the icon.
TEST_F(CastModeWidgetsTest, AnOpenTipFollowsItsIconWhenTheSceneMoves) {
  S::load(Locale{"en", {}, {}});
  navigator.resize(530, 640);
  auto* mainPage = new WirelessMainPage(LaunchWireLessMainPageParam{}, page());
  showAndActivate(&navigator);
  const auto settleUi = [this] {
    // Flushing the clock can post events and handling events can start new timers, so the two
    // alternate for several rounds.
    for (int i = 0; i < 3; ++i) {
      clock.flush();
      QApplication::processEvents();
    }
  };
  settleUi();
  auto* scene = dynamic_cast<InputCodeSceneWidget*>(mainPage->scene());
  ASSERT_NE(scene, nullptr);
  window_events::Pointer pointer(*mainPage);
  pointer.click(*scene->modeSelect()->mirrorOption()->tipIcon(), QPointF(8, 8));
  settleUi();
  CastModeTipWidget* mirror = tip(WirelessPopupWindowUtil::mirrorTipOverlay());
  ASSERT_NE(mirror, nullptr);
  ASSERT_TRUE(mirror->showsBelow());
  const auto iconBottomCentre = [&] {
    QWidget* icon = scene->modeSelect()->mirrorOption()->tipIcon();
    // Mapped to the tip's own parent, so the point compares directly with the tip's geometry(). It
    // is read anew on each call because the icon moves.
    return icon->mapTo(mirror->parentWidget(), QPoint(icon->width() / 2, icon->height()));
  };
  const QPoint before = iconBottomCentre();
  EXPECT_EQ(mirror->geometry().top(), before.y() + 5);

  // The code goes straight to the view model, so no press or key reaches the page while the tip is
  // open.
  vm().codeInputChange("888888");
  settleUi();
  settleUi();
  ASSERT_EQ(WirelessPopupWindowUtil::mirrorTipOverlay(), mirror) << "nothing pressed, the tip stays";
  const QPoint after = iconBottomCentre();
  // Without this the two checks below would also pass for a tip that never moves, since the icon
  // would still be in its first place.
  ASSERT_GT(after.y(), before.y()) << "the found rooms push the selector down";
  EXPECT_EQ(mirror->geometry().top(), after.y() + 5);
  EXPECT_EQ(mirror->geometry().center().x() + 1, after.x());
  // The tip is cleared before the page goes, since it hangs from an icon inside that page.
  WirelessPopupWindowUtil::clearOverlay();
  delete mainPage;
}

}  // namespace
