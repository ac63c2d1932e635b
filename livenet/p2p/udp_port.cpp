/*
 * Carries a port's traffic over one UDP socket that it owns. Init creates and subscribes the
 * socket, PrepareAddress then publishes its address as a local candidate, and only with a
 * candidate in place will CreateConnection accept a remote. Incoming datagrams pass from the
 * socket's signal to DeliverPacket, outgoing ones through SendTo. When the socket closes or the
 * network handle changes, the port merely logs and signals; replacing the socket takes a call to
 * ResetUnderlyingSocket.
 */
#include "livenet/p2p/udp_port.h"

#include <cerrno>

#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/connection.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/logging.h"

namespace cricket {

namespace {

// Matches fe80::/10 by its first ten bits: the second byte is masked to its top two, so fe80 and
// febf pass while fec0 does not.
bool IsLinkLocalV6(const rtc::IPAddress& ip) {
  if (ip.family() != AF_INET6) return false;
  const uint8_t* b = ip.ipv6_address().s6_addr;
  return b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
}

}  // namespace

UDPPort::UDPPort(rtc::Thread* thread, rtc::PacketSocketFactory* factory, rtc::Network* network,
                 uint16_t min_port, uint16_t max_port)
    : Port(thread, factory, network, min_port, max_port) {}

UDPPort::~UDPPort() {
  // The socket goes before the connections that Port's destructor deletes.
  socket_.reset();
}

rtc::AsyncPacketSocket* UDPPort::CreateSocket() {
  // Port 0 leaves the choice to the range passed along; the caller takes ownership of the result.
  const rtc::SocketAddress bind(Network()->GetBestAddress(), 0);
  return socket_factory()->CreateUdpSocket(bind, min_port(), max_port(), Network()->name());
}

void UDPPort::Subscribe(rtc::AsyncPacketSocket* socket) {
  socket->SignalReadPacket.connect(this, &UDPPort::OnReadPacket);
  socket->SignalSentPacket.connect(this, &UDPPort::OnSentPacket);
  socket->SignalReadyToSend.connect(this, &UDPPort::OnReadyToSend);
  socket->SignalClose.connect(this, &UDPPort::OnClose);
}

bool UDPPort::Init() {
  socket_.reset(CreateSocket());
  if (!socket_) {
    RTC_LOG(LS_WARNING) << ToString() << ": UDP socket creation failed";
    return false;
  }
  Subscribe(socket_.get());
  // Connected here and not in Subscribe, which also runs on each socket replacement and would
  // connect it again.
  Network()->SignalHandleChanged.connect(this, &UDPPort::OnNetworkHandleChanged);
  return true;
}

// Finds the address to publish, keeping the socket's port throughout: the socket's own IP if
// specific, else the network's best address, else the provider's default. Without a bound socket
// nothing is published.
void UDPPort::PrepareAddress() {
  if (!socket_ || socket_->GetState() != rtc::AsyncPacketSocket::STATE_BOUND) return;
  rtc::SocketAddress address = socket_->GetLocalAddress();
  if (rtc::IPIsUnbound(address.ipaddr())) {
    address = rtc::SocketAddress(Network()->GetBestAddress(), address.port());
  }
  const rtc::DefaultLocalAddressProvider* provider = Network()->default_local_address_provider();
  if (rtc::IPIsUnbound(address.ipaddr()) && provider) {
    rtc::IPAddress fallback;
    if (provider->GetDefaultLocalAddress(address.family(), &fallback) && !fallback.IsNil()) {
      address = rtc::SocketAddress(fallback, address.port());
    }
  }
  if (Network()->type() == rtc::ADAPTER_TYPE_ANY) {
    address = rtc::SocketAddress(Network()->GetBestAddress(), socket_->GetLocalAddress().port());
  }
  AddAddress(address, UDP_PROTOCOL_NAME, LOCAL_PORT_TYPE, true);
}

Connection* UDPPort::CreateConnection(const Candidate& remote) {
  if (remote.protocol() != UDP_PROTOCOL_NAME) {
    RTC_LOG(LS_ERROR) << ToString() << ": not supported protocol " << remote.protocol();
    return nullptr;
  }
  const rtc::IPAddress best = Network()->GetBestAddress();
  const rtc::IPAddress& ip = remote.address().ipaddr();
  // With addresses on the network, families must agree and an IPv6 link-local address pairs only
  // with another. With none, only a remote whose IP has no family passes, such as an unresolved
  // host name.
  if (!Network()->GetIPs().empty()) {
    if (best.family() != ip.family()) return nullptr;
    if (ip.family() == AF_INET6 && IsLinkLocalV6(best) != IsLinkLocalV6(ip)) return nullptr;
  } else if (ip.family() != AF_UNSPEC) {
    return nullptr;
  }
  if (Candidates().empty()) return nullptr;
  auto* connection = new Connection(this, 0, remote);
  AddOrReplaceConnection(connection);
  return connection;
}

int UDPPort::ResetUnderlyingSocket(rtc::AsyncPacketSocket* socket) {
  // A request about a socket that was already replaced counts as done and must not cost the
  // current one.
  if (socket != socket_.get()) {
    RTC_LOG(LS_WARNING) << ToString() << ": UDP socket has already been reset";
    return 0;
  }
  RTC_LOG(LS_WARNING) << ToString() << ": reset UDP socket";
  rtc::AsyncPacketSocket* fresh = CreateSocket();
  if (!fresh) {
    RTC_LOG(LS_ERROR) << ToString() << ": UDP socket recreate failed";
    return -1;
  }
  Subscribe(fresh);
  RTC_LOG(LS_INFO) << ToString() << ": UDP socket recreate success";
  // Deletes the old socket, so the pointer the caller passed in is no longer valid after this.
  socket_.reset(fresh);
  return 0;
}

int UDPPort::SetOption(rtc::Socket::Option option, int value) {
  if (option == rtc::Socket::OPT_DSCP) dscp_ = value;
  return socket_ ? socket_->SetOption(option, value) : -1;
}

int UDPPort::GetOption(rtc::Socket::Option option, int* value) {
  return socket_ ? socket_->GetOption(option, value) : -1;
}

int UDPPort::SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                    const rtc::PacketOptions& options, bool /*payload*/) {
  rtc::PacketOptions modified = options;
  modified.info_signaled_after_sent.protocol = PROTO_UDP;
  modified.info_signaled_after_sent.network_id = Network()->id();
  const int sent = socket_ ? socket_->SendTo(data, size, addr, modified) : -1;
  if (sent < 0) {
    error_ = socket_ ? socket_->GetError() : EBADF;
    // Counts failures in a row and logs the first five, then the 101st, 201st and so on, where
    // before is 100, 200.
    const int before = send_error_count_++;
    if (before < 5 || before % 100 == 0) {
      RTC_LOG(LS_ERROR) << ToString() << ": UDP send of " << size << " bytes failed with error "
                        << error_;
    }
  } else {
    if (send_error_count_ > 0) {
      RTC_LOG(LS_WARNING) << ToString() << ": Sending recovered. total lost:" << send_error_count_;
    }
    send_error_count_ = 0;
  }
  return sent;
}

void UDPPort::OnSentPacket(rtc::AsyncPacketSocket*, const rtc::SentPacket& sent) {
  SignalSentPacket(sent);
}

void UDPPort::OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                           const rtc::SocketAddress& from, const int64_t& packet_time_us) {
  DeliverPacket(data, size, from, packet_time_us);
}

void UDPPort::OnReadyToSend(rtc::AsyncPacketSocket*) { SignalReadyToSendToConnections(); }

void UDPPort::OnClose(rtc::AsyncPacketSocket* socket, int error) {
  RTC_LOG(LS_ERROR) << ToString() << ": UDP socket is closed with error:" << error;
  SignalSocketClosed(this, socket);
}

void UDPPort::OnNetworkHandleChanged(const rtc::Network*) {
  RTC_LOG(LS_ERROR) << ToString() << ": UDP socket bound network handle changed.";
  SignalSocketClosed(this, socket_.get());
}

}  // namespace cricket
