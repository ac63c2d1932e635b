#include "app/shell/controls/zelk_date_time_picker.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEnterEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <optional>

#include "app/l10n/s.h"
#include "app/shell/controls/color_scheme.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/testing/window_events.h"

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

int64_t msOf(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

TEST(RoundToNearest30Minutes, RoundsUpToTheHalfHourNeverBeforeNow) {
  const QDateTime now = at(2026, 3, 10, 9, 0);
  struct Case {
    QDateTime t, expected;
  };
  const Case cases[] = {
      {at(2026, 3, 10, 10, 12), at(2026, 3, 10, 10, 30)},
      {at(2026, 3, 10, 10, 47), at(2026, 3, 10, 11, 0)},
      {at(2026, 3, 10, 10, 30, 15), at(2026, 3, 10, 10, 30, 15)},
      {at(2026, 3, 10, 10, 0, 59), at(2026, 3, 10, 10, 0, 59)},
      {at(2026, 3, 10, 10, 1, 30), at(2026, 3, 10, 10, 30)},
      {at(2026, 3, 10, 10, 31), at(2026, 3, 10, 11, 0)},
      // Past 23:30 the next half hour is midnight of the next day.
      {at(2026, 3, 10, 23, 45), at(2026, 3, 11, 0, 0)},
      {at(2026, 3, 10, 23, 31), at(2026, 3, 11, 0, 0)},
      {at(2026, 12, 31, 23, 59, 59), at(2027, 1, 1, 0, 0)},
      {at(2026, 3, 10, 23, 30), at(2026, 3, 10, 23, 30)},
      // Moments in the past count from now.
      {at(2026, 3, 9, 18, 12), now},
      {at(2026, 3, 10, 8, 59), now},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundToNearest30Minutes(c.t, now), c.expected) << c.t.toString().toStdString();
  }
  const QDateTime offHalfHour = at(2026, 3, 10, 9, 5, 20);
  EXPECT_EQ(roundToNearest30Minutes(at(2026, 1, 1, 0, 0), offHalfHour), at(2026, 3, 10, 9, 30));
}

TEST(HalfHourTimeTexts, FortyEightEntriesWithoutLeadingZero) {
  const auto texts = halfHourTimeTexts();
  ASSERT_EQ(texts.size(), 48u);
  EXPECT_EQ(texts.front(), "0:00");
  EXPECT_EQ(texts[1], "0:30");
  EXPECT_EQ(texts[19], "9:30");
  EXPECT_EQ(texts.back(), "23:30");
}

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApplication();
    S::load(Locale{"en", std::nullopt, std::nullopt});
  }
  void setNow(const QDateTime& t) { clock = std::make_unique<engine::testing::VirtualScheduler>(msOf(t)); use.emplace(*clock); }

  std::unique_ptr<_ZelkDateTimePickerState> open(const QDateTime& initial) {
    ZelkDateTimePicker p;
    p.initialDateTime = initial;
    p.onConfirm = [this](const QDateTime& t) { confirmed.push_back(t); };
    p.onCancel = [this] { ++cancelled; };
    return std::unique_ptr<_ZelkDateTimePickerState>(p.createState());
  }

  std::unique_ptr<engine::testing::VirtualScheduler> clock;
  std::optional<engine::ScopedScheduler> use;
  std::vector<QDateTime> confirmed;
  int cancelled = 0;
};

TEST_F(PickerTest, OpeningShowsTheInitialTimeOrThePresent) {
  setNow(at(2026, 3, 10, 10, 15));
  struct Case {
    QDateTime initial;
    QString timeText;
    int boxIndex;  // -1: the drop-down shows no value
  };
  const Case cases[] = {
      {at(2026, 3, 12, 14, 30), "14:30", 29},
      {at(2026, 3, 10, 14, 30), "14:30", 29},  // later than the next half hour: all entries
      {at(2026, 3, 1, 8, 0), "10:15", -1},
  };
  for (const Case& c : cases) {
    auto picker = open(c.initial);
    EXPECT_EQ(picker->timeText(), c.timeText);
    EXPECT_EQ(picker->timeBox()->currentIndex(), c.boxIndex);
    EXPECT_EQ(picker->selectedDateTime(), c.initial);
  }
  auto picker = open(at(2026, 3, 12, 14, 30));
  EXPECT_EQ(picker->header()->text(), QString::fromUtf8("03月12日 14:30"));
  EXPECT_EQ(picker->size(), QSize(320, 350));
  EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2026, 3, 10));
  EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2036, 3, 7));
}

