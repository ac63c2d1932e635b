#pragma once
// The control-link end of the dev host's receiver box: the casting window
// links to its main box's address on the configured port, so this end
// listens beside the receiver box with a key of its own, made at start and
// handed to the engines through the service's configuration (never printed).
// It greets nothing, answers the grant of remote input with its start, and
// can ask for remote input when the window says hello.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class LinkTestBox;

namespace service {
class DynamicConfig;
}

namespace devhost {

class CastLinkBoxStandin {
 public:
  // The configuration keys the casting window reads.
  static constexpr char kPortKey[] = ":tvbox_setting/uibc_tcp_server/port";
  static constexpr char kKeyKey[] = ":tvbox_setting/uibc_tcp_server/sk";

  // Listens on `host` (a loopback address) at a free port and puts the port
  // and a fresh key into `config`. Throws std::runtime_error when it cannot
  // listen.
  CastLinkBoxStandin(const std::string& host, service::DynamicConfig& config);
  ~CastLinkBoxStandin();
  CastLinkBoxStandin(const CastLinkBoxStandin&) = delete;
  CastLinkBoxStandin& operator=(const CastLinkBoxStandin&) = delete;

  uint16_t port() const;
  // The inner messages the window sent, in order ("action" of each).
  std::vector<std::string> actions() const;

  // From now on a hello is answered with the box's request for remote input
  // under `name`; once granted, the box starts it and sends `event` (a
  // "generic_event" input record) as its first input.
  void askForRemoteInput(std::string name, nlohmann::ordered_json event);
  // Called for every message read, with its action.
  std::function<void(const std::string&)> onAction;

 private:
  void answer(const nlohmann::ordered_json& message);

  std::unique_ptr<LinkTestBox> box_;
  std::string askName_;
  nlohmann::ordered_json firstEvent_;
};

}  // namespace devhost
