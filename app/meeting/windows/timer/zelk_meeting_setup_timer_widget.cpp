/*
 * Draws and runs the panel that sets a meeting countdown, the minutes selector that drops over it,
 * and the float page that holds them. A tap on the duration entry opens the selector inside an
 * overlay on the whole window. A picked row or a tap outside makes the panel drop that overlay,
 * and the selector hands back its minutes from its destructor. The panel then redraws from its
 * public fields a moment later, deleting and remaking its controls. Start passes the minutes and
 * the chime choice to the page, which sends them to the engine and closes.
 */
#include "app/meeting/windows/timer/zelk_meeting_setup_timer_widget.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/controls/bounce_scroll.h"
#include "app/shell/controls/gradient_text_button.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Drops every character that is no ASCII digit, keeping the rest.
class DigitsOnlyValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Cleans the text in place instead of refusing it, so a paste with stray characters keeps its
  // digits. The result is Acceptable even when nothing is left.
  State validate(QString& input, int& pos) const override {
    QString digits;
    int before = 0;
    for (int i = 0; i < input.size(); ++i) {
      const QChar c = input[i];
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
      digits += c;
      // Counts the digits kept in front of the cursor, so that it stays beside the same digit:
      // "a1b2" with the cursor at 3 becomes "12" with the cursor at 1.
      if (i < pos) ++before;
    }
    input = digits;
    pos = before;
    return Acceptable;
  }
};

using Json = nlohmann::ordered_json;

constexpr QRgb kPanel = 0xFF2B2C30;
constexpr QRgb kList = 0xFF3A3B40;
constexpr int kEntryWidth = 185;
constexpr int kEntryHeight = 28;
constexpr int64_t kRebuildDelayMs = 10;
constexpr const char* kSetupImages = "images/meeting/titlebar/setup_timer/";

QString q(const std::string& s) { return QString::fromStdString(s); }
QString setupImage(const char* name) { return QString::fromUtf8(kSetupImages) + name; }

bool english() {
  return MessageService::shortLocale(MessageService::instance().currentLocale()) == "en";
}

// The border is stroked centred on the path, so half its width falls outside r. A caller that
// draws at the widget's edge has to inset r by that half, or the stroke is clipped.
void roundedFill(QPainter& p, const QRectF& r, double radius, QColor fill,
                 std::optional<QColor> border = std::nullopt, double borderWidth = 0.5) {
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.fillPath(path, fill);
  if (border) {
    p.setPen(QPen(*border, borderWidth));
    p.drawPath(path);
  }
}

