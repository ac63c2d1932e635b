/*
 * Checks when the loading and error toasts appear, where they stand and when they go. A
 * CustomLoadingWidget gets its stage from a callback and puts the toast into the stage's window,
 * one at a time. An error schedules a removal three seconds later on the control clock, which the
 * tests move by hand. The removal is not tied to the toast that scheduled it, so much of what is
 * checked here is how overlapping removals act on later toasts.
 */
#include "app/shell/controls/custom_loading_widget.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <algorithm>
#include <memory>

#include "app/l10n/s.h"
#include "app/shell/controls/rotation_widget.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

// The clock is declared before the window and therefore outlives the widgets in it. The stage is
// offset from the window's corner, so a mix-up of stage and window coordinates would show in the
// toast's position.
class LoadingToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApplication();
    // The loaded language is shared by all tests, so each one starts from English.
    S::load(Locale{"en", std::nullopt, std::nullopt});
    window = std::make_unique<QWidget>();
    fillBackground(window.get(), Qt::white);
    window->resize(800, 500);
    stage = new QWidget(window.get());
    stage->setGeometry(100, 40, 600, 400);
    window->show();
  }
  QLabel* label(QWidget* toast) { return toast->findChild<QLabel*>(); }

  ManualControlClock clock;
  ScopedControlClock use{&clock};
  std::unique_ptr<QWidget> window;
  QWidget* stage = nullptr;
};

TEST_F(LoadingToastTest, LoadingStaysErrorGoesAfterThreeSeconds) {
  CustomLoadingWidget toasts([this] { return stage; });
  toasts.showLoading();
  QWidget* loading = toasts.overlayEntry();
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(label(loading)->text().toStdString(), S().voip_conf_in_sharing());
  // By its dynamic type: the spinner has no meta-object of its own for findChild to match.
  const auto children = loading->findChildren<QWidget*>();
  EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](QWidget* child) {
    return dynamic_cast<_RotationWidgetState*>(child) != nullptr;
  }));
  const double width = toasts._calculateWidth(RequestStatus::loading);
  // Centred over the stage in window coordinates: a toast 200 wide would stand at 100 + (600 -
  // 200) / 2 = 300. Its top is 40 below the stage's top at 40.
  EXPECT_EQ(loading->x(), static_cast<int>(100 + (600 - width) / 2));
  EXPECT_EQ(loading->y(), 80);
  // A whole minute passes, and the loading toast has no time limit.
  clock.advance(60'000);
  EXPECT_EQ(toasts.overlayEntry(), loading);

  toasts.showError();
  QWidget* error = toasts.overlayEntry();
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error, loading);
  EXPECT_EQ(window->findChildren<QLabel*>().size(), 1);  // the loading toast is gone
  EXPECT_EQ(label(error)->text().toStdString(), S().voip_conf_share_failed());
  const QImage image = renderWidget(window.get());
  saveTestImage(image, "loading_toast_error");
  EXPECT_LE(colorDistance(image.pixelColor(error->x() + 3, error->y() + 3), QColor(0xFF303033)), 2);
  clock.advance(2999);
  EXPECT_EQ(toasts.overlayEntry(), error);
  clock.advance(1);
  EXPECT_EQ(toasts.overlayEntry(), nullptr);
}

// The delayed removal of an error removes whichever toast shows when it comes.
TEST_F(LoadingToastTest, TheErrorsRemovalRemovesTheToastShownThen) {
  CustomLoadingWidget toasts([this] { return stage; });
  toasts.showError();
  clock.advance(1000);
  toasts.showLoading();
  QWidget* loading = toasts.overlayEntry();
  ASSERT_NE(loading, nullptr);
  // 1000 + 1999 is one millisecond short of the error's three seconds; the next step removes the
  // loading toast.
  clock.advance(1999);
  EXPECT_EQ(toasts.overlayEntry(), loading);
  clock.advance(1);
  EXPECT_EQ(toasts.overlayEntry(), nullptr);
  EXPECT_TRUE(window->findChildren<QLabel*>().isEmpty());
  // Two errors 2 s apart: the first one's removal takes the second error.
  toasts.showError();
  // The first error's removal is due at 3000, when the second error has been up for 1000. The
  // second removal, due at 5000, then finds no toast and does nothing.
  clock.advance(2000);
  toasts.showError();
  clock.advance(999);
  EXPECT_NE(toasts.overlayEntry(), nullptr);
  clock.advance(1);
  EXPECT_EQ(toasts.overlayEntry(), nullptr);
  clock.advance(2000);
  EXPECT_EQ(toasts.overlayEntry(), nullptr);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// Two removals are pending when the scope ends; the destructor cancels both and takes the toast
// along.
TEST_F(LoadingToastTest, PendingRemovalsEndWithTheToasts) {
  {
    CustomLoadingWidget toasts([this] { return stage; });
    toasts.showError();
    toasts.showError();
  }
  EXPECT_EQ(clock.pendingTimers(), 0u);
  EXPECT_TRUE(window->findChildren<QLabel*>().isEmpty());
}

// The stage is asked for at each showing, so clearing the variable takes effect at once. Without a
// stage showError leaves the earlier toast in place, and removeToast still works.
TEST_F(LoadingToastTest, NothingShowsWithoutAStageAndTheOldToastStays) {
  QWidget* current = stage;
  CustomLoadingWidget toasts([&current] { return current; });
  toasts.showLoading();
  QWidget* loading = toasts.overlayEntry();
  current = nullptr;
  toasts.showError();
  EXPECT_EQ(toasts.overlayEntry(), loading);
  toasts.removeToast();
  EXPECT_EQ(toasts.overlayEntry(), nullptr);
  EXPECT_TRUE(window->findChildren<QLabel*>().isEmpty());
}

TEST_F(LoadingToastTest, WidthFollowsTheTextInBothLanguages) {
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    CustomLoadingWidget toasts([this] { return stage; });
    // The same pixel size as the toast's text, or the measured width would not match. The toast
    // adds 56 to it.
    QFont font;
    font.setPixelSize(14);
    const double text = QFontMetricsF(font).horizontalAdvance(
        QString::fromStdString(S().voip_conf_share_failed()));
    EXPECT_DOUBLE_EQ(toasts._calculateWidth(RequestStatus::failed), text + 56);
    toasts.showError();
    saveTestImage(renderWidget(window.get()), QString("loading_toast_") + lang);
  }
  // Back to English, since the language outlasts this test.
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

}  // namespace
