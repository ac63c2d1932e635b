/*
 * Starts a detached coroutine that reads the view's frame from the host, keeps its left and top,
 * and asks for a frame there with the content's size.
 */
#include "app/im/panels/window_fitting.h"

#include <cmath>

#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

namespace {

// The page may be deleted while the coroutine waits, so the mark is cleared only if the pointer
// still holds a page.
void laidOut(const QPointer<QWidget>& page) {
  if (page) page->setProperty(engine::kLayoutPendingProperty, false);
}

// The parameters are values because the coroutine goes on after the caller's arguments are gone.
QCoro::Task<void> fit(QPointer<QWidget> page, QSize size, WindowFitting how) {
  auto& channel = DesktopChannelManager::instance();
  try {
    const QRectF frame = co_await channel.getViewFrameOnScreen();
    WindowFrameRequest request;
    request.left = frame.left();
    request.top = frame.top();
    request.width = std::ceil(static_cast<double>(size.width()));
    request.height = std::ceil(static_cast<double>(size.height()));
    request.animate = how.animate;
    request.page = how.page;
    LogUtil::info(how.logTag, "setWindowFrameOnScreen left:" + std::to_string(*request.left) +
                                  " top:" + std::to_string(*request.top) +
                                  " width:" + std::to_string(*request.width) +
                                  " height:" + std::to_string(*request.height));
    co_await channel.setWindowFrameOnScreen(std::move(request));
  } catch (...) {
    // Without this a failed request would leave the page marked as pending.
    laidOut(page);
    throw;
  }
  laidOut(page);
}

}  // namespace

void fitWindowToContent(QPointer<QWidget> page, QSize size, WindowFitting how) {
  engine::detach(fit(std::move(page), size, std::move(how)));
}
