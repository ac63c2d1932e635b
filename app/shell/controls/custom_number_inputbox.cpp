#include "app/shell/controls/custom_number_inputbox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleHints>
#include <QValidator>
#include <algorithm>
#include <optional>

#include "platform/engine/scheduler.h"

namespace {

// A pending caret that the grouping places from where the line edit put it back.
constexpr int kRegroupCaret = -1;

// Hides the line edit's own caret, which it draws in the text's colour.
class NoCaretStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    return metric == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// The box's rules as the line edit's validator, which rewrites each edit
// (typed, pasted, deleted or set) before the text changes. An edit whose
// result is the text as it was is refused: the line edit then undoes it
// without a change signal, where an accepted rewrite would announce the
// unchanged text as a change. The undo also puts the caret back, so where
// the rules move it (a group blank deleted: the caret goes before it, and
// the next deletion takes the digit there) the move waits in `pendingCaret`.
class GroupedDigitsValidator : public QValidator {
 public:
  GroupedDigitsValidator(const QString& lastText, std::optional<int>& pendingCaret, int maxLength,
                         QObject* parent)
      : QValidator(parent),
        lastText_(lastText),
        pendingCaret_(pendingCaret),
        maxLength_(maxLength) {}

  State validate(QString& input, int& pos) const override {
    const GroupedDigitsEdit edit = groupDigitsEdit(lastText_, input, pos, maxLength_);
    if (edit.text == lastText_ && input != lastText_) {
      // A full text refuses the edit outright: the caret goes back to where it
      // was, and the grouping places it from there.
      const bool refusedWhole = input.size() > maxLength_ && lastText_.size() >= maxLength_;
      pendingCaret_ = refusedWhole ? kRegroupCaret : edit.caret;
      return Invalid;
    }
    input = edit.text;
    pos = edit.caret;
    return Acceptable;
  }

 private:
  const QString& lastText_;
  std::optional<int>& pendingCaret_;
  int maxLength_;
};

}  // namespace

// The box's caret, in the caller's colour, where the line edit's own would be,
// blinking at the platform's rate while the edit has the focus.
class CaretView : public QWidget {
 public:
  CaretView(QLineEdit* edit, QColor colour, int width)
      : QWidget(edit), edit_(edit), colour_(colour), width_(std::max(1, width)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(edit_->rect());
  }
  ~CaretView() override { stop(); }

  // Shown at once and blinking from now on: on focus, on an edit or a move.
  void restart() {
    stop();
    update();
    if (!edit_->hasFocus()) return;
    on_ = true;
    blinkLater();
  }
  void stop() {
    // Timer ids are unique across schedulers: cancelling on another one is harmless.
    if (blink_) engine::Scheduler::current().cancel(blink_);
    blink_ = 0;
    on_ = false;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!on_ || !edit_->hasFocus() || edit_->hasSelectedText()) return;
    // The edit's caret rectangle holds five pixels before the caret and the
    // caret's width plus four after it.
    const QRect around = edit_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QPainter(this).fillRect(QRect(around.left() + 5, around.top(), width_, around.height() - 1),
                            colour_);
  }

 private:
  // One half period at a time; a turn that finds the view gone ends the blinking.
  void blinkLater() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash <= 0) return;
    QPointer<CaretView> self(this);
    blink_ = engine::Scheduler::current().singleShot(flash / 2, [self] {
      if (!self) return;
      self->on_ = !self->on_;
      self->update();
      self->blinkLater();
    });
  }

  QLineEdit* edit_;
  QColor colour_;
  int width_;
  bool on_ = false;
  engine::TimerId blink_ = 0;
};

GroupedDigitsEdit groupDigitsEdit(const QString& oldText, const QString& newText, int caret,
                                  int maxLength) {
  QString text = newText;
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (maxLength >= 0 && text.size() > maxLength) {
    if (oldText.size() >= maxLength) {
      text = oldText;
      caret = std::min(caret, static_cast<int>(text.size()));
    } else {
      text.truncate(maxLength);
      caret = std::min(caret, maxLength);
    }
  }
  QString digits;
  int n = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (!text[i].isDigit() || text[i].unicode() > '9') continue;
    if (maxLength >= 0 && digits.size() >= maxLength) break;
    digits += text[i];
    if (i < caret) ++n;
  }
  QString grouped;
  for (int i = 0; i < digits.size(); ++i) {
    if (i == 3 || i == 6) grouped += ' ';
    grouped += digits[i];
  }
  if (maxLength >= 0 && grouped.size() > maxLength) grouped.truncate(maxLength);
  int position = n + (n > 3 ? 1 : 0) + (n > 6 ? 1 : 0);
  position = std::min(position, static_cast<int>(grouped.size()));
  return {grouped, position};
}

CustomNumberInputboxState* CustomNumberInputbox::createState(QWidget* parent) const {
  return new CustomNumberInputboxState(*this, parent);
}

CustomNumberInputboxState::CustomNumberInputboxState(CustomNumberInputbox widget, QWidget* parent)
    : QWidget(parent), widget_(std::move(widget)) {
  setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
  setAttribute(Qt::WA_TranslucentBackground);
  edit_ = widget_.controller ? widget_.controller : new QLineEdit(this);
  edit_->setParent(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  edit_->setAlignment(Qt::AlignCenter);
  edit_->setFrame(false);
  edit_->setPlaceholderText(widget_.decoration.hintText);
  QFont font = edit_->font();
  font.setPixelSize(static_cast<int>(widget_.fontSize));
  edit_->setFont(font);
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, widget_.textColor);
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::PlaceholderText, widget_.decoration.hintColor);
  edit_->setPalette(palette);
  edit_->setStyleSheet("QLineEdit { background: transparent; border: 1px solid transparent; }");
  const int caretWidth = edit_->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit_);
  auto* noCaret = new NoCaretStyle;
  noCaret->setParent(this);
  edit_->setStyle(noCaret);
  caret_ = new CaretView(edit_, widget_.cursorColor, caretWidth);
  connect(edit_, &QLineEdit::cursorPositionChanged, caret_, &CaretView::restart);
  connect(edit_, &QLineEdit::textChanged, caret_, &CaretView::restart);
  edit_->setValidator(
      new GroupedDigitsValidator(lastText_, pendingCaret_, widget_.maxLength, edit_));
  // The line edit gives no signal after it undoes a refused edit; the caret
  // the rules placed lands before the edit handles anything further.
  edit_->installEventFilter(this);
  // A text the caller set before the box existed takes the rules too.
  edit_->setText(edit_->text());
  lastText_ = edit_->text();
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) { lastText_ = t; });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (widget_.onSubmitted) widget_.onSubmitted(edit_->text());
  });
  caret_->restart();
}

bool CustomNumberInputboxState::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return QWidget::eventFilter(watched, event);
  if (pendingCaret_) {
    int caret = *pendingCaret_;
    pendingCaret_.reset();
    if (caret == kRegroupCaret) {
      // The grouping of the text as it stands, from the caret the edit put back.
      caret = groupDigitsEdit(lastText_, lastText_, edit_->cursorPosition(), widget_.maxLength).caret;
    }
    edit_->setCursorPosition(caret);
  }
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      caret_->restart();
      break;
    case QEvent::Resize:
      caret_->setGeometry(edit_->rect());
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void CustomNumberInputboxState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(widget_.backgroundColor);
  painter.drawRoundedRect(QRectF(rect()), widget_.borderRadius, widget_.borderRadius);
}
