#include "platform/host/host_api_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "app/services/host_api/host_api_codec.h"
#include "platform/host/dev_host.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableValue;

class BadArguments : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void replyWith(const channels::BinaryReply& reply, const EncodableValue& result,
               const std::optional<HostApiError>& error) {
  EncodableList envelope;
  if (error) {
    envelope = {EncodableValue(error->code),
                error->message ? EncodableValue(*error->message) : EncodableValue(),
                error->details};
  } else {
    envelope = {result};
  }
  channels::ByteBuffer bytes;
  try {
    bytes = host_api::codec().encode(EncodableValue(std::move(envelope)));
  } catch (const channels::EncodeError& e) {
    bytes = host_api::codec().encode(EncodableValue(EncodableList{
        EncodableValue("encode_error"), EncodableValue(std::string(e.what())), EncodableValue()}));
  }
  reply(bytes.data(), bytes.size());
}

// The single argument of a host-API message, or BadArguments.
EncodableValue argument(const uint8_t* message, size_t size) {
  EncodableValue decoded;
  try {
    decoded = host_api::codec().decode(message, size);
  } catch (const channels::DecodeError& e) {
    throw BadArguments(std::string("undecodable message: ") + e.what());
  }
  const auto* list = decoded.getIf<EncodableList>();
  if (!list || list->empty()) throw BadArguments("the message is not an argument list");
  return (*list)[0];
}

template <typename Record>
Record recordArgument(const uint8_t* message, size_t size, const char* name) {
  EncodableValue value = argument(message, size);
  const Record* record = host_api::unwrap<Record>(value);
  if (!record) throw BadArguments(std::string("argument 0 must be a ") + name);
  return *record;
}

std::vector<std::string> textListArgument(const uint8_t* message, size_t size) {
  EncodableValue value = argument(message, size);
  const auto* list = value.getIf<EncodableList>();
  if (!list) throw BadArguments("argument 0 must be a list of texts");
  std::vector<std::string> out;
  for (const auto& item : *list) {
    const auto* text = item.getIf<std::string>();
    if (!text) throw BadArguments("argument 0 must be a list of texts");
    out.push_back(*text);
  }
  return out;
}

HostApiError badArguments(const std::exception& e) { return {"bad_args", e.what(), {}}; }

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
  if (!p.notify || p.seq != 0) r.seq = p.seq;
  if (!p.contentType.empty()) r.contentType = p.contentType;
  r.code = p.code;
  r.contentLength = static_cast<int64_t>(p.body.size());
  if (p.logId != 0) r.logId = p.logId;
  return r;
}

}  // namespace

