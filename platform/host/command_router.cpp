/*
 * Passes commands from engines to the backend and its packets back to them. A sent command is
 * noted under its seq, so that the reply goes to the engine that sent it, while notifies go to
 * every engine registered for their key. Dropping an engine removes it from both tables.
 */
#include "platform/host/command_router.h"

#include <cstdio>

namespace devhost {

CommandRouter::CommandRouter(service::HostBackend& backend) : backend_(backend) {}

int64_t CommandRouter::nextSeq() {
  do {
    ++lastSeq_;
  } while (pending_.count(lastSeq_) != 0);
  return lastSeq_;
}

void CommandRouter::registerReceiver(EngineId engine, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    // A colon is needed after at least one character: "a:b" passes, "ab" and ":b" do not. The
    // whole list is checked before anything is stored.
    const size_t colon = key.find(':');
    if (key.size() > kMaxKeyLength || colon == std::string::npos || colon == 0)
      throw CommandRejected("receiver key '" + key.substr(0, 64) + "' is not superCommand:command");
  }
  // Holds only the keys new to this engine, and a key listed twice goes in once, so registering
  // again uses up no quota.
  std::set<std::string> fresh;
  for (const auto& key : keys) {
    auto it = receivers_.find(key);
    if (it == receivers_.end() || it->second.count(engine) == 0) fresh.insert(key);
  }
  // All or nothing: a refused list leaves the earlier registration as it was.
  if (keyCount_[engine] + fresh.size() > kMaxKeysPerEngine)
    throw CommandRejected("engine would register more than " + std::to_string(kMaxKeysPerEngine) +
                          " receiver keys");
  for (const auto& key : fresh) receivers_[key].insert(engine);
  keyCount_[engine] += fresh.size();
}

int64_t CommandRouter::sendCommand(EngineId engine, service::TcpCommand command) {
  if (command.superCommand.empty() || command.command.empty())
    throw CommandRejected("command without superCommand or command");
  if (command.seq <= 0) command.seq = nextSeq();
  auto owner = pending_.find(command.seq);
  if (owner != pending_.end() && owner->second != engine)
    throw CommandRejected("seq " + std::to_string(command.seq) +
                          " belongs to a pending command of another engine");
  pending_[command.seq] = engine;
  // After an explicit seq of 40 the next automatic one is 41. Entries over the limit are dropped
  // from the front, and replies to them then match nothing.
  if (command.seq > lastSeq_) lastSeq_ = command.seq;
  while (pending_.size() > kMaxPending) pending_.erase(pending_.begin());
  // Copied first, because the command may be moved into the deferred call.
  const int64_t seq = command.seq;
  if (command.delayInMillis > 0 && defer_) {
    defer_(command.delayInMillis, [this, engine, command = std::move(command)] {
      // The engine may have gone or the entry been dropped during the delay; the command is then
      // not sent.
      auto it = pending_.find(command.seq);
      if (it != pending_.end() && it->second == engine) backend_.send(command);
    });
  } else {
    backend_.send(command);
  }
  return seq;
}

void CommandRouter::onPacket(const service::TcpPacket& packet) {
  if (!delivery_) {
    std::fprintf(stderr, "velacord-host: no delivery for %s\n", packet.key().c_str());
    return;
  }
  if (packet.notify) {
    auto it = receivers_.find(packet.key());
    if (it == receivers_.end() || it->second.empty()) {
      std::fprintf(stderr, "velacord-host: notify %s has no receiver\n", packet.key().c_str());
      return;
    }
    // A copy: delivery may make engines register or go.
    const std::set<EngineId> engines = it->second;
    for (EngineId e : engines) delivery_(e, packet);
    return;
  }
  auto it = pending_.find(packet.seq);
  if (it == pending_.end()) {
    std::fprintf(stderr, "velacord-host: reply %s seq %lld matches no pending command\n",
                 packet.key().c_str(), static_cast<long long>(packet.seq));
    return;
  }
  const EngineId engine = it->second;
  // Erased before delivery, which may send new commands; a second reply with this seq finds no
  // owner.
  pending_.erase(it);
  delivery_(engine, packet);
}

void CommandRouter::dropEngine(EngineId engine) {
  for (auto it = pending_.begin(); it != pending_.end();)
    it = it->second == engine ? pending_.erase(it) : std::next(it);
  for (auto it = receivers_.begin(); it != receivers_.end();) {
    it->second.erase(engine);
    it = it->second.empty() ? receivers_.erase(it) : std::next(it);
  }
  keyCount_.erase(engine);
}

std::vector<EngineId> CommandRouter::receiversOf(const std::string& key) const {
  auto it = receivers_.find(key);
  return it == receivers_.end() ? std::vector<EngineId>{}
                                : std::vector<EngineId>(it->second.begin(), it->second.end());
}

}  // namespace devhost
