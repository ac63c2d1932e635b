// The board's page indicator shows the page text only while the board is
// the forced master content, follows both states while it lives and leaves
// them safe to notify once it is gone.
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_pages_bar.h"

#include <cstdlib>

#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;
using Master = ZelkMeetingForceMasterType;

class RezizOdiviPagesBarTest : public WindowStateTest {
 protected:
  RezizOdiviPagesBarTest() { widgetsApp(); }
  ~RezizOdiviPagesBarTest() override { board->dispose(); }

  void set(Master master, std::optional<std::string> pageText) {
    content->forceMasterType = master;
    content->notifyListeners();
    board->pageText = std::move(pageText);
    board->notifyListeners();
  }

  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board =
      ConfRezizOdiviStateChangeNotifier::create();
};

TEST_F(RezizOdiviPagesBarTest, ShowsThePageTextOnlyWhileTheBoardIsTheMasterContent) {
  QWidget area;
  area.resize(1280, 800);
  auto* bar = new RezizOdiviPagesBar(content, board, &area);
  EXPECT_TRUE(bar->isHidden());
  struct Case {
    Master master;
    std::optional<std::string> pageText;
    QString shown;
  };
  const Case cases[] = {
      {Master::rezizOdivi, std::nullopt, ""},  // before the first page state
      {Master::rezizOdivi, "", ""},
      {Master::shareScreen, "1/3", ""},
      {Master::none, "1/3", ""},
      {Master::rezizOdivi, "2/3", "2/3"},
      {Master::speaker, "2/3", ""},
      {Master::rezizOdivi, "3/3", "3/3"},
  };
  for (const auto& c : cases) {
    set(c.master, c.pageText);
    EXPECT_EQ(bar->text(), c.shown) << wireInt(c.master) << " " << c.pageText.value_or("none");
    EXPECT_EQ(bar->isHidden(), c.shown.isEmpty()) << c.shown.toStdString();
  }
  // The box sits 20 from the left and the bottom; the rest is its shadow.
  const QRect at = bar->placement(area.size());
  EXPECT_EQ(at.left() + RezizOdiviPagesBar::kShadow, 20);
  EXPECT_EQ(at.bottom() + 1 - RezizOdiviPagesBar::kShadow, 800 - 20);
  EXPECT_EQ(at.width() - 2 * RezizOdiviPagesBar::kShadow, 50);
  EXPECT_EQ(at.height() - 2 * RezizOdiviPagesBar::kShadow, 32);

  bar->setGeometry(at);
  area.show();
  const QImage picture = bar->grab().toImage();
  // The box is white, its border grey and the digits dark.
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, RezizOdiviPagesBar::kShadow + 3), Qt::white);
  bool dark = false;
  for (int x = 0; x < picture.width(); ++x)
    dark = dark || picture.pixelColor(x, picture.height() / 2).lightness() < 80;
  EXPECT_TRUE(dark);
  if (const char* dir = std::getenv("VELACORD_BOARD_SCREENSHOT")) {
    area.setStyleSheet("background: #e8eaef");
    area.grab().toImage().save(QString("%1/rezizodivi-pages-bar.png").arg(dir), "PNG");
  }
}

TEST_F(RezizOdiviPagesBarTest, TheStatesMayNotifyAfterTheBarIsGone) {
  auto bar = std::make_unique<RezizOdiviPagesBar>(content, board);
  set(Master::rezizOdivi, "1/2");
  EXPECT_EQ(bar->text(), "1/2");
  bar.reset();
  set(Master::rezizOdivi, "2/2");
  RezizOdiviPagesBar none(nullptr, nullptr);
  EXPECT_TRUE(none.text().isEmpty());
}

}  // namespace
