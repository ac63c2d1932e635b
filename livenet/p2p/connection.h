#pragma once
// The link from one local UDP port to one relay node. This file holds its life (made by the
// port, destroyed through a message to itself) and its receive path: datagrams from the relay
// node's address are parsed, the relay's node id is learnt, feedback frames go to the send
// feedback, session frames are raised to the listener, and tracked packets are recorded for
// the receive feedback.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "livenet/p2p/candidate.h"
#include "platform/rtcbase/rate_tracker.h"
#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/thread.h"

namespace zkrtn {
class FeedbackAdapter;
class FeedbackProxy;
}  // namespace zkrtn

namespace cricket {

class Port;

class CandidatePairInterface {
 public:
  virtual ~CandidatePairInterface() = default;
  virtual const Candidate& local_candidate() const = 0;
  virtual const Candidate& remote_candidate() const = 0;
};

class Connection : public CandidatePairInterface,
                   public rtc::MessageHandler,
                   public sigslot::has_slots {
 public:
  enum { MSG_DELETE = 0 };
  static constexpr size_t kPacketCapacity = 1500;

  // Payload bytes of one context's session frames.
  struct ContextTracker {
    ContextTracker() : send_tracker(100, 30), recv_tracker(100, 30) {}
    rtc::RateTracker send_tracker;
    rtc::RateTracker recv_tracker;
  };

  Connection(Port* port, size_t index, const Candidate& remote);
  ~Connection() override;

  const Candidate& local_candidate() const override;
  const Candidate& remote_candidate() const override { return remote_candidate_; }
  void OnMessage(rtc::Message* msg) override;

  Port* port() const { return port_; }
  // The connection deletes itself on its thread, after raising SignalDestroyed.
  void Destroy();

  // A datagram from the remote candidate's address; the packet time is not used, the
  // connection reads its own clock.
  void OnReadPacket(const char* data, size_t size, int64_t packet_time_us);

  std::string ToString() const;

  const rtc::RateTracker& recv_rate_tracker() const { return recv_rate_tracker_; }
  const std::map<uint32_t, ContextTracker>& context_trackers() const { return context_trackers_; }
  const zkrtn::FeedbackAdapter& send_feedback_adapter() const { return *send_feedback_adapter_; }
  const zkrtn::FeedbackProxy& feedback_proxy() const { return *feedback_proxy_; }

  sigslot::signal<Connection*> SignalDestroyed;
  sigslot::signal<Connection*> SignalReadyToSend;
  // connection, session id, offset, payload (valid during the call), length, receive time ms
  sigslot::signal<Connection*, uint64_t, uint64_t, const uint8_t*, size_t, int64_t>
      SignalReadPacket;

 private:
  Port* port_;
  size_t local_candidate_index_;
  Candidate remote_candidate_;
  rtc::RateTracker recv_rate_tracker_;
  std::map<uint32_t, ContextTracker> context_trackers_;
  std::unique_ptr<zkrtn::FeedbackProxy> feedback_proxy_;
  std::unique_ptr<zkrtn::FeedbackAdapter> send_feedback_adapter_;
  std::unique_ptr<zkrtn::FeedbackAdapter> recv_feedback_adapter_;
};

}  // namespace cricket
