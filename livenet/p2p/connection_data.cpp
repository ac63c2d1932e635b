// The connection's data path: one packet per send and per received datagram.
#include <cerrno>
#include <new>
#include <sstream>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/frames/control_frame.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/connection.h"
#include "livenet/p2p/port.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace cricket {

namespace {

// The low 48 bits of a connection id carry the node id; the bits above them are masked off before
// it is logged or compared with the remote candidate.
constexpr uint64_t kNodeIdMask = (uint64_t{1} << 48) - 1;

bool IsSessionFrame(const zkrtn::BaseFrame& frame) {
  return frame.type == zkrtn::FRAME_SESSION_UP || frame.type == zkrtn::FRAME_SESSION_DOWN;
}

// The upper half of a session id picks the context, so sessions that differ only in the lower half
// share one pair of rate trackers: 0x0000000500000001 and 0x0000000500000002 both give 5.
uint32_t ContextOf(uint64_t session_id) { return static_cast<uint32_t>(session_id >> 32); }

// The first four and then every hundredth of a run.
bool WorthLogging(int32_t count) { return count <= 4 || count % 100 == 0; }

struct PacketDeleter {
  void operator()(zkrtn::Packet* packet) const { zkrtn::Packet::return_packet(packet); }
};
using PacketPtr = std::unique_ptr<zkrtn::Packet, PacketDeleter>;

// Null stands for both a failed allocation and a packet that came without a buffer, so callers
// have one thing to test.
PacketPtr NewPacket() {
  PacketPtr packet(new (std::nothrow) zkrtn::Packet(Connection::kPacketCapacity));
  if (packet && packet->capacity() == 0) packet.reset();
  return packet;
}

}  // namespace

std::string Connection::FrameListText(uint32_t number,
                                      const std::vector<zkrtn::BaseFrame*>& frames) const {
  std::ostringstream text;
  text << "[node:" << (connection_id_ & kNodeIdMask) << " cid:" << connection_id_
       << " seq:" << number;
  for (const zkrtn::BaseFrame* frame : frames) {
    if (frame) text << " " << frame->toString();
  }
  text << "]";
  return text.str();
}

