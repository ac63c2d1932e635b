/*
 * Lays out and runs the meeting's chat panel, either as a popup with an arrow or as a separate
 * window. The constructor builds the widgets, creates the view model and does a first rebuild;
 * after that a model listener compares the model with the built values and rebuilds only the parts
 * that differ. Geometry is set by hand in place(), from panelRect() and the input's measured
 * height. Scrolling reports to the model, whose flag comes back through the listener to show or
 * hide the jump control. Delayed callbacks hold a weak reference to alive_ and do nothing once the
 * page is gone.
 */
#include "app/meeting/windows/chat/conf_chat_im.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/extras/im/chat_item.h"
#include "app/meeting/windows/chat/chat_input_edit.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/emoji_popup.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/rotation_widget.h"
#include "app/shell/controls/tap_slop.h"
#include "app/shell/controls/widget_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QString kPop = QStringLiteral("images/meeting/pop/");
constexpr QRgb kPanel = 0xFF2B2B2E;
constexpr QRgb kLine = 0x33FFFFFF;
constexpr QRgb kPill = 0xFF3370FF;

// Strings found through the widget come first; the current ones are the fallback.
S texts(const QWidget* view) {
  if (auto s = S::maybeOf(view)) return *s;
  return S::current();
}

QFont inputFont() {
  QFont font(QStringLiteral("PingFang SC"));
  font.setPixelSize(14);
  return font;
}

// The hover picture also serves as the pressed one. Without a tip no hover callbacks are set, so
// such a button leaves the tooltip alone.
QWidget* imageButton(const QString& normal, const QString& hover, double side,
                     std::function<void()> onTap, std::optional<std::string> tip,
                     QWidget* parent) {
  HoverImageButton b;
  b.normalImage = kPop + normal;
  b.hoverImage = kPop + hover;
  b.downImage = kPop + hover;
  b.size = QSizeF(side, side);
  b.onTap = std::move(onTap);
  if (tip) {
    // The tip is copied into the callback, which runs long after this function's parameter is
    // gone.
    b.onHoverRect = [text = *tip](QRectF rect) {
      DesktopChannelManager::instance().showToolTip(text, rect);
    };
    b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  }
  auto* button = b.createState(parent);
  button->setFixedSize(static_cast<int>(side), static_cast<int>(side));
  return button;
}

QWidget* picture(const QString& path, double side, QWidget* parent) {
  QWidget* view = ImageLoader::fromPath(path, side, side).build(parent);
  view->setFixedSize(static_cast<int>(side), static_cast<int>(side));
  // Clicks pass through to the widget underneath, so the picture does not swallow its parent's
  // taps.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

}  // namespace