HostApiService::HostApiService(DevHost& host) : host_(host) {
  ChannelRegistry& registry = host_.channels();
  registry.setHandler(kToHostMessageChannel, [this](EngineId engine, const uint8_t* m, size_t n,
                                                    channels::BinaryReply reply) {
    Front2NAMessage message;
    try {
      message = recordArgument<Front2NAMessage>(m, n, "Front2NAMessage");
    } catch (const BadArguments& e) {
      replyWith(reply, {}, badArguments(e));
      return;
    }
    toHostMessage(engine, message,
                  [reply](EncodableValue result, std::optional<HostApiError> error) {
                    replyWith(reply, result, error);
                  });
  });
  registry.setHandler(kSendCommandChannel, [this](EngineId engine, const uint8_t* m, size_t n,
                                                  channels::BinaryReply reply) {
    try {
      sendCommand(engine, recordArgument<BaseCommand>(m, n, "BaseCommand"));
      replyWith(reply, {}, std::nullopt);
    } catch (const BadArguments& e) {
      replyWith(reply, {}, badArguments(e));
    } catch (const CommandRejected& e) {
      replyWith(reply, {}, HostApiError{"command_rejected", e.what(), {}});
    }
  });
  registry.setHandler(kRegisterReceiverChannel, [this](EngineId engine, const uint8_t* m, size_t n,
                                                       channels::BinaryReply reply) {
    try {
      registerReceiver(engine, textListArgument(m, n));
      replyWith(reply, {}, std::nullopt);
    } catch (const BadArguments& e) {
      replyWith(reply, {}, badArguments(e));
    } catch (const CommandRejected& e) {
      replyWith(reply, {}, HostApiError{"receiver_rejected", e.what(), {}});
    }
  });
  // The dev host knows no users beyond what later work gives it.
  registry.setHandler(kGetUsersInfoWithChannel,
                      [](EngineId, const uint8_t* m, size_t n, channels::BinaryReply reply) {
                        try {
                          argument(m, n);
                          replyWith(reply, EncodableValue(EncodableList{}), std::nullopt);
                        } catch (const BadArguments& e) {
                          replyWith(reply, {}, badArguments(e));
                        }
                      });

  host_.commands().setDelivery([this](EngineId engine, const service::TcpPacket& packet) {
    onTCPResponse(engine, toBaseResponse(packet));
  });

  setEventHandler("event_get_command_seq",
                  [this](EngineId, const Front2NAMessage&, Completion done) {
                    done(EncodableValue(host_.commands().nextSeq()), std::nullopt);
                  });
  setEventHandler("log_event", [](EngineId engine, const Front2NAMessage& message,
                                  Completion done) {
    QJsonObject line =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.params.value_or(""))).object();
    qCInfo(lcHost).noquote() << QStringLiteral("engine %1 [%2] %3")
                                    .arg(engine)
                                    .arg(line.value(QStringLiteral("log_level")).toString())
                                    .arg(line.value(QStringLiteral("msg")).toString());
    done({}, std::nullopt);
  });
}

HostApiService::~HostApiService() {
  for (const char* channel : {kToHostMessageChannel, kSendCommandChannel, kRegisterReceiverChannel,
                              kGetUsersInfoWithChannel})
    host_.channels().setHandler(channel, nullptr);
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
  if (it == events_.end()) {
    done({}, HostApiError{"unknown_event",
                          "the host has no handler for event '" + message.event.value_or("") + "'",
                          {}});
    return;
  }
  EventHandler handler = it->second;
  handler(engine, message, std::move(done));
}

void HostApiService::sendCommand(EngineId engine, const BaseCommand& command) {
  host_.commands().sendCommand(engine, toTcpCommand(command));
}

void HostApiService::registerReceiver(EngineId engine, const std::vector<std::string>& keys) {
  host_.commands().registerReceiver(engine, keys);
}

void HostApiService::sendToFront(EngineId engine, const char* channel, EncodableValue record,
                                 std::function<void(const EncodableValue&)> done) {
  EngineLink* link = host_.engine(engine);
  if (!link) {
    qCWarning(lcHost) << channel << "for engine" << engine << "dropped: the engine is gone";
    if (done) done({});
    return;
  }
  channels::ByteBuffer bytes = host_api::codec().encode(EncodableValue(EncodableList{record}));
  link->send(channel, bytes.data(), bytes.size(),
             [done = std::move(done)](const uint8_t* data, size_t size) {
               if (!done) return;
               EncodableValue answer;
               try {
                 answer = host_api::codec().decode(data, size);
               } catch (const channels::DecodeError& e) {
                 qCWarning(lcHost) << "undecodable answer from an engine:" << e.what();
               }
               done(answer);
             });
}

void HostApiService::toFrontMessage(EngineId engine, const NA2FrontMessage& message,
                                    std::function<void(const EncodableValue&)> done) {
  sendToFront(engine, kToFrontMessageChannel, host_api::wrap(message), std::move(done));
}

void HostApiService::onTCPResponse(EngineId engine, const BaseResponse& response) {
  sendToFront(engine, kOnTCPResponseChannel, host_api::wrap(response), nullptr);
}

}  // namespace devhost
