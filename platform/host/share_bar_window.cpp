/*
 * Keeps at most one share-bar window and lets it follow the layout switches that reach
 * onLayoutSwitch. A switch to the share style opens the window and records the sender as its
 * owner; a switch away by that owner, or the end of the owner's engine, closes it. The senders at
 * the end wrap their arguments for window_ and hand them to the Actions callbacks, which the first
 * constructor binds to the real host.
 */
#include "platform/host/share_bar_window.h"

#include <QJsonDocument>
#include <cmath>
#include <cstdio>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"
#include "platform/host/tool_bar_events.h"
#include "platform/host/window_events.h"

namespace devhost {

// The callbacks hold references to host, api and windows, so all three must stay alive as long as
// the bar can use them.
ShareBarWindow::ShareBarWindow(DevHost& host, HostApiService& api, WindowEvents& windows,
                               ToolBarEvents& layouts)
    : ShareBarWindow(
          host,
          Actions{[&host](const std::string& page, const std::string& lang) {
                    return host.openWindow(page, lang);
                  },
                  [&host](EngineId id) { host.closeEngine(id, QStringLiteral("screen share ended")); },
                  [&api](EngineId id, const std::string& event, const std::string& params) {
                    api.toFrontMessage(id, NA2FrontMessage{event, params});
                  },
                  [&windows](EngineId id, const std::string& command,
                             const channels::EncodableValue& params) {
                    windows.deliverMeetingCommand(id, command, params);
                  }}) {
  layouts.addLayoutSwitchListener(
      [this](EngineId sender, const std::string& params) { onLayoutSwitch(sender, params); });
}

ShareBarWindow::ShareBarWindow(DevHost& host, Actions actions)
    : host_(host), actions_(std::move(actions)) {
  // With context_ as the receiver the connection ends with this object, so the lambda never runs
  // on a dead one.
  QObject::connect(&host, &DevHost::engineGone, &context_, [this](qint64 id, const QString&) {
    // The bar's own engine has already ended here, so its ids are cleared without asking for it to
    // be closed again.
    if (id == window_) {
      window_ = 0;
      owner_ = 0;
    } else if (id == owner_) {
      close();
    }
  });
}

void ShareBarWindow::onLayoutSwitch(EngineId sender, const std::string& params) {
  const QJsonObject p = QJsonDocument::fromJson(QByteArray::fromStdString(params)).object();
  const QJsonValue style = p.value(QStringLiteral("style"));
  // Text that is not a JSON object has no style and stops here, and so does {"style":"3"}, whose
  // value is a string.
  if (!style.isDouble() || !std::isfinite(style.toDouble())) return;
  if (style.toDouble() != kScreenShareStyle) {
    // Another window that leaves the share style does not close this bar.
    if (sender == owner_) close();
    return;
  }
  if (window_) return;
  // The bar speaks the language of the meeting window that shares.
  const EngineLink* link = host_.engine(sender);
  owner_ = sender;
  window_ = actions_.open(kPage, link ? link->info().lang : std::string("zh"));
}

void ShareBarWindow::close() {
  // The ids are cleared before the action runs, so an engineGone raised from within it matches
  // neither of them.
  const EngineId closing = window_;
  window_ = 0;
  owner_ = 0;
  if (closing) actions_.close(closing);
}

bool ShareBarWindow::showBar(bool enter) {
  if (!window_) return false;
  actions_.message(window_, "conf_show_desktopbar",
                   QJsonDocument(QJsonObject{{"enter", enter}}).toJson(QJsonDocument::Compact).toStdString());
  return true;
}

bool ShareBarWindow::syncState(std::optional<bool> annotateEnable, std::optional<bool> sharePause) {
  if (!window_) return false;
  QJsonObject p;
  // An absent value is left out, not sent as false: syncState(std::nullopt, true) sends
  // {"sharePause":true}.
  if (annotateEnable) p.insert(QStringLiteral("annotateEnable"), *annotateEnable);
  if (sharePause) p.insert(QStringLiteral("sharePause"), *sharePause);
  actions_.message(window_, "conf_desktopbar_state_sync",
                   QJsonDocument(p).toJson(QJsonDocument::Compact).toStdString());
  return true;
}

bool ShareBarWindow::release() {
  if (!window_) return false;
  actions_.command(window_, "release", channels::EncodableValue());
  return true;
}

bool ShareBarWindow::timeChanged(const std::string& confTime) {
  if (!window_) return false;
  actions_.command(window_, "conf_time_changed",
                   channels::EncodableValue(channels::EncodableMap{{"confTime", confTime}}));
  return true;
}

}  // namespace devhost
