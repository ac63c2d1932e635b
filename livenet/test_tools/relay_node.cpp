/*
 * Plays a relay on a loopback UDP socket: datagrams come in through `OnRead`, pass the inward
 * impairment and reach `Handle`, which answers or forwards each frame; what goes out passes the
 * outward impairment in `Send`. A task repeating every 100 ms adds the relay's pings and feedback.
 * Packet work runs on the relay's thread, which alone changes `clients_`. `mutex_` covers what
 * other threads may set or read meanwhile: the impairments, the ignored address, the client count
 * and the per-source frame counts.
 */
#include "livenet/test_tools/relay_node.h"

#include <chrono>

#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/node.h"
#include "livenet/core/packet/frames/control_frame.h"
#include "livenet/core/packet/frames/feedback_frame.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/basic_packet_socket_factory.h"
#include "platform/rtcbase/rate_tracker.h"
#include "platform/rtcbase/time_utils.h"

namespace livenet_test {

namespace {
constexpr uint32_t kSubscribe = 1;
constexpr uint32_t kOpen = 1;
}  // namespace

// The random 16 bits land in bits 48 to 63 above the node id: id 5 with a draw of 2 gives
// 0x0002000000000005.
RelayNode::RelayNode(rtc::Thread* thread, uint64_t node_id, uint32_t seed)
    : thread_(thread),
      node_id_(node_id),
      connection_id_(node_id | (uint64_t{rtc::CreateRandomId16()} << 48)),
      random_(seed) {
  rtc::BasicPacketSocketFactory factory(thread);
  // Port 0 lets the system pick a free port, so several relays can run side by side; `address()`
  // tells which one it became.
  socket_.reset(factory.CreateUdpSocket(rtc::SocketAddress(rtc::IPAddress(0x7F000001u), 0), 0, 0,
                                        "lo"));
  if (socket_) socket_->SignalReadPacket.connect(this, &RelayNode::OnRead);
  feedback_task_ = rtc::RepeatingTaskHandle::Start(thread_, [this] {
    SendFeedback();
    return rtc::TimeDelta(std::chrono::milliseconds(100));
  });
}

// Clearing the flag turns delayed datagrams still queued on the thread into no-ops; they hold a
// weak pointer to it and would otherwise use a destroyed relay.
RelayNode::~RelayNode() {
  *alive_ = false;
  feedback_task_.Stop();
}

rtc::SocketAddress RelayNode::address() const {
  return socket_ ? socket_->GetLocalAddress() : rtc::SocketAddress();
}

size_t RelayNode::client_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clients_.size();
}

void RelayNode::set_impairment(const Impairment& in, const Impairment& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  in_ = in;
  out_ = out;
}

void RelayNode::ignore_pings_from(const rtc::IPAddress& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  pings_ignored_from_ = source;
}

uint64_t RelayNode::session_frames_from(const rtc::IPAddress& source) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = session_frames_from_.find(source);
  return found == session_frames_from_.end() ? 0 : found->second;
}

