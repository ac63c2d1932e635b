#pragma once
// A relay node for tests, on 127.0.0.1 with a node id of its own, speaking the transport's
// packets: it answers RTT and address requests, pings its clients once a second, acknowledges in-band session controls (and so
// knows each client's sessions), sends feedback for tracked packets, and forwards session-up
// frames of a context to the clients subscribed to it as session-down frames with their own
// session ids. Each direction can drop, duplicate and delay (with jitter, so reorder) datagrams
// by a seeded draw; everything it does is counted. It runs on a thread with a socket server.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "platform/rtcbase/async_packet_socket.h"
#include "platform/rtcbase/repeating_task.h"
#include "platform/rtcbase/thread.h"

namespace zkrtn {
class FeedbackProxy;
class Packet;
}  // namespace zkrtn

namespace livenet_test {

class RelayNode : public sigslot::has_slots {
 public:
  struct Impairment {
    double drop = 0.0;       // fraction dropped
    double duplicate = 0.0;  // fraction sent twice
    int delay_ms = 0;        // base delay
    int jitter_ms = 0;       // plus a uniform draw in [-jitter, +jitter]
  };
  struct Counters {
    std::atomic<uint64_t> received{0};          // datagrams from clients
    std::atomic<uint64_t> dropped_in{0};        // dropped on the way in
    std::atomic<uint64_t> session_frames_in{0};
    std::atomic<uint64_t> session_frames_dropped_in{0};
    std::atomic<uint64_t> session_frames_done{0};  // taken in and forwarded to all
    std::atomic<uint64_t> forwarded{0};         // session-down frames handed out
    std::atomic<uint64_t> dropped_out{0};
    std::atomic<uint64_t> duplicated{0};
    std::atomic<uint64_t> rtt_answers{0};
    std::atomic<uint64_t> control_acks{0};
    std::atomic<uint64_t> feedback_frames{0};
    std::atomic<uint64_t> pings{0};         // the relay's own
    std::atomic<uint64_t> ping_answers{0};
  };

  // Made and used on `thread`, which must have a socket server.
  RelayNode(rtc::Thread* thread, uint64_t node_id, uint32_t seed = 1);
  ~RelayNode() override;

  rtc::SocketAddress address() const;
  uint64_t node_id() const { return node_id_; }
  // Towards the relay (client → relay) and away from it.
  void set_impairment(const Impairment& in, const Impairment& out);
  const Counters& counters() const { return counters_; }
  // Pings (round-trip requests) from `source` go unanswered, until an unset address is given;
  // everything else from there is handled as before.
  void ignore_pings_from(const rtc::IPAddress& source);
  // Session-up frames taken in from `source`, dropped ones not counted.
  uint64_t session_frames_from(const rtc::IPAddress& source) const;
  // Called on the relay's thread with each payload it hands to a subscriber (after the drop
  // draw, before any delay). Set before clients come.
  std::function<void(const uint8_t* payload, size_t length)> on_forwarded;
  // Sessions a client announced, keyed by its address text.
  size_t client_count() const;

 private:
  struct Session {
    int32_t direction = 0;
    uint32_t op = 0;
  };
  struct Client {
    rtc::SocketAddress address;
    std::map<uint64_t, Session> sessions;
    std::unique_ptr<zkrtn::FeedbackProxy> feedback;
    uint32_t seqno = 1;
    int64_t last_ping_us = 0;
  };

  void OnRead(rtc::AsyncPacketSocket*, const char* data, size_t size,
              const rtc::SocketAddress& from, const int64_t&);
  void Handle(const std::vector<uint8_t>& bytes, const rtc::SocketAddress& from);
  // False when the outward drop took the datagram.
  bool Send(Client& client, zkrtn::Packet& packet);
  bool Draw(double fraction);
  int DelayMs(const Impairment& impairment);
  void SendFeedback();

  rtc::Thread* thread_;
  uint64_t node_id_;
  uint64_t connection_id_;
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::map<rtc::SocketAddress, Client> clients_;
  mutable std::mutex mutex_;
  Impairment in_;
  Impairment out_;
  rtc::IPAddress pings_ignored_from_;
  std::map<rtc::IPAddress, uint64_t> session_frames_from_;
  std::mt19937 random_;
  Counters counters_;
  rtc::RepeatingTaskHandle feedback_task_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace livenet_test
