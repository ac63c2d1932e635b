/*
 * Builds two card inputs, a text box that grows with its text and a one-line search box that opens
 * a suggestion list, each as a Qt editor inside a shared painted frame. A shared edit buffer holds
 * text and caret before the editor exists and carries them across updates; once there is an
 * editor, its signals keep the buffer current. Typing runs through onTextChanged, which applies
 * the limit and then measures the height or starts a search. Callbacks and coroutines hold a weak
 * pointer that expires with the container, and must check it before touching the container.
 */
#include "app/im/cards/container_with_dynamic.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/im/cards/card_events.h"
#include "app/im/cards/dc_input_looks.h"
#include "app/im/cards/dc_overlay_panel.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/rich_text.h"
#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/event_bus.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/tap_slop.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "ContainerWithDynamic";
constexpr double kRowTextSize = 13;
constexpr double kNoResultTextSize = 12;
constexpr double kIconSize = 16;
// With the icon's 16 this takes the rightmost 28 of the frame. The search box keeps a right
// padding of 32, so its text ends at least 4 short of the icon; change these numbers together.
constexpr double kIconMargin = 12;
// The touch rectangle of a grown text input reaches this far below it.
constexpr double kTouchExtra = 12;
// The handle's 3px corner radius in the style sheet is half of this, which rounds its ends fully.
constexpr int kScrollBarThickness = 6;

using dc_input::argb;
using dc_input::fontOfSize;
using dc_input::rectInWindow;

bool overflowsOneLine(const std::string& text, double fontSize, double width) {
  return TextUtils::isEllipsisAccordingConstraints(width, text, fontOfSize(fontSize));
}

// The toast when a change leaves the text exactly at its limit.
void toastAtLimit(int length, int64_t limit) {
  // Equality is the whole test: with a limit of 10, going from 9 to 10 characters shows the toast
  // and going from 10 back to 9 does not. A negative limit, meaning none, can't equal a length.
  if (length == limit) ToastUtil::showToast(S().number_reached_limit());
}

// What the box holds, as typed: the editor's own plain text turns
// non-breaking spaces into plain ones. Line and paragraph ends are line feeds.
QString typedText(const QPlainTextEdit* edit) {
  // Each special character is swapped for exactly one line feed, so an index into the result is
  // also a cursor position in the document. The callers that clamp a caret by this text's length
  // depend on that.
  QString text = edit->document()->toRawText();
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1)
      c = u'\n';
  }
  return text;
}

// The first `limit` code units of `text`, less the first half of a pair
// that the cut would split: a lone half is no character and reads as "?".
QString cutAtLimit(const QString& text, int64_t limit) {
  // With a limit of 3, "ab" followed by one emoji has 4 code units; the cut would fall between the
  // emoji's two halves, so n drops from 3 to 2 and "ab" is left. The limit must be 0 or more,
  // which the caller checks first.
  qsizetype n = static_cast<qsizetype>(std::min<int64_t>(limit, text.size()));
  if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate())
    --n;
  return text.left(n);
}

// `text` without halves of pairs: what a line edit's own cut at its maximum
// length leaves of a character it splits.
QString withoutLoneHalves(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A whole pair is copied in one step and the index moves past its second half, so that half is
    // not judged alone on the next turn. A high half at the very end has no partner and is
    // dropped.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
    } else if (!c.isSurrogate()) {
      out += c;
    }
  }
  return out;
}

// The whole placeholder in a host tooltip while the pointer is over the input.
void placeholderTip(bool in, const std::string& placeholder, const QWidget* input) {
  if (in) {
    DesktopChannelManager::instance().showToolTip(placeholder, rectInWindow(input));
  } else {
    DesktopChannelManager::instance().hideToolTip();
  }
}

// The search box's length filter; a limit below 0 is none, as for the text input.
int maxLengthOf(int64_t limit) {
  // Qt takes the maximum length as an int, so a larger 64-bit limit is brought down to the int
  // maximum before the cast instead of wrapping round. A limit of 0 stays 0 and lets nothing be
  // typed.
  constexpr int64_t kNone = std::numeric_limits<int>::max();
  return static_cast<int>(limit < 0 ? kNone : std::min(limit, kNone));
}

// There are two ways to have no choice, a null pointer and an empty optional, and both give an
// empty name. Closing the list without a pick writes this name into the box.
std::string optionName(const std::shared_ptr<std::optional<SearchOption>>& option) {
  return option && *option ? (*option)->name : std::string();
}

