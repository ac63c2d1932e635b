// The visible range of a scrolled list: which rows count at the 0.7 share,
// the container search, lists without a container or offsets, and the
// notifications of a real scroll area.
#include "app/meeting/extras/gallery/scroll_view_index_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "app/meeting/model/report/meeting_log.h"

namespace {

// One application serves the whole process, made on the first call. Its argc and argv are static
// because QApplication keeps referring to them for as long as it lives.
QApplication& app() {
  static int argc = 1;
  static char name[] = "scroll_index_test";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

// Hands out fixed rows and a count passed separately, so the two may disagree. Being a QObject, it
// can hang anywhere in an object tree for the search to find.
class Rows : public QObject, public ScrollRowContainer {
 public:
  Rows(std::vector<ScrollRow> rows, int64_t count, QObject* parent = nullptr)
      : QObject(parent), rows_(std::move(rows)), count_(count) {}
  int64_t estimatedRowCount() const override { return count_; }
  std::vector<ScrollRow> builtRows() const override { return rows_; }

 private:
  std::vector<ScrollRow> rows_;
  int64_t count_;
};

// Numbers the rows in the order given: at({0, 168}) yields offset 0 with index 0 and offset 168
// with index 1.
std::vector<ScrollRow> at(std::initializer_list<double> offsets) {
  std::vector<ScrollRow> out;
  int64_t i = 0;
  for (double o : offsets) out.push_back(ScrollRow{o, i++});
  return out;
}

class ScrollIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // The sink captures the fixture, so TearDown must unset it before the fixture is destroyed.
    MeetingLog::setSink([this](char, const std::string& tag, const std::string& text) {
      logs.push_back(tag + " " + text);
    });
  }
  void TearDown() override { MeetingLog::setSink(nullptr); }
  std::vector<std::string> logs;
};

TEST_F(ScrollIndexTest, RowsCountWhenAtMostThirtyPercentLiesOutside) {
  struct Case {
    std::vector<ScrollRow> rows;
    double start, end;
    std::pair<int64_t, int64_t> expected;
  };
  // With 160-high rows the share leaves 48 above and 112 below: a row counts when offset + 48 >=
  // start and offset + 112 <= end. For 49..447 row 0 gives 48 < 49 and row 2 gives 448 > 447,
  // leaving row 1.
  const Case cases[] = {
      {at({0, 168, 336}), 0, 400, {0, 1}},      // 336 + 112 = 448 > 400
      {at({0, 168, 336}), 60, 460, {1, 2}},     // 0 + 48 < 60
      {at({0, 168, 336}), 48, 448, {0, 2}},     // both edges exactly at the share
      {at({0, 168, 336}), 49, 447, {1, 1}},     // just past them
      {at({0, 168, 336}), 1000, 1400, {3, -1}}, // nothing counts: (count, -1)
      {{}, 0, 400, {7, -1}},                    // nothing built
      {{ScrollRow{0, std::nullopt}, ScrollRow{168, 5}}, 0, 400, {0, 5}},  // no index reads 0
  };
  for (const auto& c : cases) {
    // An empty case claims 7 rows, which shows that the first number comes from the estimated
    // count and not from the rows built.
    Rows rows(c.rows, c.rows.empty() ? 7 : static_cast<int64_t>(c.rows.size()));
    EXPECT_EQ(getScrollIndex(&rows, c.start, c.end), c.expected) << c.start << ".." << c.end;
  }
  EXPECT_TRUE(logs.empty());
}

TEST_F(ScrollIndexTest, TheFirstContainerFoundServesEvenWhenLaterChildrenHoldNone) {
  QObject root;
  auto* before = new QObject(&root);
  auto* holder = new QObject(&root);
  new Rows(at({0, 168}), 2, holder);
  new QObject(&root);  // a later child without a container
  auto* later = new QObject(&root);
  // Were this one used, the result would be (0, 0), as it has a single row.
  new Rows(at({0}), 40, later);  // a later container is not the list's
  (void)before;
  EXPECT_EQ(getScrollIndex(&root, 0, 400), (std::pair<int64_t, int64_t>{0, 1}));
}

TEST_F(ScrollIndexTest, AListWithoutAContainerOrOffsetsCountsNothingAndSaysSo) {
  QObject empty;
  new QObject(&empty);
  EXPECT_EQ(getScrollIndex(&empty, 0, 400), (std::pair<int64_t, int64_t>{0, -1}));
  EXPECT_EQ(getScrollIndex(nullptr, 0, 400), (std::pair<int64_t, int64_t>{0, -1}));
  ASSERT_EQ(logs.size(), 2u);

  logs.clear();
  // The row without an offset is left out and logged; the other lies at 168 to 280, inside the
  // span.
  Rows rows({ScrollRow{std::nullopt, 0}, ScrollRow{168, 1}}, 2);
  EXPECT_EQ(getScrollIndex(&rows, 0, 400), (std::pair<int64_t, int64_t>{1, 1}));
  EXPECT_EQ(logs.size(), 1u);
}

TEST_F(ScrollIndexTest, AScrolledListReportsItsRangeOnEveryMoveAndTheEnd) {
  auto* area = new QScrollArea;
  auto* column = new FixedExtentRowColumn(168);
  column->setMargins(24, 6, 24, 6);
  for (int i = 0; i < 10; ++i) {
    auto* row = new QWidget;
    row->setFixedSize(284, 160);
    column->addRow(row);
  }
  area->setWidget(column);
  // Without a frame or visible bars the viewport keeps the full 400, on which the expected ranges
  // rest.
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  struct Report {
    int64_t first, last;
    ScrollNotification::Kind kind;
    double pixels;
  };
  // Declared before the wrapper, whose callback refers to it, so it outlives the wrapper.
  std::vector<Report> reports;
  ScrollViewIndexWidget wrapper(area, [&](int64_t first, int64_t last, const ScrollNotification& n) {
    reports.push_back({first, last, n.kind, n.pixels});
  });
  wrapper.resize(332, 400);
  area->resize(332, 400);
  wrapper.show();
  // A scroll area does not resize its widget by default. The column needs its full 1692 for the
  // bar to reach 300, since setValue clamps to the range.
  column->resize(332, column->sizeHint().height());
  ASSERT_EQ(area->viewport()->height(), 400);
  EXPECT_EQ(column->height(), 6 + 1680 + 6);

  // Rows start at 6 + 168 i: at 300 row 1 (174) shows less than 70 %, rows
  // 2 and 3 count, row 4 (678 + 112 > 700) does not.
  area->verticalScrollBar()->setValue(300);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, ScrollNotification::Kind::update);
  EXPECT_EQ(reports[1].kind, ScrollNotification::Kind::end);
  EXPECT_EQ(reports[1].pixels, 300);
  EXPECT_EQ(reports[1].first, 2);
  EXPECT_EQ(reports[1].last, 3);

  // Dragging the bar gives updates and one end on release.
  reports.clear();
  // Marks the bar as held, so the move counts as a drag; letting it go below brings the end.
  area->verticalScrollBar()->setSliderDown(true);
  area->verticalScrollBar()->setValue(0);
  area->verticalScrollBar()->setSliderDown(false);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().kind, ScrollNotification::Kind::end);
  EXPECT_EQ(reports.back().first, 0);
  // At 0 row 2 starts at 342, and 342 + 112 = 454 > 400, so row 1 is the last.
  EXPECT_EQ(reports.back().last, 1);
  for (size_t i = 0; i + 1 < reports.size(); ++i)
    EXPECT_EQ(reports[i].kind, ScrollNotification::Kind::update);
}

}  // namespace