TEST_F(PickerTest, DropDownEntriesStartAfterNowForTodayOnly) {
  struct Case {
    QDateTime now, selected;
    std::optional<QString> first;
    size_t count;
  };
  const Case cases[] = {
      {at(2026, 3, 10, 10, 15), at(2026, 3, 10, 10, 15), "10:30", 27},
      {at(2026, 3, 10, 10, 30), at(2026, 3, 10, 10, 30), "11:00", 26},
      {at(2026, 3, 10, 23, 40), at(2026, 3, 10, 23, 40), std::nullopt, 0},
      {at(2026, 3, 10, 10, 15), at(2026, 3, 11, 0, 0), "0:00", 48},
  };
  for (const Case& c : cases) {
    setNow(c.now);
    auto picker = open(c.selected);
    const auto entries = picker->dropDownEntries();
    EXPECT_EQ(entries.size(), c.count);
    if (c.first) {
      ASSERT_FALSE(entries.empty());
      EXPECT_EQ(entries.front(), *c.first);
      EXPECT_EQ(entries.back(), "23:30");
    }
    EXPECT_EQ(picker->timeBox()->count(), static_cast<int>(c.count));
  }
}

TEST_F(PickerTest, ChoosingDatesAndTimes) {
  setNow(at(2026, 3, 10, 10, 15));
  auto picker = open(at(2026, 3, 12, 14, 30));
  // Tomorrow selects its midnight and keeps the time text.
  picker->onDateChosen(QDate(2026, 3, 11));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 11, 0, 0));
  EXPECT_EQ(picker->timeText(), "14:30");
  // Today selects the next half hour from now.
  picker->onDateChosen(QDate(2026, 3, 10));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 10, 10, 30));
  EXPECT_EQ(picker->timeText(), "10:30");
  EXPECT_EQ(picker->timeBox()->currentText(), "10:30");
  picker->_handleItemSelect("16:30");
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 10, 16, 30));
  EXPECT_EQ(picker->header()->text(), QString::fromUtf8("03月10日 16:30"));
  picker->_handleItemSelect("");
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 10, 0, 0));
  picker->_handleItemSelect("x:1");  // not a time: nothing changes
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 10, 0, 0));
}

TEST_F(PickerTest, ConfirmWithoutTouchingTheDropDownGivesTomorrowAtMidnight) {
  setNow(at(2026, 3, 10, 10, 15));
  auto picker = open(at(2026, 3, 10, 10, 30));
  picker->show();
  picker->onDateChosen(QDate(2026, 3, 11));
  QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], at(2026, 3, 11, 0, 0));
  QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancelled, 1);
  // A press that is released outside the button does nothing.
  QTest::mousePress(picker->cancelButton(), Qt::LeftButton);
  QTest::mouseRelease(picker->cancelButton(), Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_EQ(cancelled, 1);
}