// The duration entry: the minutes, their unit and the drop-down mark.
class DurationEntry : public PointerRegion {
 public:
  DurationEntry(ZelkMeetingSetupTimerWidget* panel, QWidget* parent)
      : PointerRegion(parent), panel_(panel) {
    setObjectName(QStringLiteral("TimerDurationEntry"));
    setFixedSize(kEntryWidth, kEntryHeight);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void tap() override { panel_->openSelector(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Closed, the border has the colour of the fill and does not show; open, it is lighter than
    // the fill.
    const QColor look(panel_->selectorOpen ? 0xFF909099 : 0xFF606066);
    const QColor fill(panel_->selectorOpen ? 0xFF6C6C73 : 0xFF606066);
    // The inset of 0.25 is half the default border width of 0.5, which keeps the whole stroke
    // inside the widget.
    roundedFill(p, QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, fill, look);
    const QFont font = baseTextStyle(12).font;
    p.setFont(font);
    const QString number = QString::number(panel_->durationMinutes);
    p.setPen(QColor(panel_->durationMinutes < 1 ? 0xFF909099 : 0xFFFFFFFF));
    const QFontMetricsF m(font);
    const QRectF box(8, 0, width() - 30, height());
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, number);
    p.setPen(QColor(0xFFFFFFFF));
    // The unit starts 4 pixels after the measured end of the number, so it shifts as the number
    // goes from one digit to two.
    p.drawText(box.adjusted(m.horizontalAdvance(number) + 4, 0, 0, 0),
               Qt::AlignVCenter | Qt::AlignLeft, q(S().meeting_custom_timer_minute_desc()));
    paintAsset(p, setupImage("setup_timer_dropdown.svg"), QRectF(width() - 8 - 14, 7, 14, 14));
  }

 private:
  ZelkMeetingSetupTimerWidget* panel_;
};

// Takes the presses outside the selector: a tap elsewhere, of any button,
// dismisses it as its release comes.
class SelectorOverlay : public QWidget {
 public:
  SelectorOverlay(QWidget* window, std::function<void()> dismiss)
      : QWidget(window), dismiss_(std::move(dismiss)) {
    setObjectName(QStringLiteral("TimerSelectorBarrier"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Covers the window and lies above its other children, so a press meant for the panel or the
    // page lands here while the selector is open.
    setGeometry(window->rect());
    raise();
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    // A press starts a tap only when its button is the sole one down; a second button pressed
    // during a hold does not start another.
    if (event->buttons() == event->button()) tap_.press(event->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    event->accept();
    tap_.move(event->globalPosition());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && dismiss_) dismiss_();
  }

 private:
  std::function<void()> dismiss_;
  TapSlop tap_;
};

}  // namespace

// ---- selector items ----------------------------------------------------------------

ZelkMeetingTimerSelectorItem::ZelkMeetingTimerSelectorItem(std::function<void(int)> onTap,
                                                           int minutes, bool current,
                                                           QWidget* parent)
    : PointerRegion(parent), onTap_(std::move(onTap)), minutes_(minutes), current_(current) {
  setObjectName(QStringLiteral("TimerSelectorItem%1").arg(minutes));
  setFixedSize(kWidth, kHeight);
  setCursor(Qt::PointingHandCursor);
}

void ZelkMeetingTimerSelectorItem::pointerEnter() {
  hovered = true;
  update();
}
void ZelkMeetingTimerSelectorItem::pointerExit() {
  hovered = false;
  update();
}
void ZelkMeetingTimerSelectorItem::tap() {
  if (onTap_) onTap_(minutes_);
}

void ZelkMeetingTimerSelectorItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (hovered) p.fillRect(rect(), QColor(0xFF4A4B52));
  const QFont font = baseTextStyle(12).font;
  p.setFont(font);
  p.setPen(QColor(0xFFFFFFFF));
  p.drawText(QRectF(12, 0, 16, height()), Qt::AlignCenter, QString::number(minutes_));
  p.drawText(QRectF(33, 0, width() - 33 - 30, height()), Qt::AlignVCenter | Qt::AlignLeft,
             q(S().meeting_custom_timer_minute_desc()));
  if (current_) {
    paintAsset(p, setupImage("setup_timer_selector_selected.svg"),
               QRectF(width() - 12 - 9, (height() - 6) / 2.0, 9, 6));
  }
}

// ---- selector ----------------------------------------------------------------------

std::vector<int> ZelkMeetingTimerSelectorWidget::itemMinutes() {
  std::vector<int> minutes{3};
  // Row 3 gives (3 - 2) * 5 = 5 and row 14 gives 60, so with the leading 3 there are 13 entries. A
  // typed duration such as 7 matches none of them, and then no row carries the mark.
  for (int row = 3; row <= 14; ++row) minutes.push_back((row - 2) * 5);
  return minutes;
}

ZelkMeetingTimerSelectorWidget::ZelkMeetingTimerSelectorWidget(int currentMinutes,
                                                               std::function<void(int)> onSelected,
                                                               std::function<void()> onClose,
                                                               QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected)), onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("ZelkMeetingTimerSelectorWidget"));
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* scroll = new BouncingScrollArea(this);
  scroll->setObjectName(QStringLiteral("TimerSelectorList"));
  scroll->setGeometry(rect());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  // Made without a parent; setWidget below hands it to the scroll area, which owns it from then
  // on.
  list_ = new QWidget;
  list_->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(list_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* inputRow = new QWidget(list_);
  inputRow->setFixedSize(kWidth, 12 + 28 + 4);
  input_ = new QLineEdit(inputRow);
  input_->setObjectName(QStringLiteral("TimerCustomInput"));
  input_->setGeometry(8, 12, kWidth - 16, 28);
  // Two characters at most (the field cuts a longer edit), then only the
  // digits of what is left stay.
  input_->setMaxLength(2);
  input_->setValidator(new DigitsOnlyValidator(input_));
  input_->setPlaceholderText(q(S().meeting_custom_timer_custom_time()));
  input_->setFont(baseTextStyle(12).font);
  input_->installEventFilter(this);
  // clear() emits textChanged again, this time with an empty text, which does not match "0", so
  // the recursion ends there. A pasted "00" does stay in the field; the destructor reads it as 0
  // and reports nothing.
  QObject::connect(input_, &QLineEdit::textChanged, input_, [this](const QString& text) {
    // A lone 0 is no duration.
    if (text == QStringLiteral("0")) input_->clear();
  });
  updateInputBorder();
  column->addWidget(inputRow);

  column->addSpacing(4);
  for (int minutes : itemMinutes()) {
    column->addWidget(new ZelkMeetingTimerSelectorItem([this](int m) { pick(m); }, minutes,
                                                       minutes == currentMinutes, list_));
  }
  column->addSpacing(4);
  list_->setFixedWidth(kWidth);
  // Gives the list its full height: 44 for the input row, 4, 13 rows of 28 and 4 make 416. That is
  // more than the 218 of the selector, so the list scrolls.
  list_->adjustSize();
  scroll->setWidget(list_);
}