// The rounded, filled and bordered frame round an editor; blue while it has focus.
// A tap on the input is a left press on the editor or on the frame round it
// that stays within reach until it is let go: the frame takes the presses on
// its own padding (the search icon's place too), so the card behind runs no
// tap of its own for them.
class InputFrame : public QWidget {
 public:
  // Qt sends hover enter and leave events only to widgets with this attribute; without it event()
  // would have nothing to hand to onHover.
  InputFrame() { setAttribute(Qt::WA_Hover); }
  // The editor's surface that takes its pointer events.
  void watchTaps(QWidget* surface) { surface->installEventFilter(this); }
  // Runs inside the release event. For a tap on the padding it runs before the editor is given the
  // focus.
  std::function<void()> onTap;
  void setLook(bool enabled, double radius) {
    enabled_ = enabled;
    radius_ = radius;
    update();
  }
  void setIcon(const QString& path, bool enabled) {
    icon_ = path.isEmpty() ? QPixmap() : QIcon(path).pixmap(QSize(kIconSize, kIconSize));
    iconOpacity_ = enabled ? 1.0 : 0.4;
    update();
  }
  std::function<void(bool)> onHover;
  // The editor is placed only when the frame is resized, so set this and the padding before the
  // frame gets its size.
  QWidget* editor = nullptr;
  // Room between the frame and its editor.
  QMargins padding{16, 8, 16, 8};

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (editor) editor->setGeometry(rect().marginsRemoved(padding));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = editor && editor->hasFocus();
    QPainterPath path;
    // A pen 1 wide is centred on its path, half to each side. Moving the path in by 0.5 keeps the
    // whole border inside the widget, where it is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    p.fillPath(path, argb(enabled_ ? dc_input::kFill : dc_input::kDisabledFill));
    p.setPen(QPen(argb(focused ? dc_input::kFocusedBorder : dc_input::kBorder), 1));
    p.drawPath(path);
    if (!icon_.isNull()) {
      p.setOpacity(iconOpacity_);
      p.drawPixmap(QPointF(width() - kIconMargin - kIconSize, (height() - kIconSize) / 2), icon_);
    }
  }
  bool event(QEvent* e) override {
    if (onHover && e->type() == QEvent::HoverEnter) onHover(true);
    if (onHover && e->type() == QEvent::HoverLeave) onHover(false);
    return QWidget::event(e);
  }
  // A disabled input lets the pointer through to the card behind it.
  void mousePressEvent(QMouseEvent* e) override {
    if (!enabled_) return e->ignore();
    // The event is not ignored on this path, so it stays accepted and does not travel on to the
    // parent widget. The later moves and the release then come to this frame as well.
    trackTap(*e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!enabled_) return e->ignore();
    trackTap(*e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!enabled_) return e->ignore();
    // A tap on the padding puts the caret in the editor, as one on the text does.
    if (trackTap(*e) && editor) editor->setFocus(Qt::MouseFocusReason);
  }
  // The editor handles its own mouse events, so the frame's handlers do not see them and taps on
  // the text are followed here. The events are only watched: the base class answers false, and the
  // editor still places the caret and selects text.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        trackTap(*static_cast<QMouseEvent*>(e));
        break;
      default:
        break;
    }
    return QWidget::eventFilter(watched, e);
  }

 private:
  // True when this release ends a tap, which has then been told.
  bool trackTap(const QMouseEvent& e) {
    // Events come from two widgets, the frame and the editor's surface, whose local coordinates
    // differ, so distances are taken from global positions. Only the left button starts or ends a
    // tap; releasing another button leaves the tracking as it was.
    if (!enabled_) return false;
    if (e.type() == QEvent::MouseButtonPress) {
      if (e.button() == Qt::LeftButton) tap_.press(e.globalPosition());
    } else if (e.type() == QEvent::MouseMove) {
      tap_.move(e.globalPosition());
    } else if (e.type() == QEvent::MouseButtonRelease && e.button() == Qt::LeftButton &&
               tap_.release(e.globalPosition()) == TapSlop::Release::tap) {
      if (onTap) onTap();
      return true;
    }
    return false;
  }

  TapSlop tap_;
  bool enabled_ = true;
  double radius_ = 18;
  QPixmap icon_;
  double iconOpacity_ = 1;
};

// Repaints the frame on focus changes and, when `doneOnEnter`, swallows Enter.
class EditorFilter : public QObject {
 public:
  // The filter is a child of the editor passed as parent and is deleted with it, so it needs no
  // other owner.
  EditorFilter(QObject* parent, QWidget* frame, bool doneOnEnter)
      : QObject(parent), frame_(frame), doneOnEnter_(doneOnEnter) {}
  bool doneOnEnter_;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        // The frame chooses its border colour from the editor's focus while painting, but a focus
        // change repaints only the editor itself. Without this update the border would keep its
        // old colour until something else repainted the frame.
        frame_->update();
        break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Returning true stops the key before the editor inserts a line feed. Only the key code is
        // compared, so Enter with a modifier such as Shift is swallowed too.
        if (doneOnEnter_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
          LogUtil::info(kTag, "onEditingComplete");
          return true;
        }
        break;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* frame_;
};

// Used both when a box is made and on every update, so it sets each property whatever its state
// was. A disabled input ignores the template's text colour.
void styleEditor(QWidget* editor, double fontSize, std::optional<uint32_t> textColor,
                 bool enabled) {
  editor->setFont(fontOfSize(fontSize));
  QPalette pal = editor->palette();
  const QColor text =
      enabled ? argb(textColor.value_or(dc_input::kText)) : argb(dc_input::kDisabledText);
  // Without a colour group, setColor covers active, inactive and disabled alike, which is why the
  // disabled colour is picked by hand above. The transparent base lets the frame's own fill show
  // through the editor.
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::PlaceholderText, argb(dc_input::kDisabledText));
  pal.setColor(QPalette::Base, Qt::transparent);
  editor->setPalette(pal);
  editor->setEnabled(enabled);
  editor->setAttribute(Qt::WA_TranslucentBackground);
}

// A row of the suggestion list: the text 12 in from both sides, a light
// fill under the pointer.
class OptionRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class is not called, so neither a selection nor a focus mark is drawn. The text
  // arrives already shortened to the list's width less 24, the same 12 on each side that is taken
  // off here.
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (option.state & QStyle::State_MouseOver) p->fillRect(option.rect, QColor(0xF2, 0xF4, 0xF7));
    p->setFont(option.font);
    p->setPen(QColor(0x1F, 0x23, 0x29));
    p->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::DisplayRole).toString());
  }
  // A width of 0 is enough because the list view stretches its rows to the viewport. The height
  // has to match the row height that the panel's placement counts with.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(0, static_cast<int>(DCPanelPlacement::kRowHeight));
  }
};

