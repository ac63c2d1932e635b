#include "livenet/p2p/connection.h"

#include <new>
#include <vector>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"
#include "livenet/p2p/port.h"
#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace cricket {

namespace {
constexpr uint64_t kNodeIdMask = (uint64_t{1} << 48) - 1;
}

Connection::Connection(Port* port, size_t index, const Candidate& remote)
    : port_(port),
      local_candidate_index_(index),
      remote_candidate_(remote),
      recv_rate_tracker_(100, 30),
      feedback_proxy_(std::make_unique<zkrtn::FeedbackProxy>()),
      send_feedback_adapter_(std::make_unique<zkrtn::FeedbackAdapter>()),
      recv_feedback_adapter_(std::make_unique<zkrtn::FeedbackAdapter>()) {}

Connection::~Connection() { port_->thread()->Clear(this); }

const Candidate& Connection::local_candidate() const {
  return port_->Candidates()[local_candidate_index_];
}

void Connection::Destroy() { port_->thread()->Post(this, MSG_DELETE); }

void Connection::OnMessage(rtc::Message* msg) {
  delete msg->pdata;
  if (msg->message_id != MSG_DELETE) return;
  SignalDestroyed(this);
  delete this;
}

std::string Connection::ToString() const {
  return "Conn[" + port_->ToString() + "->" + remote_candidate_.ToString() + "]";
}

void Connection::OnReadPacket(const char* data, size_t size, int64_t /*packet_time_us*/) {
  const int64_t now = rtc::TimeMillis();
  recv_rate_tracker_.AddSamplesAtTime(now, static_cast<int64_t>(size));

  std::unique_ptr<zkrtn::Packet> packet(new (std::nothrow) zkrtn::Packet(kPacketCapacity));
  if (!packet || packet->capacity() == 0) {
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

  const uint64_t node_id = packet->connection_id & kNodeIdMask;
  if (remote_candidate_.node_id() == 0 || remote_candidate_.node_id() != node_id) {
    remote_candidate_.set_node_id(node_id);
    RTC_LOG(LS_INFO) << ToString() << ": update peer node id" << ", connection id "
                     << packet->connection_id;
    const std::string name =
        std::to_string(port_->local_node_id()) + "->" + std::to_string(node_id);
    feedback_proxy_->node_name = name;
    send_feedback_adapter_->node_name = name;
    recv_feedback_adapter_->node_name = name;
  }

  for (const auto& frame : packet->frames) {
    switch (frame->type) {
      case zkrtn::FRAME_FEEDBACK: {
        const std::vector<zkrtn::BaseFrame*> one{frame.get()};
        send_feedback_adapter_->on_receive_pkg(one, now * 1000);
        break;
      }
      case zkrtn::FRAME_SESSION_UP:
      case zkrtn::FRAME_SESSION_DOWN: {
        const auto& session = static_cast<const zkrtn::SessionFrame&>(*frame);
        SignalReadPacket(this, session.session_id, session.offset, session.payload,
                         session.payload_length, now);
        context_trackers_[static_cast<uint32_t>(session.session_id >> 32)]
            .recv_tracker.AddSamplesAtTime(now, session.payload_length);
        break;
      }
      default:
        break;
    }
  }

  if (packet->feedback_tracked) {
    zkrtn::FeedbackProxy::ProbePacket probe;
    probe.arrival_time_us = now * 1000;
    probe.size = static_cast<int64_t>(size);
    probe.sequence_number = packet->packet_number;
    probe.has_sequence_number = true;
    feedback_proxy_->incoming_packet(probe);
  }
}

}  // namespace cricket
