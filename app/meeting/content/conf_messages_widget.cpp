/*
 * Overlays a short message list at the lower left of an area whose size the owner passes in. A
 * change of messages goes through rebuild(), which recreates the column, places it and schedules a
 * delayed scroll to the newest end; changes in the content or tool bar notifier only run place().
 * Scrolling is driven by scheduler timers whose ids are kept in scrollDelay_ and scrollTick_, with
 * 0 meaning none.
 */
#include "app/meeting/content/conf_messages_widget.h"

#include <QEasingCurve>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/meeting/extras/im/message_cell_widget.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"

namespace {

// About 60 steps a second.
constexpr int64_t kScrollTickMs = 16;

// The list moves only as the overlay moves it.
class FixedScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  // Ignoring the event lets it pass to the parent widget, so the wheel still works for whatever
  // lies around the list.
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

}  // namespace

ConfMessagesWidget::ConfMessagesWidget(std::shared_ptr<ConfMessagesStateChangeNotifier> messages,
                                       std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                                       std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                                       QWidget* parent)
    : QWidget(parent),
      messages_(std::move(messages)),
      content_(std::move(content)),
      toolBar_(std::move(toolBar)) {
  setObjectName(QStringLiteral("ConfMessagesWidget"));
  setAttribute(Qt::WA_TranslucentBackground);
  list_ = new FixedScrollArea(this);
  list_->setFrameShape(QFrame::NoFrame);
  // A click on a bubble leaves the keyboard where it was.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is hidden but still holds the range and value, which scrollToEnd() drives.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setWidgetResizable(false);
  list_->setStyleSheet(QStringLiteral("background: transparent;"));
  list_->viewport()->setAutoFillBackground(false);
  // The holders outlive the view and keep their listeners.
  const auto alive = std::weak_ptr<bool>(alive_);
  const auto view = QPointer<ConfMessagesWidget>(this);
  if (messages_)
    messages_->addListener([alive, view] {
      if (!alive.expired() && view) view->rebuild();
    });
  const auto replace = [alive, view] {
    if (!alive.expired() && view) view->place();
  };
  if (content_) content_->addListener(replace);
  if (toolBar_) toolBar_->addListener(replace);
  rebuild();
}

// The timer callbacks use this, so they are cancelled before the members go.
ConfMessagesWidget::~ConfMessagesWidget() { stopScroll(); }

void ConfMessagesWidget::setConstraints(QSize area) {
  area_ = area;
  place();
}

// The gap in pixels between the list's bottom edge and the bottom of the area. Without a content
// notifier the type counts as none, giving 35.
int ConfMessagesWidget::bottomDistance() const {
  switch (content_ ? content_->forceMasterType : ZelkMeetingForceMasterType::none) {
    case ZelkMeetingForceMasterType::speaker:
    case ZelkMeetingForceMasterType::all:
      return 81;
    case ZelkMeetingForceMasterType::shareScreen:
    case ZelkMeetingForceMasterType::lumShare:
      return 6;
    case ZelkMeetingForceMasterType::rezizOdivi:
      return 65;
    case ZelkMeetingForceMasterType::none:
      break;
  }
  return 35;
}

void ConfMessagesWidget::rebuild() {
  // Cancelled first, so that no timer started for the old column runs on the new one.
  stopScroll();
  // A deleted cell removes itself from its parent, so deleting the column afterwards does not
  // delete it twice.
  for (auto* cell : cells_) delete cell;
  cells_.clear();
  delete column_;
  column_ = nullptr;
  const bool shown = messages_ && messages_->isShowMessageList();
  if (shown) {
    column_ = new QWidget();
    column_->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGap);
    // The column keeps the size its layout asks for, so it grows or shrinks with its cells.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (const auto& cache : messages_->messages()) {
      auto* cell = new _MessageCellWidget(kWidth, cache.msg, column_);
      layout->addWidget(cell, 0, Qt::AlignLeft);
      cells_.push_back(cell);
    }
    column_->adjustSize();
    list_->setWidget(column_);
  }
  place();
  if (!shown) return;
  const auto alive = std::weak_ptr<bool>(alive_);
  scrollDelay_ = engine::Scheduler::current().singleShot(kScrollDelayMs, [this, alive] {
    if (alive.expired()) return;
    // The timer has fired, so its id is dropped before scrollToEnd() calls stopScroll(), which
    // would otherwise cancel a spent timer.
    scrollDelay_ = 0;
    scrollToEnd();
  });
}

void ConfMessagesWidget::place() {
  const bool shown = messages_ && messages_->isShowMessageList();
  setVisible(shown);
  if (!shown) return;
  maxCount_ = 5;
  const bool aigc = toolBar_ && (toolBar_->showAigcBar() || toolBar_->showAigcGuide());
  // An area 200 high is below 226 and gets 3 rows, but with the AIGC bar or guide showing the
  // limit is 186 and it keeps 5.
  const int threshold = aigc ? 186 : 226;
  if (area_.height() < threshold) maxCount_ = 3;
  messages_->setMaxMessageCount(static_cast<size_t>(maxCount_));
  const int contentHeight = column_ ? column_->height() : 0;
  // A short list takes just its own height; a longer one is cut to the row limit and scrolled
  // within it.
  const int height = std::min(contentHeight, kRowHeight * maxCount_);
  // Placed from the bottom up: area height 600, distance 35 and list height 100 give y = 465.
  setGeometry(kLeft, area_.height() - bottomDistance() - height, kWidth, height);
  list_->setGeometry(0, 0, kWidth, height);
}

void ConfMessagesWidget::scrollToEnd() {
  // Ends a scroll already under way, so two repeating timers never move the bar at once.
  stopScroll();
  // Only while it is on screen.
  if (!isVisible() || !column_) return;
  QScrollBar* bar = list_->verticalScrollBar();
  const int from = bar->value();
  const int64_t start = engine::Scheduler::current().now();
  const auto alive = std::weak_ptr<bool>(alive_);
  const auto step = [this, alive, from, start] {
    if (alive.expired()) return;
    QScrollBar* bar = list_->verticalScrollBar();
    // The target is read anew on each tick, so the scroll still ends at the bottom if the column
    // grows meanwhile; the start stays fixed.
    const int to = bar->maximum();
    const double t =
        std::clamp(double(engine::Scheduler::current().now() - start) / kScrollMs, 0.0, 1.0);
    const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    // The cubic curve gives 0.0625 at a quarter of the time, so a scroll from 0 to 400 stands at
    // 25 then. Clamping t to 1 makes a late last tick land exactly on the maximum.
    bar->setValue(from + static_cast<int>(std::lround((to - from) * eased)));
    if (t >= 1.0) stopScroll();
  };
  scrollTick_ = engine::Scheduler::current().repeating(kScrollTickMs, step);
}

void ConfMessagesWidget::stopScroll() {
  auto& scheduler = engine::Scheduler::current();
  if (scrollDelay_ != 0) scheduler.cancel(scrollDelay_);
  if (scrollTick_ != 0) scheduler.cancel(scrollTick_);
  // Clearing both ids makes repeated calls harmless, which rebuild(), scrollToEnd() and the
  // destructor rely on.
  scrollDelay_ = scrollTick_ = 0;
}
