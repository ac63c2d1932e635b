/*
 * Shows one of two views, the reply view or the confirmation, as the view model's window type
 * says, and hands sends, closes and wished heights to that model. Changes in the model come back
 * through the listener to rebuild(), which makes the view afresh or, for a confirmation already
 * up, only refreshes it. A tap or Return goes through sendMsg(), and the confirmation follows once
 * the host has accepted the message. The parts are raw pointers into the current view, nulled
 * together by clearView(). alive_ is shared with callbacks that may run after the page is gone,
 * and closeTimer_ is separate from the confirmation's own countdown.
 */
#include "app/meeting/windows/called_reply/conf_reject_winodw.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <exception>
#include <limits>

#include "app/im/panels/zelk_de_clined_toast.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/custom_length_limiting_text_input_formatter.h"
#include "app/meeting/extras/zelk_reply_item.h"
#include "app/meeting/model/data/model_json.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/elided_line.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/mac_desktop_exit_button.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

const QString kIcons = QStringLiteral("images/declined_reply_icon/");
// Colours are 0xAARRGGBB. The panel's alpha is 0xF0, so it lets a little of what lies behind show
// through, while the input bar is opaque.
constexpr QRgb kPanel = 0xF01F2023;
constexpr QRgb kInputBar = 0xFF303033;
constexpr double kPanelRadius = 8;
constexpr int kSendMark = 20;

// Every "%s" becomes the name; a text without one gets a blank and the name.
QString withName(const std::string& text, const std::string& name) {
  // "Reply sent to %s" with "Ann Lee" gives "Reply sent to Ann Lee", and "Reply sent" gives "Reply
  // sent Ann Lee". An empty name still leaves the added blank at the end.
  QString out = QString::fromStdString(text);
  const QString who = QString::fromStdString(name);
  if (out.contains(QStringLiteral("%s"))) return out.replace(QStringLiteral("%s"), who);
  return out + ' ' + who;
}

TextStyle titleStyle() { return baseTextStyle(13, 500, QColor(0xFF, 0xFF, 0xFF, 0xCC)); }

// One line cut with an ellipsis; clicks go to what lies beneath.
class ElidedLabel : public ElidedLine {
 public:
  ElidedLabel(QString text, TextStyle style, QWidget* parent)
      : ElidedLine(std::move(text), std::move(style), parent) {
    // A press on the title thus reaches the page's mousePressEvent and can start a move of the
    // window.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
};

class InputBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kInputBar));
    p.drawRoundedRect(QRectF(rect()), 3, 3);
  }
};

// The window's texts; before the page is mounted, the engine's language.
S textsOf(const QWidget* page) {
  if (auto s = S::maybeOf(page)) return *s;
  return S::current();
}

bool isLeftPress(QEvent* event) {
  return event->type() == QEvent::MouseButtonPress &&
         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// Qt sends the release to the widget that took the press, even when the pointer has left it, so
// the position has to be checked to tell a click from a press taken off the widget.
bool isLeftRelease(QEvent* event, QWidget* widget) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  return mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
}

}  // namespace

// A null map counts as a route without data and gives the defaults, while an array or a number
// throws before a field is read.
RejectPageData RejectPageData::fromJson(const Json& map) {
  RejectPageData data;
  if (map.is_null()) return data;
  if (!map.is_object()) throw MeetingTypeError("reject page data: not a map");
  data.inviterName = model_json::optString(map, "inviterName").value_or("");
  data.inviterUid = model_json::optInt(map, "inviterUid").value_or(0);
  return data;
}

// The model comes first, as rebuild() and the countdown read from it. The first build uses
// whatever the model holds at that moment; settings that arrive later come through the listener
// and build again, but a countdown already running keeps the interval it began with.
ConfRejectWinodw::ConfRejectWinodw(std::string inviterName, int64_t inviterUid, QWidget* parent)
    : QWidget(parent),
      viewModel_(ConfRejectViewModel::create(std::move(inviterName), inviterUid)) {
  setObjectName(QStringLiteral("ConfRejectWinodw"));
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  listenerId_ = viewModel_->addListener([this] { rebuild(); });
  rebuild();
  _startCountDown();
}

