// The connection's statistics snapshot and its log description.
#include <cmath>
#include <cstdio>

#include "livenet/p2p/connection.h"
#include "livenet/p2p/port.h"

namespace cricket {

namespace {

char WriteStateLetter(Connection::WriteState state) {
  switch (state) {
    case Connection::STATE_WRITABLE: return 'W';
    case Connection::STATE_WRITE_UNRELIABLE: return 'w';
    case Connection::STATE_WRITE_INIT: return '-';
    case Connection::STATE_WRITE_TIMEOUT: return 'x';
  }
  // Reached only by a value that has no case above.
  return '?';
}

char CheckStateLetter(Connection::CheckState state) {
  switch (state) {
    case Connection::CHECK_WAITING: return 'W';
    case Connection::CHECK_IN_PROGRESS: return 'I';
    case Connection::CHECK_SUCCEEDED: return 'S';
    case Connection::CHECK_FAILED: return 'F';
  }
  return '?';
}

std::string CandidateText(const Candidate& c) {
  return std::to_string(c.node_id()) + ":" + c.type() + ":" + c.protocol() + ":" +
         c.address().ToString();
}

}  // namespace

// Refreshes the member `stats_` in place and returns a copy; fields not assigned here, such as
// `last_rtt_sample`, keep what was stored earlier.
ConnectionInfo Connection::stats() {
  stats_.local_candidate = local_candidate();
  stats_.remote_candidate = remote_candidate_;
  // The address serves as an identity. The returned copy can outlive the connection, so holding it
  // does not make the pointer valid.
  stats_.key = this;
  stats_.writable = write_state_ == STATE_WRITABLE;
  stats_.timeout = write_state_ == STATE_WRITE_TIMEOUT;
  stats_.receiving = receiving_;
  stats_.connected = connected_;
  stats_.state = state_;
  // Rounded to the nearest whole number, where a plain cast would cut 99.9 to 99.
  stats_.recv_bytes_second = static_cast<uint64_t>(std::llround(recv_rate_tracker_->ComputeRate()));
  stats_.recv_total_bytes = static_cast<uint64_t>(recv_rate_tracker_->TotalSampleCount());
  stats_.sent_bytes_second = static_cast<uint64_t>(std::llround(send_rate_tracker_->ComputeRate()));
  stats_.sent_total_bytes = static_cast<uint64_t>(send_rate_tracker_->TotalSampleCount());
  stats_.rtt = static_cast<uint64_t>(ping_histogram_.current_rtt());
  // Only logs read it: the short-term loss in percent.
  stats_.ping_lost_rate = static_cast<int32_t>(ping_lost_histogram_.short_term.loss() * 100.0f);
  // A timed-out connection shows total loss both ways, whatever the last feedback sample said.
  stats_.send_lost_rate = stats_.timeout ? 100 : send_lost_.lost_percent;
  stats_.recv_lost_rate = stats_.timeout ? 100 : recv_lost_.lost_percent;
  // The emptiness test guards `back()`, which is undefined on an empty container; -1 stands for no
  // RTT time to give.
  stats_.rtt_update_ms = ping_histogram_.samples != 0 && !ping_histogram_.buckets.empty()
                             ? ping_histogram_.buckets.back().last_ms
                             : -1;
  return stats_;
}

std::string Connection::ToString() const {
  char id[16];
  // Only the low 32 bits of the address are printed: at most 8 hex digits and the terminator,
  // which fit the 16 bytes.
  std::snprintf(id, sizeof(id), "%x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu));
  std::string text = "Conn[" + std::string(id) + ":" + port_->Network()->ToString() + ":";
  text += CandidateText(local_candidate()) + "->" + CandidateText(remote_candidate_);
  text += "|";
  // A connected, receiving, writable connection whose check succeeded reads `|CRWS|`.
  text += connected_ ? 'C' : '-';
  text += receiving_ ? 'R' : '-';
  text += WriteStateLetter(write_state_);
  text += CheckStateLetter(state_);
  // Reads the sample as last stored; nothing is refreshed here.
  text += "|" + std::to_string(static_cast<uint64_t>(stats_.last_rtt_sample)) + "]";
  return text;
}

}  // namespace cricket