// The child widgets are still alive here, as QWidget's own destructor deletes them later, so the
// input can be read. A picked row wins over typed text: "45" typed and then row 10 tapped gives
// 10. With no pick, "45" gives 45, while an empty field or "00" leaves 0 and onSelected_ is not
// called, so the old duration stands.
ZelkMeetingTimerSelectorWidget::~ZelkMeetingTimerSelectorWidget() {
  if (!pickedFromList && input_ && !input_->text().isEmpty())
    selectedMinutes = input_->text().toInt();
  if ((pickedFromList || selectedMinutes > 0) && onSelected_) onSelected_(selectedMinutes);
  if (onClose_) onClose_();
}

// Reads the rows from the list's children, which Qt keeps in the order they were made. The cast
// passes over the layout and the input row; raising or lowering a row would change the order
// returned.
std::vector<ZelkMeetingTimerSelectorItem*> ZelkMeetingTimerSelectorWidget::items() const {
  std::vector<ZelkMeetingTimerSelectorItem*> out;
  for (QObject* child : list_->children()) {
    if (auto* item = dynamic_cast<ZelkMeetingTimerSelectorItem*>(child)) out.push_back(item);
  }
  return out;
}

// The result is stored before the close is asked for, because the destructor reports it and an
// owner may destroy the selector at once.
void ZelkMeetingTimerSelectorWidget::pick(int minutes) {
  pickedFromList = true;
  selectedMinutes = minutes;
  if (requestClose) requestClose();
}

bool ZelkMeetingTimerSelectorWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_) {
    switch (event->type()) {
      case QEvent::Enter:
        inputHovered = true;
        updateInputBorder();
        break;
      case QEvent::Leave:
        inputHovered = false;
        updateInputBorder();
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        // The filter sees the focus change before the field has handled it, so the restyling is
        // queued until that is done and reads the focus then. With this as its context, the queued
        // call is dropped if the selector is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { updateInputBorder(); }, Qt::QueuedConnection);
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Hover and focus each light the border, so it stays lit while the user types with the pointer
// elsewhere.
void ZelkMeetingTimerSelectorWidget::updateInputBorder() {
  const bool lit = inputHovered || input_->hasFocus();
  input_->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: transparent;"
                                       " border: 1px solid %1; border-radius: 4px;"
                                       " padding-left: 6px; }")
                            .arg(lit ? "#A8A8B2" : "#909099"));
}

void ZelkMeetingTimerSelectorWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  roundedFill(p, QRectF(rect()), 4, QColor(kList));
}

// ---- set-up panel ----------------------------------------------------------------------

ZelkMeetingSetupTimerWidget::ZelkMeetingSetupTimerWidget(std::function<void(int, bool)> onStart,
                                                         std::function<void()> onDispose,
                                                         QWidget* parent)
    : QWidget(parent), onStart_(std::move(onStart)), onDispose_(std::move(onDispose)) {
  setObjectName(QStringLiteral("ZelkMeetingSetupTimerWidget"));
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  // The entry is made once and kept for the panel's life. It has to exist before rebuild(), which
  // repaints it.
  entry_ = new DurationEntry(this, this);
  entry_->move((kWidth - kEntryWidth) / 2, 16);
  rebuild();
}

// closeSelector() only schedules the overlay's deletion, so the selector goes after alive_ has
// been reset. Its callbacks then find the token expired and leave the panel alone, which also
// means that a duration typed but not yet applied is dropped.
ZelkMeetingSetupTimerWidget::~ZelkMeetingSetupTimerWidget() {
  if (selectorOpen) closeSelector();
  selectorOpen = false;
  alive_.reset();
  if (onDispose_) onDispose_();
}

