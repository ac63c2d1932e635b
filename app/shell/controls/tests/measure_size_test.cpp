#include "app/shell/controls/measure_size.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <vector>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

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

}  // namespace