// The flag is cleared before anything else, so that a send still waiting for the host, or the
// confirmation's callback, finds the page gone and leaves it alone.
ConfRejectWinodw::~ConfRejectWinodw() {
  *alive_ = false;
  _stopCountDown();
  // A waiting send holds the model too, so the model can outlive the page and must not keep a
  // listener that captures it.
  viewModel_->removeListener(listenerId_);
  if (input_) input_->clearFocus();
}

void ConfRejectWinodw::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfRejectWinodw", [](const Json& arguments) {
    // Bad route data throws here, before a page is made.
    const RejectPageData data = RejectPageData::fromJson(arguments);
    return std::unique_ptr<QWidget>(new ConfRejectWinodw(data.inviterName, data.inviterUid));
  });
}

// Three replies: 3 * 32 + 2 * 11 = 118 for the list, plus 30 for the title, 2 * 15 for the list's
// margins, 32 for the input and 20 below, gives 230. Five give 316. layoutReplyView() places the
// input bar from this same sum, so the two must change together.
int ConfRejectWinodw::replyViewHeight(size_t replies) {
  const int n = static_cast<int>(std::max<size_t>(replies, 1));
  const int list = n * kReplyHeight + (n - 1) * kReplyGap;
  return list + kTitleHeight + 2 * kListMargin + kInputHeight + kBottomMargin;
}

// Without a scope above the page the answer is false, which is why the language is checked again
// when the page is shown.
bool ConfRejectWinodw::english() const {
  const LocalizationScope* scope = LocalizationScope::nearest(this);
  return scope && scope->locale().languageCode == "en";
}

QString ConfRejectWinodw::titleText() const {
  // title_ is kept as a plain QWidget, but _buildMessageReplyView() is the one place that sets it,
  // with an ElidedLabel, so the cast holds.
  return title_ ? static_cast<ElidedLabel*>(title_)->text : QString();
}

// Every pointer into the old view is nulled here, since late events from its widgets can still
// pass through eventFilter() and must match nothing.
void ConfRejectWinodw::clearView() {
  items_.clear();
  tapOn_ = nullptr;
  closeButton_ = title_ = inputBar_ = sendMark_ = toastClose_ = nullptr;
  input_ = nullptr;
  toast_ = nullptr;
  if (view_) {
    view_->hide();
    // The rebuild can begin inside an event of one of these children, for instance the tap that
    // sent a reply, so deleting the view at once could destroy a widget still handling its event.
    // Hiding it first keeps it from showing beside the new one.
    view_->deleteLater();
    view_ = nullptr;
  }
}

void ConfRejectWinodw::rebuild() {
  // Kept for the whole build, so that the replies and the confirmation's text use one language and
  // showEvent() can tell whether it has changed since.
  builtEnglish_ = english();
  if (viewModel_->rejectWindowType() == RejectWindowType::rejectReply) {
    _buildMessageReplyView();
  } else if (!toast_) {
    _buildReplyToastView();
  } else {
    refreshReplyToastView();
  }
}

