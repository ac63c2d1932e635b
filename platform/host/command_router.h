#pragma once
// The host's routing of TCP traffic between engines and the service: sequence
// numbers unique across all engines, each reply to the one engine whose
// command carried its seq, each notify to every engine registered for its key.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/service/host_backend.h"

namespace devhost {

// A command or registration the host will not take (bad key, seq owned by
// another engine, limits exceeded).
class CommandRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandRouter {
 public:
  using Delivery = std::function<void(EngineId engine, const service::TcpPacket& packet)>;
  using Defer = std::function<void(double delayMs, std::function<void()> run)>;

  static constexpr size_t kMaxKeysPerEngine = 4096;
  static constexpr size_t kMaxKeyLength = 256;
  // Commands whose reply never comes are forgotten oldest first beyond this.
  static constexpr size_t kMaxPending = 65536;

  explicit CommandRouter(service::HostBackend& backend);

  // How a packet reaches an engine; set by whoever speaks the engines' channels.
  void setDelivery(Delivery delivery) { delivery_ = std::move(delivery); }
  // How a command's delay is waited out; without one, delayed commands go at once.
  void setDefer(Defer defer) { defer_ = std::move(defer); }

  // The next sequence number; never one that a pending command holds.
  int64_t nextSeq();
  // Adds keys ("superCommand:command") whose notifies go to `engine`.
  void registerReceiver(EngineId engine, const std::vector<std::string>& keys);
  // Hands a command to the service for `engine`; one without seq (<= 0) gets
  // one. The same engine may send a seq again (a retry); another may not.
  int64_t sendCommand(EngineId engine, service::TcpCommand command);
  // A packet from the service.
  void onPacket(const service::TcpPacket& packet);
  // Forgets an engine that has gone: its keys and its pending commands.
  void dropEngine(EngineId engine);

  std::vector<EngineId> receiversOf(const std::string& key) const;
  size_t pendingCommands() const { return pending_.size(); }

 private:
  service::HostBackend& backend_;
  Delivery delivery_;
  Defer defer_;
  int64_t lastSeq_ = 0;
  std::map<int64_t, EngineId> pending_;
  std::map<std::string, std::set<EngineId>> receivers_;
  std::map<EngineId, size_t> keyCount_;
};

}  // namespace devhost
