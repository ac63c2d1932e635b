#pragma once
// Between the host's TCP records and the scripted service's messages, for the
// tests that lead a scripted host's connection to the scenario world.
#include <cstdint>

#include "app/services/host_api/host_api_records.h"
#include "platform/service/tcp_message.h"

namespace app_testing {

inline service::TcpCommand toTcpCommand(const BaseCommand& c) {
  service::TcpCommand out;
  out.seq = c.seq.value_or(0);
  out.command = c.command.value_or("");
  out.superCommand = c.superCommand.value_or("");
  out.version = c.version.value_or("");
  if (c.commandHead)
    for (const auto& [k, v] : *c.commandHead) out.heads.emplace_back(k, v);
  out.body = c.commandBody.value_or("");
  return out;
}

// A push carries a number only when the service gave it one.
inline BaseResponse toBaseResponse(const service::TcpPacket& p) {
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
  r.code = p.code;
  r.contentLength = static_cast<int64_t>(p.body.size());
  return r;
}

}  // namespace app_testing