// The whole text of a cut row as a host tooltip while the pointer is over
// the row; the host hides it when the pointer leaves the row, for another
// row or out of the list.
class RowTips : public QObject {
 public:
  explicit RowTips(QListWidget* list) : QObject(list), list_(list) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseMove) {
      over(list_->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint()));
    } else if (e->type() == QEvent::Leave) {
      over(nullptr);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  void over(QListWidgetItem* item) {
    // Moves within one row end here, so the host gets one request per row and not one per mouse
    // move. The pointer is null over a gap between rows or outside the list.
    if (item == current_) return;
    if (current_ && tipped_) DesktopChannelManager::instance().hideToolTip();
    current_ = item;
    // Only rows whose text was cut carry this data, so an empty string means that the row shows
    // its whole text and needs no tooltip.
    const QString whole = item ? item->data(Qt::UserRole).toString() : QString();
    tipped_ = !whole.isEmpty();
    if (!tipped_) return;
    // The row's rectangle is relative to the list's viewport, while the host wants window
    // coordinates, so the viewport's own place in the window is added to it.
    const QRect row = list_->visualItemRect(item);
    DesktopChannelManager::instance().showToolTip(
        whole.toStdString(),
        QRectF(rectInWindow(list_->viewport()).topLeft() + QPointF(row.topLeft()),
               QSizeF(row.size())));
  }

  QListWidget* list_;
  QListWidgetItem* current_ = nullptr;
  bool tipped_ = false;
};

}  // namespace

struct ContainerWithDynamicHeight::Subscription {
  EventBus::Subscription focus;
};
struct ContainerWithDynamic::Subscription {
  EventBus::Subscription focus;
};

// ---------------------------------------------------------------------------
// The text input.

class ContainerWithDynamicHeight::Box : public InputFrame {
 public:
  QPlainTextEdit* edit = nullptr;
};

ContainerWithDynamicHeight::ContainerWithDynamicHeight(Settings settings)
    : s_(std::move(settings)), subscription_(std::make_unique<Subscription>()) {
  // From here on the buffer is never null, since update also falls back to the old one; the other
  // methods use it without a check.
  if (!s_.controller) s_.controller = std::make_shared<DCEditBuffer>();
  // A stored height counts only when it is above the start height. The first layout then already
  // has the grown size and does not jump from one line to several.
  if (s_.elementHeight > kStartHeight) containerHeight_ = s_.elementHeight;
  std::weak_ptr<bool> alive = alive_;
  subscription_->focus = Api2FrontImpl::getEventBus().on<DCTextFieldRequestFocusEvent>(
      [this, alive](const DCTextFieldRequestFocusEvent& e) {
        if (alive.lock() && e.textFieldId == s_.elementId) focusInput();
      });
}

ContainerWithDynamicHeight::~ContainerWithDynamicHeight() { *alive_ = false; }

void ContainerWithDynamicHeight::update(Settings settings) {
  // Read before the settings are replaced: without a widget, text() reads the buffer that belongs
  // to the old settings.
  const std::string boxText = text();
  auto controller = settings.controller ? settings.controller : s_.controller;
  s_ = std::move(settings);
  s_.controller = controller;
  if (auto* box = static_cast<Box*>(hasWidget() ? widget() : nullptr)) {
    // The element's buffer carries a changed preset or a restored draft.
    if (controller->text != boxText) setText(controller->text);
    styleEditor(box->edit, s_.fontSize, s_.textColor, s_.enabled);
    box->edit->setPlaceholderText(QString::fromStdString(s_.placeholder));
    box->setLook(s_.enabled, containerHeight_ == kStartHeight ? 18 : 9);
  }
  // The next sizeFor runs its starting step again, which clears this element's height flag and, if
  // the box is empty, asks the loader once more.
  started_ = false;
}

QWidget* ContainerWithDynamicHeight::createWidget() {
  auto* box = new Box;
  box->setObjectName(QString::fromStdString("text_field_" + s_.elementId));
  auto* edit = new QPlainTextEdit(box);
  box->edit = edit;
  box->editor = edit;
  edit->setFrameShape(QFrame::NoFrame);
  edit->document()->setDocumentMargin(0);
  edit->viewport()->setAutoFillBackground(false);
  box->setLook(s_.enabled, containerHeight_ == kStartHeight ? 18 : 9);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const bool oneLine = s_.maxDisplayLines == 1;
  edit->setLineWrapMode(oneLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  // The bar stays shown whenever the text scrolls.
  edit->setVerticalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (!oneLine) {
    edit->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;margin:0}"
                       "QScrollBar::handle:vertical{background:#C8C9CC;border-radius:3px;"
                       "min-height:12px}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:none}")
            .arg(kScrollBarThickness));
  }
  styleEditor(edit, s_.fontSize, s_.textColor, s_.enabled);
  edit->setPlaceholderText(QString::fromStdString(s_.placeholder));
  // Text and caret are put in before any signal is connected. Otherwise filling the box would
  // count as typing and save a draft, and the caret's move to the start would overwrite the stored
  // selection that is restored next.
  edit->setPlainText(QString::fromStdString(s_.controller->text));
  QTextCursor c = edit->textCursor();
  // The stored caret may belong to a longer text: a position of 12 in a text of 5 becomes 5.
  // Without the clamp Qt would refuse the position.
  c.setPosition(
      std::clamp(s_.controller->selection, 0, static_cast<int>(typedText(edit).size())));
  edit->setTextCursor(c);
  std::weak_ptr<bool> alive = alive_;
  auto* filter = new EditorFilter(edit, box, oneLine);
  // Keys and focus go to the editor itself, while a scrolling editor gets its mouse events through
  // its viewport. That is why this filter and the tap watcher are installed on different objects.
  edit->installEventFilter(filter);
  box->watchTaps(edit->viewport());
  box->onTap = [this, alive] {
    if (alive.lock()) reportTouch();
  };
  QObject::connect(edit, &QPlainTextEdit::textChanged, box, [this, alive] {
    if (alive.lock()) onTextChanged();
  });
  QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, box, [this, alive] {
    if (alive.lock()) s_.controller->selection = selection();
  });
  QObject::connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, box,
                   [this, alive, edit](int v) {
                     if (alive.lock())
                       reportScroll(v, edit->verticalScrollBar()->minimum(),
                                    edit->verticalScrollBar()->maximum());
                   });
  box->onHover = [this, alive](bool in) {
    if (alive.lock() && text().empty() && s_.showTip && isEllipsis())
      placeholderTip(in, s_.placeholder, widget());
  };
  return box;
}

