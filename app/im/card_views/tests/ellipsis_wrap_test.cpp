#include "app/im/card_views/ellipsis_wrap.h"
#include "app/shell/controls/round_head_view.h"
#include "app/shell/controls/top_conversation.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSpacerItem>
#include <cstdlib>
#include <limits>

namespace {
constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// A wrap of fixed-size chips (24 high unless said) and an overflow view.
struct Wrap {
  explicit Wrap(std::vector<int> chipWidths, QSize overflow = {30, 24},
                Qt::LayoutDirection direction = Qt::LeftToRight)
      : layout([this](int n) { reports.push_back(n); }, direction, 6, 6) {
    for (int w : chipWidths)
      layout.addItem(new QSpacerItem(w, 24, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout.addItem(new QSpacerItem(overflow.width(), overflow.height(), QSizePolicy::Fixed,
                                   QSizePolicy::Fixed));
  }
  int overflowIndex() const { return layout.count() - 1; }
  std::vector<int> reports;
  EllipsisRenderWrap layout;
};
}  // namespace

TEST(EllipsisWrapTest, ChipsThatFitShowAllAndCollapseTheOverflowView) {
  Wrap one({40, 40});
  EXPECT_EQ(one.layout.performLayout({200, 54}), QSizeF(122, 0));  // one row: no height of its own
  EXPECT_EQ(one.layout.childRect(0), QRectF(0, 0, 40, 24));
  EXPECT_EQ(one.layout.childRect(1), QRectF(46, 0, 40, 24));
  EXPECT_EQ(one.layout.childRect(one.overflowIndex()).size(), QSizeF(0, 0));
  EXPECT_TRUE(one.reports.empty());
  EXPECT_FALSE(one.layout.isChildHidden(0) || one.layout.isChildHidden(1));

  Wrap two({80, 80, 80});
  EXPECT_EQ(two.layout.performLayout({200, 100}), QSizeF(166, 24 + 6 + 24));
  EXPECT_EQ(two.layout.childRect(2), QRectF(0, 30, 80, 24));
  ASSERT_EQ(two.layout.runs().size(), 2u);
  EXPECT_EQ(two.layout.runs()[0].childCount, 2);
  EXPECT_TRUE(two.reports.empty());

  // Without a height limit the overflow view is always shown.
  Wrap unlimited({40});
  unlimited.layout.performLayout({200, kUnlimited});
  EXPECT_EQ(unlimited.layout.childRect(1), QRectF(46, 0, 30, 24));
}

TEST(EllipsisWrapTest, ALastRowOfTheCollapsedOverflowViewCountsOnlyAtTheWrapHeight) {
  struct Case {
    int overflowHeight;
    double height;
  };
  for (const Case& c : {Case{24, 24 + 24 + 6}, Case{20, 24}}) {
    Wrap wrap({80, 80}, {50, c.overflowHeight});
    EXPECT_EQ(wrap.layout.performLayout({200, 100}).height(), c.height) << c.overflowHeight;
    EXPECT_EQ(wrap.layout.runs().size(), 2u);
  }
}

TEST(EllipsisWrapTest, ChipsPastTheLastRowAreHiddenAndCounted) {
  Wrap wrap({80, 80, 80, 80});
  wrap.layout.performLayout({200, 24});
  EXPECT_FALSE(wrap.layout.isChildHidden(0));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(wrap.layout.isChildHidden(i)) << i;
    EXPECT_EQ(wrap.layout.childRect(i).size(), QSizeF(0, 0)) << i;
  }
  // The count follows the last visible chip.
  EXPECT_EQ(wrap.layout.childRect(wrap.overflowIndex()), QRectF(86, 0, 30, 24));
  EXPECT_EQ(wrap.reports, std::vector<int>{3});

  // Given room again, the chips come back; one that was hidden keeps no
  // spacing after it, so the next chip touches it.
  wrap.layout.performLayout({400, 24});
  EXPECT_EQ(wrap.layout.childRect(1), QRectF(86, 0, 80, 24));
  EXPECT_EQ(wrap.layout.childRect(2), QRectF(166, 0, 80, 24));
  EXPECT_EQ(wrap.layout.childRect(3), QRectF(246, 0, 80, 24));
  EXPECT_TRUE(wrap.layout.isChildHidden(1));
  EXPECT_EQ(wrap.reports, std::vector<int>{3});  // nothing hidden: no new report
}

TEST(EllipsisWrapTest, AChipTooWideForAnyRowHidesTheRestWithoutCountingItself) {
  Wrap wrap({80, 190, 40, 40});
  const QSizeF box = wrap.layout.performLayout({200, 24});
  EXPECT_EQ(box, QSizeF(80, 24));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(wrap.layout.isChildHidden(i)) << i;
  EXPECT_EQ(wrap.reports, std::vector<int>{2});
  ASSERT_EQ(wrap.layout.runs().size(), 2u);
  EXPECT_EQ(wrap.layout.runIndex(wrap.overflowIndex()), 1);
  EXPECT_EQ(wrap.layout.childRect(wrap.overflowIndex()), QRectF(0, 30, 30, 24));
}

TEST(EllipsisWrapTest, RightToLeftRowsStartAtTheRightEdge) {
  Wrap wrap({40, 40}, {30, 24}, Qt::RightToLeft);
  const QSizeF box = wrap.layout.performLayout({200, 54});
  EXPECT_EQ(wrap.layout.childRect(0).right(), box.width());
  EXPECT_EQ(wrap.layout.childRect(1).right(), box.width() - 40 - 6);
}

TEST(EllipsisWrapTest, SettersLayOutAgainOnlyOnAChange) {
  Wrap wrap({40, 40});
  wrap.layout.setWrapSpacing(10);
  wrap.layout.setRunSpacing(6);
  wrap.layout.setWrapHeight(80);
  wrap.layout.performLayout({200, 54});
  EXPECT_EQ(wrap.layout.childRect(1).left(), 50);
  EXPECT_EQ(wrap.layout.runSpacing(), 6);
  // A plain wrap of every child, nothing hidden, for the intrinsic height.
  EXPECT_EQ(wrap.layout.heightForWidth(200), 24);
  EXPECT_EQ(wrap.layout.heightForWidth(60), 24 * 3 + 6 * 2);
}

TEST(EllipsisWrapTest, TheWidgetPlacesItsChipWidgets) {
  std::vector<QWidget*> chips;
  for (int i = 0; i < 4; ++i) {
    chips.push_back(new QWidget);
    chips.back()->setFixedSize(80, 24);
  }
  auto* overflow = new QWidget;
  overflow->setFixedSize(30, 24);
  std::vector<int> reports;
  EllipsisWrap wrap(chips, overflow, 6, 6, [&](int n) { reports.push_back(n); });
  wrap.resize(200, 24);
  wrap.show();
  wrap.renderWrap()->activate();
  EXPECT_EQ(chips[0]->geometry(), QRect(0, 0, 80, 24));
  EXPECT_TRUE(chips[2]->isHidden());
  EXPECT_EQ(overflow->geometry(), QRect(86, 0, 30, 24));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 3);

