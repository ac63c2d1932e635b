// The confirm tip: one at a time at the top centre of the page, its button
// closing it, and a hide without a tip doing nothing.
#include "app/meeting/bars/zelk_desktop_confirm_tip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTextBrowser>
#include <cstdlib>

#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

void click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

size_t tipsOn(QWidget& page) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return static_cast<size_t>(page.findChildren<QWidget*>("ZelkDesktopConfirmTip").size());
}

TEST(ZelkDesktopConfirmTipTest, OneTipAtTheTopCentreThatItsButtonCloses) {
  ensureTestApplication();
  QWidget page;
  page.resize(800, 600);
  page.show();
  auto* inner = new QWidget(&page);
  ZelkDesktopConfirmTip& tip = ZelkDesktopConfirmTip::of(inner);
  tip.hide();
  EXPECT_EQ(tipsOn(page), 0u);

  tip.show(QStringLiteral("主持人已开始录制"));
  tip.show(QStringLiteral("主持人已开始录制，<a href=\"https://privacy.velacord.test\">隐私政策</a>"));
  ASSERT_EQ(tipsOn(page), 1u);
  QWidget* entry = tip.entry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->geometry().left(), 800 / 2 - 180);
  EXPECT_EQ(entry->geometry().top(), 20);
  EXPECT_EQ(entry->width(), 360);
  EXPECT_TRUE(entry->findChild<QLabel*>("ZelkDesktopConfirmTipMessage")->text().contains("隐私政策"));
  auto* button = entry->findChild<QWidget*>("ZelkDesktopConfirmTipButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(80, 28));
  EXPECT_EQ(tip.rightButtonText(), QStringLiteral("我知道了"));
  // The button sits 16 above the bottom and 20 from the right of the box.
  EXPECT_EQ(entry->height() - (button->y() + button->height()), 16);
  EXPECT_EQ(entry->width() - (button->x() + button->width()), 20);
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    page.grab().save(QString("%1/confirm-tip.png").arg(dir), "PNG");

  click(button);
  EXPECT_EQ(tip.entry(), nullptr);
  EXPECT_EQ(tipsOn(page), 0u);
  // Without a message the tip still shows its button.
  tip.show(std::nullopt);
  EXPECT_EQ(tipsOn(page), 1u);
  tip.hide();
  tip.hide();
  EXPECT_EQ(tipsOn(page), 0u);
}

// The button is a tap: a press and a release that stays near it, wherever
// the release lands; a press that wandered off and came back is no tap.
TEST(ZelkDesktopConfirmTipTest, TheButtonClosesTheTipOnATapOnly) {
  ensureTestApplication();
  QWidget page;
  page.resize(800, 600);
  page.show();
  ZelkDesktopConfirmTip& tip = ZelkDesktopConfirmTip::of(&page);
  window_events::Pointer pointer(page);
  struct Case {
    const char* what;
    std::vector<QPointF> moves;  // from the button's middle, while held
    bool closes;
  };
  const Case cases[] = {
      {"released where pressed", {}, true},
      {"released just below it", {{0, 17}}, true},
      {"dragged away and back", {{0, 60}, {0, 0}}, false},
      {"released far away", {{200, 200}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tip.show(QStringLiteral("主持人已开始录制"));
    ASSERT_NE(tip.entry(), nullptr);
    auto* button = tip.entry()->findChild<QWidget*>("ZelkDesktopConfirmTipButton");
    ASSERT_NE(button, nullptr);
    const QPointF middle = window_events::middleOf(*button);
    pointer.move(page, {5, 590});
    pointer.move(*button, middle);
    pointer.press(*button, middle);
    QPointF last = middle;
    for (QPointF offset : c.moves) {
      last = middle + offset;
      pointer.move(*button, last);
    }
    pointer.release(*button, last);
    EXPECT_EQ(tip.entry() == nullptr, c.closes);
    tip.hide();
  }
}

TEST(ZelkDesktopConfirmTipTest, ItStaysCentredAsThePageResizes) {
  ensureTestApplication();
  QWidget page;
  page.resize(800, 600);
  page.show();
  ZelkDesktopConfirmTip& tip = ZelkDesktopConfirmTip::of(&page);
  tip.show(QStringLiteral("主持人已开始录制"));
  ASSERT_NE(tip.entry(), nullptr);
  page.resize(1000, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(tip.entry()->geometry().topLeft(), QPoint(1000 / 2 - 180, 20));
  tip.hide();
}

// A link of the message does what its page made it do; the tip opens none
// of its own.
TEST(ZelkDesktopConfirmTipTest, ALinkOpensNothingOfTheTipsOwn) {
  ensureTestApplication();
  QTextBrowser opened;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "setSource");
  QWidget page;
  page.resize(800, 600);
  page.show();
  ZelkDesktopConfirmTip& tip = ZelkDesktopConfirmTip::of(&page);
  tip.show(QStringLiteral("<a href=\"https://privacy.velacord.test/\">privacy policy</a>"));
  ASSERT_NE(tip.entry(), nullptr);
  auto* text = tip.entry()->findChild<QLabel*>("ZelkDesktopConfirmTipMessage");
  ASSERT_NE(text, nullptr);
  QString activated;
  QObject::connect(text, &QLabel::linkActivated, text, [&](const QString& link) { activated = link; });
  window_events::Pointer pointer(page);
  pointer.move(page, {5, 590});
  pointer.click(*text, {6, text->height() / 2.0});
  EXPECT_EQ(activated, QStringLiteral("https://privacy.velacord.test/"));
  EXPECT_TRUE(opened.source().isEmpty()) << opened.source().toString().toStdString();
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  tip.hide();
}

}  // namespace
