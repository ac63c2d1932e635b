/*
 * These tests check that LazyListView builds just the rows near its visible part, keeps its offset
 * in range, reports scrolling, paints a highlight and reuses row widgets on an update. Each test
 * passes a builder from rows(), which counts its calls and makes Row widgets that remember their
 * position and the label of their build. Comparing counts, labels and widget pointers then tells a
 * kept row from a rebuilt one. The list is 120 x 100, and the expected numbers follow from that
 * height and the row heights.
 */
#include "app/shell/controls/lazy_list_view.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/shell/controls/tests/hover_test_support.h"

namespace {

// A row of one colour and a fixed height that says which build it came from.
class Row : public QWidget {
 public:
  Row(int position, int height, QColor color, QString label, QWidget* parent)
      : QWidget(parent), position(position), label(std::move(label)), color_(color) {
    // setRows gets a count and a builder but no heights, so the built widget is where the list can
    // learn a row's height.
    setFixedHeight(height);
  }
  const int position;
  const QString label;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

struct Built {
  int count = 0;
};

// The counter is shared by pointer, so copies of the builder add to the same count. Odd rows are
// red and even rows blue, which lets a single pixel tell neighbours apart.
LazyListView::RowBuilder rows(Built* built, std::function<int(int)> height,
                              QString label = "first") {
  return [built, height, label](int p, QWidget* parent) -> QWidget* {
    ++built->count;
    return new Row(p, height(p), p % 2 ? QColor(Qt::red) : QColor(Qt::blue), label, parent);
  };
}

class LazyListViewTest : public ::testing::Test {
 protected:
  LazyListViewTest() {
    list.resize(120, 100);
    list.show();
  }
  // Asks for each position in ascending order, so front() and back() of the result are the first
  // and last live rows.
  std::vector<int> livePositions() const {
    std::vector<int> out;
    for (int p = 0; p < list.itemCount(); ++p) {
      if (list.liveRow(p)) out.push_back(p);
    }
    return out;
  }
  // Declared before `list` so that it is constructed first: a QWidget cannot be created before the
  // application object exists.
  struct App {
    App() { ensureTestApplication(); }
  } app;
  LazyListView list;
  Built built;
};

TEST_F(LazyListViewTest, BuildsOnlyRowsInAndNearTheVisiblePart) {
  list.setRows(100, rows(&built, [](int) { return 30; }));
  // 100 visible and 250 below: rows whose box meets [0, 350].
  EXPECT_EQ(livePositions().front(), 0);
  EXPECT_EQ(livePositions().back(), 11);
  EXPECT_LT(built.count, 20);
  // Rows are 30 high and live within 250 of the visible part. At 1500 that is 1250..1850, so rows
  // 41 (1230..1260) to 61 (1830..1860). A jump to 1e6 stops at 100 * 30 - 100 = 2900, and 2650
  // falls in row 88. At 15 the lower edge is 365, which brings in row 12.
  struct Case {
    double jump;
    double offset;
    int first, last;
  } cases[] = {{1500, 1500, 41, 61}, {-50, 0, 0, 11}, {1e6, 2900, 88, 99}, {15, 15, 0, 12}};
  for (const Case& c : cases) {
    list.jumpTo(c.jump);
    EXPECT_EQ(list.offset(), c.offset) << c.jump;
    const auto live = livePositions();
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.front(), c.first) << c.jump;
    EXPECT_EQ(live.back(), c.last) << c.jump;
    // The count equals the span from first to last, so there is no gap.
    EXPECT_EQ(live.size(), static_cast<size_t>(c.last - c.first + 1)) << "rows between are built";
  }
  list.jumpTo(1500);
  // Boxes are relative to the visible part: 50 * 30 - 1500 = 0. Row 49 lies just above it but is
  // still live, while row 30 ends at 930, short of 1250, and has no box.
  EXPECT_EQ(list.liveRowBox(50), QRectF(0, 0, 120, 30));
  EXPECT_EQ(list.liveRowBox(49), QRectF(0, -30, 120, 30));
  EXPECT_FALSE(list.liveRowBox(30).has_value());
  EXPECT_EQ(list.maxScrollExtent(), 2900);
}

TEST_F(LazyListViewTest, RowsOfDifferentHeightsStackInOrder) {
  // Heights run 10, 20, 30 and repeat, 600 in all. Just the first 350 are in reach at the start,
  // yet rowTop has to be exact for the later rows too.
  auto height = [](int p) { return 10 + (p % 3) * 10; };
  list.setRows(30, rows(&built, height));
  double top = 0;
  for (int p = 0; p < 30; ++p) {
    EXPECT_EQ(list.rowTop(p), top) << p;
    top += height(p);
  }
  EXPECT_EQ(list.contentExtent(), top);
  // Row 17 starts at 5 * 60 + 10 + 20 = 330, below the greatest offset of 500, so the jump is not
  // clamped. As an odd row it is red.
  list.jumpTo(list.rowTop(17));
  EXPECT_EQ(list.liveRowBox(17)->top(), 0);
  EXPECT_EQ(list.liveRowBox(17)->height(), height(17));
  const QImage image = renderWidget(&list);
  EXPECT_EQ(image.pixelColor(60, 2), QColor(Qt::red));
}

TEST_F(LazyListViewTest, NewRowsReplaceEveryShownRowAndKeepTheOffset) {
  list.setRows(50, rows(&built, [](int) { return 30; }));
  list.jumpTo(400);
  const int before = built.count;
  list.setRows(50, rows(
                       &built, [](int) { return 30; }, "second"));
  EXPECT_EQ(list.offset(), 400);
  EXPECT_GT(built.count, before);
  for (int p : livePositions()) {
    auto* row = static_cast<Row*>(list.liveRow(p));
    EXPECT_EQ(row->label, "second") << p;
    EXPECT_EQ(row->position, p);
  }
  // Fewer rows: the offset is clamped to the new end.
  list.setRows(5, rows(
                      &built, [](int) { return 30; }, "third"));
  // 5 * 30 - 100 = 50 is the greatest offset left.
  EXPECT_EQ(list.offset(), 50);
  list.setRows(0, rows(&built, [](int) { return 30; }));
  // With no rows the extent is smaller than the view; the offset stops at 0 and does not go
  // negative.
  EXPECT_EQ(list.offset(), 0);
  EXPECT_TRUE(livePositions().empty());
}

TEST_F(LazyListViewTest, WheelKeysAndJumpsScrollAndNotifyUpdateThenEnd) {
  list.setRows(40, rows(&built, [](int) { return 30; }));
  std::vector<ScrollNotificationKind> heard;
  list.onScrollNotification = [&](ScrollNotificationKind k) { heard.push_back(k); };
  using K = ScrollNotificationKind;
  // Each case starts from the offset the one before it left, so their order matters. A page is the
  // view's height of 100, an arrow 20 and a wheel notch 60: 0, 100, 120, 60, then a jump to 5,
  // from where a page up stops at 0.
  struct Case {
    const char* what;
    std::function<void()> act;
    double offset;
  } cases[] = {
      {"page down", [&] { QTest::keyClick(&list, Qt::Key_PageDown); }, 100},
      {"arrow down", [&] { QTest::keyClick(&list, Qt::Key_Down); }, 120},
      {"wheel up",
       [&] {
         // An angle delta of +120 is one notch away from the user, which lowers the offset.
         QWheelEvent wheel(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                           QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(list.viewport(), &wheel);
       },
       60},
      {"jump", [&] { list.jumpTo(5); }, 5},
      {"page up past the top", [&] { QTest::keyClick(&list, Qt::Key_PageUp); }, 0},
  };
  for (const Case& c : cases) {
    heard.clear();
    c.act();
    EXPECT_EQ(list.offset(), c.offset) << c.what;
    EXPECT_EQ(heard, (std::vector<K>{K::update, K::end})) << c.what;
  }
  heard.clear();
  QTest::keyClick(&list, Qt::Key_PageUp);
  EXPECT_TRUE(heard.empty()) << "no movement at the top, no notification";
}

TEST_F(LazyListViewTest, HighlightCoversItsRowOnlyWhileSet) {
  list.setRows(10, rows(&built, [](int) { return 30; }));
  // Fully opaque, so the row's own colour does not mix in and the pixels can be compared exactly.
  const QColor over(0, 255, 0, 255);
  list.setHighlight(1, over);
  QImage image = renderWidget(&list);
  // Row 1 covers 30..60 at offset 0, and 0..30 after the jump to 30, so the same row is probed at
  // y = 45 and then at y = 15.
  EXPECT_EQ(image.pixelColor(60, 45), over);
  EXPECT_EQ(image.pixelColor(60, 15), QColor(Qt::blue));
  list.jumpTo(30);
  image = renderWidget(&list);
  EXPECT_EQ(image.pixelColor(60, 15), over) << "it follows the row";
  list.setHighlight(std::nullopt);
  image = renderWidget(&list);
  EXPECT_EQ(image.pixelColor(60, 15), QColor(Qt::red));
}

// An update keeps the views of rows mapped to where they stood (also when
// they moved down), builds only the rows that changed or are new, and
// deletes the rest.
TEST_F(LazyListViewTest, AnUpdateKeepsTheRowsThatStayTheSame) {
  // Without the extra reach the live part is [0, 100]. Row 2 starts exactly at 100 and still
  // counts, as a box that touches the edge is live.
  list.cacheExtent = 0;
  list.setRows(10, rows(&built, [](int) { return 50; }));
  ASSERT_EQ(livePositions(), (std::vector<int>{0, 1, 2}));
  // A QPointer turns null when its widget is deleted, so the checks below can tell a deleted row
  // from a kept one without touching freed memory.
  std::vector<QPointer<QWidget>> before;
  for (int p = 0; p < 3; ++p) before.push_back(list.liveRow(p));
  built.count = 0;
  // A new row at the top; the old row 1 changed; the others moved one down.
  list.updateRows(11, rows(&built, [](int) { return 50; }, "second"),
                  [](int p) -> std::optional<int> {
                    // The function maps a new position to the old one: 1 comes from 0 and 3 from
                    // 2. Position 2 holds the changed old row 1, so it answers nullopt like the
                    // new row 0.
                    if (p == 0 || p == 2) return std::nullopt;
                    return p - 1;
                  });
  // Carries out pending deleteLater() calls, which otherwise wait for an event loop that does not
  // run here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(built.count, 2) << "the new row 0 and the changed row 2";
  EXPECT_EQ(list.liveRow(1), before[0].data()) << "the old first row, one down";
  EXPECT_TRUE(before[1].isNull()) << "the changed row's old view is gone";
  // Old row 2 is mapped to position 3, which now starts at 150, outside the live part; being
  // mapped does not keep a row alive.
  EXPECT_TRUE(before[2].isNull()) << "pushed out of sight";
  EXPECT_EQ(static_cast<Row*>(list.liveRow(2))->label, "second");
  EXPECT_EQ(livePositions(), (std::vector<int>{0, 1, 2}));
}

// The owner decides from the old row's view whether it still shows the
// right thing: while it answers, the old rows are still where they were.
TEST_F(LazyListViewTest, AnUpdateAsksWhileTheOldRowsAreStillInPlace) {
  list.cacheExtent = 0;
  list.setRows(10, rows(&built, [](int) { return 50; }));
  ASSERT_EQ(livePositions(), (std::vector<int>{0, 1, 2}));
  std::vector<QPointer<QWidget>> before;
  for (int p = 0; p < 3; ++p) before.push_back(list.liveRow(p));
  std::vector<int> seen;
  // Rows swap pairwise; a row is kept only when its old view is the one
  // built for the position it comes from.
  list.updateRows(10,
                  rows(
                      &built, [](int) { return 50; }, "second"),
                  [&](int p) -> std::optional<int> {
                    // Flips the lowest bit: 0 and 1 swap, as do 2 and 3.
                    const int from = p ^ 1;
                    auto* old = static_cast<Row*>(list.liveRow(from));
                    if (old) seen.push_back(old->position);
                    // If rows were moved while the questions are still being asked, a view would
                    // sit at the wrong position here and be refused, and the pointer checks below
                    // would fail.
                    if (old && old->position != from) return std::nullopt;
                    return from;
                  });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Position 0 finds old row 1 and position 1 finds old row 0. Position 2 asks for row 3, which
  // was never live, and adds nothing; position 3 finds old row 2.
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(list.liveRow(0), before[1].data());
  EXPECT_EQ(list.liveRow(1), before[0].data());
  EXPECT_EQ(static_cast<Row*>(list.liveRow(2))->label, "second");
  EXPECT_TRUE(before[2].isNull());
}

}  // namespace
