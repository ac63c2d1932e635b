/*
 * Lets the user pick a day on a calendar and a half hour in a drop-down, and hands the resulting
 * moment to the confirm callback. The state is that moment and the time text shown for it. The
 * calendar and drop-down handlers change it and end in refresh(), which writes it back to the
 * child widgets with signals blocked, so that showing a value is not taken for a choice. Mouse
 * events of the days pass a filter, which settles the release the calendar sees. The present is
 * read anew at each step, as it moves while the panel is open.
 */
#include "app/shell/controls/zelk_date_time_picker.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/shell/controls/custom_color_button.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/engine/scheduler.h"

namespace {

QFont fontOfSize(double size) {
  QFont font;
  font.setPixelSize(static_cast<int>(size));
  return font;
}

// The hour has no leading zero and the minute has two digits, 9:05 for five past nine. This is the
// spelling of halfHourTimeTexts(), and refresh() finds the entry by comparing whole texts, so both
// must change together.
QString timeTextOf(const QDateTime& moment) {
  return QString("%1:%2").arg(moment.time().hour()).arg(moment.time().minute(), 2, 10, QChar('0'));
}

// The confirm button: a white label on a left-to-right blue gradient pill,
// 28 high, 18 from either side. It takes the runtime's tap.
class ConfirmButton : public QWidget {
 public:
  ConfirmButton(QString text, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), onTap_(std::move(onTap)) {
    const int textWidth = QFontMetrics(fontOfSize(12)).horizontalAdvance(text_);
    setFixedSize(textWidth + 2 * 18, 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient gradient(box.topLeft(), box.topRight());
    gradient.setColorAt(0, QColor(0xFF4DA6FF));
    gradient.setColorAt(1, QColor(0xFF3377FF));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(box, 16, 16);
    painter.setPen(Qt::white);
    painter.setFont(fontOfSize(12));
    painter.drawText(rect(), Qt::AlignCenter, text_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) tap_.press(e->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* e) override { tap_.move(e->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (tap_.release(e->globalPosition()) == TapSlop::Release::tap && onTap_) onTap_();
  }

 private:
  QString text_;
  std::function<void()> onTap_;
  TapSlop tap_;
};

// The calendar takes the release over a day as its choice wherever the press
// went down. Here a day takes the runtime's tap: the day pressed is chosen
// when the press stays within the tap's reach, wherever it is released, and
// none when it goes further. The calendar hears the release where the press
// went down, or where no day lies.
class DayTaps : public QObject {
 public:
  explicit DayTaps(QAbstractItemView* days) : QObject(days), days_(days) {
    days_->viewport()->installEventFilter(this);
  }

 protected:
  // False lets an event go on to the calendar, true keeps it back. Presses and moves are just
  // noted on their way; the release is where the choice falls.
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    // While ending_ is set, the release sent further down passes this filter untouched; otherwise
    // it would be judged again as if the user had let go twice.
    if (ending_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                    type != QEvent::MouseButtonRelease))
      return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A move carries no button of its own, so it has to be taken before the test for the left one.
    if (type == QEvent::MouseMove) {
      tap_.move(mouse->globalPosition());
      return false;
    }
    if (mouse->button() != Qt::LeftButton) return false;
    if (type == QEvent::MouseButtonPress) {
      tap_.press(mouse->globalPosition());
      pressedAt_ = mouse->position();
      return false;
    }
    const bool tap = tap_.release(mouse->globalPosition()) == TapSlop::Release::tap;
    if (tap && days_->indexAt(mouse->position().toPoint()) == days_->indexAt(pressedAt_.toPoint()))
      return false;
    // A tap that slid onto a neighbouring day ends where it began, so the pressed day is chosen. A
    // press that went too far ends at (-1, -1), outside the viewport, where indexAt finds no day.
    const QPointF at = tap ? pressedAt_ : QPointF(-1, -1);
    QMouseEvent end(QEvent::MouseButtonRelease, at, days_->viewport()->mapToGlobal(at),
                    Qt::LeftButton, mouse->buttons(), mouse->modifiers());
    ending_ = true;
    QCoreApplication::sendEvent(days_->viewport(), &end);
    ending_ = false;
    return true;
  }

 private:
  QAbstractItemView* days_;
  TapSlop tap_;
  QPointF pressedAt_;
  bool ending_ = false;
};

QWidget* rule(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(ZelkDateTimePicker::kWidth, 1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor(0xFFE5E6EB));
  line->setPalette(palette);
  return line;
}

}  // namespace

QDateTime presentDateTime() {
  return QDateTime::fromMSecsSinceEpoch(engine::now()).toLocalTime();
}

// A moment before now is first raised to now. The minute then picks the step from the hour start:
// 10:10 gives 30 and so 10:30, 10:31 gives 60 and so 11:00, 23:40 gives 60 and so 0:00 of the next
// day. A minute of 0 or 30 returns early with its seconds, so 10:30:45 stays 10:30:45.
QDateTime roundToNearest30Minutes(const QDateTime& t, const QDateTime& now) {
  const QDateTime moment = t < now ? now : t;
  const int m = moment.time().minute();
  const int r = m == 0 ? 0 : (m <= 30 ? 30 : 60);
  if (m == r) return moment;
  // Adding whole minutes from the hour start carries into the next day when
  // the half hour lies past midnight.
  const QDateTime hourStart(moment.date(), QTime(moment.time().hour(), 0), moment.timeSpec());
  return hourStart.addSecs(static_cast<qint64>(r) * 60);
}

QDateTime roundToNearest30Minutes(const QDateTime& t) {
  return roundToNearest30Minutes(t, presentDateTime());
}

std::vector<QString> halfHourTimeTexts() {
  std::vector<QString> texts;
  // Index i stands for hour i / 2 and its half i % 2: 19 is 9:30. _generateDropDownItems() counts
  // on this order when it turns the present time into an index.
  for (int i = 0; i < 48; ++i) texts.push_back(QString("%1:%2").arg(i / 2).arg(i % 2 ? "30" : "00"));
  return texts;
}

_ZelkDateTimePickerState* ZelkDateTimePicker::createState(QWidget* parent) const {
  return new _ZelkDateTimePickerState(*this, parent);
}

_ZelkDateTimePickerState::_ZelkDateTimePickerState(ZelkDateTimePicker widget, QWidget* parent)
    : QWidget(parent), widget_(std::move(widget)) {
  setFixedSize(ZelkDateTimePicker::kWidth, ZelkDateTimePicker::kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 82));
  shadow->setOffset(0, 2);
  shadow->setBlurRadius(20);
  setGraphicsEffect(shadow);

