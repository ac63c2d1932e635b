#pragma once
// The sending side of the loss feedback: remembers the tracked packets sent, matches the
// feedback frames that come back against them, and estimates the path's loss from the recent
// outcomes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "livenet/core/feedback/sequence_unwrapper.h"
#include "livenet/core/packet/frames/base_frame.h"

namespace zkrtn {

class FeedbackFrame;
class Packet;

struct SentPacket {
  uint32_t packet_number = 0;
  int64_t send_time_us = 0;
  uint64_t size = 0;
};

struct PacketFeedback {
  int64_t created_us = 0;
  int64_t sequence_number = 0;
  int64_t send_time_us = 0;
  uint64_t size = 0;
  int64_t receive_time_us = INT64_MAX;
};

struct FeedbackSample {
  int64_t sequence_number = 0;
  int64_t send_time_us = 0;
  uint64_t size = 0;
  int64_t receive_time_us = INT64_MAX;  // lost
  int64_t report_time_us = 0;
};

struct PacketsFeedback {
  // The samples of packets reported lost, oldest first.
  std::vector<FeedbackSample> lost_with_send_info() const;

  int64_t feedback_time_us = INT64_MAX;
  int64_t last_acked_send_time_us = INT64_MAX;
  std::vector<FeedbackSample> samples;
};

class LostInterface {
 public:
  virtual ~LostInterface() = default;
  virtual int on_sent_packet(const SentPacket& packet) = 0;
  virtual int on_receive_pkg(const Packet& packet, int64_t receive_time_us) = 0;
  // Loss in percent in the low 32 bits, the number of samples it rests on in the high ones.
  virtual int64_t lost() = 0;
};

// The two halves of what `lost` returns.
inline int32_t LossPercent(int64_t lost) { return static_cast<int32_t>(lost & 0xFFFFFFFF); }
inline int32_t LossSamples(int64_t lost) { return static_cast<int32_t>(lost >> 32); }

class FeedbackAdapter : public LostInterface {
 public:
  int on_sent_packet(const SentPacket& packet) override;
  int on_receive_pkg(const Packet& packet, int64_t receive_time_us) override;
  // Every frame must be a feedback frame.
  int on_receive_pkg(const std::vector<BaseFrame*>& frames, int64_t receive_time_us);
  int process_feedback(const FeedbackFrame& frame, int64_t receive_time_us);
  int64_t lost() override;

  std::string node_name;
  SequenceUnwrapper unwrapper;
  std::map<int64_t, PacketFeedback> history;
  PacketsFeedback feedback;
  int64_t last_sent_us = 0;
  int64_t last_heard_us = 0;
  int64_t last_acked_sequence = -1;
  int64_t receive_base_us = INT64_MIN;
  int64_t last_reference_us = INT64_MIN;
};

}  // namespace zkrtn
