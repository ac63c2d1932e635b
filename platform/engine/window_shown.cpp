/*
 * A filter object owned by the root view watches the native window until it is exposed, then
 * queues the announcement through post instead of sending it from inside the expose handling. The
 * host's empty message goes out first, and the caller's action runs after it.
 */
#include "platform/engine/window_shown.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "platform/channels/binary_messenger.h"
#include "platform/engine/scheduler.h"

namespace engine {
namespace {

// Runs its action once, in the turn after the root's window was first
// exposed: a widget window draws while it handles its exposure.
class FirstFrame : public QObject {
 public:
  FirstFrame(QWidget& root, std::function<void()> then) : QObject(&root), then_(std::move(then)) {
    QWindow* window = root.windowHandle();
    if (window && window->isExposed()) {
      drawn();
    } else if (window) {
      window->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt also sends Expose when a window stops being visible, hence the isExposed() check.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      drawn();
    }
    return false;
  }

 private:
  void drawn() {
    // The root may delete this object before that turn comes, so the task holds a QPointer;
    // emptying then_ keeps a second task from announcing again.
    post([self = QPointer<FirstFrame>(this)] {
      if (!self) return;
      if (auto then = std::exchange(self->then_, nullptr)) then();
    });
  }
  std::function<void()> then_;
};

}  // namespace

void announceFirstFrame(channels::BinaryMessenger& messenger, QWidget& root,
                        std::function<void()> then) {
  new FirstFrame(root, [&messenger, then = std::move(then)] {
    messenger.send(kWindowShownChannel, nullptr, 0, nullptr);
    if (then) then();
  });
}

}  // namespace engine