QSizeF ContainerWithDynamicHeight::sizeFor(double width) {
  // Kept for the posted measurement and for the placeholder's cut test, both of which run after
  // this call has returned.
  maxWidth_ = width;
  if (!started_) {
    started_ = true;
    auto& kv = DynamicEngineLogic::getInstance().keyValueStore;
    // updateContainerHeight sets this flag to true when typing changes the height. The first
    // layout after a start or an update takes it back, but only if the store still holds this
    // element's key.
    if (kv.key == s_.elementId && kv.value == json(true)) kv.setKeyValue(s_.elementId, false);
    if (text().empty() && s_.loadInput) {
      std::weak_ptr<bool> alive = alive_;
      // The coroutine gets its data as parameters, not as captures. Parameters are copied into the
      // coroutine's frame and live through the wait, while captures would belong to the lambda
      // object, which is gone as soon as this statement ends.
      engine::detach(
          [](ContainerWithDynamicHeight* self, std::weak_ptr<bool> alive,
             std::function<QCoro::Task<std::optional<std::string>>()> load) -> QCoro::Task<void> {
            const auto loaded = co_await load();
            // The wait may outlast the container, so the weak pointer is tested before self is
            // used. Text typed in the meantime wins over the loaded text.
            if (!alive.lock() || !loaded || loaded->empty() || !self->text().empty()) co_return;
            self->setText(*loaded);
          }(this, alive, s_.loadInput));
    }
  }
  // After the layout: the height the text needs now, and where the input is.
  std::weak_ptr<bool> alive = alive_;
  engine::post([this, alive] {
    if (!alive.lock()) return;
    // This measures for a new width and is not a change by the user, so the height flag and the
    // height difference are not reported.
    updateContainerHeight(false);
    auto* logic = s_.cardLogic;
    if (!logic || !hasWidget()) return;
    auto& engineLogic = DynamicEngineLogic::getInstance();
    if (containerHeight_ == kStartHeight) {
      if (static_cast<Box*>(widget())->edit->hasFocus())
        engineLogic.sendRectEventWithScene(*logic, 3, s_.elementId, std::nullopt);
      return;
    }
    QRectF r = rectInWindow(widget());
    r.setBottom(r.bottom() + kTouchExtra);
    touchRect_ = r;
    // Recorded together with the -1 sent below, so reportScroll stays quiet until the position
    // differs from what was last told.
    scrollPosition_ = -1;
    engineLogic.sendRectEventWithScene(*logic, 3, s_.elementId, touchRect_, -1);
  });
  // This is the last measured height. The posted step above measures again for this width and
  // calls notifyChanged if the result is different.
  return {width, containerHeight_};
}

std::string ContainerWithDynamicHeight::text() const {
  if (!hasWidget()) return s_.controller->text;
  return typedText(static_cast<Box*>(const_cast<ContainerWithDynamicHeight*>(this)->widget())->edit)
      .toStdString();
}

int ContainerWithDynamicHeight::selection() const {
  if (!hasWidget()) return s_.controller->selection;
  return static_cast<Box*>(const_cast<ContainerWithDynamicHeight*>(this)->widget())
      ->edit->textCursor()
      .position();
}

void ContainerWithDynamicHeight::setText(const std::string& value) {
  auto* box = static_cast<Box*>(widget());
  {
    // One change, told once the caret is at the end.
    const QSignalBlocker block(box->edit);
    box->edit->setPlainText(QString::fromStdString(value));
    QTextCursor c = box->edit->textCursor();
    c.movePosition(QTextCursor::End);
    box->edit->setTextCursor(c);
  }
  // The signals were blocked, so the change is handled by hand here. A text set by code thus
  // passes the same limit, buffer, draft and height steps as a typed one.
  onTextChanged();
}

