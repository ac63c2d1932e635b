#pragma once
// The client's transport as the core builds it at start, on a network thread of its own: the
// network manager, the socket factory, the allocator (flags 0x402, ignore mask 16, five IPv6
// networks at most), the channel with 512 KiB socket buffers, and gathering started, by default
// on the any-address networks only. Everything it holds is used on its thread.
#include <functional>
#include <memory>

#include "livenet/p2p/basic_packet_socket_factory.h"
#include "livenet/p2p/basic_port_allocator.h"
#include "livenet/p2p/p2p_transport_channel.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/thread.h"

namespace livenet_test {

class TransportStack {
 public:
  static constexpr int kSocketBufferBytes = 524288;

  // `networks` (for tests) replaces the machine's network manager; `before_gathering` runs on
  // the stack's thread with the new channel, so listeners miss nothing.
  explicit TransportStack(
      bool any_address_only = true, std::unique_ptr<rtc::NetworkManager> networks = nullptr,
      const std::function<void(cricket::P2PTransportChannel*)>& before_gathering = {});
  ~TransportStack();
  TransportStack(const TransportStack&) = delete;
  TransportStack& operator=(const TransportStack&) = delete;

  rtc::Thread* thread() const { return thread_.get(); }
  // On the stack's thread.
  cricket::P2PTransportChannel* channel() const { return channel_.get(); }
  rtc::NetworkManager* network_manager() const { return networks_.get(); }

 private:
  std::unique_ptr<rtc::Thread> thread_;
  std::unique_ptr<rtc::NetworkManager> networks_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> factory_;
  std::unique_ptr<cricket::BasicPortAllocator> allocator_;
  std::unique_ptr<cricket::P2PTransportChannel> channel_;
};

}  // namespace livenet_test