// Returns 0 once the port has taken the packet, else -1; in both cases the caller must not use its
// frame pointers again.
int Connection::SendZkrtnFrames(std::vector<zkrtn::BaseFrame*> frames, bool feedback_tracked) {
  // Owned from here on, whatever happens.
  std::vector<std::unique_ptr<zkrtn::BaseFrame>> owned;
  // With the room reserved, emplace_back cannot fail while growing and leave a frame that nobody
  // owns.
  owned.reserve(frames.size());
  for (zkrtn::BaseFrame* frame : frames) owned.emplace_back(frame);

  // Tracked and untracked packets are numbered apart, so untracked ones leave no holes in the
  // tracked sequence. The reference makes the increment further down hit the counter chosen here.
  uint32_t& sequence = feedback_tracked ? feedback_seqno_ : seqno_;
  const uint32_t number = sequence;
  // An unwritable connection is counted and logged, but the send goes ahead; the first writable
  // send ends the run.
  if (write_state_ != STATE_WRITABLE) {
    ++unwritable_sends_;
    if (WorthLogging(unwritable_sends_)) {
      RTC_LOG(LS_WARNING) << ToString() << ": send on "
                          << (write_state_ == STATE_WRITE_TIMEOUT ? "inactive" : "unreliable")
                          << " connection. total:" << unwritable_sends_
                          << " this packet:" << FrameListText(number, frames);
    }
  } else {
    unwritable_sends_ = 0;
  }

  const int64_t now = rtc::TimeMillis();
  PacketPtr packet = NewPacket();
  if (!packet) {
    // Nothing can go out and no number is used; the frames go with `owned`.
    last_send_error_ = ENOMEM;
    ++stats_.sent_discarded_packets;
    ++send_failures_;
    if (WorthLogging(send_failures_)) {
      RTC_LOG(LS_ERROR) << ToString() << ": Failed to send " << FrameListText(number, frames)
                        << ", err:" << last_send_error_ << ", total:" << send_failures_;
    }
    return -1;
  }
  packet->set_connection_id(connection_id_);
  packet->set_packet_number(number);
  packet->set_feedback_tracked(feedback_tracked);
  bool any = false;
  for (auto& frame : owned) {
    if (!frame) continue;
    any = true;
    if (IsSessionFrame(*frame)) {
      // Counted before the push, because push_frame may move the frame out of this slot. The rate
      // is therefore that of payload offered for sending.
      const auto& session = static_cast<const zkrtn::SessionFrame&>(*frame);
      context_trackers_[ContextOf(session.session_id)].send_tracker.AddSamplesAtTime(
          now, session.payload_length);
    }
    // A refused frame stays in `owned` and is released with it.
    packet->push_frame(frame);
  }
  if (any && packet->frames.empty()) {
    // Not one frame packs (too long, or a field that does not encode): an empty packet would
    // go out and the send count as done, so nothing is sent and no number is used.
    RTC_LOG(LS_ERROR) << ToString() << ": nothing of " << FrameListText(number, frames)
                      << " fits a packet, not sent";
    return -1;
  }
  // The adapter learns of the packet before the port sends it, so feedback cannot arrive for a
  // number it has not been given. A packet that the port then refuses stays recorded.
  if (feedback_tracked) {
    send_feedback_adapter_->on_sent_packet(
        zkrtn::SentPacket{number, rtc::TimeMicros(), static_cast<uint64_t>(packet->length())});
  }
  // The number is used up before the outcome is known: if the port refuses packet 7, the next one
  // is 8, and the refused one counts both in the total and as discarded.
  ++sequence;
  ++stats_.sent_total_packets;

  rtc::PacketOptions options;
  options.dscp = port_->SocketDscpValue();
  const int sent = port_->SendTo(packet->data(), packet->length(), remote_candidate_.address(),
                                 options, true);
  if (sent <= 0) {
    last_send_error_ = port_->GetError();
    ++stats_.sent_discarded_packets;
    ++send_failures_;
    if (WorthLogging(send_failures_)) {
      // The packet and `owned` still hold every frame of the list.
      RTC_LOG(LS_ERROR) << ToString() << ": Failed to send " << FrameListText(number, frames)
                        << ", err:" << last_send_error_ << ", total:" << send_failures_;
    }
    return -1;
  }
  send_rate_tracker_->AddSamplesAtTime(now, sent);
  // The length of the failure run is read before the reset below. After 10 failures the learned
  // state is kept, after 11 it is forgotten. Failed packet allocations count in the run as well.
  if (send_failures_ > 0) {
    RTC_LOG(LS_WARNING) << ToString() << ": Sending recovered. total lost:" << send_failures_;
    if (send_failures_ > 10) ForgetLearnedState();
  }
  send_failures_ = 0;
  return 0;
}

