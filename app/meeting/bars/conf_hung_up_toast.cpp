/*
 * Draws two hints of the meeting window, an idle reminder with a countdown and a request for
 * feedback, each a fixed-size widget that paints its own box and text and holds image buttons as
 * children. Whether a hint is up is decided by a flag in a shared object: a listener calls
 * refresh, which copies the flag to shown_, and painting depends on that. Taps and the feedback
 * timer change the shared object instead of hiding the widget. Each listener checks alive_ through
 * a weak pointer before it touches the widget.
 */
#include "app/meeting/bars/conf_hung_up_toast.h"

#include <QPainter>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/controls/hover_image_button.h"

namespace {

const QString kToolbar = QStringLiteral("images/meeting/toolbar/");
const QString kTitlebar = QStringLiteral("images/meeting/titlebar/");
constexpr double kRadius = 8;
const QColor kSurface(0x2B, 0x2D, 0x33);

bool english() { return MessageService::instance().currentLocale().rfind("en", 0) == 0; }

TextStyle toastText(double size, int weight = 400) {
  TextStyle s = baseTextStyle(size, weight, Qt::white);
  s.font.setFamily(QStringLiteral("PingFang SC"));
  return s;
}

// The painter ends when this returns, which lets the caller open its own on the same widget; Qt
// allows one active painter per device.
void paintBox(QWidget* w) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kSurface);
  p.drawRoundedRect(QRectF(w->rect()), kRadius, kRadius);
}

// Expects three pictures per stem, with the state as the last suffix: "conf_idle" gives
// conf_idle_n.svg, conf_idle_h.svg and conf_idle_d.svg.
HoverImageButton imageButton(const QString& stem, const std::string& text, double size, QSizeF box) {
  HoverImageButton b;
  b.normalImage = stem + "_n.svg";
  b.hoverImage = stem + "_h.svg";
  b.downImage = stem + "_d.svg";
  b.text = QString::fromStdString(text);
  b.textStyle = toastText(size);
  b.size = box;
  return b;
}

// Gives the text "null" when there is no current meeting or no own member in it, so the report
// still carries a uid field.
std::string memberUid() {
  const Conference* current = ConfEngineBase::_getCurrentConf();
  const MemberPtr self = current ? current->currentMember() : nullptr;
  return self ? std::to_string(self->uid) : "null";
}

}  // namespace

// ---- the idle reminder ----

ConfHungUpToast::ConfHungUpToast(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                                 std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                                 std::shared_ptr<ConfMemberListViewModel> members, QWidget* parent)
    : QWidget(parent),
      content_(std::move(content)),
      toolBar_(std::move(toolBar)),
      members_(std::move(members)) {
  setObjectName(QStringLiteral("ConfHungUpToast"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(316, english() ? 118 : 102);
  const bool en = english();
  HoverImageButton goOn = imageButton(kToolbar + (en ? "conf_idle_en" : "conf_idle"),
                                      S().idle_hungup_toast_continue(), 13, QSizeF(76, 24));
  goOn.onTap = [this] {
    content_->stopIdleTimer();
    reportHungupToast(1);
    // The member list may be absent; content_ and toolBar_ are used unchecked and must be set.
    if (members_) members_->setButtonEnable(true);
    content_->setIdleShouldCancel(false);
  };
  continue_ = goOn.createState(this);
  continue_->setObjectName(QStringLiteral("ConfHungUpToastContinue"));
  // Both layouts keep 8 between the buttons and 12 to the right and bottom edges: in English,
  // Continue ends at 144 + 76 = 220, End starts at 228 and ends at 304 of 316.
  continue_->move(en ? QPoint(144, 82) : QPoint(114, 66));
  // The notifier is shared and can outlive this widget, so the weak pointer is tested before
  // `this` is used.
  content_->addListener([alive = std::weak_ptr<bool>(alive_), this] {
    if (!alive.expired()) refresh();
  });
  refresh();
}

ConfHungUpToast::~ConfHungUpToast() {
  // Reset before the timer is stopped, so that a notification raised by the stop cannot reach
  // refresh() on a widget being destroyed.
  alive_.reset();
  content_->stopIdleTimer();
}

// Turns seconds into minutes: "120" gives "2", "90" gives "1.5" and "100" gives
// "1.6666666666666667". Text that does not start with a number reads as 0 and gives "0".
std::string ConfHungUpToast::getActionWaitTime(const std::string& waitSeconds) {
  char* end = nullptr;
  const long long s = std::strtoll(waitSeconds.c_str(), &end, 10);
  if (s % 60 == 0) return std::to_string(s / 60);
  // The shortest text that reads back as the same number, every digit kept.
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(s) / 60);
  // to_chars writes no terminating zero, so the string is bounded by the returned pointer.
  return std::string(text, written.ptr);
}

void ConfHungUpToast::reportHungupToast(int type) {
  ZelkBaseReport::send("20003.9.67", {{"type", std::to_string(type)}});
}

QString ConfHungUpToast::body() const {
  return QString::fromStdString(
      S().idle_hungup_toast(content_->idleMinutes, getActionWaitTime(content_->idleActionWaitTime)));
}

// Takes its label from stopText_, which refresh() must set first. The first call creates and
// places the button; later calls rebuild it in place with the new countdown text, so its position
// is kept.
void ConfHungUpToast::buildStopButton() {
  const bool en = english();
  const QSizeF box = en ? QSizeF(76, 24) : QSizeF(106, 24);
  HoverImageButton end = imageButton(kToolbar + (en ? "conf_idle_end_en" : "conf_idle_end"),
                                     stopText_, 13, box);
  end.onTap = [this] {
    content_->stopIdleTimer();
    reportHungupToast(2);
    toolBar_->hangupAll();
  };
  if (stop_) {
    stop_->rebuild(std::move(end));
  } else {
    stop_ = end.createState(this);
    stop_->move(en ? QPoint(228, 82) : QPoint(198, 66));
  }
}

void ConfHungUpToast::refresh() {
  const bool shown = content_->idleShouldCancel();
  const std::string text = S().idle_hungup_toast_end(content_->idleRemainSeconds);
  // Only the End button follows the countdown each second.
  if (!stop_ || text != stopText_) {
    stopText_ = text;
    buildStopButton();
  }
  // Over the content, a reminder that is not up lets clicks through.
  setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  // Only an unchanged visible state returns early. While hidden, the rest runs each time, so the
  // constructor's call hides both buttons explicitly; otherwise Qt would show them along with
  // their parent.
  if (shown == shown_ && shown) return;
  shown_ = shown;
  continue_->setVisible(shown);
  stop_->setVisible(shown);
  update();
}

void ConfHungUpToast::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  paintBox(this);
  QPainter p(this);
  const TextStyle title = toastText(14, 500);
  p.setFont(title.font);
  p.setPen(title.color);
  // Each text's first line starts at its place; only the box cuts it.
  p.drawText(QRect(12, 8, width() - 12, height() - 8), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(S().idle_hungup_toast_title()));
  const TextStyle text = toastText(12);
  p.setFont(text.font);
  p.setPen(text.color);
  p.drawText(QRect(12, 34, width() - 12, height() - 34), Qt::AlignLeft | Qt::AlignTop, body());
}

