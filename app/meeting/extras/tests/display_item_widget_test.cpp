// The label-and-value line of the meeting detail card and the encryption
// mark beside the meeting's title.
#include "app/meeting/extras/display_item_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "app/meeting/extras/encrypt_icon_widget.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(DisplayItemWidgetTest, TheValueWrapsAndEachLineAddsItsHeight) {
  ensureTestApplication();
  std::unique_ptr<QWidget> one(DisplayItemWidget{8, "Time:", "2025-05-28 10:00-11:00"}.build());
  std::unique_ptr<QWidget> three(
      DisplayItemWidget{8, "Phone Join:", "+86 1\n+86 2\n+86 3"}.build());
  const int line = one->heightForWidth(360) - 8;
  EXPECT_NEAR(line, 12 * 1.4, 1.5);
  EXPECT_NEAR(three->heightForWidth(360) - 8, 3 * 12 * 1.4, 2);
  std::unique_ptr<QWidget> top(DisplayItemWidget{12, "Time:", "x"}.build());
  EXPECT_EQ(top->heightForWidth(360), line + 12);
  // A long value wraps in the narrower column.
  std::unique_ptr<QWidget> url(DisplayItemWidget{
      8, "Web Join:", "https://meet.example.com/j/a-very-long-joining-address-0123456789"}
                                   .build());
  EXPECT_GT(url->heightForWidth(200), url->heightForWidth(2000));
}

TEST(DisplayItemWidgetTest, ALabelWiderThanItsColumnWrapsInIt) {
  ensureTestApplication();
  const QString wide = QString::fromUtf8("Web入会：");
  std::unique_ptr<QWidget> narrow(DisplayItemWidget{0, "ID:", "x"}.build());
  std::unique_ptr<QWidget> wrapped(DisplayItemWidget{0, wide, "x"}.build());
  EXPECT_EQ(wrapped->property("labelWidth").toDouble(), 62);
  EXPECT_NEAR(narrow->heightForWidth(360), 12 * 1.4, 1.5);
  EXPECT_GT(wrapped->heightForWidth(360), narrow->heightForWidth(360));
}

// The rightmost column holding a light pixel in rows [top, bottom).
int inkRight(const QImage& image, int top, int bottom) {
  for (int x = image.width() - 1; x >= 0; --x)
    for (int y = top; y < bottom; ++y)
      if (qGray(image.pixel(x, y)) > 90) return x;
  return -1;
}

// The label from 16 in its 62 wide column and grey, the value 12 further
// on and nearly white, both below the top margin.
TEST(DisplayItemWidgetTest, TheLabelAndValueStandInTheirColumnsInTheirColours) {
  ensureTestApplication();
  std::unique_ptr<QWidget> row(DisplayItemWidget{12, "Time:", "MMMM"}.build());
  row->setFixedWidth(360);
  row->setFixedHeight(row->heightForWidth(360));
  QImage image(row->size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  int labelLeft = -1, valueLeft = -1, top = image.height();
  QColor labelInk(Qt::black), valueInk(Qt::black);
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor ink(image.pixel(x, y));
      if (ink.lightness() < 40) continue;
      top = std::min(top, y);
      QColor& brightest = x < 16 + 62 ? labelInk : valueInk;
      if (ink.lightness() > brightest.lightness()) brightest = ink;
      int& left = x < 16 + 62 ? labelLeft : valueLeft;
      if (left < 0) left = x;
    }
  EXPECT_GE(labelLeft, 16);
  EXPECT_LE(labelLeft, 18);
  EXPECT_GE(valueLeft, 16 + 62 + 12);
  EXPECT_LE(valueLeft, 16 + 62 + 12 + 2);
  EXPECT_GE(top, 12);
  EXPECT_LE(labelInk.red(), 0xB4 + 2);
  EXPECT_GE(labelInk.red(), 0xB4 - 40);
  EXPECT_GT(valueInk.lightness(), labelInk.lightness());
  EXPECT_LE(valueInk.red(), 0xF2 + 2);
}