// The control over the list's end: the new-message count in a pill, or a
// round arrow without one.
class ChatScrollToEndControl : public QWidget {
 public:
  ChatScrollToEndControl(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }
  void setCount(int count, const QString& text) {
    // Equal input skips the rebuild. built_ lets the first call through even when it brings the
    // initial values, a count of 0 and an empty text.
    if (count == count_ && text == text_ && built_) return;
    built_ = true;
    count_ = count;
    text_ = text;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    QFont font = this->font();
    font.setPixelSize(12);
    if (count_ > 0) {
      const int w = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text_)));
      // Left padding, text, gap, arrow and right padding: a text 50 wide gives 96. The arrow at 96
      // - 30 = 66 then starts 4 after the text and ends 6 before the edge.
      setFixedSize(12 + w + 4 + 24 + 6, 32);
      auto* label = new QLabel(text_, this);
      label->setFont(font);
      label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      label->setGeometry(12, 0, w + 2, 32);
      picture(kPop + "chat_back_bottom_arrow.svg", 24, this)->move(width() - 30, 4);
    } else {
      setFixedSize(24, 24);
      picture(kPop + "chat_back_bottom_circle_arrow.svg", 24, this)->move(0, 0);
    }
    // Children added to a parent that is already visible stay hidden until they are shown.
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    update();
  }
  const QString& text() const { return text_; }
  int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Without a count the arrow picture is the whole control, so no pill is painted behind it.
    if (count_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(pill, QColor::fromRgba(kPill));
  }
  // A tap is the primary button's press that stays near where it went down.
  void mousePressEvent(QMouseEvent* event) override {
    // An accepted press does not travel up to the page, which would start dragging the separate
    // window.
    event->accept();
    if (event->button() == Qt::LeftButton) tap_.press(event->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* event) override { tap_.move(event->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // A press that moved too far is not reported as a tap, so letting go after a drag does not
    // jump.
    if (tap_.release(event->globalPosition()) == TapSlop::Release::tap) onTap_();
  }

 private:
  std::function<void()> onTap_;
  TapSlop tap_;
  int count_ = 0;
  QString text_;
  bool built_ = false;
};

namespace {

// The pull-to-load header: the turning loading mark in its box.
QWidget* pullHeader(QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setFixedHeight(ConfChatIM::kPullHeaderHeight);
  auto* box = new QWidget(header);
  box->setFixedSize(18, 18);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(box, 0, Qt::AlignCenter);
  RotationWidget spin;
  spin.image = QStringLiteral("images/smart_device/button_loading.svg");
  spin.width = 16;
  spin.height = 16;
  // The 16 mark sits 1 in from each side of the 18 box.
  spin.createState(box)->setGeometry(1, 1, 16, 16);
  return header;
}

}  // namespace

ConfChatIM::ConfChatIM(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConfChatIM"));
  setAttribute(Qt::WA_TranslucentBackground);
  resize(kWidth, kHeight);
  const S s = texts(this);

  // An empty bar for now; rebuildTopBar() deletes it and builds the real one.
  topBar_ = new QWidget(this);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Has no parent yet; setWidget() below hands it to the scroll area, which owns it from then on.
  listBody_ = new QWidget;
  auto* column = new QVBoxLayout(listBody_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pullHeader_ = pullHeader(listBody_);
  pullHeader_->hide();
  column->addWidget(pullHeader_);
  // The column runs header, rows, stretch, inset. rebuildList() relies on the header being at
  // index 0, and the stretch takes up the space that a short list leaves.
  column->addStretch(1);
  bottomInset_ = new QWidget(listBody_);
  column->addWidget(bottomInset_);
  scroll_->setWidget(listBody_);
  // Wheel events arrive at the viewport, not at the scroll area, so eventFilter() watches it
  // there.
  scroll_->viewport()->installEventFilter(this);
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Position changes only: rows that grow the list do not count as a scroll.
  connect(bar, &QScrollBar::valueChanged, this, [this] { onScrollChanged(); });

  inputBar_ = new QWidget(this);
  input_ = new ChatInputEdit([this] { submit(); }, inputBar_);
  input_->setFrameShape(QFrame::NoFrame);
  input_->setFont(inputFont());
  // Laid out at the input's own width, so that its height is known at once.
  input_->setLineWrapMode(QTextEdit::FixedPixelWidth);
  input_->setLineWrapColumnOrWidth(kInputTextWidth);
  input_->setCursorWidth(2);
  input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->document()->setDocumentMargin(0);
  input_->setStyleSheet(QStringLiteral(
      "QTextEdit { background: transparent; color: white; }"));
  {
    // The hint in 13-point light white at 30 %.
    QFont hintFont = inputFont();
    hintFont.setPixelSize(13);
    hintFont.setWeight(QFont::Light);
    input_->setHint(QString::fromStdString(s.conf_chat_send_message_placeholder()), hintFont,
                    QColor(255, 255, 255, 77));
  }
  connect(input_, &QTextEdit::textChanged, this, [this] { onInputChanged(); });
  emojiButton_ = imageButton(
      "chat_face.svg", "chat_face_h.svg", 24,
      [this] {
        std::weak_ptr<bool> alive = alive_;
        engine::detach(EmojiPopup::show(
            WidgetUtils::getWidgetRect(emojiButton_), ArrowEdge::bottom,
            [this, alive](const EmotionItem& item) {
              // The popup can outlive the page, hence the check. An item named "smile" is inserted
              // as "[smile]", the form that the input turns into a picture.
              if (alive.lock()) insertText(QString::fromStdString("[" + item.name + "]"));
            },
            false));
      },
      std::nullopt, inputBar_);

  scrollToEnd_ = new ChatScrollToEndControl([this] { _jumpToBottom(); }, this);
  scrollToEnd_->hide();

  // The manager keeps a plain pointer, so the destructor has to take it out again.
  EmotionsManager::instance().listeners.push_back(this);
  viewModel_ = ZelkConfIMViewModel::create(this);
  // A change of mode also needs a repaint, since the panel's height and arrow depend on it. Both
  // fields of the jump control are compared, as the count can change while the control stays
  // shown.
  listenerId_ = viewModel_->addListener([this] {
    const auto& m = *viewModel_;
    if (m.independent != builtIndependent_ || m.topMost != builtTopMost_) {
      rebuildTopBar();
      update();
    }
    if (m.listState != builtList_) rebuildList();
    if (m.showScrollToEnd != builtShowScrollToEnd_ || m.newMessageCount != builtCount_)
      rebuildScrollToEnd();
  });
  rebuildTopBar();
  rebuildList();
  rebuildScrollToEnd();
  // Measures the empty input, so that inputHeight_ holds one line's height before the final
  // placing.
  onInputChanged();
  place();
  input_->setFocus();
  // Once laid out, the list starts at its end.
  std::weak_ptr<bool> alive = alive_;
  // The scroll range is only known after the rows are laid out, so the jump waits for the event
  // loop.
  engine::post([this, alive] {
    if (alive.lock()) _jumpToBottom();
  });
}

ConfChatIM::~ConfChatIM() {
  *alive_ = false;
  std::erase(EmotionsManager::instance().listeners, this);
  // The child widgets are destroyed by the base class, after this class's members. A signal from
  // them at that point would run handlers on members that no longer exist.
  disconnect(input_, nullptr, this, nullptr);
  disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
  // Removed before dispose(), so that the model cannot call back into a page being torn down.
  viewModel_->removeListener(listenerId_);
  viewModel_->dispose();
}

void ConfChatIM::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfChatIM", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new ConfChatIM());
  });
}