  // Wider, every chip shows again; the count collapses.
  wrap.resize(400, 24);
  wrap.renderWrap()->activate();
  EXPECT_FALSE(chips[2]->isHidden());
  EXPECT_EQ(chips[3]->geometry(), QRect(246, 0, 80, 24));
  EXPECT_TRUE(overflow->isHidden());
}

namespace {
std::shared_ptr<TopConversation> person(int64_t id, const std::string& name) {
  auto record = std::make_shared<TopConversation>();
  record->chatId = id;
  record->chatType = 1;
  record->displayName = name;
  return record;
}
}  // namespace

TEST(EllipsisWrapTest, AContactChipCutsALongNameAndKeepsTheAvatar) {
  ContactChip chip(person(7, "Alexandra Konstantinopoulou-Whitfield"));
  EXPECT_EQ(chip.sizeHint().height(), 24);
  chip.resize(120, 24);
  chip.show();
  EXPECT_EQ(chip.avatar()->geometry(), QRect(4, 4, 16, 16));
  EXPECT_TRUE(chip.shownName().endsWith(QChar(0x2026))) << chip.shownName().toStdString();

  chip.resize(chip.sizeHint());
  EXPECT_EQ(chip.shownName(), "Alexandra Konstantinopoulou-Whitfield");
}

// A name cut short is drawn centred in the space the pill leaves it: the
// space left over lies on both sides of the text, not only after it.
TEST(EllipsisWrapTest, ACutNameIsCentredInThePill) {
  ContactChip chip(person(7, "Alexandra Konstantinopoulou-Whitfield"));
  QFont font = chip.font();
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  const int nameLeft = 4 + 16 + 4;
  // A width whose cut name leaves room over, so that the side it lies on shows.
  int width = 0, spare = 0;
  for (int w = 90; w < 200 && spare < 5; ++w) {
    width = w;
    const int room = w - nameLeft - 8;
    spare = room - metrics.horizontalAdvance(metrics.elidedText(
                       "Alexandra Konstantinopoulou-Whitfield", Qt::ElideRight, room));
  }
  ASSERT_GE(spare, 5);
  chip.resize(width, 24);
  chip.show();
  const QImage picture = chip.grab().toImage();
  // The text's pixels: clearly darker than the pill's grey.
  int first = -1, last = -1;
  for (int x = nameLeft; x < width - 8; ++x) {
    for (int y = 3; y < 21; ++y) {
      const QColor c = picture.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < 3 * 0xF2 - 90) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  ASSERT_GE(first, 0);
  const int before = first - nameLeft, after = (width - 8 - 1) - last;
  EXPECT_LE(std::abs(before - after), 3) << "space before " << before << ", after " << after;
}

// Six contacts in two lines of a 260 wide field; the rest behind the total.
TEST(EllipsisWrapTest, ContactChipsInTwoLinesWithTheirTotal) {
  std::vector<QWidget*> chips;
  const char* names[] = {"李雷", "韩梅梅", "Alexandra Whitfield", "王小明", "Jordan", "陈静",
                         "Sam", "周杰"};
  for (int i = 0; i < 8; ++i) chips.push_back(new ContactChip(person(100 + i, names[i])));
  auto* total = new QLabel(QStringLiteral("共8人"));
  QFont font = total->font();
  font.setPixelSize(13);
  total->setFont(font);
  total->setStyleSheet("color: #878D99");
  int hidden = 0;
  QWidget field;
  field.setStyleSheet("background: white");
  field.resize(280, 70);
  auto* wrap = new EllipsisWrap(chips, total, 8, 8, [&](int n) { hidden = n; }, &field);
  wrap->setGeometry(10, 10, 260, 56);
  field.show();
  wrap->renderWrap()->activate();
  EXPECT_GT(hidden, 0);
  EXPECT_FALSE(total->isHidden());
  int shown = 0;
  for (QWidget* chip : chips) shown += chip->isHidden() ? 0 : 1;
  EXPECT_EQ(shown + hidden, 8);
  // The total follows the last shown chip, inside the field's two lines.
  EXPECT_LE(total->geometry().bottom(), 56);
  if (const char* dir = std::getenv("VELACORD_PICTURES")) {
    field.grab().save(QString(dir) + "/contact_chips.png");
  }
}