// ---- the feedback hint ----

ConfFeedbackToast::ConfFeedbackToast(std::shared_ptr<ConfTitleBarViewModel> title, QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
  setObjectName(QStringLiteral("ConfFeedbackToast"));
  setAttribute(Qt::WA_TranslucentBackground);
  const bool en = english();
  setFixedSize(en ? 600 : 400, 54);
  HoverImageButton b =
      imageButton(kTitlebar + "conf_feedback", S().conf_titlebar_feedback(), 14,
                  en ? QSizeF(86, 24) : QSizeF(60, 24));
  // The English feedback pictures put the language after the state, as in conf_feedback_n_en.svg,
  // which imageButton cannot build from a stem, so its three paths are replaced.
  if (en) {
    b.normalImage = kTitlebar + "conf_feedback_n_en.svg";
    b.hoverImage = kTitlebar + "conf_feedback_h_en.svg";
    b.downImage = kTitlebar + "conf_feedback_d_en.svg";
  }
  b.onTap = [this] {
    title_->setShowFeedbackToast(false);
    title_->openFeedbackPage();
    reportFeedbackToast("20003.9.62");
  };
  button_ = b.createState(this);
  // refresh() returns early when the flag has not changed, so a hint that starts hidden needs its
  // button hidden here.
  button_->hide();
  button_->move(width() - 20 - static_cast<int>(b.size.width()),
                height() - 15 - static_cast<int>(b.size.height()));
  cancelInvisibleTimer();
  // The delay counts from construction. The callback uses `this` without an alive_ check and
  // relies on the destructor cancelling the timer; it clears the id first, so that a spent timer
  // is not cancelled later.
  hideTimer_ = engine::Scheduler::current().singleShot(kVisibleMs, [this] {
    hideTimer_ = 0;
    title_->setShowFeedbackToast(false);
  });
  title_->addListener([alive = std::weak_ptr<bool>(alive_), this] {
    if (!alive.expired()) refresh();
  });
  refresh();
}

ConfFeedbackToast::~ConfFeedbackToast() {
  alive_.reset();
  cancelInvisibleTimer();
}

void ConfFeedbackToast::cancelInvisibleTimer() {
  if (!hideTimer_) return;
  engine::Scheduler::current().cancel(hideTimer_);
  hideTimer_ = 0;
}

void ConfFeedbackToast::reportFeedbackToast(const char* id) {
  ZelkBaseReport::send(id, {{"uid", memberUid()}});
}

void ConfFeedbackToast::refresh() {
  const bool shown = title_->showFeedbackToast();
  // Set before the early return, so the first call also lets clicks through when the hint starts
  // hidden.
  setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  if (shown == shown_) return;
  shown_ = shown;
  // Reached only on a change from hidden to shown, so each appearance is reported once, however
  // often the view model notifies.
  if (shown) reportFeedbackToast("20003.9.63");
  button_->setVisible(shown);
  update();
}

void ConfFeedbackToast::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  paintBox(this);
  QPainter p(this);
  const TextStyle text = toastText(14);
  p.setFont(text.font);
  p.setPen(text.color);
  // As with the reminder, only the box cuts the text; the button lies over it.
  p.drawText(QRect(20, 16, width() - 20, height() - 16), Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(S().titlebar_feedback_toast()));
}