void ContainerWithDynamicHeight::onTextChanged() {
  auto* box = static_cast<Box*>(widget());
  QString t = typedText(box->edit);
  if (s_.limit >= 0 && t.size() > s_.limit) {
    // The input filter: what goes past the limit is refused. A change that
    // it cuts to exactly the limit is a change that reaches it.
    const QString cut = cutAtLimit(t, s_.limit);
    // Setting the text moves the caret to the start, so its place is saved first. With a limit of
    // 5, typing X after the second letter of "hello" gives "heXllo", which is cut to "heXll" with
    // the caret still at 3.
    const int caret = std::min(static_cast<int>(cut.size()), box->edit->textCursor().position());
    const QSignalBlocker block(box->edit);
    box->edit->setPlainText(cut);
    QTextCursor c = box->edit->textCursor();
    c.setPosition(caret);
    box->edit->setTextCursor(c);
    t = typedText(box->edit);
    // The buffer still holds the text from before this change. With a limit of 5 and "hello" in
    // the box, a refused sixth letter leaves the same text and shows no toast; pasting "world!"
    // into an empty box leaves "world" and shows it.
    if (t != QString::fromStdString(s_.controller->text))
      toastAtLimit(static_cast<int>(t.size()), s_.limit);
  } else {
    toastAtLimit(static_cast<int>(t.size()), s_.limit);
  }
  s_.controller->text = t.toStdString();
  s_.controller->selection = selection();
  // The draft is built from this field and the current height, so it is set before saving. If the
  // height changes below, updateContainerHeight saves a second draft with the new one.
  userInputText_ = s_.controller->text;
  if (s_.cardLogic || s_.cardId)
    DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(s_.cardId, s_.elementId,
                                                             _createDraftData(), s_.keepDraft);
  updateContainerHeight(true);
}

void ContainerWithDynamicHeight::updateContainerHeight(bool notify) {
  const QString t = QString::fromStdString(text());
  // Laid out as the editor lays it out, fallback fonts of other scripts included.
  QTextDocument doc;
  doc.setDefaultFont(fontOfSize(s_.fontSize));
  doc.setDocumentMargin(0);
  doc.setPlainText(t.isEmpty() ? QStringLiteral(" ") : t);
  // A width of -1 tells the document not to wrap at all. Keeping at least 1 makes a box narrower
  // than its side padding still wrap.
  doc.setTextWidth(std::max(1.0, maxWidth_ - kSidePadding));
  // Asking the size lays the document out.
  doc.size();
  // The editor spaces its lines by the font's leading too.
  const double leading = std::max(0.0, QFontMetricsF(fontOfSize(s_.fontSize)).leading());
  int lines = 0;
  double lineHeight = 0;
  double laidHeight = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    lines += layout->lineCount();
    for (int i = 0; i < layout->lineCount(); ++i) {
      // The tallest line is kept for the cap, so lines in a taller fallback font still fit; the
      // sum gives the real height of the whole text.
      lineHeight = std::max(lineHeight, layout->lineAt(i).height() + leading);
      laidHeight += layout->lineAt(i).height() + leading;
    }
  }
  double next = kStartHeight;
  if (s_.maxDisplayLines != 1 && lines > 1 && !t.isEmpty()) {
    // Five lines of 20 with a maximum of 3 give a laid height of 100 and a cap of 60, so 60 plus
    // the padding is used; two such lines need only 40. A maximum below 1 sets no cap, and a
    // single line keeps the start height.
    const double cap =
        s_.maxDisplayLines < 1 ? laidHeight : lineHeight * static_cast<double>(s_.maxDisplayLines);
    next = std::ceil(std::min(laidHeight, cap)) + kVerticalPadding;
  }
  // An unchanged height must end here. Each layout posts this measurement again, and going on
  // would call notifyChanged every time with nothing new to tell.
  if (next == containerHeight_) return;
  auto& engineLogic = DynamicEngineLogic::getInstance();
  if (notify && s_.cardLogic) {
    engineLogic.keyValueStore.setKeyValue(s_.elementId, true);
    // The difference is taken while the old height is still stored: growing from 40 to 62 passes
    // 22, shrinking back passes -22.
    engineLogic.onTextFieldHeightChanged(*s_.cardLogic, next - containerHeight_);
    engineLogic.saveKeyValue("text_field_height_update_" + s_.cardLogic->msgUniqueKey, true);
  }
  // Stored before the draft is saved, because the draft carries the height.
  containerHeight_ = next;
  userInputText_ = t.toStdString();
  if (s_.cardLogic || s_.cardId)
    engineLogic.saveOrUpdateInputDraft(s_.cardId, s_.elementId, _createDraftData(), s_.keepDraft);
  if (hasWidget()) {
    auto* box = static_cast<Box*>(widget());
    box->setLook(s_.enabled, containerHeight_ == kStartHeight ? 18 : 9);
    // A box grown to hold the whole text shows it from its first line.
    if (s_.maxDisplayLines < 1 || lines <= s_.maxDisplayLines)
      box->edit->verticalScrollBar()->setValue(0);
  }
  notifyChanged();
}

std::string ContainerWithDynamicHeight::_createDraftData() const {
  // The text is null until a change or a new height has recorded one, which keeps "nothing entered
  // yet" apart from an emptied box. The caret is read live from the editor if there is one.
  json draft{{"user_input_text", userInputText_ ? json(*userInputText_) : json()},
             {"height", containerHeight_},
             {"selection", selection()}};
  return bounded_json::dump(draft);
}

bool ContainerWithDynamicHeight::isEllipsis() const {
  return overflowsOneLine(s_.placeholder, s_.fontSize, maxWidth_);
}

void ContainerWithDynamicHeight::focusInput() {
  auto* box = static_cast<Box*>(widget());
  box->edit->setFocus(Qt::OtherFocusReason);
  QTextCursor c = box->edit->textCursor();
  c.movePosition(QTextCursor::End);
  box->edit->setTextCursor(c);
}

