// Listeners told when the bytes they stand for are acknowledged.
#ifndef QUIC_CORE_QUIC_ACK_LISTENER_INTERFACE_H_
#define QUIC_CORE_QUIC_ACK_LISTENER_INTERFACE_H_

#include <cstdint>

#include "quic/base/ref_counted.h"
#include "quic/core/quic_time.h"

namespace net {

// The count may be changed from several threads at once, but that does not serialise the callbacks
// themselves.
class QuicAckListenerInterface : public base::subtle::RefCountedThreadSafeBase {
 public:
  virtual ~QuicAckListenerInterface() = default;
  virtual void OnPacketAcked(int acked_bytes, QuicTime::Delta ack_delay_time) = 0;
  virtual void OnPacketRetransmitted(int retransmitted_bytes) = 0;
};

struct AckListenerWrapper {
  AckListenerWrapper(QuicAckListenerInterface* listener, uint16_t length)
      : ack_listener(listener), length(length) {}
  // Holds a reference, so the listener lives at least as long as the wrapper.
  base::scoped_refptr<QuicAckListenerInterface> ack_listener;
  // Sixteen bits wide, so one wrapper covers 65535 bytes at most.
  uint16_t length;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_ACK_LISTENER_INTERFACE_H_
