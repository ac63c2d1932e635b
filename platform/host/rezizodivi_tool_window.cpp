/*
 * Keeps at most one tool-bar window and drives it from commands relayed by other engines. Relays
 * arrive through a WindowEvents signal at onRelay, which decides from window_ whether to open,
 * show, hide or close, and acts through three replaceable functions. The host's engineGone signal
 * resets window_, so the record also follows a window that ends by other means.
 */
#include "platform/host/rezizodivi_tool_window.h"

#include <memory>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/window_events.h"

namespace devhost {

// The open action refers to context_ before that member is constructed, which holds because the
// lambda runs only on a later relay.
RezizOdiviToolWindow::RezizOdiviToolWindow(DevHost& host, WindowEvents& events,
                                           MultiWindowService& windows)
    : RezizOdiviToolWindow(
          host, events,
          Actions{[this, &host, &windows](const std::string& page, const std::string& lang) {
                    const EngineId id = host.openWindow(page, lang);
                    // The window's size and place are the host's: the bar's own, once the
                    // engine is there to be told.
                    if (const auto frame = MultiWindowService::openingFrame(page, lang)) {
                      // The handler has to disconnect itself, but its connection handle exists
                      // only after connect returns, so both share it through this pointer.
                      auto placed = std::make_shared<QMetaObject::Connection>();
                      *placed = QObject::connect(&host, &DevHost::engineConnected, &context_,
                                                 [&windows, id, frame = *frame, placed](qint64 e) {
                                                   // The signal reports every engine, so others pass by
                                                   // until the new window's own arrives.
                                                   if (e != id) return;
                                                   QObject::disconnect(*placed);
                                                   windows.placeHostWindow(id, frame, true);
                                                 });
                    }
                    return id;
                  },
                  [&windows](EngineId id, bool visible) { windows.showHostWindow(id, visible); },
                  [&host](EngineId id) { host.closeEngine(id, QStringLiteral("tool bar closed")); }}) {}

RezizOdiviToolWindow::RezizOdiviToolWindow(DevHost& host, WindowEvents& events, Actions actions)
    : host_(host), actions_(std::move(actions)) {
  // With context_ as receiver, Qt drops these connections when this object is destroyed.
  QObject::connect(&events, &WindowEvents::relayRequested, &context_,
                   [this](qint64 sender, const QString& command, const QList<qint64>&) {
                     onRelay(sender, command);
                   });
  QObject::connect(&host, &DevHost::engineGone, &context_, [this](qint64 id, const QString&) {
    // Without this reset the next open command would try to show a window that is gone.
    if (id == window_) window_ = 0;
  });
}

void RezizOdiviToolWindow::onRelay(EngineId sender, const QString& command) {
  if (command == QLatin1String("white_board_tool_open_window")) {
    if (window_) {
      actions_.show(window_, true);
      return;
    }
    // The tool bar speaks the language of the meeting window that asks for it.
    const EngineLink* link = host_.engine(sender);
    // A sender the host has no link for gets "zh".
    window_ = actions_.open(kPage, link ? link->info().lang : std::string("zh"));
  } else if (command == QLatin1String("white_board_tool_hide_window")) {
    if (window_) actions_.show(window_, false);
  } else if (command == QLatin1String("white_board_tool_close_window")) {
    if (!window_) return;
    const EngineId closing = window_;
    // Cleared before the close, so an engineGone raised during it finds nothing left to reset.
    window_ = 0;
    actions_.close(closing);
  }
}

}  // namespace devhost
