#pragma once
// The embedded service: answers the commands it has a script for, pushes
// notifies on request, and answers every other command with an error reply
// (kUnknownCommandCode) instead of making something up.
#include <map>
#include <string>

#include "platform/service/host_backend.h"

namespace service {

inline constexpr int64_t kUnknownCommandCode = 404;

class ScriptedService : public HostBackend {
 public:
  // A script answers one command key; it calls reply() and/or notify().
  using Script = std::function<void(const TcpCommand& command, ScriptedService& service)>;

  void on(const std::string& key, Script script);
  void send(const TcpCommand& command) override;
  void setPacketSink(PacketSink sink) override { sink_ = std::move(sink); }

  // The reply to `command`: same seq, key and version.
  void reply(const TcpCommand& command, int64_t code, std::string body = {}, Heads heads = {});
  void notify(TcpPacket packet);
  // Whether a receiver (the host) takes the packets.
  bool connected() const { return static_cast<bool>(sink_); }

 private:
  void deliver(const TcpPacket& packet);
  std::map<std::string, Script> scripts_;
  PacketSink sink_;
};

}  // namespace service