// The user chooses a day with the mouse or with the keys (arrows, then Return),
// and a time from the drop-down with the mouse, the arrow keys or the wheel,
// all through the panel's window.
TEST_F(PickerTest, EveryWayOfChoosingReachesThePicker) {
  setNow(at(2026, 3, 10, 10, 15));
  auto picker = open(at(2026, 3, 12, 14, 30));
  showAndActivate(picker.get());
  window_events::Pointer pointer(*picker);
  auto* table = picker->calendar()->findChild<QAbstractItemView*>();
  ASSERT_NE(table, nullptr);
  auto cellOf = [&](int day) {
    for (int r = 2; r < table->model()->rowCount(); ++r) {
      for (int c = 0; c < table->model()->columnCount(); ++c) {
        // Day cells of the shown month lie after the first "1".
        const QModelIndex index = table->model()->index(r, c);
        if (index.data().toInt() == day) return table->visualRect(index).center();
      }
    }
    return QPoint(-1, -1);
  };
  // Keys: one day to the right, then Return; without focus the keys reach no day.
  picker->timeBox()->clearFocus();
  table->clearFocus();
  window_events::keyClick(*picker, Qt::Key_Right);
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 12, 14, 30));
  table->setFocus();
  window_events::keyClick(*picker, Qt::Key_Right);
  window_events::keyClick(*picker, Qt::Key_Return);
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 13, 0, 0));
  // Mouse: a click on the 14th; a press there released on the 16th chooses neither.
  pointer.click(*table->viewport(), cellOf(14));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 0, 0));
  pointer.press(*table->viewport(), cellOf(20));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 0, 0)) << "press";
  pointer.move(*table->viewport(), cellOf(22));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 0, 0)) << "move";
  pointer.move(*picker, {5, 340});
  pointer.release(*picker, {5, 340});
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 0, 0)) << "release outside";
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 14));
  pointer.press(*table->viewport(), cellOf(20));
  pointer.move(*table->viewport(), cellOf(22));
  pointer.release(*table->viewport(), cellOf(22));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 0, 0)) << "release on another day";
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 14));
  // A press near the 20th's edge released just over the 21st, within 18 of where it went
  // down, is a tap of the 20th.
  const QRect twentieth = table->visualRect(table->indexAt(cellOf(20)));
  const QPointF nearEdge(twentieth.right() - 2, twentieth.center().y());
  pointer.press(*table->viewport(), nearEdge);
  pointer.move(*table->viewport(), nearEdge + QPointF(10, 0));
  pointer.release(*table->viewport(), nearEdge + QPointF(10, 0));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 20, 0, 0)) << "tap near the edge";
  pointer.click(*table->viewport(), cellOf(14));
  pointer.move(*table->viewport(), cellOf(25));
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 14)) << "hover after it";
  pointer.click(*table->viewport(), cellOf(16));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 16, 0, 0));
  pointer.click(*table->viewport(), cellOf(14));
  // The drop-down: its list opens on a click and a click on an entry chooses it.
  QComboBox* box = picker->timeBox();
  pointer.click(*box);
  QAbstractItemView* list = box->view();
  ASSERT_TRUE(list->isVisible());
  const QModelIndex nine = list->model()->index(box->findText("9:00"), 0);
  list->scrollTo(nine);
  pointer.click(*list->viewport(), list->visualRect(nine).center());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(picker->timeText(), "9:00");
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 9, 0));
  // A key moves to the next entry and chooses it, as does the wheel.
  box->setFocus();
  window_events::keyClick(*picker, Qt::Key_Down);
  EXPECT_EQ(picker->timeText(), "9:30");
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 9, 30));
  pointer.wheel(*box, {5, 5}, QPoint(0, -120));
  EXPECT_EQ(picker->timeText(), "10:00");
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 14, 10, 0));
  pointer.click(*picker->confirmButton());
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], at(2026, 3, 14, 10, 0));
}

// The confirm takes a press as its tap while the pointer stays within 18 of where it went down,
// wherever it is released; a press dragged further, also back onto it, or a press elsewhere
// released on it, confirms nothing.
TEST_F(PickerTest, ConfirmTakesAPressThatStaysNearWhereItWentDown) {
  setNow(at(2026, 3, 10, 10, 15));
  auto picker = open(at(2026, 3, 12, 14, 30));
  showAndActivate(picker.get());
  window_events::Pointer pointer(*picker);
  QWidget* confirm = picker->confirmButton();
  const QPointF middle = window_events::middleOf(*confirm);
  pointer.press(*confirm);
  pointer.move(*picker, {5, 340});
  pointer.release(*picker, {5, 340});
  pointer.press(*picker, {5, 340});
  pointer.move(*confirm);
  pointer.release(*confirm);
  pointer.press(*confirm);
  pointer.move(*picker, {5, 340});
  pointer.move(*confirm);
  pointer.release(*confirm);
  EXPECT_TRUE(confirmed.empty());
  // Released just below the button, 17 from where it went down: a tap.
  pointer.press(*confirm, middle);
  pointer.move(*confirm, middle + QPointF(0, 17));
  pointer.release(*confirm, middle + QPointF(0, 17));
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], at(2026, 3, 12, 14, 30));
  pointer.click(*confirm);
  EXPECT_EQ(confirmed.size(), 2u);
  EXPECT_EQ(cancelled, 0);
}

// The arrow keys move the highlighted day; the picker holds the day the
// calendar shows, so confirming gives that one, at the time the rules give.
TEST_F(PickerTest, TheHighlightedDayIsTheChosenOne) {
  setNow(at(2026, 3, 10, 10, 15));
  auto picker = open(at(2026, 3, 12, 14, 30));
  picker->show();
  auto* table = picker->calendar()->findChild<QAbstractItemView*>();
  ASSERT_NE(table, nullptr);
  table->setFocus();
  QTest::keyClick(table, Qt::Key_Right);
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 13));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 13, 0, 0));
  EXPECT_EQ(picker->header()->text(), QString::fromUtf8("03月13日 00:00"));
  // Back past the 12th to today: the next half hour from now.
  QTest::keyClick(table, Qt::Key_Left);
  QTest::keyClick(table, Qt::Key_Left);
  QTest::keyClick(table, Qt::Key_Left);
  EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 3, 10));
  EXPECT_EQ(picker->selectedDateTime(), at(2026, 3, 10, 10, 30));
  EXPECT_EQ(picker->timeText(), "10:30");
  QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], at(2026, 3, 10, 10, 30));
}