// Puts the rebuild off because its callers may run inside a control that rebuild() deletes: the
// chime box's own tap leads here through togglePlayVoice(). The weak token covers a panel
// destroyed before the 10 ms are over.
void ZelkMeetingSetupTimerWidget::rebuildSoon() {
  std::weak_ptr<bool> alive = alive_;
  engine::Scheduler::current().singleShot(kRebuildDelayMs, [this, alive] {
    if (!alive.expired()) rebuild();
  });
}

// Deletes the chime box, its label and the start button at once and makes them anew from playVoice
// and durationMinutes. It must therefore not be called from a handler of one of these three;
// rebuildSoon() serves that case. On the first call the pointers are null, and deleting them does
// nothing.
void ZelkMeetingSetupTimerWidget::rebuild() {
  delete chime_;
  delete chimeText_;
  delete startButton_;
  const int chimeTop = 16 + kEntryHeight + 11;

  HoverImageButton check;
  check.normalImage =
      setupImage(playVoice ? "setup_timer_checkbox_select.svg" : "setup_timer_checkbox.svg");
  check.hoverImage =
      setupImage(playVoice ? "setup_timer_checkbox_select_h.svg" : "setup_timer_checkbox_h.svg");
  check.downImage = check.hoverImage;
  check.size = QSizeF(14, 14);
  check.onTap = [this] { togglePlayVoice(); };
  chime_ = check.createState(this);
  chime_->setObjectName(QStringLiteral("TimerChimeCheck"));
  auto* text = new QLabel(q(S().meeting_custom_timer_ring_setting_desc()), this);
  text->setObjectName(QStringLiteral("TimerChimeText"));
  text->setFont(baseTextStyle(english() ? 10 : 12).font);
  text->setStyleSheet(QStringLiteral("color: #E9EDF4;"));
  text->adjustSize();
  chimeText_ = text;
  // The box (14), a gap (4) and the text are centred as one row: a text 100 wide gives a row of
  // 118, starting at 49, with the text at 67. A row wider than the panel starts at 0 and runs over
  // the right edge.
  const int rowWidth = 14 + 4 + text->width();
  const int rowLeft = std::max(0, (kWidth - rowWidth) / 2);
  chime_->move(rowLeft, chimeTop + std::max(0, (text->height() - 14) / 2));
  text->move(rowLeft + 18, chimeTop);

  GradientTextButton button;
  const bool enabled = startEnabled();
  auto gradient = [](QRgb from, QRgb to) {
    QLinearGradient g(0, 0, 1, 0);
    g.setColorAt(0, QColor::fromRgba(from));
    g.setColorAt(1, QColor::fromRgba(to));
    return g;
  };
  button.normalGradient =
      enabled ? gradient(0xFF4F8BFF, 0xFF3377FF) : gradient(0xFF2A4675, 0xFF233B63);
  // A disabled button uses one gradient for all three states, so it shows no reaction to the
  // pointer.
  button.hoverGradient = enabled ? gradient(0xFF6A9CFF, 0xFF4A87FF) : button.normalGradient;
  button.downGradient = enabled ? gradient(0xFF3F73D9, 0xFF2A62D0) : button.normalGradient;
  button.size = QSizeF(84, 28);
  button.radius = 4;
  button.enable = enabled;
  const QString label = q(S().meeting_custom_timer_start_timer());
  // The builder copies the label and the flag, so it does not depend on this function's locals
  // when it is called.
  button.child = [label, enabled](QWidget* parent) -> QWidget* {
    auto* l = new QLabel(label, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(baseTextStyle(12).font);
    l->setStyleSheet(enabled ? QStringLiteral("color: white;")
                             : QStringLiteral("color: rgba(255, 255, 255, 77);"));
    return l;
  };
  button.onTap = [this] { start(); };
  startButton_ = button.createState(this);
  startButton_->setObjectName(QStringLiteral("TimerStartTimerButton"));
  // The row above is as tall as the larger of the box and the text. With a text 17 high the button
  // starts at 55 + 17 + 11 = 83 and ends at 111, inside the panel's 126.
  startButton_->move((kWidth - 84) / 2, chimeTop + std::max(14, text->height()) + 11);
  // Qt keeps a child hidden when it is added to a parent already on screen, so after a later
  // rebuild the new controls would not appear without this.
  for (QWidget* w : {chime_, chimeText_, startButton_}) w->show();
  entry_->update();
  update();
}

// The overlay goes on the top-level window because the selector, 218 high, does not fit in the
// panel. In the float page it starts at 16 + 28 + 3 = 47 and ends at 265 of 270. selectorOpen
// stays true until the selector is destroyed, so a tap while the old one is still going opens no
// second one.
void ZelkMeetingSetupTimerWidget::openSelector() {
  if (selectorOpen) return;
  selectorOpen = true;
  QWidget* host = window();
  auto* overlay = new SelectorOverlay(host, [this] { closeSelector(); });
  overlay_ = overlay;
  std::weak_ptr<bool> alive = alive_;
  auto* selector = new ZelkMeetingTimerSelectorWidget(
      durationMinutes,
      [this, alive](int minutes) {
        // The selector can outlive the panel, so both callbacks test the token before they touch
        // it.
        if (alive.expired()) return;
        durationMinutes = minutes;
        rebuildSoon();
      },
      [this, alive] {
        if (alive.expired()) return;
        selectorOpen = false;
        rebuildSoon();
      },
      overlay);
  selector_ = selector;
  selector->requestClose = [this] { closeSelector(); };
  // The overlay fills the window from its origin, so a position in window coordinates also holds
  // inside the overlay.
  selector->move(entry_->mapTo(host, QPoint(0, entry_->height() + 3)));
  overlay->show();
  selector->show();
  // Direct here, not delayed: the tap comes from the entry, which rebuild() repaints but does not
  // delete.
  rebuild();
}

// overlay_ is cleared first, so a second call before the deletion takes place does nothing. The
// selector is the overlay's child and goes with it, which is when its result arrives.
void ZelkMeetingSetupTimerWidget::closeSelector() {
  if (!overlay_) return;
  QWidget* overlay = overlay_;
  overlay_ = nullptr;
  // The selector gives its result as it goes; it may go while one of its
  // own rows still handles the press.
  overlay->hide();
  overlay->deleteLater();
}

void ZelkMeetingSetupTimerWidget::togglePlayVoice() {
  playVoice = !playVoice;
  rebuildSoon();
}

// The check is repeated here because start() is public and can be called without the button. The
// panel stays open; closing is up to onStart_.
void ZelkMeetingSetupTimerWidget::start() {
  if (!startEnabled()) return;
  if (onStart_) onStart_(durationMinutes, playVoice);
}

void ZelkMeetingSetupTimerWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  roundedFill(p, QRectF(rect()), 4, QColor(kPanel));
}

