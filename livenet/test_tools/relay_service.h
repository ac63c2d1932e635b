#pragma once
// The relay service's signalling for tests, as a responder of the signal server: it answers
// registrations and keepalives (code 0 or a scripted rejection), gives each registered node
// the test relay as its peer, acknowledges probes, publishes, subscribes and their closes,
// and routes a context through the relay once its publisher (and, unless told otherwise, a
// subscriber) has asked with a probe of the relay: ROUTE_CTRL, then ROUTE_CTRL_NOTIFY.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace livenet_test {

class RelayService {
 public:
  RelayService(uint64_t relay_node_id, std::string relay_address)
      : relay_node_id_(relay_node_id), relay_address_(std::move(relay_address)) {}

  // The signal server's responder.
  std::vector<std::pair<int, std::string>> answer(int connection, const std::string& text);

  // Scripted before use.
  uint32_t register_code = 0;
  bool route_without_subscriber = false;
  // Routes subscribers with no publisher in signalling, for one that talks to the relay alone.
  bool route_without_publisher = false;
  // May change while clients run: how many of the next keepalives are answered with code 9
  // instead of 0.
  std::atomic<int> keepalives_rejected{0};

  struct Counts {
    int registers = 0, keepalives = 0, probes = 0, pubs = 0, subs = 0, unpubs = 0, unsubs = 0;
    int peer_acks = 0, ctrl_acks = 0, notify_acks = 0;
  };
  Counts counts() const;
  // Waits up to `timeout` until the counts satisfy `done`, which the server thread's counting
  // makes true some time after a client has sent; whether they did.
  bool wait_counts(const std::function<bool(const Counts&)>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  struct Party {
    int connection = 0;
    uint64_t node = 0;
    uint64_t session = 0;
    bool probed = false;
    bool routed = false;
  };
  void route(uint32_t context, std::vector<std::pair<int, std::string>>& out);

  uint64_t relay_node_id_;
  std::string relay_address_;
  mutable std::mutex mutex_;
  mutable std::condition_variable counted_;
  Counts counts_;
  std::map<uint64_t, bool> peer_acked_;
  // Per context: a client publishes or subscribes once on each of its networks, each from
  // a node of its own.
  std::map<uint32_t, std::map<uint64_t, Party>> publishers_;
  std::map<uint32_t, std::map<uint64_t, Party>> subscribers_;
};

}  // namespace livenet_test
