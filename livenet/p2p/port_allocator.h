/*
 * Holds the settings and the interface of port gathering, and leaves the work to subclasses. An
 * allocator carries the flags, port range and network limits; CreateSession makes a session that
 * announces its ports and candidates by signal and also lists them through ReadyPorts and
 * ReadyCandidates. Listeners should connect before StartGettingPorts, since a signal reaches just
 * the slots connected when it is raised. The fields have no lock.
 */
#pragma once
// What gives the transport its local ports: an allocator, and the sessions it makes, each of
// which gathers one UDP port per usable network and follows network changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "livenet/p2p/candidate.h"
#include "livenet/p2p/port.h"
#include "platform/rtcbase/sigslot.h"

namespace rtc {
class NetworkManager;
class PacketSocketFactory;
}  // namespace rtc

namespace cricket {

// Single bits, joined with | and tested with &: kFlagDisableTcp | kFlagSkipLinkLocalNetworks is
// 0x402.
enum : uint32_t {
  kFlagDisableUdp = 0x1,
  kFlagDisableTcp = 0x2,
  kFlagEnableIpv6 = 0x4,
  kFlagAnyAddressOnly = 0x8,
  kFlagDisableCostlyNetworks = 0x40,
  kFlagEnableIpv6OnWifi = 0x100,
  kFlagSkipLinkLocalNetworks = 0x400,
};

class PortAllocatorSession : public sigslot::has_slots {
 public:
  explicit PortAllocatorSession(uint32_t flags) : flags_(flags) {}
  ~PortAllocatorSession() override = default;

  virtual void StartGettingPorts() = 0;
  virtual void StopGettingPorts() = 0;
  virtual bool IsGettingPorts() = 0;
  virtual void ClearGettingPorts() = 0;
  // This default and the next suit a session without such states; a subclass that can be cleared
  // or stopped has to override them.
  virtual bool IsCleared() const { return false; }
  virtual bool IsStopped() const { return false; }
  virtual std::vector<Port*> ReadyPorts() const = 0;
  virtual std::vector<Candidate> ReadyCandidates() const = 0;
  virtual bool CandidatesAllocationDone() const = 0;
  virtual void PruneAllPorts() {}

  uint32_t flags() const { return flags_; }
  // Changes this session alone, as the allocator has a flags field of its own.
  void set_flags(uint32_t flags) { flags_ = flags; }

  sigslot::signal<PortAllocatorSession*, Port*> SignalPortReady;
  sigslot::signal<PortAllocatorSession*, const std::vector<Port*>&> SignalPortsPruned;
  sigslot::signal<PortAllocatorSession*, const std::vector<Candidate>&> SignalCandidatesReady;
  sigslot::signal<PortAllocatorSession*, const IceCandidateErrorEvent&> SignalCandidateError;
  sigslot::signal<PortAllocatorSession*, const std::vector<Candidate>&> SignalCandidatesRemoved;
  sigslot::signal<PortAllocatorSession*> SignalCandidatesAllocationDone;

 private:
  uint32_t flags_;
};

class PortAllocator : public sigslot::has_slots {
 public:
  // Both pointers are borrowed: the destructor deletes neither, so their owner must keep them
  // alive while the allocator uses them.
  PortAllocator(rtc::NetworkManager* network_manager, rtc::PacketSocketFactory* factory)
      : network_manager_(network_manager), socket_factory_(factory) {}
  ~PortAllocator() override = default;

  // The field is private, so an override that doesn't call this version leaves initialized()
  // false.
  virtual void Initialize() { initialized_ = true; }
  // A new session, owned by the caller, on the calling thread.
  virtual std::unique_ptr<PortAllocatorSession> CreateSession() = 0;
  virtual void SetNetworkIgnoreMask(int mask) { network_ignore_mask_ = mask; }

  bool initialized() const { return initialized_; }
  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  int min_port() const { return min_port_; }
  int max_port() const { return max_port_; }
  // Plain ints here, while Port takes uint16_t, so values must lie within 0 to 65535.
  void SetPortRange(int min_port, int max_port) {
    min_port_ = min_port;
    max_port_ = max_port;
  }
  int max_ipv6_networks() const { return max_ipv6_networks_; }
  void set_max_ipv6_networks(int count) { max_ipv6_networks_ = count; }
  int network_ignore_mask() const { return network_ignore_mask_; }
  rtc::NetworkManager* network_manager() const { return network_manager_; }
  rtc::PacketSocketFactory* socket_factory() const { return socket_factory_; }

 private:
  bool initialized_ = false;
  uint32_t flags_ = 0;
  int min_port_ = 0;
  int max_port_ = 0;
  // Limits IPv6 networks alone: seven of them beside one IPv4 network yield six ports.
  int max_ipv6_networks_ = 5;
  rtc::NetworkManager* network_manager_;
  rtc::PacketSocketFactory* socket_factory_;
  int network_ignore_mask_ = 16;
};

}  // namespace cricket
