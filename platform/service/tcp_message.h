#pragma once
// What travels on the host's long-lived TCP connection to the service: the
// commands engines hand to the host, and the replies and notifies that come
// back. The host converts them from and to the host-API records.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace service {

using Heads = std::vector<std::pair<std::string, std::string>>;

// "superCommand:command", the key receivers register for.
std::string commandKey(const std::string& superCommand, const std::string& command);

struct TcpCommand {
  int64_t seq = 0;
  std::string superCommand;
  std::string command;
  std::string version;
  Heads heads;
  std::string body;
  double timeoutInMillis = 0;
  double delayInMillis = 0;
  std::string key() const { return commandKey(superCommand, command); }
};

struct TcpPacket {
  bool notify = false;  // a push of the service rather than a reply
  int64_t seq = 0;      // of the command answered; pushes carry none
  std::string superCommand;
  std::string command;
  std::string version;
  Heads heads;
  std::string body;
  std::string contentType;
  int64_t code = 0;
  int64_t logId = 0;
  std::string key() const { return commandKey(superCommand, command); }
};

}  // namespace service
