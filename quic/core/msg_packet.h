// Work the client's other threads queue for its event loop.
#ifndef QUIC_CORE_MSG_PACKET_H_
#define QUIC_CORE_MSG_PACKET_H_

#include <cstdint>
#include <string>

namespace net {

struct MsgPacket {
  static constexpr int32_t kDisconnect = 1;
  static constexpr int32_t kRequestData = 2;  // for an ordinary stream
  static constexpr int32_t kBlockData = 3;    // for a block stream

  int32_t msg_type = -1;
  std::string data;
  // The FEC payload sent with block data, when given.
  std::string fec_data;
  bool fin = false;
  std::string stream_name = "default_stream";
  // A QuicBlockType, for block data.
  int32_t block_type = 0;
};

}  // namespace net

#endif  // QUIC_CORE_MSG_PACKET_H_
