#include "quic/event/quic_default_packet_writer.h"

#include "quic/base/logging.h"
#include "quic/event/quic_socket_utils.h"

namespace net {

WriteResult QuicDefaultPacketWriter::WritePacket(const char* buffer, size_t buf_len,
                                                 const QuicIpAddress& self_address,
                                                 const QuicSocketAddress& peer_address,
                                                 PerPacketOptions* options) {
  QUIC_DCHECK(!write_blocked_);
  WriteResult result =
      QuicSocketUtils::WritePacket(fd_, buffer, buf_len, self_address, peer_address, options);
  if (result.status == WRITE_STATUS_BLOCKED) write_blocked_ = true;
  return result;
}

}  // namespace net
