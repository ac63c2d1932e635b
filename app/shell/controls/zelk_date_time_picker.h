#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <vector>

class QCalendarWidget;
class QLabel;

// The moment t on the half hour at or after it, never before `now`: the
// minute is raised to the next multiple of 30 with seconds cleared; a moment
// already on :00 or :30 is kept as it is. Past 23:30 the result is 00:00 of
// the next day.
QDateTime roundToNearest30Minutes(const QDateTime& t, const QDateTime& now);
// The same against the present moment of the engine's clock.
QDateTime roundToNearest30Minutes(const QDateTime& t);
// The present moment of the engine's clock, in local time.
QDateTime presentDateTime();

// The 48 half-hour texts of the time drop-down, "0:00" to "23:30".
std::vector<QString> halfHourTimeTexts();

class _ZelkDateTimePickerState;

// Panel for choosing a future date and a time on the half hour. The caller
// places it and removes it once either action has run.
struct ZelkDateTimePicker {
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 350;

  std::function<void(const QDateTime&)> onConfirm;
  std::function<void()> onCancel;
  QDateTime initialDateTime;

  _ZelkDateTimePickerState* createState(QWidget* parent = nullptr) const;
};

class _ZelkDateTimePickerState : public QWidget {
 public:
  explicit _ZelkDateTimePickerState(ZelkDateTimePicker widget, QWidget* parent = nullptr);

  const QDateTime& selectedDateTime() const { return _selectedDateTime; }
  const QString& timeText() const { return timeText_; }
  // Entries of the time drop-down as they stand now.
  std::vector<QString> dropDownEntries() const;

  // What the calendar and the drop-down report.
  void onDateChosen(const QDate& date);
  void _handleItemSelect(const QString& value);

  QCalendarWidget* calendar() const { return calendar_; }
  QComboBox* timeBox() const { return timeBox_; }
  QWidget* confirmButton() const { return confirm_; }
  QWidget* cancelButton() const { return cancel_; }
  QLabel* header() const { return header_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _setSeletedTime(const QDateTime& moment);
  std::vector<QString> _generateDropDownItems() const;
  void refresh();

  ZelkDateTimePicker widget_;
  QDateTime _selectedDateTime;
  QString timeText_ = "0:00";
  QLabel* header_;
  QCalendarWidget* calendar_;
  QComboBox* timeBox_;
  QWidget* confirm_;
  QWidget* cancel_;
};
