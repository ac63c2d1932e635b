#include "app/shell/controls/measure_size.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <vector>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

// The layout pass a request brings, and its report, each wait for the loop.
void settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

TEST(MeasureSizeTest, ReportsChangedSizesAfterTheFrame) {
  ensureTestApplication();
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "always" : "on change");
    std::vector<QSize> sizes;
    auto* child = new QWidget;
    MeasureSize wrapper(
        child, [&](const QSize& s) { sizes.push_back(s); }, always);
    wrapper.resize(120, 40);
    wrapper.show();  // hidden widgets are not laid out
    // Nothing inside the layout itself.
    EXPECT_TRUE(sizes.empty());
    QApplication::processEvents();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], QSize(120, 40));
    EXPECT_EQ(child->size(), QSize(120, 40));

    wrapper.resize(120, 40);  // no layout change
    child->resize(120, 40);   // a layout that leaves the size
    QApplication::processEvents();
    wrapper.resize(200, 60);
    QApplication::processEvents();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), QSize(200, 60));
    if (!always) EXPECT_EQ(sizes.size(), 2u);
  }
}

TEST(MeasureSizeTest, AlwaysReturnReportsEveryLayout) {
  ensureTestApplication();
  int reports = 0;
  MeasureSize wrapper(
      new QWidget, [&](const QSize&) { ++reports; }, true);
  wrapper.resize(50, 50);
  wrapper.show();
  QApplication::processEvents();
  wrapper.resize(50, 51);
  wrapper.resize(50, 50);
  QApplication::processEvents();
  EXPECT_EQ(reports, 3);
}

// Layouts that leave the size: the child asks to be laid out again, and the
// wrapper gets a new child. Each reports once with `alwaysReturn`, and never
// without it.
TEST(MeasureSizeTest, AnUnchangedLayoutReportsOnlyWithAlwaysReturn) {
  ensureTestApplication();
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "always" : "on change");
    std::vector<QSize> sizes;
    auto* child = new QWidget;
    MeasureSize wrapper(
        child, [&](const QSize& s) { sizes.push_back(s); }, always);
    wrapper.resize(90, 30);
    wrapper.show();
    QApplication::processEvents();
    ASSERT_EQ(sizes.size(), 1u);
    child->updateGeometry();
    settle();
    EXPECT_EQ(sizes.size(), always ? 2u : 1u) << "a layout the child asked for";
    wrapper.replaceChild(new QWidget);
    settle();
    EXPECT_EQ(sizes, std::vector<QSize>(always ? 3 : 1, QSize(90, 30)));
  }
}

// A rebuild hands the wrapper a new callback (and maybe a new child): the
// size reported last stays, so only a change of size reports again, and to
// the new callback.
TEST(MeasureSizeTest, ARebuildKeepsTheLastReportedSize) {
  ensureTestApplication();
  std::vector<std::pair<int, QSize>> reports;
  MeasureSize wrapper(new QWidget, [&](const QSize& s) { reports.push_back({1, s}); });
  wrapper.resize(80, 30);
  wrapper.show();
  QApplication::processEvents();
  ASSERT_EQ(reports.size(), 1u);
  wrapper.updateRenderObject([&](const QSize& s) { reports.push_back({2, s}); }, false);
  auto* next = new QWidget;
  wrapper.replaceChild(next);
  QApplication::processEvents();
  EXPECT_EQ(wrapper.child(), next);
  EXPECT_EQ(next->size(), QSize(80, 30));
  EXPECT_EQ(reports.size(), 1u) << "a rebuild alone reports nothing";
  wrapper.resize(80, 50);
  QApplication::processEvents();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], std::make_pair(2, QSize(80, 50)));
}

// A child that asks for more room after its first layout gets it: the
// wrapper passes the request on to the layout that places it.
TEST(MeasureSizeTest, AGrowingChildIsNotCutOff) {
  ensureTestApplication();
  class Growing : public QWidget {
   public:
    int wanted = 20;
    QSize sizeHint() const override { return {100, wanted}; }
  };
  // With `alwaysReturn` too, the one layout the growth brings reports the
  // new size only: the old one is not reported again on the way.
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "always" : "on change");
    auto* child = new Growing;
    child->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    std::vector<QSize> reports;
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new MeasureSize(child, [&](const QSize& s) { reports.push_back(s); }, always), 0,
        Qt::AlignTop);
    layout->addStretch(1);
    page.resize(100, 300);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(child->height(), 20);
    child->wanted = 90;
    child->updateGeometry();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(child->height(), 90);
    QApplication::processEvents();
    EXPECT_EQ(reports, (std::vector<QSize>{{100, 20}, {100, 90}}));
  }
}

}  // namespace