TEST(DisplayItemWidgetTest, WrappedValueLinesAreJustifiedAndLongWordsBreakInside) {
  ensureTestApplication();
  // Words that leave a gap at the end of a left-aligned first line.
  const QString words = "Conference Building Seventh Floor Eastern Wing Room Number Twelve";
  std::unique_ptr<QWidget> row(DisplayItemWidget{0, "Location:", words}.build());
  row->setFixedWidth(300);
  row->setFixedHeight(row->heightForWidth(300));
  ASSERT_GT(row->height(), 12 * 1.4 * 1.5) << "the value wraps";
  QImage image(row->size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // The first line reaches the value column's right edge (300 - 16).
  EXPECT_GE(inkRight(image, 0, 16), 300 - 16 - 2);
  // A joining address without break opportunities wraps inside the column.
  const QString address = QString(120, 'a');
  std::unique_ptr<QWidget> url(DisplayItemWidget{0, "Web Join:", address}.build());
  EXPECT_GE(url->heightForWidth(360), 2 * 12 * 1.4 - 1);
}

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
  QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void drag(QWidget* w, QPointF from, QPointF to) {
  mouse(w, QEvent::MouseButtonPress, from);
  mouse(w, QEvent::MouseMove, to);
  mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QString copied(QWidget* w, QKeySequence::StandardKey key = QKeySequence::Copy) {
  QGuiApplication::clipboard()->clear();
  const QKeySequence sequence(key);
  QKeyEvent event(QEvent::KeyPress, sequence[0].key(), sequence[0].keyboardModifiers());
  QApplication::sendEvent(w, &event);
  return QGuiApplication::clipboard()->text();
}

TEST(DisplayItemWidgetTest, TheTextsAreSelectedWithThePointerAndCopiedWithoutAContextMenu) {
  ensureTestApplication();
  QWidget card;
  card.setContextMenuPolicy(Qt::CustomContextMenu);
  int menus = 0;
  QObject::connect(&card, &QWidget::customContextMenuRequested, [&] { ++menus; });
  auto* row = DisplayItemWidget{0, "Phone Join:", "+86 10 1234\n+86 21 5678"}.build(&card);
  row->setGeometry(0, 0, 360, row->heightForWidth(360));
  const double valueX = 16 + 62 + 12;
  const double line = 12 * 1.4;

  // From the value's start to past the end of its second line: both lines.
  drag(row, {valueX, line / 2}, {359, line * 1.5});
  EXPECT_EQ(copied(row), "+86 10 1234\n+86 21 5678");
  // Within the first line only, the drag's end decides the length.
  drag(row, {valueX, line / 2}, {valueX + 1000, line / 2});
  EXPECT_EQ(copied(row), "+86 10 1234");
  // A double click takes the word under it.
  mouse(row, QEvent::MouseButtonPress, {valueX + 1, line * 1.5});
  mouse(row, QEvent::MouseButtonRelease, {valueX + 1, line * 1.5}, Qt::NoButton);
  const QFontMetricsF metrics(baseTextStyle(12, 300).font);
  const QPointF onTwentyOne(valueX + metrics.horizontalAdvance("+86 2"), line * 1.5);
  mouse(row, QEvent::MouseButtonDblClick, onTwentyOne);
  EXPECT_EQ(copied(row), "21");
  // A press on the label moves the selection there; select-all takes it whole.
  mouse(row, QEvent::MouseButtonPress, {20, line / 2});
  mouse(row, QEvent::MouseButtonRelease, {20, line / 2}, Qt::NoButton);
  EXPECT_EQ(copied(row), "");
  copied(row, QKeySequence::SelectAll);
  EXPECT_EQ(copied(row), "Phone Join:");

  // A right click opens no menu, neither the row's nor the card's.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(100, 5),
                         row->mapToGlobal(QPoint(100, 5)));
  QApplication::sendEvent(row, &menu);
  EXPECT_EQ(menus, 0);
  EXPECT_EQ(copied(row), "Phone Join:");
}

TEST(EncryptIconWidgetTest, EnhancedOrStandardWithItsTip) {
  ensureTestApplication();
  for (bool enhanced : {true, false}) {
    std::unique_ptr<QWidget> icon(EncryptIconWidget{enhanced, std::nullopt}.build());
    auto* state = dynamic_cast<_HoverTipImageState*>(icon.get());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->imageUrl(), EncryptIconWidget::imagePath(enhanced));
    EXPECT_EQ(icon->size(), QSize(16, 16));
  }
  EXPECT_EQ(EncryptIconWidget::imagePath(true), "images/meeting/titlebar/enhanced_encrypt.svg");
}

}  // namespace
