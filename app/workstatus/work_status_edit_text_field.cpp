/*
 * Shows a one-line name editor with its error text and holds it to kMaxLength user-perceived
 * characters. A typed edit runs from the inner line's textEdited signal to onEdited, which lets
 * the formatter accept, refuse or cut it, and then to afterChange, which hands the name to the
 * edit module. The module's changed signal leads back to rebuild, which renews the formatter and
 * the error text. The inner line keeps a snapshot of its last value, because the formatter has to
 * compare the text before an edit with the text after it.
 */
#include "app/workstatus/work_status_edit_text_field.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/workstatus/work_status_edit_module.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/ws_look.h"

namespace {

using namespace ws_look;

constexpr int kFieldHeight = 32;
constexpr int kSideInset = 24;

// This count and positionAfter must agree on what one character is, or a text that was just cut
// could still count as too long.
int characters(const QString& text) { return graphemeCount(text.toStdString()); }

// The QString position after the first `count` user-perceived characters.
int positionAfter(const QString& text, int count) {
  // QString positions are UTF-16 units, so cutting at a plain index could split a character. For
  // an "e" with a combining accent followed by "x", a count of 1 gives position 2, which keeps the
  // accent.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int position = 0;
  for (int i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // Past the last boundary the finder returns -1; position then stays at the end of the text, so
    // a count larger than the text keeps all of it.
    if (next < 0) break;
    position = static_cast<int>(next);
  }
  return position;
}

}  // namespace

WorkStatusToastLengthLimitingTextInputFormatter::WorkStatusToastLengthLimitingTextInputFormatter(
    QWidget* context, std::optional<int> maxLength, std::optional<WSLengthEnforcement> enforcement)
    : context_(context),
      maxLength_(maxLength),
      enforcement_(enforcement.value_or(WSLengthEnforcement::truncateAfterCompositionEnds)) {}

void WorkStatusToastLengthLimitingTextInputFormatter::toast() {
  showWorkStatusToast(context_, S().Exceeds_Character_Limit(), true);
}

// With 12 plain letters, the cursor at 12 and a count of 10, the result is the first 10 letters
// with the cursor at 10. A composing range of 9 to 12 becomes 9 to 10, while one that starts at 10
// or later is dropped.
WSTextValue WorkStatusToastLengthLimitingTextInputFormatter::truncate(const WSTextValue& value,
                                                                      int count) {
  WSTextValue cut;
  const int end = positionAfter(value.text, count);
  cut.text = value.text.left(end);
  cut.selectionBase = std::min(value.selectionBase, end);
  cut.selectionExtent = std::min(value.selectionExtent, end);
  if (value.composing() && value.composingStart < end) {
    cut.composingStart = value.composingStart;
    cut.composingEnd = std::min(value.composingEnd, end);
  }
  return cut;
}

WSTextValue WorkStatusToastLengthLimitingTextInputFormatter::formatEditUpdate(
    const WSTextValue& oldValue, const WSTextValue& newValue) {
  // Both an absent limit and -1 mean unlimited.
  if (!maxLength_ || *maxLength_ == -1) return newValue;
  const int n = *maxLength_;
  if (characters(newValue.text) <= n) return newValue;
  switch (enforcement_) {
    case WSLengthEnforcement::truncateAfterCompositionEnds:
      // The first overflow of a full field is refused whole and the old value, cursor included,
      // comes back. Later ones on the same formatter are cut instead: typing at the end changes
      // nothing, but typing in the middle pushes the last character out.
      if (characters(oldValue.text) == n && !newValue.composing() && !toastShown_) {
        toastShown_ = true;
        toast();
        return oldValue;
      }
      if (newValue.composing()) return newValue;
      toast();
      return truncate(newValue, n);
    case WSLengthEnforcement::enforced:
      // Only a full field without a selection refuses with a toast; anything else, such as pasting
      // 12 letters into an empty field, is cut without one.
      if (characters(oldValue.text) == n && oldValue.selectionBase == oldValue.selectionExtent) {
        toast();
        return oldValue;
      }
      return truncate(newValue, n);
    case WSLengthEnforcement::none:
      break;
  }
  return newValue;
}