void ConfRejectWinodw::_buildMessageReplyView() {
  // A half-typed reply survives the rebuild that the settings' arrival makes.
  const QString typed = input_ ? input_->text() : QString();
  const bool hadFocus = input_ && input_->hasFocus();
  // The text and the focus have to be read before this call, which nulls input_.
  clearView();
  const std::vector<CommonReplys> replies = viewModel_->commonReplys();
  engine::detach(viewModel_->heightChanged(replyViewHeight(replies.size())));

  view_ = new QWidget(this);
  view_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  view_->setAttribute(Qt::WA_TranslucentBackground);
  const S s = textsOf(this);

  closeButton_ = MacDesktopExitButton{[this] {
                   engine::detach(viewModel_->closePage(true));
                 }}.build(view_);
  closeButton_->installEventFilter(this);
  title_ = new ElidedLabel(withName(s.declined_reply_send_msg(), viewModel_->inviterName),
                           titleStyle(), view_);

  const bool en = builtEnglish_;
  for (size_t i = 0; i < replies.size(); ++i) {
    // A reply without text in the chosen language makes a blank row, and a tap on it sends nothing
    // because sendMsg() drops empty text.
    const auto& text = en ? replies[i].commonReplyEn : replies[i].commonReplyCh;
    // The room for text is the widest row layoutReplyView() allows, width less 52, minus the
    // item's inset on both sides. It is fixed when the item is made, so a new width needs new
    // items.
    auto* item = new ZelkReplyItem(QString::fromStdString(text.value_or("")), kReplyHeight,
                                   std::max(0, width() - 52 - 2 * ZelkReplyItem::kInset), view_);
    // Each reply by its place, so that a scripted tap picks the one it names.
    item->setObjectName(QStringLiteral("ZelkReplyItem.%1").arg(i));
    item->installEventFilter(this);
    items_.push_back(item);
  }

  inputBar_ = new InputBar(view_);
  input_ = new QLineEdit(inputBar_);
  input_->setObjectName(QStringLiteral("ConfRejectInput"));
  input_->setFrame(false);
  input_->setPlaceholderText(QString::fromStdString(s.declined_reply_custom_send()));
  input_->setStyleSheet(QStringLiteral(
      "QLineEdit { background: transparent; color: white; font-size: 13px; }"));
  // The limit is attached before the old text is put back. The change signal is connected only
  // afterwards, so restoring the text does not reach setSendEnabled(); the call further down sets
  // the mark instead.
  CustomLengthLimitingTextInputFormatter(kInputLimit).attach(*input_);
  CustomLengthLimitingTextInputFormatter::setText(*input_, typed);
  input_->installEventFilter(this);
  QObject::connect(input_, &QLineEdit::textChanged, input_,
                   [this](const QString& t) { setSendEnabled(!t.isEmpty()); });
  QObject::connect(input_, &QLineEdit::returnPressed, input_, [this] { sendMsg("0"); });
  sendMark_ = new QWidget(inputBar_);
  sendMark_->installEventFilter(this);
  // The new mark has no picture yet, so this call draws one even if the flag stays as it was.
  setSendEnabled(!typed.isEmpty());

  layoutReplyView();
  view_->show();
  // Without this, a rebuild in the middle of typing would take the keyboard away from the user.
  if (hadFocus) input_->setFocus();
}

// Keeps the flag and swaps the mark's picture to match. With no mark, as under the confirmation,
// just the flag is kept; with an unchanged flag and a picture in place nothing is redrawn, so
// typing further letters costs nothing.
void ConfRejectWinodw::setSendEnabled(bool enabled) {
  const bool changed = enabled != sendEnabled_;
  sendEnabled_ = enabled;
  if (!sendMark_ || (!changed && !sendMark_->children().isEmpty())) return;
  // The mark's picture follows the flag.
  for (QObject* child : sendMark_->children()) delete child;
  const QString picture = kIcons + (enabled ? "declined_reply_icon_send_hightlight.png"
                                            : "declined_reply_icon_send_dislight.png");
  QWidget* image = ImageLoader::asset(picture, kSendMark, kSendMark).build(sendMark_);
  image->setObjectName(enabled ? QStringLiteral("SendEnabled") : QStringLiteral("SendDisabled"));
  // Presses must land on sendMark_ itself, since the event filter watches the mark and not its
  // picture.
  image->setAttribute(Qt::WA_TransparentForMouseEvents);
  image->setGeometry(0, 0, kSendMark, kSendMark);
  image->show();
}

