/*
 * Registers two event handlers for as long as the object lives: one answers with a fixed flag, the
 * other checks and records a reported style. The flag is settled in the constructor, so later
 * changes to the environment have no effect.
 */
#include "platform/host/main_window_events.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace devhost {

MainWindowEvents::MainWindowEvents(HostApiService& api, std::optional<bool> shareScreenBlocked)
    : api_(api) {
  if (!shareScreenBlocked) {
    const char* text = std::getenv("VELACORD_SHARE_SCREEN_BLOCKED");
    shareScreenBlocked = text && std::strcmp(text, "1") == 0;
  }
  api_.setEventHandler("isShareScreenMsg",
                       [blocked = *shareScreenBlocked](EngineId, const Front2NAMessage&,
                                                       HostApiService::Completion done) {
                         done(channels::EncodableValue(blocked), std::nullopt);
                       });
  api_.setEventHandler("conf_layout_switch", [this](EngineId engine, const Front2NAMessage& m,
                                                    HostApiService::Completion done) {
    const QJsonObject params =
        QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or(""))).object();
    const QJsonValue style = params.value(QStringLiteral("style"));
    // toInteger() gives 0 for a number that is no exact integer, so 2.5 is compared with 0 and
    // refused, while 3.0 passes as 3. Missing or malformed params leave an empty object, whose
    // style is no number either.
    if (!style.isDouble() || style.toDouble() != static_cast<double>(style.toInteger())) {
      done({}, HostApiError{"bad_args", "style must be an integer", {}});
      return;
    }
    layoutSwitches_.push_back(style.toInteger());
    std::fprintf(stderr, "velacord-host: engine %lld switched its window to style %lld\n",
                 static_cast<long long>(engine), static_cast<long long>(style.toInteger()));
    done({}, std::nullopt);
  });
}

MainWindowEvents::~MainWindowEvents() {
  // The layout handler captures this, so it must not stay registered past this point; api_
  // therefore has to outlive this object.
  api_.setEventHandler("isShareScreenMsg", nullptr);
  api_.setEventHandler("conf_layout_switch", nullptr);
}

}  // namespace devhost
