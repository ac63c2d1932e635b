/*
 * Shows a scroll bar's handle while its value changes and makes it transparent after an idle time.
 * The bar owns the helper object, so callers keep nothing.
 */
#include "app/shell/controls/thin_scroll_bar.h"

#include <QObject>
#include <QPointer>
#include <QScrollBar>

#include "platform/engine/scheduler.h"

namespace {

// Lives as a child of its bar: the pending hide goes with the bar.
class HandleFade : public QObject {
 public:
  HandleFade(QScrollBar* bar, int width, QString handle, int idleMs)
      : QObject(bar), bar_(bar), width_(width), handle_(std::move(handle)), idleMs_(idleMs) {
    show(false);
    connect(bar, &QScrollBar::valueChanged, this, [this] { moved(); });
  }
  ~HandleFade() override { engine::Scheduler::current().cancel(hide_); }

 private:
  void show(bool shown) {
    bar_->setStyleSheet(thinScrollBarStyle(width_, shown ? handle_ : QStringLiteral("transparent")));
  }
  void moved() {
    engine::Scheduler& scheduler = engine::Scheduler::current();
    // Restarts the idle time: with 500 ms, moves at 0 and 300 hide the handle at 800.
    scheduler.cancel(hide_);
    // The style sheet is set again only when the handle was hidden, not on each move.
    if (!shown_) show(true);
    shown_ = true;
    hide_ = scheduler.singleShot(idleMs_, [self = QPointer<HandleFade>(this)] {
      if (!self) return;
      // The timer has fired, so its id is dropped before a later cancel could use it.
      self->hide_ = 0;
      self->shown_ = false;
      self->show(false);
    });
  }

  QScrollBar* bar_;
  int width_;
  QString handle_;
  int idleMs_;
  bool shown_ = false;
  engine::TimerId hide_ = 0;
};

}  // namespace

void showHandleWhileScrolling(QScrollBar* bar, int width, const QString& handle, int idleMs) {
  if (bar) new HandleFade(bar, width, handle, idleMs);
}
