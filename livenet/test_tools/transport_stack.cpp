/*
 * Builds a working ICE transport channel on its own thread, from network manager and socket
 * factory up to port allocator and channel, and starts gathering before the constructor returns.
 * Construction and teardown both run on that thread through Invoke, and a setup failure of the
 * thread aborts the program.
 */
#include "livenet/test_tools/transport_stack.h"

#include <cstdlib>

#include "platform/rtcbase/socket_server.h"

namespace livenet_test {

TransportStack::TransportStack(
    bool any_address_only, std::unique_ptr<rtc::NetworkManager> networks,
    const std::function<void(cricket::P2PTransportChannel*)>& before_gathering)
    : thread_(rtc::Thread::CreateWithSocketServer()) {
  if (!thread_ || !thread_->SetName("transport") || !thread_->Start()) std::abort();
  thread_->Invoke([&] {
    networks_ = networks ? std::move(networks) : std::make_unique<rtc::BasicNetworkManager>();
    // A manager that cannot bind sockets to networks gives null here, and the socket server gets
    // no binder.
    if (auto* binder = dynamic_cast<rtc::NetworkBinderInterface*>(networks_.get())) {
      thread_->socketserver()->set_network_binder(binder);
    }
    factory_ = std::make_unique<rtc::BasicPacketSocketFactory>(thread_.get());
    allocator_ = std::make_unique<cricket::BasicPortAllocator>(networks_.get(), factory_.get());
    allocator_->SetPortRange(0, 0);
    allocator_->set_max_ipv6_networks(5);
    allocator_->SetNetworkIgnoreMask(16);
    allocator_->Initialize();
    allocator_->set_flags(allocator_->flags() | cricket::kFlagDisableTcp |
                          cricket::kFlagSkipLinkLocalNetworks);
    channel_ = std::make_unique<cricket::P2PTransportChannel>(allocator_.get());
    channel_->SetOption(rtc::Socket::OPT_SNDBUF, kSocketBufferBytes);
    channel_->SetOption(rtc::Socket::OPT_RCVBUF, kSocketBufferBytes);
    // The last moment to set up the channel before gathering begins.
    if (before_gathering) before_gathering(channel_.get());
    if (any_address_only) {
      channel_->MaybeStartGathering(allocator_->flags() | cricket::kFlagAnyAddressOnly);
    } else {
      auto session = allocator_->CreateSession();
      // The channel takes ownership of the session before it starts, so a plain pointer is kept
      // for the start call.
      cricket::PortAllocatorSession* started = session.get();
      channel_->AddAllocatorSession(std::move(session));
      started->StartGettingPorts();
    }
  });
}

TransportStack::~TransportStack() {
  thread_->Invoke([&] {
    // Users go before what they point to: channel, allocator, factory, then the manager. The
    // binder may be that manager, so the socket server must forget it first.
    channel_.reset();
    allocator_.reset();
    factory_.reset();
    thread_->socketserver()->set_network_binder(nullptr);
    networks_.reset();
  });
  thread_->Stop();
}

}  // namespace livenet_test