// The popup's panel stops short of the window's bottom, and paintEvent() draws the arrow below it.
QRect ConfChatIM::panelRect() const {
  return QRect(0, 0, kWidth, viewModel_->independent ? kHeight : kPopupPanelHeight);
}

void ConfChatIM::rebuildTopBar() {
  builtIndependent_ = viewModel_->independent;
  builtTopMost_ = viewModel_->topMost;
  // Takes the old title and button with it. topBarButton_ pointed into this bar, and both branches
  // below set it anew.
  delete topBar_;
  topBar_ = new QWidget(this);
  const S s = texts(this);
  auto* row = new QHBoxLayout(topBar_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The buttons hold the model weakly, so they do not keep it alive, and a late tap finds nothing
  // to call.
  std::weak_ptr<ZelkConfIMViewModel> weak = viewModel_;
  if (!builtIndependent_) {
    row->addStretch(1);
    topBarButton_ = imageButton(
        "chat_independence_window.svg", "chat_independence_window_h.svg", 20,
        [weak] {
          if (auto m = weak.lock()) engine::detach(m->changeToIndependent());
        },
        s.conf_chat_independent_window(), topBar_);
    row->addWidget(topBarButton_);
    row->addSpacing(8);
  } else {
    // Equals the button's 20 plus the 8 after it on the right, which centres the title on the
    // window.
    row->addSpacing(28);
    auto* title = new QLabel(QString::fromStdString(s.conf_chat()), topBar_);
    QFont font = title->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(title, 1);
    // The colour shows the present state, blue for on top, while a tap sets the opposite.
    const QString colour = builtTopMost_ ? "blue" : "gray";
    topBarButton_ = imageButton(
        "chat_pop_regular_" + colour + ".svg", "chat_pop_regular_" + colour + "_h.svg", 20,
        [weak] {
          if (auto m = weak.lock()) m->setTopMost(!m->topMost);
        },
        s.conf_chat_topmost(), topBar_);
    row->addWidget(topBarButton_);
    row->addSpacing(8);
  }
  // A child created after its parent is visible stays hidden until shown, and the new bar has no
  // geometry before place().
  topBar_->show();
  place();
}

void ConfChatIM::rebuildList() {
  builtList_ = viewModel_->listState;
  auto* column = static_cast<QVBoxLayout*>(listBody_->layout());
  // Deleting a row also takes it out of the layout, so the header is again directly followed by
  // the stretch.
  for (ChatItem* item : items_) delete item;
  items_.clear();
  const int width = kWidth;
  int at = 1;  // after the pull header
  for (const auto& message : builtList_->list) {
    auto* item = new ChatItem(message, message->headPath, width, listBody_);
    // The first message goes to index 1, the second to 2, and so on, which pushes the stretch and
    // the inset behind them.
    column->insertWidget(at++, item);
    items_.push_back(item);
  }
}

void ConfChatIM::rebuildScrollToEnd() {
  const auto& m = *viewModel_;
  builtShowScrollToEnd_ = m.showScrollToEnd;
  builtCount_ = m.newMessageCount;
  scrollToEnd_->setCount(m.newMessageCount,
                         QString::fromStdString(texts(this).conf_chat_new_message(m.newMessageCount)));
  scrollToEnd_->setVisible(m.showScrollToEnd);
  // The control changes size with its count and is anchored by its right and bottom edges, so it
  // has to be moved again.
  place();
}

QWidget* ConfChatIM::scrollToEnd() const {
  // Asks whether the control would show if the page did, so the answer also holds while the page
  // itself is hidden.
  return scrollToEnd_->isVisibleTo(this) ? scrollToEnd_ : nullptr;
}

QString ConfChatIM::scrollToEndText() const {
  // The control stores a text for a count of 0 too but does not display it, so that case gives an
  // empty string.
  return scrollToEnd_->count() > 0 ? scrollToEnd_->text() : QString();
}

bool ConfChatIM::pullHeaderShown() const { return pullHeader_->isVisibleTo(listBody_); }

void ConfChatIM::place() {
  // A resize can arrive before the constructor has created the model, which panelRect() reads.
  if (!viewModel_) return;
  const QRect panel = panelRect();
  topBar_->setGeometry(0, 0, kWidth, kTopBarHeight);
  scroll_->setGeometry(0, kTopBarHeight, kWidth, panel.height() - kTopBarHeight);
  // The input with 8 above and 6 below: a measured height of 19.6 rounds up to 20 and gives a bar
  // of 34.
  const int barHeight = static_cast<int>(std::ceil(inputHeight_)) + 8 + 6;
  // QRect::bottom() is the last row inside the rectangle, so the edge itself is one further.
  inputBar_->setGeometry(0, panel.bottom() + 1 - barHeight, kWidth, barHeight);
  const int inputWidth = kWidth - 16 - 16 - 10 - 24;
  input_->setGeometry(16, 8, inputWidth, static_cast<int>(std::ceil(inputHeight_)));
  // Fixed to the bar's bottom, so the button stays beside the last line as the input grows.
  emojiButton_->move(16 + inputWidth + 10, barHeight - 6 - 24);
  // The list runs on beneath the input bar. This space is the bar's height plus 4, for example 38
  // for a bar of 34, so the last row can scroll clear of it.
  bottomInset_->setFixedHeight(static_cast<int>(std::ceil(inputHeight_)) + 18);
  scrollToEnd_->move(kWidth - 10 - scrollToEnd_->width(),
                     inputBar_->y() - 10 - scrollToEnd_->height());
  scrollToEnd_->raise();
  inputBar_->raise();
}

void ConfChatIM::resizeEvent(QResizeEvent*) { place(); }

void ConfChatIM::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect panel = panelRect();
  QPainterPath path;
  path.addRoundedRect(QRectF(panel), kRadius, kRadius);
  if (!viewModel_->independent) {
    // The arrow on the bottom edge points at the chat button below.
    const double mid = kWidth / 2.0;
    QPainterPath arrow;
    arrow.moveTo(mid - kArrowWidth / 2.0, panel.bottom() + 1);
    arrow.lineTo(mid, panel.bottom() + 1 + kArrowHeight);
    arrow.lineTo(mid + kArrowWidth / 2.0, panel.bottom() + 1);
    arrow.closeSubpath();
    // Merged into one shape, so that a single fill covers panel and arrow without a seam between
    // them.
    path = path.united(arrow);
  }
  p.fillPath(path, QColor::fromRgba(kPanel));
  // The input bar's top line.
  p.setPen(QPen(QColor::fromRgba(kLine), 0.5));
  // A pen of 0.5 centred 0.25 down covers exactly the top half unit of the bar.
  const double lineY = inputBar_->y() + 0.25;
  p.drawLine(QPointF(0, lineY), QPointF(kWidth, lineY));
}