void ContainerWithDynamicHeight::reportTouch() {
  if (!s_.cardLogic) return;
  DynamicEngineLogic::getInstance().onTextFieldTap(s_.elementId, rectInWindow(widget()),
                                                   *s_.cardLogic);
}

void ContainerWithDynamicHeight::reportScroll(int value, int minimum, int maximum) {
  if (containerHeight_ <= kStartHeight || !s_.cardLogic) return;
  // Three states are told: -1 at the top, 1 at the bottom and 0 between. In a range of 0 to 40,
  // moving from 15 to 16 stays at 0 and sends nothing, while reaching 40 sends 1. The top is
  // tested first, so a range without room to scroll gives -1.
  const int position = value <= minimum ? -1 : value >= maximum ? 1 : 0;
  if (scrollPosition_ == position) return;
  scrollPosition_ = position;
  DynamicEngineLogic::getInstance().sendRectEventWithScene(*s_.cardLogic, 3, s_.elementId,
                                                           touchRect_, position);
}

bool ContainerWithDynamicHeight::scrollBarShown() const {
  if (!hasWidget()) return false;
  auto* edit = static_cast<Box*>(const_cast<ContainerWithDynamicHeight*>(this)->widget())->edit;
  // The bar appears as needed, so a maximum above 0 means that the text is taller than the box.
  return edit->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
         edit->verticalScrollBar()->maximum() > 0;
}

bool ContainerWithDynamicHeight::doneOnEnter() const { return s_.maxDisplayLines == 1; }

// ---------------------------------------------------------------------------
// The search input.

class ContainerWithDynamic::Box : public InputFrame {
 public:
  QLineEdit* edit = nullptr;
};

ContainerWithDynamic::ContainerWithDynamic(Settings settings)
    : s_(std::move(settings)), subscription_(std::make_unique<Subscription>()) {
  if (!s_.controller) s_.controller = std::make_shared<DCEditBuffer>();
  // The pointer is never null after this; an empty optional inside it means that nothing has been
  // picked.
  if (!s_.userSelectOption) s_.userSelectOption = std::make_shared<std::optional<SearchOption>>();
  std::weak_ptr<bool> alive = alive_;
  subscription_->focus = Api2FrontImpl::getEventBus().on<DCTextFieldRequestFocusEvent>(
      [this, alive](const DCTextFieldRequestFocusEvent& e) {
        if (alive.lock() && e.textFieldId == s_.elementId && hasWidget())
          static_cast<Box*>(widget())->edit->setFocus(Qt::OtherFocusReason);
      });
}

ContainerWithDynamic::~ContainerWithDynamic() {
  *alive_ = false;
  // Without any report: the card is going.
  if (overlay_) overlay_->deleteLater();
}

void ContainerWithDynamic::update(Settings settings) {
  const std::string boxText = text();
  auto controller = settings.controller ? settings.controller : s_.controller;
  auto option = settings.userSelectOption ? settings.userSelectOption : s_.userSelectOption;
  s_ = std::move(settings);
  s_.controller = controller;
  s_.userSelectOption = option;
  if (auto* box = static_cast<Box*>(hasWidget() ? widget() : nullptr)) {
    // setBoxText is used and not setText, so a restored or changed text does not start a search or
    // open the list.
    if (controller->text != boxText) setBoxText(controller->text);
    styleEditor(box->edit, s_.fontSize, s_.textColor, s_.enabled);
    box->edit->setPlaceholderText(QString::fromStdString(s_.placeholder));
    box->edit->setMaxLength(maxLengthOf(s_.limit));
    box->setLook(s_.enabled, 18);
    box->setIcon(s_.displayIcon == "1"
                     ? QString::fromStdString(cardAssetPath("images/dynamic_card/dc_search.svg"))
                     : QString(),
                 s_.enabled);
  }
}

QWidget* ContainerWithDynamic::createWidget() {
  auto* box = new Box;
  box->setObjectName(QString::fromStdString("search_" + s_.elementId));
  auto* edit = new QLineEdit(box);
  box->edit = edit;
  box->editor = edit;
  edit->setFrame(false);
  edit->setTextMargins(0, 0, 0, 0);
  // The text stops short of the search icon.
  box->padding = QMargins(12, 0, 32, 0);
  styleEditor(edit, s_.fontSize, s_.textColor, s_.enabled);
  edit->setPlaceholderText(QString::fromStdString(s_.placeholder));
  edit->setMaxLength(maxLengthOf(s_.limit));
  // The maximum length is already set, so a longer text is cut here and the caret is then clamped
  // to what is left. The signals are connected further down, so this first fill starts no search.
  edit->setText(QString::fromStdString(s_.controller->text));
  edit->setCursorPosition(
      std::clamp(s_.controller->selection, 0, static_cast<int>(edit->text().size())));
  box->setLook(s_.enabled, 18);
  if (s_.displayIcon == "1")
    box->setIcon(QString::fromStdString(cardAssetPath("images/dynamic_card/dc_search.svg")),
                 s_.enabled);
  std::weak_ptr<bool> alive = alive_;
  edit->installEventFilter(new EditorFilter(edit, box, false));
  box->watchTaps(edit);
  box->onTap = [this, alive] {
    if (alive.lock()) tap();
  };
  QObject::connect(edit, &QLineEdit::textChanged, box, [this, alive] {
    // The flag is up while setBoxText writes, so only changes that come from typing or from
    // setText search and open the list.
    if (alive.lock() && !settingText_) onTextChanged();
  });
  QObject::connect(edit, &QLineEdit::cursorPositionChanged, box, [this, alive](int, int now) {
    if (alive.lock()) s_.controller->selection = now;
  });
  box->onHover = [this, alive](bool in) {
    if (alive.lock() && text().empty() && s_.showTip && isEllipsis())
      placeholderTip(in, s_.placeholder, widget());
  };
  return box;
}