// Places the parts for the current width. Past the guard it uses them without null checks, so the
// build calls it only once all of them exist.
void ConfRejectWinodw::layoutReplyView() {
  if (!view_ || viewModel_->rejectWindowType() != RejectWindowType::rejectReply) return;
  view_->setGeometry(rect());
  const int w = width();
  closeButton_->adjustSize();
  const QSize close = closeButton_->size();
  closeButton_->move(10, (kTitleHeight - close.height()) / 2);
  const int titleLeft = 10 + close.width() + 8;
  title_->setGeometry(titleLeft, 0, std::max(0, w - titleLeft - 10), kTitleHeight);
  int y = kTitleHeight + kListMargin;
  const int maxRow = std::max(0, w - 52);
  for (ZelkReplyItem* item : items_) {
    // A row is as wide as its text needs, up to the width less 52, so short replies do not stretch
    // across the window.
    item->setGeometry(kSideMargin, y, std::min(item->sizeHint().width(), maxRow), kReplyHeight);
    y += kReplyHeight + kReplyGap;
  }
  if (!items_.empty()) y -= kReplyGap;
  // Measured from the wished height and not the window's own, which may not have followed yet.
  // With three replies the bar starts at 230 - 20 - 32 = 178: the rows begin at 45 and end at 163,
  // and the list's lower margin of 15 fills the rest.
  y = replyViewHeight(items_.size()) - kBottomMargin - kInputHeight;
  inputBar_->setGeometry(kSideMargin, y, std::max(0, w - 2 * kSideMargin), kInputHeight);
  const int barWidth = inputBar_->width();
  // In a window 350 wide the bar is 318, so the mark starts at 318 - 8 - 20 = 290. The field runs
  // from 10 to 284, leaving a gap of 6 so that text never slides under the mark.
  sendMark_->setGeometry(barWidth - 8 - kSendMark, (kInputHeight - kSendMark) / 2, kSendMark,
                         kSendMark);
  input_->setGeometry(10, 0, std::max(0, barWidth - 10 - 8 - kSendMark - 6), kInputHeight);
}

QString ConfRejectWinodw::toastMessage() const {
  return withName(
      builtEnglish_ ? viewModel_->messageSendToastEn() : viewModel_->messageSendToastCh(),
      viewModel_->inviterName);
}

// Keeps the same toast widget, because a new one would start its countdown over. The page's own
// timer is stopped here as well, even if the pointer leaving had started it.
void ConfRejectWinodw::refreshReplyToastView() {
  _stopCountDown();
  engine::detach(viewModel_->heightChanged(kToastHeight, RejectWindowType::replyToast));
  toast_->setMessage(toastMessage());
}

void ConfRejectWinodw::_buildReplyToastView() {
  _stopCountDown();
  clearView();
  const QString message = toastMessage();
  engine::detach(viewModel_->heightChanged(kToastHeight, RejectWindowType::replyToast));
  view_ = new QWidget(this);
  view_->setAttribute(Qt::WA_TranslucentBackground);
  toastClose_ = ImageLoader::asset(kIcons + "declined_reply_icon_close.png", 14, 14).build();
  toastClose_->setObjectName(QStringLiteral("ConfRejectToastClose"));
  toastClose_->setFixedSize(14, 14);
  toastClose_->installEventFilter(this);
  toastClose_->setCursor(Qt::PointingHandCursor);
  // The callback takes its own share of the flag, so it can test it without touching the page.
  auto alive = alive_;
  toast_ = new ZelkDeClinedToast(
      kIcons + "declined_reply_icon_success.png", message,
      static_cast<int>(viewModel_->toastInterval()), toastClose_,
      [this, alive] {
        if (*alive) engine::detach(viewModel_->closePage());
      },
      kToastHeight, view_);
  // The new height has been asked for but may not have arrived, so the fixed height is used in
  // place of the page's current one.
  view_->setGeometry(0, 0, width(), kToastHeight);
  toast_->setGeometry(0, 0, width(), kToastHeight);
  view_->show();
}