  _selectedDateTime = widget_.initialDateTime;
  _setSeletedTime(widget_.initialDateTime);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QLabel(this);
  header_->setFixedSize(ZelkDateTimePicker::kWidth, 30);
  header_->setContentsMargins(10, 0, 0, 0);
  header_->setFont(fontOfSize(14));
  column->addWidget(header_);
  column->addWidget(rule(this));

  const QDateTime now = presentDateTime();
  calendar_ = new QCalendarWidget(this);
  calendar_->setFixedSize(ZelkDateTimePicker::kWidth, 250);
  // Month and weekday names in the engine's language; set first, as the
  // locale decides where the week starts.
  const std::string language = MessageService::instance().currentLocale();
  if (!language.empty()) calendar_->setLocale(QLocale(QString::fromStdString(language)));
  calendar_->setMinimumDate(now.date());
  calendar_->setMaximumDate(now.addDays(3650).date());
  // Range and first day are set before the connections below: a change reported now would run
  // onDateChosen and refresh() while the drop-down does not exist yet.
  calendar_->setSelectedDate(_selectedDateTime.date());
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // A day is chosen by a click, or from the keys with Return.
  if (auto* days = calendar_->findChild<QAbstractItemView*>()) new DayTaps(days);
  connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) { onDateChosen(d); });
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { onDateChosen(d); });
  // The arrow keys move the calendar's highlighted day: the picker holds the
  // day it shows, so confirming never gives another one.
  connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] {
    if (calendar_->selectedDate() != _selectedDateTime.date()) onDateChosen(calendar_->selectedDate());
  });
  column->addWidget(calendar_);
  column->addWidget(rule(this));

  auto* timeRow = new QWidget(this);
  timeRow->setFixedSize(ZelkDateTimePicker::kWidth, 30);
  auto* timeLayout = new QHBoxLayout(timeRow);
  timeLayout->setContentsMargins(0, 0, 0, 0);
  timeLayout->setSpacing(20);
  timeLayout->addStretch();
  auto* label = new QLabel(QString::fromUtf8("设置时间"), timeRow);
  label->setFont(fontOfSize(14));
  timeLayout->addWidget(label);
  timeBox_ = new QComboBox(timeRow);
  timeBox_->setFixedSize(100, 30);
  timeBox_->setStyleSheet("QComboBox { background: white; border: none; }");
  // activated reports choices of the user and not changes made by code. itemText returns a string
  // of its own, which outlives the clear() that refresh() does during the call.
  connect(timeBox_, &QComboBox::activated, this,
          [this](int index) { _handleItemSelect(timeBox_->itemText(index)); });
  timeLayout->addWidget(timeBox_);
  timeLayout->addStretch();
  column->addWidget(timeRow);
  column->addWidget(rule(this));

  auto* actions = new QWidget(this);
  actions->setFixedSize(ZelkDateTimePicker::kWidth, 33);
  auto* actionLayout = new QHBoxLayout(actions);
  actionLayout->setContentsMargins(0, 3, 0, 0);
  actionLayout->setSpacing(30);
  actionLayout->addStretch();
  confirm_ = new ConfirmButton(
      QString::fromStdString(S().setting_confirm()),
      [this] {
        if (widget_.onConfirm) widget_.onConfirm(_selectedDateTime);
      },
      actions);
  CustomColorButton cancel;
  cancel.enable = true;
  const QString cancelText = QString::fromStdString(S().setting_cancel());
  cancel.normalText = [cancelText](QWidget* parent) -> QWidget* {
    return new OneLineText(cancelText, baseTextStyle(12, 400, QColor(0xFF11141A)), parent);
  };
  cancel.normalColor = Qt::white;
  cancel.hoverColor = QColor::fromRgba(0x33C7CDD9);
  cancel.downColor = QColor::fromRgba(0x66C7CDD9);
  cancel.border = BoxBorder{QColor(0xFFD9DDE1), 0.5};
  cancel.radius = 16;
  cancel.height = 28;
  cancel.padding = QMarginsF(18, 5.5, 18, 5.5);
  cancel.onTap = [this] {
    if (widget_.onCancel) widget_.onCancel();
  };
  cancel_ = cancel.createState(actions);
  actionLayout->addWidget(confirm_, 0, Qt::AlignTop);
  actionLayout->addWidget(cancel_, 0, Qt::AlignTop);
  column->addWidget(actions);
  column->addStretch();
  refresh();
}

