#include "platform/host/meeting_events.h"

#include <QDir>
#include <QLoggingCategory>

#include "platform/host/dev_host.h"
#include "platform/host/log_excerpt.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {

void installMeetingEvents(HostApiService& api, const DevHost& host) {
  api.setEventHandler("conference_status_changed",
                      [](EngineId engine, const Front2NAMessage& message,
                         HostApiService::Completion done) {
                        qCInfo(lcHost).noquote()
                            << QStringLiteral("engine %1 conference status %2")
                                   .arg(engine)
                                   .arg(logExcerpt(
                                       QString::fromStdString(message.params.value_or(""))));
                        done({}, std::nullopt);
                      });
  const std::string records = host.paths().data + "/voip_records";
  api.setEventHandler("event_feedback_record_file_path",
                      [records](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        QDir().mkpath(QString::fromStdString(records));
                        done(channels::EncodableValue(records), std::nullopt);
                      });
  // The embedded service has no server records of its own; the media engine
  // goes on with its built-in addresses.
  api.setEventHandler("fetch_dns_service_hosts",
                      [](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        done({}, std::nullopt);
                      });
  api.setEventHandler("event_feedback_system_info",
                      [](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        done(channels::EncodableValue("{}"), std::nullopt);
                      });
}

}  // namespace devhost