// A given text goes out whole; the field's text has already been held to kInputLimit by its
// formatter. The click is reported before the send, so a reply the host refuses is reported too.
void ConfRejectWinodw::sendMsg(const std::string& source, std::optional<std::string> text) {
  const std::string shown = text ? *text : input_ ? input_->text().toStdString() : std::string();
  // A second press while the host is still answering sends nothing more.
  if (shown.empty() || sending_) return;
  sending_ = true;
  viewModel_->clickReplyReport(source);
  auto alive = alive_;
  auto model = viewModel_;
  // The lambda captures nothing and takes all it needs as parameters, because a coroutine copies
  // its parameters into its own frame. Captures would live in the temporary lambda, which is gone
  // once the first wait suspends.
  engine::detach([](ConfRejectWinodw* self, std::shared_ptr<bool> alive,
                    std::shared_ptr<ConfRejectViewModel> model,
                    std::string message) -> QCoro::Task<void> {
    bool sent = false;
    std::exception_ptr failure;
    try {
      sent = co_await model->sendRejectMsg(std::move(message));
    } catch (...) {
      // Held back so that the page is freed for another try and the user is told before the
      // failure travels on.
      failure = std::current_exception();
    }
    if (*alive) {
      // Reset on success and failure alike, or one failed send would block all later ones.
      self->sending_ = false;
      if (sent) {
        // Telling the listeners runs rebuild(), which replaces the reply view with the
        // confirmation.
        model->setRejectWindowType(RejectWindowType::replyToast);
      } else {
        // The reply view stays, with what was typed, for another try.
        ToastUtil::showCommonToast(self, textsOf(self).web_context_send_message_failed());
      }
    }
    // A send the host never took goes on to the engine's report.
    if (failure) std::rethrow_exception(failure);
  }(this, alive, model, shown));
}

// Watches the controls without taking their events: the result is false on every path, so hover
// colours, typing and the close button's own click still work.
bool ConfRejectWinodw::eventFilter(QObject* watched, QEvent* event) {
  // The controls lie on the panel: a press on one starts the panel's move
  // as well, though the control keeps the press for its own tap.
  if (isLeftPress(event) && (watched == closeButton_ ||
                             std::find(items_.begin(), items_.end(), watched) != items_.end()))
    _onPanDown();
  // A quick reply and the send mark act on a tap: a press that stays near
  // where it went down, wherever it is let go.
  const bool tappable = watched == sendMark_ ||
                        std::find(items_.begin(), items_.end(), watched) != items_.end();
  bool tapped = false;
  if (tappable) {
    if (isLeftPress(event)) {
      tapOn_ = watched;
      // Screen positions change when the window is dragged along with the pointer, whereas
      // positions within the row would stay the same and make the drag look like a tap.
      tap_.press(static_cast<QMouseEvent*>(event)->globalPosition());
    } else if (event->type() == QEvent::MouseMove && watched == tapOn_) {
      tap_.move(static_cast<QMouseEvent*>(event)->globalPosition());
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched == tapOn_) {
      tapOn_ = nullptr;
      tapped = tap_.release(static_cast<QMouseEvent*>(event)->globalPosition()) ==
               TapSlop::Release::tap;
    }
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (watched != items_[i]) continue;
    // The source counts from 1, so the second row sends "2" and leaves "0" for the field. The send
    // may lead to clearView(), which empties items_, so the loop must not go on after it.
    if (tapped) sendMsg(std::to_string(i + 1), items_[i]->text().toStdString());
    return false;
  }
  if (input_ && watched == input_) {
    if (event->type() == QEvent::MouseButtonPress) {
      _inputBarDown = true;
      if (!input_->text().isEmpty()) setSendEnabled(true);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      _inputBarDown = false;
    }
  } else if (sendMark_ && watched == sendMark_) {
    if (tapped && sendEnabled_) sendMsg("0");
  } else if (toastClose_ && watched == toastClose_) {
    // Closing from the mark counts as manual, unlike the close at the end of the confirmation's
    // countdown.
    if (isLeftRelease(event, toastClose_)) engine::detach(viewModel_->closePage(true));
  }
  return false;
}

