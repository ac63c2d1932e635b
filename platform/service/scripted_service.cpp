/*
 * Looks up each incoming command by its "superCommand:command" key and runs the script registered
 * for it, which answers through reply() or notify() on this same service. Both end in deliver(),
 * which hands the packet to the installed sink or prints a line to stderr when there is none.
 */
#include "platform/service/scripted_service.h"

#include <cstdio>

namespace service {

std::string commandKey(const std::string& superCommand, const std::string& command) {
  return superCommand + ":" + command;
}

void ScriptedService::on(const std::string& key, Script script) {
  if (script)
    scripts_[key] = std::move(script);
  else
    scripts_.erase(key);
}

void ScriptedService::send(const TcpCommand& command) {
  auto it = scripts_.find(command.key());
  if (it == scripts_.end()) {
    reply(command, kUnknownCommandCode, "unknown command " + command.key(),
          {{"error", "unknown_command"}});
    return;
  }
  // Runs a copy: a script may call on() for its own key, which would otherwise destroy the
  // function while it executes.
  Script script = it->second;
  script(command, *this);
}

void ScriptedService::reply(const TcpCommand& command, int64_t code, std::string body,
                            Heads heads) {
  TcpPacket packet;
  packet.seq = command.seq;
  packet.superCommand = command.superCommand;
  packet.command = command.command;
  packet.version = command.version;
  packet.heads = std::move(heads);
  packet.body = std::move(body);
  packet.code = code;
  deliver(packet);
}

void ScriptedService::notify(TcpPacket packet) {
  packet.notify = true;
  deliver(packet);
}

void ScriptedService::deliver(const TcpPacket& packet) {
  if (sink_)
    sink_(packet);
  else
    std::fprintf(stderr, "scripted service: no receiver for %s\n", packet.key().c_str());
}

}  // namespace service
