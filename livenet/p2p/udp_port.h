/*
 * Declares a port that owns a single UDP socket and reacts to its read, ready-to-send and close
 * events. Init is separate from construction because its return value tells whether the socket was
 * made, so it has to succeed before the port is used. A change of the network's interface handle
 * also reaches the port, since a socket bound to the old interface has to be replaced.
 */
#pragma once
// The system's one kind of port: a UDP socket bound to the network's interface.
#include <memory>

#include "livenet/p2p/port.h"

namespace cricket {

class UDPPort : public Port {
 public:
  UDPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
          uint16_t min_port, uint16_t max_port);
  ~UDPPort() override;

  // True when the socket was made; the caller deletes a port that returns false.
  bool Init();

  void PrepareAddress() override;
  Connection* CreateConnection(const Candidate& remote) override;
  int ResetUnderlyingSocket(rtc::AsyncPacketSocket* socket) override;
  int SetOption(rtc::Socket::Option option, int value) override;
  int GetOption(rtc::Socket::Option option, int* value) override;
  int GetError() override { return error_; }
  ProtocolType GetProtocol() const override { return PROTO_UDP; }
  int SocketDscpValue() const override { return dscp_; }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options, bool payload) override;
  void OnSentPacket(rtc::AsyncPacketSocket* socket, const rtc::SentPacket& sent) override;

  // Lent, not given: the port keeps ownership, so a caller must not delete the pointer or hold it
  // across a socket replacement.
  rtc::AsyncPacketSocket* socket() const { return socket_.get(); }
  int send_error_count() const { return send_error_count_; }

 private:
  rtc::AsyncPacketSocket* CreateSocket();
  void Subscribe(rtc::AsyncPacketSocket* socket);
  void OnReadPacket(rtc::AsyncPacketSocket* socket, const char* data, size_t size,
                    const rtc::SocketAddress& from, const int64_t& packet_time_us);
  void OnReadyToSend(rtc::AsyncPacketSocket* socket);
  void OnClose(rtc::AsyncPacketSocket* socket, int error);
  void OnNetworkHandleChanged(const rtc::Network* network);

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  int error_ = 0;
  int send_error_count_ = 0;
  // Starts at -1, outside the DSCP range of 0 to 63, so it cannot be taken for a real marking.
  int dscp_ = -1;
};

}  // namespace cricket