// The cancel is the shared colour button: its label, colours, border and corners as given,
// following the pointer through the window.
TEST_F(PickerTest, TheCancelIsTheSharedColourButton) {
  setNow(at(2026, 3, 10, 10, 15));
  auto picker = open(at(2026, 3, 12, 14, 30));
  showAndActivate(picker.get());
  auto* cancel = dynamic_cast<_CustomColorButtonState*>(picker->cancelButton());
  ASSERT_NE(cancel, nullptr);
  auto* label = dynamic_cast<OneLineText*>(cancel->textView());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QString::fromStdString(S().setting_cancel()));
  EXPECT_EQ(label->style().color, QColor(0xFF11141A));
  EXPECT_EQ(label->style().font.pixelSize(), 12);
  EXPECT_EQ(cancel->height(), 28);
  EXPECT_EQ(cancel->width(), label->naturalWidth() + 36);
  window_events::Pointer pointer(*picker);
  pointer.move(*picker, {5, 5});
  EXPECT_EQ(cancel->_getCurrentColor(), QColor(Qt::white));
  pointer.move(*cancel);
  EXPECT_EQ(cancel->_getCurrentColor(), QColor::fromRgba(0x33C7CDD9));
  pointer.press(*cancel);
  EXPECT_EQ(cancel->_getCurrentColor(), QColor::fromRgba(0x66C7CDD9));
  pointer.release(*cancel);
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(confirmed.empty());
  pointer.move(*picker, {5, 5});
  EXPECT_EQ(cancel->_getCurrentColor(), QColor(Qt::white));
}

TEST_F(PickerTest, ButtonsLookInBothLanguages) {
  setNow(at(2026, 3, 10, 10, 15));
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    auto picker = open(at(2026, 3, 12, 14, 30));
    picker->show();
    QWidget* confirm = picker->confirmButton();
    QWidget* cancel = picker->cancelButton();
    EXPECT_EQ(confirm->height(), 28);
    EXPECT_EQ(cancel->height(), 28);
    const QImage image = renderWidget(picker.get());
    saveTestImage(image, QString("date_time_picker_") + lang);
    EXPECT_EQ(picker->calendar()->locale().language(),
              std::string(lang) == "zh" ? QLocale::Chinese : QLocale::English);
    // The chosen day's cell is the highlighted one, wherever the week starts.
    auto* table = picker->calendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(table, nullptr);
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toInt(), 12);
    // Panel white at its corner inset; the confirm gradient runs left to right.
    EXPECT_LE(colorDistance(image.pixelColor(5, 15), Qt::white), 2);
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 60);  // rounded corner, only the shadow
    const QPoint c0 = confirm->mapTo(picker.get(), QPoint(0, 0));
    const QColor left = image.pixelColor(c0 + QPoint(17, 4));
    const QColor right = image.pixelColor(c0 + QPoint(confirm->width() - 17, 4));
    EXPECT_GT(left.green(), right.green());
    EXPECT_LE(colorDistance(left, QColor(0xFF4DA6FF)), 20);
    EXPECT_LE(colorDistance(right, QColor(0xFF3377FF)), 20);
    // Cancel: white at rest, the hover tint while hovered, the down tint while pressed.
    const QPoint inside = cancel->mapTo(picker.get(), QPoint(cancel->width() / 2 - 1, 3));
    auto look = [&] { return renderWidget(picker.get()).pixelColor(inside); };
    EXPECT_LE(colorDistance(look(), Qt::white), 2);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(cancel, &enter);
    const QColor hover = alphaBlend(QColor::fromRgba(0x33C7CDD9), Qt::white);
    EXPECT_LE(colorDistance(look(), hover), 3);
    QTest::mousePress(cancel, Qt::LeftButton);
    const QColor down = alphaBlend(QColor::fromRgba(0x66C7CDD9), Qt::white);
    EXPECT_LE(colorDistance(look(), down), 3);
    QTest::mouseRelease(cancel, Qt::LeftButton);
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

}  // namespace
