#pragma once
// An in-band control message: the body is exactly the serialised envelope of its control
// packet, which the frame owns.
#include "livenet/core/packet/control_packet.h"
#include "livenet/core/packet/frames/base_frame.h"

namespace zkrtn {

class ControlFrame : public BaseFrame {
 public:
  ControlFrame() : BaseFrame(FRAME_CONTROL) {}
  ControlFrame(MsgType msg_type, const Node& node)
      : BaseFrame(FRAME_CONTROL), control_packet(msg_type, node) {}

  std::string toString() const override { return control_packet.to_string(); }
  size_t frame_size() const override { return control_packet.rtn_msg.ByteSizeLong(); }
  int64_t frame_pack(uint8_t* out, size_t capacity) const override;
  bool frame_parse(uint8_t* body, size_t length) override;

  ControlPacket control_packet;
};

}  // namespace zkrtn