QSizeF ContainerWithDynamic::sizeFor(double width) {
  maxWidth_ = width;
  if (!started_) {
    started_ = true;
    if (text().empty() && s_.loadInput) {
      std::weak_ptr<bool> alive = alive_;
      engine::detach(
          [](ContainerWithDynamic* self, std::weak_ptr<bool> alive,
             std::function<QCoro::Task<std::optional<SearchOption>>()> load) -> QCoro::Task<void> {
            const auto loaded = co_await load();
            if (!alive.lock() || !loaded) co_return;
            self->setBoxText(loaded->name);
          }(this, alive, s_.loadInput));
    }
  }
  return {width, s_.height};
}

std::string ContainerWithDynamic::text() const {
  if (!hasWidget()) return s_.controller->text;
  return static_cast<Box*>(const_cast<ContainerWithDynamic*>(this)->widget())
      ->edit->text()
      .toStdString();
}

void ContainerWithDynamic::setBoxText(const std::string& value) {
  s_.controller->text = value;
  // A box not made yet starts from the buffer.
  if (!hasWidget()) {
    // The caret counts UTF-16 units, not the bytes of the UTF-8 string: one Chinese character is 3
    // bytes but moves the caret by 1.
    s_.controller->selection = static_cast<int>(QString::fromStdString(value).size());
    return;
  }
  auto* box = static_cast<Box*>(widget());
  // A flag is used here instead of blocking the editor's signals, so only the search is held back
  // and the caret's signal still reaches the buffer.
  settingText_ = true;
  box->edit->setText(QString::fromStdString(value));
  box->edit->end(false);
  settingText_ = false;
  s_.controller->selection = box->edit->cursorPosition();
}

void ContainerWithDynamic::setText(const std::string& value) {
  // This goes through the editor's change signal, so it acts like typing and starts a search.
  // Setting the text that is already there emits nothing.
  static_cast<Box*>(widget())->edit->setText(QString::fromStdString(value));
}

void ContainerWithDynamic::tap() {
  if (s_.cardLogic)
    DynamicEngineLogic::getInstance().onTextFieldTap(s_.elementId, rectInWindow(widget()),
                                                     *s_.cardLogic);
  // The defaults open only for an empty box; a tap in a box with text opens no list and leaves an
  // open one alone.
  if (text().empty()) _showOverlay(s_.options, {}, false);
}

void ContainerWithDynamic::onTextChanged() {
  auto* edit = static_cast<Box*>(widget())->edit;
  if (const QString whole = withoutLoneHalves(edit->text()); whole != edit->text()) {
    const int caret = std::min(edit->cursorPosition(), static_cast<int>(whole.size()));
    // Writing the repaired text would fire the change signal and enter this method again. The
    // caret is limited to the shorter text because the dropped half may have stood before it.
    const QSignalBlocker block(edit);
    edit->setText(whole);
    edit->setCursorPosition(caret);
  }
  const std::string now = text();
  s_.controller->text = now;
  // Converted back so that UTF-16 units are counted, as the limit does, and not UTF-8 bytes.
  toastAtLimit(static_cast<int>(QString::fromStdString(now).size()), s_.limit);
  if (now.empty()) {
    _showOverlay(s_.options, {}, false);
    return;
  }
  auto search = s_.search;
  if (!search) {
    search = [](std::string q, std::string type, json expand) {
      return DynamicEngineLogic::getInstance().searchRelated(std::move(q), std::move(type),
                                                             std::move(expand));
    };
  }
  std::weak_ptr<bool> alive = alive_;
  // Each answer opens its list in place of the open one, so of overlapping
  // searches the one that answers last is shown.
  engine::detach([](ContainerWithDynamic* self, std::weak_ptr<bool> alive,
                    QCoro::Task<std::vector<SearchOption>> pending) -> QCoro::Task<void> {
    const auto results = co_await std::move(pending);
    if (!alive.lock()) co_return;
    // The box may have been emptied during the wait. The answer then no longer fits, and the
    // defaults are shown in its place.
    if (!self->text().empty()) {
      self->_showOverlay(self->s_.options, results, true);
    } else {
      self->_showOverlay(self->s_.options, {}, false);
    }
  }(this, alive, search(now, s_.searchType, s_.requestParam)));
}

