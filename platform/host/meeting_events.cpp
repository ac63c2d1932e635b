/*
 * Registers the host's handlers for the meeting engine's requests; each completes its request
 * without an error, with a value or with none. The member picker works in two steps: it completes
 * the request first and then sends the pick as a message of its own. The handlers keep no state
 * between calls, but the picker's holds pointers to the API service and the scenario world, so
 * both must last as long as it can be called.
 */
#include "platform/host/meeting_events.h"

#include <QDir>
#include <QLoggingCategory>
#include <nlohmann/json.hpp>

#include <set>

#include "platform/host/dev_host.h"
#include "platform/host/log_excerpt.h"
#include "platform/service/scenario_world.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// The host's member picker here: the first colleague after the user whom the
// meeting does not hold yet.
Json pickedMembers(const Json& request, int64_t self) {
  // Entries without an integer "imid" are passed over, so one odd entry does not spoil the
  // request.
  std::set<int64_t> held;
  const auto added = request.is_object() ? request.find("added_members") : request.end();
  if (added != request.end() && added->is_array()) {
    for (const Json& m : *added)
      if (m.is_object() && m.contains("imid") && m["imid"].is_number_integer())
        held.insert(m["imid"].get<int64_t>());
  }
  // The search starts above the user, who is therefore never picked: for user 10001 with 10002 and
  // 10003 held, it stops at 10004.
  int64_t uid = self + 1;
  while (held.count(uid)) ++uid;
  return Json::array({Json{{"imid", uid}}});
}

}  // namespace

void installMeetingEvents(HostApiService& api, DevHost& host) {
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
  // The path is copied into the handler, which then needs nothing from `host` when it runs.
  const std::string records = host.paths().data + "/voip_records";
  api.setEventHandler("event_feedback_record_file_path",
                      [records](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        // mkpath also makes missing parent folders and accepts one that exists, so
                        // repeated requests do no harm.
                        QDir().mkpath(QString::fromStdString(records));
                        done(channels::EncodableValue(records), std::nullopt);
                      });
  // The embedded service has no server records of its own; the media engine
  // goes on with its built-in addresses.
  api.setEventHandler("fetch_dns_service_hosts",
                      [](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        done({}, std::nullopt);
                      });
  // The picker closes at once with its pick, as the host's does once the user
  // has chosen.
  HostApiService* service = &api;
  // Null when the backend is another kind of service; the picker then takes 10001 as the user, and
  // its first pick is 10002.
  auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend());
  api.setEventHandler("add_member_event", [service, world](EngineId engine,
                                                           const Front2NAMessage& message,
                                                           HostApiService::Completion done) {
    done({}, std::nullopt);
    // With exceptions off, broken JSON yields a discarded value that is no object, so the reply
    // falls back to "meeting" and the first colleague.
    const Json request = Json::parse(message.params.value_or(""), nullptr, false);
    // The request's own "biz_type" is echoed back. For user 10001 and a request holding 10002,
    // "data" becomes [{"imid":10003}].
    const Json reply{{"biz_type", request.is_object() ? request.value("biz_type", Json("meeting"))
                                                      : Json("meeting")},
                     {"data", pickedMembers(request, world ? world->hostUid() : 10001)}};
    service->toFrontMessage(engine, NA2FrontMessage{"add_member_reply", reply.dump()});
  });
  // The host opens its feedback page for the meeting the window names; here
  // the page is this line of the host's log.
  api.setEventHandler("feedback", [](EngineId engine, const Front2NAMessage& message,
                                     HostApiService::Completion done) {
    const Json request = Json::parse(message.params.value_or(""), nullptr, false);
    const Json* info = request.is_object() && request.contains("feedback_info")
                           ? &request["feedback_info"]
                           : nullptr;
    // dump() gives JSON text, so a number prints bare, a text keeps its quotes, and a missing
    // field prints as null.
    const auto field = [info](const char* key) {
      return info && info->is_object() && info->contains(key) ? (*info)[key].dump() : "null";
    };
    // The cid and the trace are filled in by one arg call, so a percent sign inside the cid cannot
    // be taken for the trace's place marker.
    qCInfo(lcHost).noquote() << QStringLiteral("engine %1 opens the feedback page: cid %2 trace %3")
                                    .arg(engine)
                                    .arg(QString::fromStdString(field("cid")),
                                         QString::fromStdString(field("trace_id")));
    done({}, std::nullopt);
  });
  api.setEventHandler("event_feedback_system_info",
                      [](EngineId, const Front2NAMessage&, HostApiService::Completion done) {
                        // An empty JSON object as text, not a null value, so a receiver that
                        // parses it gets an object.
                        done(channels::EncodableValue("{}"), std::nullopt);
                      });
}

}  // namespace devhost