void _ZelkDateTimePickerState::_setSeletedTime(const QDateTime& moment) {
  const QDateTime now = presentDateTime();
  timeText_ = timeTextOf(moment < now ? now : moment);
}

// For a selection up to the half hour at or after now, the list starts with the first half hour
// after the present moment; a later selection gets the full day. At 14:10 first is 28 + 0 + 1 =
// 29, which is 14:30; at 14:40 it is 28 + 1 + 1 = 30, which is 15:00.
std::vector<QString> _ZelkDateTimePickerState::_generateDropDownItems() const {
  const QDateTime now = presentDateTime();
  const QDateTime r = roundToNearest30Minutes(now, now);
  std::vector<QString> all = halfHourTimeTexts();
  if (_selectedDateTime > r) return all;
  const int first = now.time().hour() * 2 + now.time().minute() / 30 + 1;
  // From 23:30 on first is 46 + 1 + 1 = 48, one past the last index: the day has no half hour left
  // and the drop-down stays empty.
  if (first >= static_cast<int>(all.size())) return {};
  return std::vector<QString>(all.begin() + first, all.end());
}

std::vector<QString> _ZelkDateTimePickerState::dropDownEntries() const {
  return _generateDropDownItems();
}

void _ZelkDateTimePickerState::onDateChosen(const QDate& date) {
  const QDateTime now = presentDateTime();
  const QDateTime r = roundToNearest30Minutes(now, now);
  // Today's midnight lies in the past, so it is raised to now and rounded: at 14:10 today gives
  // 14:30, equal to r. A later day keeps its own midnight. At 23:40 r is tomorrow's 0:00, so today
  // and tomorrow both end there.
  _selectedDateTime = roundToNearest30Minutes(QDateTime(date, QTime(0, 0)), now);
  if (_selectedDateTime <= r) {
    _selectedDateTime = r;
    _setSeletedTime(r);
  }
  refresh();
}

void _ZelkDateTimePickerState::_handleItemSelect(const QString& value) {
  const QString text = value.isEmpty() ? QString("0:00") : value;
  const QStringList parts = text.split(':');
  bool hourOk = false, minuteOk = false;
  // value() gives an empty string for a missing part, whose toInt fails, so a text without a colon
  // is refused below and not read out of range. A refused text leaves the selection and the shown
  // time as they were.
  const int hour = parts.value(0).toInt(&hourOk);
  const int minute = parts.value(1).toInt(&minuteOk);
  if (parts.size() != 2 || !hourOk || !minuteOk || !QTime::isValid(hour, minute, 0)) return;
  timeText_ = text;
  _selectedDateTime = QDateTime(_selectedDateTime.date(), QTime(hour, minute));
  refresh();
}

void _ZelkDateTimePickerState::refresh() {
  header_->setText(_selectedDateTime.toString(QString::fromUtf8("MM月dd日 HH:mm")));
  timeBox_->blockSignals(true);
  timeBox_->clear();
  for (const QString& entry : _generateDropDownItems()) timeBox_->addItem(entry);
  // A time that is not among the entries leaves the drop-down without a value.
  timeBox_->setCurrentIndex(timeBox_->findText(timeText_));
  timeBox_->blockSignals(false);
  // The held day can differ from the highlighted one: today chosen at 23:40 becomes tomorrow, and
  // the highlight has to follow.
  if (calendar_->selectedDate() != _selectedDateTime.date()) {
    // Showing the picker's own day is no choice of the user's.
    const QSignalBlocker quiet(calendar_);
    calendar_->setSelectedDate(_selectedDateTime.date());
  }
  update();
}

void _ZelkDateTimePickerState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
