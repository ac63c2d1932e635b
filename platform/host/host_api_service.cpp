/*
 * Stands between the domain_module plugin and the host's TCP commands, converting the records of
 * one side into those of the other. Calls from the app arrive with their engine's id and go to the
 * command side or to the handler table. Traffic to the app looks up the engine's front in the
 * plugin at the moment of sending and is dropped with a warning when there is none. The
 * constructor hooks the command side's delivery to this object, and the destructor unhooks it.
 */
#include "platform/host/host_api_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <stdexcept>

#include "platform/host/dev_host.h"
#include "platform/host/domain_module_host.h"
#include "platform/host/log_excerpt.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableValue;

// Fields the app left out become 0 or empty, so from here on an absent `seq` and a `seq` of 0 look
// the same.
service::TcpCommand toTcpCommand(const BaseCommand& c) {
  service::TcpCommand out;
  out.seq = c.seq.value_or(0);
  out.command = c.command.value_or("");
  out.superCommand = c.superCommand.value_or("");
  out.version = c.version.value_or("");
  if (c.commandHead)
    for (const auto& [k, v] : *c.commandHead) out.heads.emplace_back(k, v);
  out.body = c.commandBody.value_or("");
  out.delayInMillis = c.delayInMillis.value_or(0);
  out.timeoutInMillis = c.timeoutInMillis.value_or(0);
  return out;
}

// The reverse keeps the difference where it can: several fields are set only when the packet has
// something to say, so the app sees them as absent rather than as empty.
BaseResponse toBaseResponse(const service::TcpPacket& p) {
  BaseResponse r;
  HeadMap heads;
  for (const auto& [k, v] : p.heads) heads.set(k, v);
  r.responseHead = std::move(heads);
  r.superCommand = p.superCommand;
  r.command = p.command;
  r.commandBody = p.body;
  if (p.notify) r.type = "N";
  r.version = p.version;
  // A reply carries its number even when it is 0. A notify carries one only when it is not 0: a
  // notify with 7 gives 7, one with 0 leaves `seq` unset.
  if (!p.notify || p.seq != 0) r.seq = p.seq;
  if (!p.contentType.empty()) r.contentType = p.contentType;
  r.code = p.code;
  // Counted in bytes, not characters: a body of one two-byte UTF-8 letter gives 2.
  r.contentLength = static_cast<int64_t>(p.body.size());
  if (p.logId != 0) r.logId = p.logId;
  return r;
}

}  // namespace

// The plugin host gets *this before `events_` is constructed, so its constructor may keep the
// reference but must not pass a message on to it.
HostApiService::HostApiService(DevHost& host)
    : host_(host),
      plugin_(std::make_unique<DomainModuleHost>(host, *this, host.settings().domainModule)) {
  host_.commands().setDelivery([this](EngineId engine, const service::TcpPacket& packet) {
    onTCPResponse(engine, toBaseResponse(packet));
  });

  setEventHandler("event_get_command_seq",
                  [this](EngineId, const Front2NAMessage&, Completion done) {
                    done(EncodableValue(host_.commands().nextSeq()), std::nullopt);
                  });
  setEventHandler("log_event", [](EngineId engine, const Front2NAMessage& message,
                                  Completion done) {
    // Missing or malformed JSON parses to an empty object, so a bad log line is written with empty
    // fields and the app still gets a plain completion.
    QJsonObject line =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.params.value_or(""))).object();
    qCInfo(lcHost).noquote() << QStringLiteral("engine %1 [%2] %3")
                                    .arg(engine)
                                    .arg(line.value(QStringLiteral("log_level")).toString())
                                    .arg(logExcerpt(line.value(QStringLiteral("msg")).toString()));
    done({}, std::nullopt);
  });
}

HostApiService::~HostApiService() {
  plugin_.reset();
  // The delivery callback captures `this`; left in place, it would be called on a destroyed
  // object.
  host_.commands().setDelivery(nullptr);
}

void HostApiService::setEventHandler(const std::string& event, EventHandler handler) {
  if (handler)
    events_[event] = std::move(handler);
  else
    events_.erase(event);
}

void HostApiService::toHostMessage(EngineId engine, const Front2NAMessage& message,
                                   Completion done) {
  auto it = events_.find(message.event.value_or(""));
  // A message without an event name is looked up as "" and normally ends here too. The error is
  // handed to `done` before this returns.
  if (it == events_.end()) {
    done({}, HostApiError{"unknown_event",
                          "the host has no handler for event '" + message.event.value_or("") + "'",
                          {}});
    return;
  }
  // The handler is copied out of the table because it may replace or remove its own entry through
  // setEventHandler while it runs, which would destroy the function being executed.
  EventHandler handler = it->second;
  handler(engine, message, std::move(done));
}

void HostApiService::sendCommand(EngineId engine, const BaseCommand& command) {
  host_.commands().sendCommand(engine, toTcpCommand(command));
}

void HostApiService::registerReceiver(EngineId engine, const std::vector<std::string>& keys) {
  host_.commands().registerReceiver(engine, keys);
}

void HostApiService::toFrontMessage(EngineId engine, const NA2FrontMessage& message,
                                    std::function<void(const EncodableValue&)> done) {
  domain_module::Api2Front* front = plugin_->front(engine);
  if (!front) {
    qCWarning(lcHost) << "toFrontMessage for engine" << engine << "dropped: the engine is gone";
    if (done) done({});
    return;
  }
  // The callback captures the engine's id and `done` but not `this`, so an answer does not need
  // the service to be still there. After an error `done` is called as well, with whatever `reply`
  // holds.
  front->toFrontMessage(&message, [engine, done = std::move(done)](
                                      const EncodableValue& reply,
                                      const std::optional<channels::MethodError>& error) {
    if (error)
      qCWarning(lcHost) << "engine" << engine << "answered toFrontMessage with garbage:"
                        << error->message.value_or("").c_str();
    if (done) done(reply);
  });
}

void HostApiService::onTCPResponse(EngineId engine, const BaseResponse& response) {
  domain_module::Api2Front* front = plugin_->front(engine);
  if (!front) {
    qCWarning(lcHost) << "onTCPResponse for engine" << engine << "dropped: the engine is gone";
    return;
  }
  front->onTCPResponse(&response, nullptr);
}

void HostApiService::toFrontCommand(EngineId engine, const std::string& command,
                                    const EncodableValue& params) {
  // The parameters are checked before the engine is looked up, so a wrong type throws even when
  // the engine is gone. For null, `map` stays a null pointer and is passed on as such.
  const auto* map = params.getIf<channels::EncodableMap>();
  if (!map && !params.isNull())
    throw std::invalid_argument("the meeting command '" + command + "' takes a map or null");
  domain_module::ZelkMeetingMainFrontApi* front = plugin_->meetingFront(engine);
  if (!front) {
    qCWarning(lcHost) << "toFrontCommand" << command.c_str() << "for engine" << engine
                      << "dropped: no such engine is connected";
    return;
  }
  front->toFrontCommand(&command, map, nullptr);
}

}  // namespace devhost