// ---- set-up float page -------------------------------------------------------------------

ZelkMeetingSetupTimerWindow::ZelkMeetingSetupTimerWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ZelkMeetingSetupTimerWindow"));
  // Comes before panel_ is set, yet resizeEvent() uses panel_: Qt holds back the resize event of a
  // hidden widget until it is about to be shown.
  resize(kWidth, kHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  panel_ = new ZelkMeetingSetupTimerWidget(
      [](int minutes, bool playVoice) {
        ConfEngineStateUtil::instance().voipMain->timerStatusPageAction(
            Json{{"action", "setTimer"}, {"duration", minutes}, {"playVoice", playVoice}});
        // Closing runs detached, so the tap returns without waiting for it. The lambda has no
        // captures, and should keep none: the closure is gone after this statement, while the
        // coroutine may still be suspended.
        engine::detach([]() -> QCoro::Task<> {
          co_await DesktopChannelManager::instance().closeGlobalFloatPage();
        }());
      },
      [] {}, this);
  panel_->move(std::max(0, (width() - panel_->width()) / 2), 0);
}

void ZelkMeetingSetupTimerWindow::resizeEvent(QResizeEvent*) {
  panel_->move(std::max(0, (width() - panel_->width()) / 2), 0);
}

// Just the height is compared, so presses on the strips beside the panel do not close the page.
// With the panel at the top its geometry ends at 125, so a press at 126 counts.
void ZelkMeetingSetupTimerWindow::mousePressEvent(QMouseEvent* event) {
  // Only the area under the panel closes the page, with a tap of the primary button.
  if (event->button() != Qt::LeftButton || event->position().y() <= panel_->geometry().bottom())
    return QWidget::mousePressEvent(event);
  event->accept();
  belowTap_.press(event->globalPosition());
}

void ZelkMeetingSetupTimerWindow::mouseMoveEvent(QMouseEvent* event) {
  belowTap_.move(event->globalPosition());
  QWidget::mouseMoveEvent(event);
}

// The press was recorded without acting on it; the page closes here, and no timer is set.
void ZelkMeetingSetupTimerWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  if (belowTap_.release(event->globalPosition()) != TapSlop::Release::tap) return;
  engine::detach([]() -> QCoro::Task<> {
    co_await DesktopChannelManager::instance().closeGlobalFloatPage();
  }());
}