void ContainerWithDynamic::_showOverlay(const std::vector<SearchOption>& defaults,
                                        const std::vector<SearchOption>& results, bool isSearch) {
  // Any open list is closed first, without restoring the last pick, so what the user has typed
  // stays in the box.
  _removeOverlay(std::nullopt, false);
  const bool noResult = isSearch && results.empty();
  // Results win when there are some, otherwise the defaults are listed. A search that found
  // nothing shows the message below instead of either, and with neither rows nor a message no
  // panel is opened.
  const std::vector<SearchOption>& rows = results.empty() ? defaults : results;
  if (rows.empty() && !noResult) return;
  QWidget* input = widget();
  QWidget* window = input->window();
  const QRectF at = rectInWindow(input);
  const auto place = DCPanelPlacement::place(static_cast<int>(rows.size()), noResult, kListExtra,
                                             kListCap, at.top(), at.height(), window->height());
  QWidget* content = nullptr;
  std::weak_ptr<bool> alive = alive_;
  if (noResult) {
    auto* label = new QLabel(QStringLiteral("暂无搜索结果"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(fontOfSize(kNoResultTextSize));
    label->setStyleSheet(QStringLiteral("color:#8F959E;background:transparent"));
    content = label;
    listed_.clear();
  } else {
    auto* list = new QListWidget;
    list->setFrameShape(QFrame::NoFrame);
    list->setFont(fontOfSize(kRowTextSize));
    list->setMouseTracking(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;outline:none}"));
    list->setItemDelegate(new OptionRowDelegate(list));
    const QFontMetricsF fm(list->font());
    // The 24 are the 12 that the row delegate leaves free on each side; a different number here
    // would cut the text too early or let it run past the row.
    const double textWidth = at.width() - 24;
    for (const auto& option : rows) {
      const QString desc = QString::fromStdString(option.desc);
      auto* item = new QListWidgetItem(fm.elidedText(desc, Qt::ElideRight, textWidth), list);
      item->setSizeHint(QSize(0, static_cast<int>(DCPanelPlacement::kRowHeight)));
      if (fm.horizontalAdvance(desc) > textWidth) item->setData(Qt::UserRole, desc);
    }
    // The row number serves as an index into listed_, which is a copy of the same rows in the same
    // order. Sorting or filtering the list widget alone would pick the wrong option.
    QObject::connect(list, &QListWidget::itemClicked, list,
                     [this, alive, list](QListWidgetItem* i) {
                       if (alive.lock()) pick(static_cast<size_t>(list->row(i)));
                     });
    // Without tracking, Qt sends moves only while a button is held, and the row tooltips would not
    // follow the pointer.
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(new RowTips(list));
    // The list's 8 beyond its rows: 4 above and 4 below.
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->addWidget(list);
    listed_ = rows;
  }
  noResult_ = noResult;
  overlay_ = new DCOverlayPanel(window, content, [this, alive] {
    if (alive.lock()) _removeOverlay(std::nullopt, true);
  });
  overlay_->setBox(QRect(static_cast<int>(at.left()), static_cast<int>(std::lround(place.top)),
                         static_cast<int>(at.width()),
                         static_cast<int>(std::lround(place.height))));
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // The engine keeps one such callback, so the list opened last is the one it closes. It stays set
  // after the list is gone, when a call does nothing because there is no overlay.
  engineLogic.removeOverlayCallback = [this, alive] {
    if (alive.lock()) _removeOverlay(std::nullopt, true);
  };
  if (s_.cardLogic)
    engineLogic.sendRectEventWithScene(*s_.cardLogic, 2, s_.elementId, QRectF(overlay_->box()));
}

void ContainerWithDynamic::_removeOverlay(std::optional<SearchOption> selected, bool restore) {
  // Makes a second close harmless: no report is sent, and focus, text and draft are left alone.
  if (!overlay_) return;
  overlay_->hide();
  // Not at once: the click that closes it is still being handled.
  overlay_->deleteLater();
  // Cleared before the reports and the focus change below, so a call that comes back in through
  // them finds no list and returns.
  overlay_ = nullptr;
  listed_.clear();
  noResult_ = false;
  if (s_.cardLogic)
    DynamicEngineLogic::getInstance().sendRectEventWithScene(*s_.cardLogic, 2, s_.elementId,
                                                             std::nullopt);
  try {
    auto* box = static_cast<Box*>(widget());
    box->edit->setFocus(Qt::OtherFocusReason);
    box->edit->end(false);
    if (selected) {
      *s_.userSelectOption = selected;
      setBoxText(selected->name);
      if (s_.cardLogic || s_.cardId)
        DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(s_.cardId, s_.elementId,
                                                                 _createDraftData(), s_.keepDraft);
    } else if (restore) {
      // Typed text that was not picked is dropped: after picking "Alpha" and typing "Alp", closing
      // the list brings "Alpha" back. If nothing was ever picked, the box becomes empty.
      setBoxText(optionName(s_.userSelectOption));
    }
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("set text failure! ") + e.what());
  }
}

bool ContainerWithDynamic::listOpen() const { return overlay_ != nullptr; }

QRect ContainerWithDynamic::listBox() const { return overlay_ ? overlay_->box() : QRect(); }

void ContainerWithDynamic::pick(size_t index) {
  if (index >= listed_.size()) return;
  // This must be a copy, since closing the list clears listed_ and a reference into it would
  // dangle.
  const SearchOption chosen = listed_[index];
  _removeOverlay(chosen, false);
  // Called last, when the choice, the box's text and the draft are already in place for the
  // callback to read.
  if (s_.onSelect) s_.onSelect();
}

void ContainerWithDynamic::dismiss() { _removeOverlay(std::nullopt, true); }

std::string ContainerWithDynamic::_createDraftData() const {
  json draft = json::object();
  // The key is left out when nothing has been picked, while the caret is always written.
  if (*s_.userSelectOption) draft["user_select_option"] = (*s_.userSelectOption)->toMap();
  draft["selection"] = s_.controller->selection;
  return bounded_json::dump(draft);
}

bool ContainerWithDynamic::isEllipsis() const {
  return overflowsOneLine(s_.placeholder, s_.fontSize, maxWidth_);
}