void ConfChatIM::mousePressEvent(QMouseEvent* event) {
  // A press that no control takes moves the separate window.
  if (viewModel_->independent && event->button() == Qt::LeftButton) {
    DesktopChannelManager::instance().startDragWindow();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

bool ConfChatIM::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // Only an upward turn at the very top counts. A list that fits its view has equal minimum and
    // maximum, so it qualifies at once. The event still goes on to the scroll area.
    if (wheel->angleDelta().y() > 0 && bar->value() <= bar->minimum()) startPullToLoad();
  }
  return QWidget::eventFilter(watched, event);
}

void ConfChatIM::startPullToLoad() {
  // One pull raises many wheel events; the flag lets only the first ask for messages until
  // pullMoreEnd() has run its delay.
  if (pulling_) return;
  pulling_ = true;
  pullHeader_->show();
  viewModel_->pullToLoadMsg();
}

void ConfChatIM::pullMoreEnd() {
  std::weak_ptr<bool> alive = alive_;
  // The flag is cleared together with the header, so no new pull starts while the old header is
  // still showing.
  engine::Scheduler::current().singleShot(kPullEndMs, [this, alive] {
    if (!alive.lock()) return;
    pulling_ = false;
    pullHeader_->hide();
  });
}

void ConfChatIM::onScrollChanged() {
  const QScrollBar* bar = scroll_->verticalScrollBar();
  const int extent = bar->maximum();
  // A maximum of 0 means that the whole list fits. Otherwise, at a maximum of 500 and a value of
  // 495, the gap of 5 counts as the end if it is below kBottomSlack.
  const bool atBottom = extent == 0 || extent - std::max(bar->value(), 0) < kBottomSlack;
  viewModel_->setScrollToEndBtnVisible(!atBottom);
  if (!jumpingToBottom_) return;
  std::weak_ptr<bool> alive = alive_;
  // Each scroll during a jump starts its own check. If the jump went to 800 and the end is now
  // 950, the page jumps again; once the end equals the remembered one, the jump is over and later
  // checks return early.
  engine::Scheduler::current().singleShot(kJumpCheckMs, [this, alive] {
    if (!alive.lock() || !jumpingToBottom_) return;
    // The rows still lay out: the end moved since the jump.
    if (scroll_->verticalScrollBar()->maximum() != lastMaxScrollExtent_) {
      _jumpToBottom();
    } else {
      jumpingToBottom_ = false;
    }
  });
}