// The line itself: tells the field about each edit with the value before it,
// and whether an input method is composing.
class WorkStatusEditTextField::Edit : public QLineEdit {
 public:
  explicit Edit(WorkStatusEditTextField* owner) : QLineEdit(owner), owner_(owner) {
    setFrame(false);
    connect(this, &QLineEdit::textEdited, this, [this] {
      // The copy is needed because last_ is overwritten by remember() while onEdited runs, and
      // onEdited still compares against the earlier text afterwards.
      const WSTextValue before = last_;
      owner_->onEdited(before);
    });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { remember(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { remember(); });
    remember();
  }
  bool composing() const { return composing_; }
  // The composing range stays at -1, since text() does not contain the input method's preedit
  // string.
  WSTextValue value() const {
    WSTextValue v;
    v.text = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    v.selectionBase = start;
    v.selectionExtent = hasSelectedText() ? selectionEnd() : cursorPosition();
    return v;
  }
  void remember() { last_ = value(); }
  void apply(const WSTextValue& v) {
    // setText does not emit textEdited, so applying a corrected value does not start onEdited
    // again. It does move the cursor to the end, which is why the selection is restored after it.
    if (v.text != text()) setText(v.text);
    setSelection(v.selectionBase, v.selectionExtent - v.selectionBase);
    if (v.selectionBase == v.selectionExtent) setCursorPosition(v.selectionExtent);
    remember();
  }

 protected:
  void inputMethodEvent(QInputMethodEvent* event) override {
    const bool wasComposing = composing_;
    // Set before the base handler runs: a commit emits textEdited inside that call, and
    // afterChange asks composing() at that point.
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
    // The composition ended without changing the text: the field still
    // checks its length.
    if (wasComposing && !composing_ && event->commitString().isEmpty()) owner_->afterChange();
  }

 private:
  WorkStatusEditTextField* owner_;
  WSTextValue last_;
  bool composing_ = false;
};

WorkStatusEditTextField::WorkStatusEditTextField(QString text, bool enabled, bool autofocus,
                                                 WorkStatusEditModule* module, QWidget* parent)
    : QWidget(parent),
      module_(module),
      edit_(new Edit(this)),
      error_(new QLabel(this)),
      enabled_(enabled) {
  setObjectName(QStringLiteral("WorkStatusEditTextField"));
  setAttribute(Qt::WA_Hover);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kSideInset, 0, kSideInset, 0);
  layout->setSpacing(4);
  edit_->setObjectName(QStringLiteral("WorkStatusNameEdit"));
  edit_->setFixedHeight(kFieldHeight);
  edit_->setTextMargins(8, 0, 8, 0);
  edit_->setFont(wsFont(13));
  edit_->setPlaceholderText(QString::fromStdString(S().enter_placeholder()));
  edit_->setText(text);
  // Makes the initial text the "before" value of the first edit. That text is not checked against
  // the limit here.
  edit_->remember();
  edit_->setEnabled(enabled);
  QPalette palette = edit_->palette();
  // The field paints its own box and border behind the line.
  palette.setColor(QPalette::Base, Qt::transparent);
  palette.setColor(QPalette::Text, enabled ? kText : kGreyText);
  palette.setColor(QPalette::PlaceholderText, kGreyText);
  edit_->setPalette(palette);
  edit_->setAttribute(Qt::WA_Hover);
  // The border is painted by this widget but depends on the line's focus and hover, so the line's
  // events have to be watched.
  edit_->installEventFilter(this);
  error_->setFont(wsFont(12));
  error_->setStyleSheet(QStringLiteral("color: %1;").arg(kRed.name()));
  layout->addWidget(edit_);
  layout->addWidget(error_);
  if (module_) connect(module_, &WorkStatusEditModule::changed, this, [this] { rebuild(); });
  rebuild();
  if (autofocus && enabled) edit_->setFocus(Qt::OtherFocusReason);
}

WorkStatusEditTextField::~WorkStatusEditTextField() = default;

QLineEdit* WorkStatusEditTextField::lineEdit() const { return edit_; }

// Without a module, or once it has been destroyed, there is no error. Going over the length limit
// gives no text here either, as that is reported by toast.
QString WorkStatusEditTextField::errorText() const {
  if (!module_) return {};
  switch (module_->editError) {
    case WorkStatusEditError::dangerMsg:
      return QString::fromStdString(S().Invalid_Name());
    case WorkStatusEditError::empty:
      return QString::fromStdString(S().Name_cannot_be_empty());
    case WorkStatusEditError::undefine:
    case WorkStatusEditError::lengthLimit:
      break;
  }
  return {};
}

QColor WorkStatusEditTextField::borderColor() const {
  if (edit_->hasFocus()) return kBlue;
  if (!errorText().isEmpty()) return kRed;
  if (hovered_) return kBlue;
  return kBorder;
}

// A new formatter has its toastShown flag clear, so the next overflow of a full field is refused
// whole again.
void WorkStatusEditTextField::rebuild() {
  formatter_.emplace(this, kMaxLength);
  const QString error = errorText();
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  update();
}

void WorkStatusEditTextField::onEdited(const WSTextValue& before) {
  if (formatter_) {
    const WSTextValue now = edit_->value();
    const WSTextValue taken = formatter_->formatEditUpdate(before, now);
    // The comparison includes the selection, so an edit the formatter accepts unchanged leaves the
    // line untouched.
    if (!(taken == now)) edit_->apply(taken);
  }
  // A refused edit leaves the text as it was: no change for the name, and
  // the formatter, not rebuilt, remembers that it refused.
  if (edit_->text() == before.text) return;
  afterChange();
}

// Reached after an edit that changed the text and after a composition that ended without a commit.
// The second way bypasses the formatter, so the limit is checked again here; while composing, the
// check waits.
void WorkStatusEditTextField::afterChange() {
  QString text = edit_->text();
  if (!edit_->composing() && characters(text) > kMaxLength) {
    text = text.left(positionAfter(text, kMaxLength));
    edit_->setText(text);
    edit_->setCursorPosition(text.size());
    showWorkStatusToast(this, S().Exceeds_Character_Limit(), true);
  }
  // Taken before the module is told, so the snapshot is already current if the call leads to a
  // rebuild.
  edit_->remember();
  if (module_) module_->changeStatusName(text.toStdString());
}

void WorkStatusEditTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(edit_->geometry()).adjusted(-0.25, -0.25, 0.25, 0.25);
  QPainterPath path;
  path.addRoundedRect(box, 4, 4);
  painter.fillPath(path, enabled_ ? Qt::white : kLightGrey);
  painter.setPen(QPen(borderColor(), 0.5));
  painter.drawPath(path);
}

// The events are only observed and passed on, so the line still handles them itself. update()
// merely schedules the painting, so borderColor reads the focus state after it has settled.
bool WorkStatusEditTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return QWidget::eventFilter(watched, event);
  // The pointer over the box itself, not the room beside it or the error
  // under it; a field that cannot be edited follows it too.
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
    hovered_ = event->type() == QEvent::Enter;
    update();
  } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    update();
  }
  return QWidget::eventFilter(watched, event);
}
