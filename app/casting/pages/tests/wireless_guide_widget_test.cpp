// The AirPlay guide, the page title and the add-room link, in a real window.
#include "app/casting/pages/wireless_guide_widget.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

// Builds the guide, the title and the add-room link as separate widgets, clicks them through Qt's
// test events and counts the callbacks. The guide is also drawn to an image in each language,
// because the place and colour of its cards can't be read from its labels.
class WirelessGuideWidgetTest : public ServicesTest {
 protected:
  // A widget can't be made without an application object. The comma expression makes sure there is
  // one while the fixture is being built, before any test body runs; the 0 is just a value to
  // store.
  int app_ = (ensureTestApplication(), 0);
};

TEST_F(WirelessGuideWidgetTest, TheGuideShowsBothStepsAndItsButtonAlwaysCancels) {
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, {}, {}});
    int cancels = 0;
    QWidget window;
    window.resize(360, 600);
    fillBackground(&window, QColor(0xFFF5F6F7));
    // The window is the parent and so deletes the guide at the end of each round. The callback
    // refers to `cancels`, which is declared before the window and so outlives both.
    auto* guide = new WirelessGuideWidget([&] { ++cancels; }, &window);
    guide->resize(window.size());
    showAndActivate(&window);
    EXPECT_EQ(guide->title()->text().toStdString(), S().airplay_cast_tile());
    EXPECT_EQ(guide->cancelButton()->label()->text().toStdString(), S().cancel_cast());
    EXPECT_EQ(guide->cancelButton()->size(), QSize(144, 36));
    EXPECT_EQ(guide->cancelButton()->button()->cursor().shape(), Qt::PointingHandCursor);
    // The middle of the 144 by 36 button.
    QTest::mouseClick(guide->cancelButton()->button(), Qt::LeftButton, {}, QPoint(72, 18));
    EXPECT_EQ(cancels, 1) << lang;
    const QImage shot = renderWidget(&window);
    saveTestImage(shot, QString("wireless_guide_") + lang);
    // The title row sits 62 px down; the cards' pictures are drawn.
    EXPECT_GE(guide->title()->mapTo(&window, QPoint(0, 0)).y(), 62);
    // A point 40 px above the button's top edge, halfway across it. If no card were painted there,
    // the window's own background colour would show.
    const QPoint card = guide->cancelButton()->mapTo(&window, QPoint(72, -40));
    EXPECT_NE(shot.pixelColor(card), QColor(0xFFF5F6F7)) << "the second card above the button";
    // Each card holds its whole picture.
    for (auto* picture : guide->findChildren<QLabel*>()) {
      // Passes over labels without a picture and pictures narrower than 200 px, so only the large
      // ones are measured.
      if (picture->pixmap().isNull() || picture->width() < 200) continue;
      // The picture's rectangle in its parent's coordinates, to be compared with the parent's own
      // area.
      const QRect inCard = QRect(picture->mapTo(picture->parentWidget(), QPoint(0, 0)), picture->size());
      EXPECT_TRUE(picture->parentWidget()->rect().contains(inCard)) << lang;
    }
  }
  // The loop ends in Chinese and the loaded language is shared, so English is put back for what
  // runs next.
  S::load(Locale{"en", {}, {}});
  EXPECT_EQ(S().cancel_cast(), "cancel cast");
}

TEST_F(WirelessGuideWidgetTest, ALongTitleIsCutAndTheAddLinkTakesTaps) {
  WirelessTitleWidget shortTitle("Projection");
  EXPECT_EQ(shortTitle.shownText(), "Projection");
  WirelessTitleWidget longTitle(QString("Projection to the meeting room on the third floor of the east tower"));
  // The cut ends in the single ellipsis character U+2026, not in three dots.
  EXPECT_TRUE(longTitle.shownText().endsWith(QChar(0x2026))) << longTitle.shownText().toStdString();
  EXPECT_LE(longTitle.width(), 272);

  int taps = 0;
  QWidget window;
  auto* add = new AppendDeviceBtnWidget([&] { ++taps; }, &window);
  EXPECT_GT(add->width(), 40);
  showAndActivate(&window);
  auto* region = add->findChild<_DesktopHoverButtonState*>();
  ASSERT_NE(region, nullptr);
  // The pressable region covers the whole link, so a click anywhere on it counts.
  EXPECT_EQ(region->size(), add->size());
  QTest::mouseClick(region, Qt::LeftButton, {}, region->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(taps, 1);
  auto* label = add->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Add other projection");
}

}  // namespace