// Gets presses on the bare panel and those its children pass up, such as the title's and the send
// mark's.
void ConfRejectWinodw::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton ||
      viewModel_->rejectWindowType() != RejectWindowType::rejectReply)
    return;
  // A press on the input bar (its edge or its send mark; the field keeps its
  // own presses) is the bar's, not the start of a move.
  const bool onBar =
      inputBar_ && inputBar_->rect().contains(inputBar_->mapFrom(this, event->position().toPoint()));
  // The flag is set and then used up at once by _onPanDown(), which clears it and returns without
  // moving the window.
  if (onBar) _inputBarDown = true;
  _onPanDown();
}

void ConfRejectWinodw::_onPanDown() {
  if (viewModel_->rejectWindowType() != RejectWindowType::rejectReply) return;
  if (_inputBarDown) {
    _inputBarDown = false;
    return;
  }
  DesktopChannelManager::instance().startDragWindow();
}

// Stops the page's timer alone; a confirmation's countdown is not touched.
void ConfRejectWinodw::enterEvent(QEnterEvent*) { _stopCountDown(); }

// Counts the full interval again, not what was left, and reads it anew, so settings that came in
// meanwhile take effect here.
void ConfRejectWinodw::leaveEvent(QEvent*) { _startCountDown(); }

void ConfRejectWinodw::_startCountDown() {
  // A running count goes on unchanged, so a second call does not put off the close.
  if (closeTimer_) return;
  // Seconds from the server's settings: none below zero, and none past the
  // longest wait the event loop's timers keep (about 24 days).
  constexpr int64_t kLongest = std::numeric_limits<int>::max() / 1000;
  // The clamp comes before the multiplication, which could otherwise overflow. 5 gives 5000 ms, -3
  // gives 0, and anything above 2147483 seconds gives 2147483000 ms, which still fits an int.
  const int64_t interval = std::clamp<int64_t>(viewModel_->replyWndInterval(), 0, kLongest) * 1000;
  closeTimer_ = engine::Scheduler::current().repeating(interval, [this] {
    // The timer repeats, so it is cancelled on its first turn to ask for the close once. This also
    // resets the id to 0, which stands for no count running.
    _stopCountDown();
    engine::detach(viewModel_->closePage());
  });
}

void ConfRejectWinodw::_stopCountDown() {
  if (!closeTimer_) return;
  engine::Scheduler::current().cancel(closeTimer_);
  closeTimer_ = 0;
}

void ConfRejectWinodw::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Mounted in the window now: its language may differ from the default.
  if (english() != builtEnglish_) rebuild();
}

void ConfRejectWinodw::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (viewModel_->rejectWindowType() == RejectWindowType::rejectReply) {
    // The rows' text room follows the width.
    if (event->size().width() != event->oldSize().width()) {
      // The build asks for a height at the window's current width, so the resize it causes changes
      // the height alone and takes the other branch, and the two do not chase each other.
      _buildMessageReplyView();
    } else {
      layoutReplyView();
    }
  } else if (view_) {
    view_->setGeometry(0, 0, width(), kToastHeight);
    if (toast_) toast_->setGeometry(0, 0, width(), kToastHeight);
  }
}

void ConfRejectWinodw::paintEvent(QPaintEvent*) {
  if (viewModel_->rejectWindowType() != RejectWindowType::rejectReply) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // fromRgba keeps the alpha, which the plain QColor constructor would drop. Outside the rounded
  // corners nothing is painted, and the translucent background leaves them clear.
  p.setBrush(QColor::fromRgba(kPanel));
  p.drawRoundedRect(QRectF(rect()), kPanelRadius, kPanelRadius);
}
