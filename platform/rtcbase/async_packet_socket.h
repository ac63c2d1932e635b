#pragma once
// Datagram sockets of the real-time base library: non-blocking, their readiness dispatched by
// the socket server of the thread they were made on, their events told through signals on
// that thread.
#include <cstddef>
#include <cstdint>

#include "platform/rtcbase/sigslot.h"
#include "platform/rtcbase/socket_address.h"

namespace rtc {

class Socket {
 public:
  enum Option {
    OPT_DONTFRAGMENT = 0,
    OPT_RCVBUF = 1,
    OPT_SNDBUF = 2,
    OPT_NODELAY = 3,
    OPT_IPV6_V6ONLY = 4,
    OPT_DSCP = 5,
    OPT_RTP_SENDTIME_EXTN_ID = 6,
    // Binds the socket to the interface of the given index.
    OPT_BOUND_IF = 7,
  };
};

// What the sending side records of a datagram, told back once it is sent.
struct PacketInfo {
  int protocol = -1;
  uint16_t network_id = 0;
};

// What a sender attaches to a datagram.
struct PacketOptions {
  int dscp = -1;
  int64_t packet_id = -1;
  PacketInfo info_signaled_after_sent;
};

// A datagram the socket handed to the system.
struct SentPacket {
  SentPacket() = default;
  SentPacket(int64_t packet_id, int64_t send_time_ms)
      : packet_id(packet_id), send_time_ms(send_time_ms) {}
  int64_t packet_id = -1;
  int64_t send_time_ms = -1;
};

class AsyncPacketSocket : public sigslot::has_slots {
 public:
  enum State { STATE_CLOSED, STATE_BINDING, STATE_BOUND, STATE_CONNECTING, STATE_CONNECTED };

  ~AsyncPacketSocket() override = default;
  virtual SocketAddress GetLocalAddress() const = 0;
  // Bytes sent, or -1 with GetError set.
  virtual int SendTo(const void* data, size_t size, const SocketAddress& to,
                     const PacketOptions& options) = 0;
  virtual int Close() = 0;
  virtual State GetState() const = 0;
  virtual int GetOption(Socket::Option option, int* value) = 0;
  virtual int SetOption(Socket::Option option, int value) = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;

  // socket, data, size, sender, receive time in microseconds
  sigslot::signal<AsyncPacketSocket*, const char*, size_t, const SocketAddress&, const int64_t&>
      SignalReadPacket;
  sigslot::signal<AsyncPacketSocket*, const SentPacket&> SignalSentPacket;
  // Writable again after a send was refused for a full buffer.
  sigslot::signal<AsyncPacketSocket*> SignalReadyToSend;
  // The socket failed for good; the error.
  sigslot::signal<AsyncPacketSocket*, int> SignalClose;
};

}  // namespace rtc