bool RelayNode::Draw(double fraction) {
  // A zero fraction uses up no random number, so switching one impairment off leaves the seeded
  // sequence to the others. A fraction of 1 always hits, since the draw stays below 1.
  if (fraction <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < fraction;
}

int RelayNode::DelayMs(const Impairment& impairment) {
  int delay = impairment.delay_ms;
  if (impairment.jitter_ms > 0) {
    delay += std::uniform_int_distribution<int>(-impairment.jitter_ms, impairment.jitter_ms)(random_);
  }
  // A negative sum counts as no delay: a base of 20 with jitter 30 draws from -10 to 50, and -10
  // becomes 0.
  return std::max(delay, 0);
}

void RelayNode::OnRead(rtc::AsyncPacketSocket*, const char* data, size_t size,
                       const rtc::SocketAddress& from, const int64_t&) {
  ++counters_.received;
  Impairment in;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    in = in_;
  }
  if (Draw(in.drop)) {
    ++counters_.dropped_in;
    // The dropped datagram is parsed just to count the session frames lost with it; a result of 0
    // from `parse` means it could not be read.
    zkrtn::Packet packet(1500);
    if (packet.parse(reinterpret_cast<const uint8_t*>(data), size) != 0) {
      for (const auto& frame : packet.frames) {
        if (frame->type == zkrtn::FRAME_SESSION_UP) ++counters_.session_frames_dropped_in;
      }
    }
    return;
  }
  // The copy is needed because a delayed datagram is handled after this callback has returned and
  // `data` may be gone.
  std::vector<uint8_t> bytes(data, data + size);
  const int delay = DelayMs(in);
  if (delay == 0) {
    Handle(bytes, from);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  thread_->PostDelayed(std::chrono::milliseconds(delay), [this, alive, bytes, from] {
    if (alive.lock() && *alive.lock()) Handle(bytes, from);
  });
}

// Stamps the relay's connection id, then draws for drop, for duplication and for the delay of each
// copy, in that order; changing the order changes what a given seed produces. True means the
// datagram was not dropped, though it may still be waiting out its delay.
bool RelayNode::Send(Client& client, zkrtn::Packet& packet) {
  Impairment out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    out = out_;
  }
  packet.set_connection_id(connection_id_);
  std::vector<uint8_t> bytes(packet.data(), packet.data() + packet.length());
  const rtc::SocketAddress to = client.address;
  if (Draw(out.drop)) {
    ++counters_.dropped_out;
    return false;
  }
  const int copies = Draw(out.duplicate) ? 2 : 1;
  if (copies == 2) ++counters_.duplicated;
  for (int i = 0; i < copies; ++i) {
    // Each copy draws its own delay, so with jitter the two can arrive apart or behind later
    // datagrams.
    const int delay = DelayMs(out);
    if (delay == 0) {
      socket_->SendTo(bytes.data(), bytes.size(), to, rtc::PacketOptions());
      continue;
    }
    std::weak_ptr<bool> alive = alive_;
    thread_->PostDelayed(std::chrono::milliseconds(delay), [this, alive, bytes, to] {
      if (alive.lock() && *alive.lock()) {
        socket_->SendTo(bytes.data(), bytes.size(), to, rtc::PacketOptions());
      }
    });
  }
  return true;
}

