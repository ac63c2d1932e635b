/*
 * Fits the window in two awaited host calls: one reads the view's frame, the next sends its left
 * and top with the new size. The pending mark is set before the first wait and cleared on both
 * ways out. fitWindowToContent starts the same coroutine with nobody awaiting it.
 */
#include "app/shell/window_fitting.h"

#include <cmath>

#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

namespace {

// The view may be destroyed while the host is being awaited; the QPointer is then null and there
// is nothing left to mark.
void markLayoutPending(const QPointer<QWidget>& view, bool pending) {
  if (view) view->setProperty(engine::kLayoutPendingProperty, pending);
}

}  // namespace

QCoro::Task<QRectF> fitWindowToSize(QPointer<QWidget> view, QSizeF size, WindowFitting how) {
  markLayoutPending(view, true);
  auto& channel = DesktopChannelManager::instance();
  QRectF frame;
  try {
    frame = co_await channel.getViewFrameOnScreen();
    WindowFrameRequest request;
    request.left = frame.left();
    request.top = frame.top();
    // Rounding down could cut the content: a width of 200.2 asks for 201.
    request.width = std::ceil(size.width());
    request.height = std::ceil(size.height());
    request.wholeSize = true;
    request.animate = how.animate;
    request.page = how.page;
    if (how.logTag) {
      LogUtil::info(how.logTag, "setWindowFrameOnScreen left:" + std::to_string(*request.left) +
                                    " top:" + std::to_string(*request.top) +
                                    " width:" + std::to_string(std::llround(*request.width)) +
                                    " height:" + std::to_string(std::llround(*request.height)));
    }
    co_await channel.setWindowFrameOnScreen(std::move(request));
  } catch (...) {
    // Without this a failed call would leave the view marked as pending.
    markLayoutPending(view, false);
    throw;
  }
  markLayoutPending(view, false);
  // This is the frame from before the request, not the resulting one.
  co_return frame;
}

void fitWindowToContent(QPointer<QWidget> view, QSizeF size, WindowFitting how) {
  engine::detach(fitWindowToSize(std::move(view), size, std::move(how)));
}