void ConfChatIM::_jumpToBottom() {
  QScrollBar* bar = scroll_->verticalScrollBar();
  // The flag and the remembered end must be set before setValue(), which calls onScrollChanged()
  // directly when the value changes.
  jumpingToBottom_ = true;
  lastMaxScrollExtent_ = bar->maximum();
  // Read before the value is set, since afterwards the two are equal in any case.
  const bool moves = bar->value() != bar->maximum();
  bar->setValue(bar->maximum());
  // Already there: no scroll event would end the jump.
  if (!moves) onScrollChanged();
}

void ConfChatIM::windowShow() { input_->setFocus(); }

void ConfChatIM::onInputChanged() {
  // Cutting the text fires textChanged again; the flag keeps that inner call from measuring or
  // cutting a half-made change.
  if (cutting_) return;
  const QString text = input_->text();
  // The limit applies to the text with its codes, so a picture for "[smile]" uses seven
  // characters.
  if (text.size() > kMaxInputLength) {
    cutting_ = true;
    input_->setText(text.left(kMaxInputLength));
    input_->moveCursor(QTextCursor::End);
    cutting_ = false;
    ToastUtil::showCommonToast(this, texts(this).input_limit_tip());
  }
  // The laid-out lines, emoji pictures included, at most four.
  const double height = input_->linesHeight(kInputMaxLines);
  // Nothing moves while the height stays the same. Otherwise the bar, the inset and the jump
  // control shift together, and the painted line above the bar follows.
  if (height != inputHeight_) {
    inputHeight_ = height;
    place();
    update();
  }
}

