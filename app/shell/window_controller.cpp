/*
 * Reduces each window operation to an action name and an optional map, and sends both through the
 * virtual doWindowAction, so a subclass decides how they travel. WindowControllerImpl adds its
 * window id and makes one "do_window_action" call on its channel.
 */
#include "app/shell/window_controller.h"

#include "app/shell/multi_window_channel.h"

using channels::EncodableMap;
using channels::EncodableValue;

QCoro::Task<void> WindowController::show() const { co_await doWindowAction("show"); }

QCoro::Task<void> WindowController::hide() const { co_await doWindowAction("hide"); }

QCoro::Task<void> WindowController::close() const { co_await doWindowAction("close"); }

QCoro::Task<void> WindowController::center() const { co_await doWindowAction("center"); }

QCoro::Task<void> WindowController::miniaturize() const { co_await doWindowAction("miniaturize"); }

QCoro::Task<void> WindowController::toggleFullScreen() const {
  co_await doWindowAction("toggleFullScreen");
}

QCoro::Task<void> WindowController::update(EncodableMap options) const {
  co_await doWindowAction("update", std::move(options));
}

QCoro::Task<void> WindowController::setFrame(QRectF rect, bool absolute) const {
  // QRectF's right edge is left plus width, without QRect's off-by-one: left 10 and width 300 give
  // 310 − 10 = 300.
  EncodableMap frame{{"left", rect.left()},
                     {"top", rect.top()},
                     {"width", rect.right() - rect.left()},
                     {"height", rect.bottom() - rect.top()},
                     {"absolute", absolute}};
  co_await doWindowAction("setFrame", std::move(frame));
}

// The channel is held by plain pointer and not owned, so it must outlive the controller's actions.
// Missing args travel as an empty map, so the "args" key is present in either case.
QCoro::Task<void> WindowControllerImpl::doWindowAction(std::string action,
                                                       std::optional<EncodableMap> args) const {
  EncodableMap arguments{{"windowId", windowId_},
                         {"action", std::move(action)},
                         {"args", args ? std::move(*args) : EncodableMap()}};
  co_await invokeMultiWindow(*channel_, "do_window_action", std::move(arguments));
}