void RelayNode::Handle(const std::vector<uint8_t>& bytes, const rtc::SocketAddress& from) {
  zkrtn::Packet packet(1500);
  if (packet.parse(bytes.data(), bytes.size()) == 0) return;
  // The lookup needs no lock because insertions happen on this same thread; the insertion below
  // takes it for `client_count()`. Map nodes do not move, so the `Client` reference stays valid as
  // others join.
  auto found = clients_.find(from);
  if (found == clients_.end()) {
    std::lock_guard<std::mutex> lock(mutex_);
    Client client;
    client.address = from;
    client.feedback = std::make_unique<zkrtn::FeedbackProxy>();
    found = clients_.emplace(from, std::move(client)).first;
  }
  Client& client = found->second;
  for (const auto& frame : packet.frames) {
    switch (frame->type) {
      case zkrtn::FRAME_RTT_ACK:
        ++counters_.ping_answers;
        break;
      case zkrtn::FRAME_RTT_REQ: {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // This `break` leaves the switch, so the ping gets no answer while the packet's other
          // frames are still handled.
          if (!pings_ignored_from_.IsNil() && from.ipaddr() == pings_ignored_from_) break;
        }
        zkrtn::Packet answer(1500);
        answer.set_packet_number(packet.packet_number);  // pairs the answer with the ping
        auto ack = std::make_unique<zkrtn::RttAckFrame>();
        ack->timestamp = static_cast<const zkrtn::RttReqFrame&>(*frame).timestamp;
        std::unique_ptr<zkrtn::BaseFrame> owned = std::move(ack);
        answer.push_frame(owned);
        Send(client, answer);
        ++counters_.rtt_answers;
        break;
      }
      case zkrtn::FRAME_ADDRESS_REQ: {
        zkrtn::Packet answer(1500);
        answer.set_packet_number(client.seqno++);
        auto ack = std::make_unique<zkrtn::AddressAckFrame>();
        ack->port = from.port();
        ack->address = from.ipaddr().family() == AF_INET ? from.ipaddr().v4AddressAsHostOrderInteger() : 0;
        std::unique_ptr<zkrtn::BaseFrame> owned = std::move(ack);
        answer.push_frame(owned);
        Send(client, answer);
        break;
      }
      case zkrtn::FRAME_CONTROL: {
        const auto& control = static_cast<const zkrtn::ControlFrame&>(*frame).control_packet;
        const auto* body = dynamic_cast<const zkrtn::SessionControl*>(control.body_msg.get());
        if (!body) break;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          // A later control for the same session overwrites the entry, so one with another `op`
          // than `kOpen` stops the forwarding to it.
          client.sessions[body->proto().session_id()] =
              Session{static_cast<int32_t>(body->proto().direction()), body->proto().op()};
        }
        zkrtn::Node node;
        node.role = 2;
        node.id = node_id_;
        auto ack = std::make_unique<zkrtn::ControlFrame>(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, node);
        ack->control_packet.rtn_msg.set_transaction(control.rtn_msg.transaction());
        auto ackBody = std::make_unique<zkrtn::SessionControlAck>();
        ackBody->proto().set_session_id(body->proto().session_id());
        // The acknowledgement names the relay's side of the session, hence the opposite direction.
        ackBody->proto().set_direction(body->proto().direction() == rtn::SUB ? rtn::PUB : rtn::SUB);
        if (!ack->control_packet.set_msg(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, std::move(ackBody))) break;
        zkrtn::Packet answer(1500);
        answer.set_packet_number(client.seqno++);
        std::unique_ptr<zkrtn::BaseFrame> owned = std::move(ack);
        answer.push_frame(owned);
        Send(client, answer);
        ++counters_.control_acks;
        break;
      }
      case zkrtn::FRAME_SESSION_UP: {
        ++counters_.session_frames_in;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++session_frames_from_[from.ipaddr()];
        }
        const auto& up = static_cast<const zkrtn::SessionFrame&>(*frame);
        // The upper half of a session id is its context: 0x0000000700000002 belongs to context 7,
        // and other clients' sessions are matched on that half alone.
        const uint32_t context = static_cast<uint32_t>(up.session_id >> 32);
        for (auto& [address, other] : clients_) {
          if (&other == &client) continue;
          for (const auto& [session, state] : other.sessions) {
            if (static_cast<uint32_t>(session >> 32) != context ||
                static_cast<uint32_t>(state.direction) != kSubscribe || state.op != kOpen) {
              continue;
            }
            // The payload and offset stay the publisher's, while the session id becomes the
            // subscriber's own.
            std::unique_ptr<zkrtn::BaseFrame> down = zkrtn::SessionFrame::init(
                zkrtn::FRAME_SESSION_DOWN, up.offset, session, up.payload, up.payload_length);
            if (!down) continue;
            zkrtn::Packet out(1500);
            out.set_packet_number(other.seqno++);
            if (!out.push_frame(down)) continue;
            // The callback is skipped when the outward draw took the datagram, but `forwarded`
            // counts it either way.
            if (Send(other, out) && on_forwarded) on_forwarded(up.payload, up.payload_length);
            ++counters_.forwarded;
          }
        }
        // Raised after the loop, so once it equals `session_frames_in` the frames taken in have
        // been offered to their subscribers, though delayed copies may still be pending.
        ++counters_.session_frames_done;
        break;
      }
      default:
        break;
    }
  }
  if (packet.feedback_tracked) {
    zkrtn::FeedbackProxy::ProbePacket probe;
    // The arrival is taken here, after the inward delay has run out, so feedback shows that delay
    // to the client as if the network had caused it.
    probe.arrival_time_us = rtc::TimeMicros();
    probe.size = static_cast<int64_t>(bytes.size());
    probe.sequence_number = packet.packet_number;
    probe.has_sequence_number = true;
    client.feedback->incoming_packet(probe);
  }
}

void RelayNode::SendFeedback() {
  const int64_t now_us = rtc::TimeMicros();
  for (auto& [address, client] : clients_) {
    // The relay's own ping, once a second.
    if (now_us - client.last_ping_us >= 1000000) {
      client.last_ping_us = now_us;
      zkrtn::Packet ping(1500);
      ping.set_packet_number(client.seqno++);
      auto request = std::make_unique<zkrtn::RttReqFrame>();
      request->timestamp = static_cast<uint64_t>(now_us / 1000);
      std::unique_ptr<zkrtn::BaseFrame> owned = std::move(request);
      if (ping.push_frame(owned)) {
        Send(client, ping);
        ++counters_.pings;
      }
    }
    zkrtn::FeedbackProxy& proxy = *client.feedback;
    // Each proxy sets its own interval, but it is checked once per 100 ms tick: an interval of 250
    // ms is served at about 300 ms.
    if (now_us - proxy.last_feedback_us < proxy.interval_us) continue;
    proxy.last_feedback_us = now_us;
    auto frames = proxy.send_periodic_feedbacks();
    if (!frames) continue;
    for (auto& frame : *frames) {
      zkrtn::Packet out(1500);
      out.set_packet_number(client.seqno++);
      std::unique_ptr<zkrtn::BaseFrame> owned = std::move(frame);
      if (!out.push_frame(owned)) continue;
      Send(client, out);
      ++counters_.feedback_frames;
    }
  }
}

}  // namespace livenet_test