void ConfChatIM::submit() {
  const QString whole = input_->text();
  const QString text = whole.trimmed();
  const S s = texts(this);
  if (text.isEmpty()) {
    // Input of spaces only is wiped as well, and the focus moves on to the next widget.
    input_->clear();
    if (QWidget* next = input_->nextInFocusChain()) next->setFocus(Qt::TabFocusReason);
    ToastUtil::showCommonToast(this, s.receipt_no_empty_msg(), 0xA3000000, ToastGravity::center, {},
                               {}, true);
    return;
  }
  // Checked on the trimmed text; when it is too long the input keeps its content and nothing is
  // sent.
  if (text.size() > kMaxInputLength) {
    ToastUtil::showCommonToast(this, s.input_limit_tip());
    return;
  }
  // `text` is already a copy of its own, so clearing the input first loses nothing.
  input_->clear();
  input_->setFocus();
  viewModel_->sendMsg(text.toStdString());
}

void ConfChatIM::insertText(const QString& text) {
  // textCursor() returns a copy, so the moved cursor has to be set back on the input.
  QTextCursor cursor = input_->textCursor();
  // A null cursor reports -1 for its positions; the text then replaces the whole content.
  if (cursor.anchor() >= 0 && cursor.position() >= 0) {
    // A selected range is replaced; the cursor lands after the insert.
    cursor.insertText(text);
    input_->setTextCursor(cursor);
  } else {
    input_->setText(text);
    input_->moveCursor(QTextCursor::End);
  }
  std::weak_ptr<bool> alive = alive_;
  // Runs from the event loop after this call has returned, when the page may already be gone.
  engine::post([this, alive] {
    if (!alive.lock()) return;
    input_->ensureCursorVisible();
    input_->setFocus();
  });
}

void ConfChatIM::emotionResourcesLoadedComplete() {
  // The model's listState has not changed, so its listener would not rebuild the rows; they are
  // built again here now that the emoji resources are loaded.
  rebuildList();
  // Codes typed before the catalogue loaded become pictures now.
  input_->showEmoji();
}
