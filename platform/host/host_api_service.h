#pragma once
// What the host answers on the Api2Host channels (messages, TCP commands,
// receiver registration) and what it pushes on Api2Front (messages, TCP
// replies and notifies). The domain_module plugin speaks the channels; this
// is the host behind it.
//
// toHostMessage events are answered from a table: each event name has a
// handler. Until a handler is set for it, an event is answered with the
// error code "unknown_event". Built in: "event_get_command_seq" (the next
// sequence number, unique across engines) and "log_event" (written to the
// host's log).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"
#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class DomainModuleHost;

inline constexpr const char* kToHostMessageChannel = "dev.front.hostapi.Api2Host.toHostMessage";
inline constexpr const char* kSendCommandChannel = "dev.front.hostapi.Api2Host.sendCommand";
inline constexpr const char* kRegisterReceiverChannel =
    "dev.front.hostapi.Api2Host.registerReceiver";
inline constexpr const char* kGetUsersInfoWithChannel =
    "dev.front.hostapi.Api2Host.getUsersInfoWith";
inline constexpr const char* kToFrontMessageChannel = "dev.front.hostapi.Api2Front.toFrontMessage";
inline constexpr const char* kOnTCPResponseChannel = "dev.front.hostapi.Api2Front.onTCPResponse";

// The error triple of a failed host-API call.
struct HostApiError {
  std::string code;
  std::optional<std::string> message;
  channels::EncodableValue details;
};

class HostApiService {
 public:
  // Called once, with a result or an error.
  using Completion =
      std::function<void(channels::EncodableValue result, std::optional<HostApiError> error)>;
  using EventHandler =
      std::function<void(EngineId engine, const Front2NAMessage& message, Completion done)>;

  // Serves the host-API channels of every engine through the domain_module
  // plugin (HostSettings::domainModule) and delivers the host's TCP traffic
  // through its Api2Front. Throws DomainModuleLoadError when the plugin
  // cannot be loaded.
  explicit HostApiService(DevHost& host);
  ~HostApiService();

  // Sets (or, empty, removes) the handler of one toHostMessage event.
  void setEventHandler(const std::string& event, EventHandler handler);

  void toHostMessage(EngineId engine, const Front2NAMessage& message, Completion done);
  // Throws CommandRejected for a command the host will not take.
  void sendCommand(EngineId engine, const BaseCommand& command);
  void registerReceiver(EngineId engine, const std::vector<std::string>& keys);

  // Host to engine. `done` gets the app's answer, null when it gave none.
  void toFrontMessage(EngineId engine, const NA2FrontMessage& message,
                      std::function<void(const channels::EncodableValue&)> done = nullptr);
  void onTCPResponse(EngineId engine, const BaseResponse& response);
  // A meeting command for the engine's meeting window; `params` is a map or null (anything else
  // throws std::invalid_argument). The app answers nothing.
  void toFrontCommand(EngineId engine, const std::string& command,
                      const channels::EncodableValue& params);

 private:
  DevHost& host_;
  std::unique_ptr<DomainModuleHost> plugin_;
  std::map<std::string, EventHandler> events_;
};

}  // namespace devhost