// Parses one datagram, takes the peer's node id from it, hands its frames out in order and last
// reports a tracked packet to the feedback proxy. Bytes count in the receive rate even if the
// datagram does not parse.
void Connection::OnReadPacket(const char* data, size_t size, int64_t /*packet_time_us*/) {
  const int64_t now = rtc::TimeMillis();
  recv_rate_tracker_->AddSamplesAtTime(now, static_cast<int64_t>(size));

  PacketPtr packet = NewPacket();
  if (!packet) {
    RTC_LOG(LS_ERROR) << ToString() << "[parse packet fail]" << "[get packet from pool fail]";
    return;
  }
  if (packet->parse(reinterpret_cast<const uint8_t*>(data), size) == 0) {
    RTC_LOG(LS_ERROR) << ToString() << "[parse packet fail]" << "[packet size:" << size << "]";
    return;
  }
  if (packet->frames.empty()) {
    RTC_LOG(LS_ERROR) << ToString() << "[parse packet fail]" << "[without valid frame]";
    return;
  }

  const uint64_t connection_id = packet->connection_id;
  const uint32_t number = packet->packet_number;
  const uint64_t node_id = connection_id & kNodeIdMask;
  // A stored id of 0 counts as not known yet. This comes before the frames are handed out, so
  // their handlers find the current id. Local node 12 and peer 34 give the label "12->34".
  if (remote_candidate_.node_id() == 0 || remote_candidate_.node_id() != node_id) {
    remote_candidate_.set_node_id(node_id);
    RTC_LOG(LS_INFO) << ToString() << ": update peer node id" << ", connection id "
                     << connection_id;
    const std::string name =
        std::to_string(port_->local_node_id()) + "->" + std::to_string(node_id);
    feedback_proxy_->node_name = name;
    send_feedback_adapter_->node_name = name;
    recv_feedback_adapter_->node_name = name;
  }

  for (const auto& frame : packet->frames) {
    switch (frame->type) {
      case zkrtn::FRAME_CONTROL: {
        const auto& control = static_cast<const zkrtn::ControlFrame&>(*frame).control_packet;
        const int type = control.rtn_msg.has_type() ? static_cast<int>(control.rtn_msg.type()) : 0;
        if (type == zkrtn::MSG_INBAND_SESSION_CONTROL) {
          OnInbandControl(control);
        } else if (type == zkrtn::MSG_INBAND_SESSION_CONTROL_ACK) {
          OnInbandControlAck(control);
        }
        break;
      }
      case zkrtn::FRAME_FEEDBACK: {
        // The list only borrows the frame, which the packet still owns. The time is passed in
        // microseconds, hence the factor 1000.
        const std::vector<zkrtn::BaseFrame*> one{frame.get()};
        send_feedback_adapter_->on_receive_pkg(one, now * 1000);
        break;
      }
      case zkrtn::FRAME_RTT_REQ:
        OnRttRequest(static_cast<const zkrtn::RttReqFrame&>(*frame), connection_id, number, now);
        break;
      case zkrtn::FRAME_RTT_ACK:
        OnRttResponse(static_cast<const zkrtn::RttAckFrame&>(*frame), connection_id, number,
                      now);
        break;
      case zkrtn::FRAME_ADDRESS_REQ:
        OnAddressRequest();
        break;
      case zkrtn::FRAME_ADDRESS_ACK:
        OnAddressResponse(static_cast<const zkrtn::AddressAckFrame&>(*frame));
        break;
      case zkrtn::FRAME_SESSION_UP:
      case zkrtn::FRAME_SESSION_DOWN:
        OnSessionData(static_cast<const zkrtn::SessionFrame&>(*frame), now);
        break;
      default:
        break;
    }
  }

  // Only packets the sender marked are reported, with the size of the whole datagram. One that
  // failed to parse has returned above and is not reported.
  if (packet->feedback_tracked) {
    zkrtn::FeedbackProxy::ProbePacket probe;
    probe.arrival_time_us = now * 1000;
    probe.size = static_cast<int64_t>(size);
    probe.sequence_number = number;
    probe.has_sequence_number = true;
    feedback_proxy_->incoming_packet(probe);
  }
}

void Connection::OnSessionData(const zkrtn::SessionFrame& frame, int64_t now) {
  last_data_received_ = now;
  update_receiving(now, ping_interval_);
  // The data is handed on before the check below, which just counts and logs, so payload of a
  // closed or unknown session still reaches the listeners. The frame belongs to the packet in
  // OnReadPacket and is gone when that returns.
  SignalReadPacket(this, frame.session_id, frame.offset, frame.payload, frame.payload_length, now);
  context_trackers_[ContextOf(frame.session_id)].recv_tracker.AddSamplesAtTime(
      now, frame.payload_length);
  CheckSessionData(frame);
}

}  // namespace cricket
