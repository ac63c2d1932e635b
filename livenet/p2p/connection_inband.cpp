// In-band session control: the relay node learns from the connection itself which sessions it
// carries, and answers each control with an acknowledgement.
#include <cinttypes>
#include <cstdio>
#include <new>

#include "livenet/core/node.h"
#include "livenet/core/packet/frames/control_frame.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/p2p/connection.h"
#include "livenet/p2p/port.h"
#include "platform/rtcbase/logging.h"

namespace cricket {

namespace {

// This id marks no session: it is not put into a control, and a received control that names it
// gets no acknowledgement.
constexpr uint64_t kNoSession = ~uint64_t{0};

// Besides logging, this is the transaction text: it goes out with a control, comes back in the
// acknowledgement and is compared with a freshly built one. Two 20-digit ids and three spaces take
// 43 of the 95 usable characters, leaving 52 for the two words; longer text is cut.
std::string ControlText(uint64_t node, uint64_t session, int32_t direction, int32_t op) {
  char text[96];
  std::snprintf(text, sizeof(text), "%" PRIu64 " %s %" PRIu64 " %s", node,
                zkrtn::StreamDirectionText(direction), session, zkrtn::SessionControlOpText(op));
  return text;
}

zkrtn::Node LocalNode(uint64_t id) {
  zkrtn::Node node;
  node.role = 1;
  node.id = id;
  return node;
}

// The first ones of a run and then every 300th.
bool WorthLogging(int32_t count, int32_t limit) { return count < limit || count % 300 == 0; }

}  // namespace

// Brings both maps in line with the full list of sessions. Sessions gone from the list are dropped
// with no control sent, those acknowledged with the same direction and op stay synced, and the
// rest become pending. If 5 is synced as open and the list now says close, 5 leaves the synced map
// and waits for a new acknowledgement.
void Connection::SetCarriedSession(const std::vector<CarriedSession>& sessions, bool* has_open) {
  const auto carried = [&](uint64_t id) {
    for (const auto& session : sessions) {
      if (std::get<0>(session) == id) return true;
    }
    return false;
  };
  for (SessionControls* map : {&synced_session_controls_, &pending_session_controls_}) {
    for (auto it = map->begin(); it != map->end();) {
      // erase returns the next entry, so the loop header must not advance the iterator itself.
      it = carried(it->first) ? std::next(it) : map->erase(it);
    }
  }
  bool open = false;
  std::string syncing;
  std::string synced;
  const uint64_t local = port_->local_node_id();
  for (const auto& [id, direction, op] : sessions) {
    if (op == zkrtn::SESSION_CONTROL_OPEN) open = true;
    const std::string listing = "[" + ControlText(local, id, direction, op) + "]";
    const auto found = synced_session_controls_.find(id);
    if (found != synced_session_controls_.end() && found->second.first == direction &&
        found->second.second == op) {
      synced += listing;
    } else {
      // Overwriting keeps just the newest state to be confirmed. With the erase below, an id is
      // not left in both maps at once.
      pending_session_controls_[id] = {direction, op};
      synced_session_controls_.erase(id);
      syncing += listing;
    }
  }
  if (syncing.empty()) syncing = "[null]";
  if (synced.empty()) synced = "[null]";
  // Logged only when a text changes, so repeated calls with the same state stay quiet.
  if (syncing != last_syncing_text_ || synced != last_synced_text_) {
    last_syncing_text_ = syncing;
    last_synced_text_ = synced;
    RTC_LOG(LS_INFO) << ToString() << "inband control: snapshot syncing" << syncing << " synced"
                     << synced;
  }
  session_control_pending_ = !pending_session_controls_.empty();
  if (has_open) *has_open = open;
}

// Adds control frames for the pending sessions and leaves the map as it is, so a later call
// repeats whatever has not been acknowledged. The caller owns the added raw pointers until it
// passes them on, as to SendZkrtnFrames.
void Connection::AppendSessionControls(std::vector<zkrtn::BaseFrame*>& frames) const {
  const uint64_t local = port_->local_node_id();
  for (const auto& [id, control] : pending_session_controls_) {
    if (id == kNoSession) continue;
    auto* frame = new (std::nothrow) zkrtn::ControlFrame(zkrtn::MSG_INBAND_SESSION_CONTROL,
                                                        LocalNode(local));
    if (!frame) continue;
    auto body = std::make_unique<zkrtn::SessionControl>();
    body->proto().set_direction(static_cast<rtn::Direction>(control.first));
    body->proto().set_session_id(id);
    body->proto().set_op(static_cast<uint32_t>(control.second));
    frame->control_packet.rtn_msg.set_transaction(
        ControlText(local, id, control.first, control.second));
    // The frame is not in the list yet, so it is deleted here; the other sessions still get their
    // turn.
    if (!frame->control_packet.set_msg(zkrtn::MSG_INBAND_SESSION_CONTROL, std::move(body))) {
      delete frame;
      continue;
    }
    frames.push_back(frame);
  }
}

void Connection::OnInbandControlAck(const zkrtn::ControlPacket& packet) {
  const uint64_t local = port_->local_node_id();
  if (packet.node.id == local) {
    RTC_LOG(LS_ERROR) << ToString() << "inband control: Received self control ack. "
                      << packet.to_string();
    return;
  }
  RTC_LOG(LS_INFO) << ToString() << "inband control: Received INBAND_SESSION_CONTROL_ACK "
                   << packet.to_string();
  const auto* ack = dynamic_cast<const zkrtn::SessionControlAck*>(packet.body_msg.get());
  if (ack) {
    const uint64_t id = ack->proto().session_id();
    // A repeated acknowledgement, or one for a session dropped meanwhile, finds nothing here and
    // leaves the maps alone.
    const auto pending = pending_session_controls_.find(id);
    if (pending != pending_session_controls_.end()) {
      // The transaction must match the state that is pending now. If open was sent and the session
      // has since turned to close, the late answer to open has a different text and close stays
      // pending.
      const std::string expected =
          ControlText(local, id, pending->second.first, pending->second.second);
      const std::string& received = packet.rtn_msg.transaction();
      if (expected == received) {
        RTC_LOG(LS_INFO) << ToString() << "inband control: synced " << expected;
        // Copied before the erase, which invalidates `pending`.
        synced_session_controls_[id] = pending->second;
        pending_session_controls_.erase(pending);
      } else {
        RTC_LOG(LS_ERROR) << ToString() << "inband control: transaction unmatch. expected:"
                          << expected << " received:" << received;
      }
    }
  }
  if (pending_session_controls_.empty()) {
    RTC_LOG(LS_INFO) << ToString() << "inband control: all synced!";
    session_control_pending_ = false;
  }
}

// Answers a peer's control and leaves the local maps alone. A repeated control is answered again,
// since the earlier answer may have been lost.
void Connection::OnInbandControl(const zkrtn::ControlPacket& packet) {
  const uint64_t local = port_->local_node_id();
  if (packet.node.id == local) {
    RTC_LOG(LS_ERROR) << ToString() << "inband control: Received self control. "
                      << packet.to_string();
    return;
  }
  RTC_LOG(LS_INFO) << ToString() << "inband control: Received INBAND_SESSION_CONTROL "
                   << packet.to_string();
  const auto* control = dynamic_cast<const zkrtn::SessionControl*>(packet.body_msg.get());
  if (!control || control->proto().session_id() == kNoSession) return;
  auto* frame = new (std::nothrow) zkrtn::ControlFrame(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK,
                                                      LocalNode(local));
  if (!frame) return;
  auto body = std::make_unique<zkrtn::SessionControlAck>();
  body->proto().set_session_id(control->proto().session_id());
  // The answer names the direction from this side: SUB becomes PUB, and anything else becomes SUB.
  body->proto().set_direction(control->proto().direction() == rtn::SUB ? rtn::PUB : rtn::SUB);
  frame->control_packet.rtn_msg.set_transaction(packet.rtn_msg.transaction());
  if (!frame->control_packet.set_msg(zkrtn::MSG_INBAND_SESSION_CONTROL_ACK, std::move(body))) {
    delete frame;
    return;
  }
  // The result is not used: if the answer is lost, a peer that works like AppendSessionControls
  // repeats its control.
  SendZkrtnFrames({frame}, false);
}

// Counts and logs data that does not fit the controls; it drops nothing. A session that is just
// pending is neither closed nor unknown, so data arriving ahead of the acknowledgement is not
// reported.
void Connection::CheckSessionData(const zkrtn::SessionFrame& frame) {
  const uint64_t id = frame.session_id;
  const auto synced = synced_session_controls_.find(id);
  const auto pending = pending_session_controls_.find(id);
  // Counted as closed is the close value itself; other values only print as "close".
  const bool pending_close = pending != pending_session_controls_.end() &&
                             pending->second.second == zkrtn::SESSION_CONTROL_CLOSE;
  if (synced != synced_session_controls_.end() &&
      synced->second.second == zkrtn::SESSION_CONTROL_CLOSE && !pending_close) {
    ++closed_context_recvs_;
    // With a limit of 4, totals 1 to 3 are logged, then 300, 600 and so on.
    if (WorthLogging(closed_context_recvs_, closed_context_log_limit_)) {
      RTC_LOG(LS_ERROR) << ToString() << ": received on inband control closed:"
                        << frame.toString() << " total:" << closed_context_recvs_;
    }
  }
  if (synced == synced_session_controls_.end() && pending == pending_session_controls_.end()) {
    ++unknown_context_recvs_;
    if (WorthLogging(unknown_context_recvs_, unknown_context_log_limit_)) {
      RTC_LOG(LS_ERROR) << ToString() << ": received on inband control unknown:"
                        << frame.toString() << " total:" << unknown_context_recvs_;
    }
  }
}

}  // namespace cricket
