/*
 * Gathers UDP ports for a session and reports when gathering is done. Allocation needs both the
 * message posted by StartGettingPorts and the network manager's first report, and whichever is
 * handled second runs DoAllocate. That filters the networks and starts a sequence for each one not
 * yet served; a sequence hands its port to the session, which then owns it. A port's completion or
 * error moves its PortData on from kInProgress and rechecks whether everything has finished. Later
 * network reports prune ports whose network is gone and allocate again.
 */
#include "livenet/p2p/basic_port_allocator.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include "livenet/p2p/udp_port.h"
#include "platform/rtcbase/logging.h"

namespace cricket {

namespace {

constexpr int kRetryDelayMs = 1000;

// IPv4 169.254.x.x, whose top 16 bits are 0xA9FE, or IPv6 fe80::/10. The mask keeps the top two
// bits of the second byte, so fe80 to febf match and fec0 does not. Other families give false.
bool IsLinkLocal(const rtc::IPAddress& ip) {
  if (ip.family() == AF_INET) return (ip.v4AddressAsHostOrderInteger() >> 16) == 0xA9FE;
  if (ip.family() == AF_INET6) {
    const uint8_t* b = ip.ipv6_address().s6_addr;
    return b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
  }
  return false;
}

bool DisablesAll(uint32_t flags) {
  return (flags & kFlagDisableUdp) && (flags & kFlagDisableTcp);
}

std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof(text), "%jx", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

struct NetworkFilter {
  std::function<bool(const rtc::Network*)> remove;
  const char* description;
};

// Removed networks are swapped to the tail and cut off; kept ones from the back fill their
// places.
void FilterNetworks(std::vector<rtc::Network*>* networks, const NetworkFilter& filter) {
  // Order is not kept. With [A,x,B,y,C] and x, y unwanted, x swaps with C, then the scans meet
  // after B, leaving [A,C,B] and a tail of y and x for the log.
  auto& list = *networks;
  size_t front = 0;
  size_t back = list.size();
  while (true) {
    while (front < back && !filter.remove(list[front])) ++front;
    while (back > front && filter.remove(list[back - 1])) --back;
    if (front >= back) break;
    std::swap(list[front], list[back - 1]);
    ++front;
    --back;
  }
  if (back == list.size()) return;
  RTC_LOG(LS_INFO) << "Filtered out " << filter.description << " networks:";
  for (size_t i = back; i < list.size(); ++i) RTC_LOG(LS_INFO) << list[i]->ToString();
  list.resize(back);
}

}  // namespace

std::unique_ptr<PortAllocatorSession> BasicPortAllocator::CreateSession() {
  // The session's constructor connects to SignalNetworksChanged, so it must exist before updating
  // starts or it could miss the first report. Its destructor makes the matching StopUpdating call.
  auto session = std::make_unique<BasicPortAllocatorSession>(this);
  network_manager()->StartUpdating();
  return session;
}

// ---- sequence ----

AllocationSequence::AllocationSequence(BasicPortAllocatorSession* session, rtc::Network* network,
                                       uint32_t flags)
    : session_(session), network_(network), flags_(flags) {}

AllocationSequence::~AllocationSequence() { session_->network_thread()->Clear(this); }

std::string AllocationSequence::Identity() const { return Pointer(this); }

void AllocationSequence::Start() {
  state_ = kRunning;
  // Remembered so that DoAllocate can tell whether the network has since changed address.
  previous_best_ip_ = network_->GetBestAddress();
  session_->network_thread()->Post(this, kMsgAllocationPhase);
}

void AllocationSequence::Stop() {
  // A completed sequence stays kCompleted, but the Clear below still cancels its pending retry.
  if (state_ == kRunning) state_ = kStopped;
  session_->network_thread()->Clear(this, kMsgAllocationPhase);
}

void AllocationSequence::OnNetworkFailed() {
  network_failed_ = true;
  Stop();
}

void AllocationSequence::OnMessage(rtc::Message* msg) {
  delete msg->pdata;
  msg->pdata = nullptr;
  if (msg->message_id != kMsgAllocationPhase) return;
  RTC_LOG(LS_INFO) << Identity() << " " << network_->ToString() << ": Allocation Phase=Udp."
                   << (retrying_ ? "retrying" : "");
  if (flags_ & kFlagDisableUdp) {
    RTC_LOG(LS_VERBOSE) << "AllocationSequence: UDP ports disabled, skipping.";
  } else {
    retrying_ = false;
    BasicPortAllocator* allocator = session_->allocator();
    auto port = std::make_unique<UDPPort>(session_->network_thread(), session_->socket_factory_,
                                          network_, static_cast<uint16_t>(allocator->min_port()),
                                          static_cast<uint16_t>(allocator->max_port()));
    if (port->Init()) {
      session_->AddAllocatedPort(port.release(), this);
    } else {
      port.reset();
      retrying_ = true;
      RTC_LOG(LS_ERROR) << Identity() << " " << network_->ToString()
                        << ": Allocation Phase=Udp failed. Try again later.";
      // The retry runs this whole method again, so it signals completion again too, even though
      // state_ is already kCompleted.
      session_->network_thread()->PostDelayed(kRetryDelayMs, this, kMsgAllocationPhase);
    }
  }
  // Reached after a failed attempt as well, so a network that keeps failing does not hold up the
  // done signal. It must be set before signalling, as CandidatesAllocationDone refuses while a
  // sequence is kRunning.
  state_ = kCompleted;
  SignalPortAllocationComplete(this);
}

// ---- session ----

BasicPortAllocatorSession::BasicPortAllocatorSession(BasicPortAllocator* allocator)
    : PortAllocatorSession(allocator->flags()),
      allocator_(allocator),
      network_thread_(rtc::Thread::Current()),
      socket_factory_(allocator->socket_factory()) {
  allocator_->network_manager()->SignalNetworksChanged.connect(
      this, &BasicPortAllocatorSession::OnNetworksChanged);
}

BasicPortAllocatorSession::~BasicPortAllocatorSession() {
  allocator_->network_manager()->StopUpdating();
  if (network_thread_) network_thread_->Clear(this);
  for (PortData& data : ports_) delete data.port;
  ports_.clear();
  sequences_.clear();
}

void BasicPortAllocatorSession::StartGettingPorts() {
  state_ = kGathering;
  network_thread_->Post(this, kMsgAllocate);
  RTC_LOG(LS_INFO) << "Start getting ports";
}

void BasicPortAllocatorSession::ClearGettingPorts() {
  // Drops an allocation not yet handled. The sequences are stopped now, so the posted kMsgStop
  // sees them as kStopped when it turns unfinished ports into errors.
  network_thread_->Clear(this, kMsgAllocate);
  for (auto& sequence : sequences_) sequence->Stop();
  network_thread_->Post(this, kMsgStop);
  state_ = kCleared;
}

void BasicPortAllocatorSession::StopGettingPorts() {
  // This must run first, because it sets kCleared, which kStopped then replaces. Only kStopped
  // keeps later network reports from running DoAllocate once allocation has started.
  ClearGettingPorts();
  state_ = kStopped;
}

std::vector<Port*> BasicPortAllocatorSession::ReadyPorts() const {
  std::vector<Port*> ready;
  for (const PortData& data : ports_) {
    if (data.ready()) ready.push_back(data.port);
  }
  return ready;
}

std::vector<Candidate> BasicPortAllocatorSession::ReadyCandidates() const {
  std::vector<Candidate> candidates;
  for (const PortData& data : ports_) {
    if (!data.ready()) continue;
    const auto& own = data.port->Candidates();
    candidates.insert(candidates.end(), own.begin(), own.end());
  }
  return candidates;
}

bool BasicPortAllocatorSession::CandidatesAllocationDone() const {
  // Without this, the empty lists before allocation would count as done. Once it is set, empty
  // lists do count, which is how a machine with no networks finishes.
  if (!allocation_sequences_created_) return false;
  for (const auto& sequence : sequences_) {
    if (sequence->state() == AllocationSequence::kRunning) return false;
  }
  return std::none_of(ports_.begin(), ports_.end(),
                      [](const PortData& data) { return data.state == PortData::kInProgress; });
}

void BasicPortAllocatorSession::PruneAllPorts() {
  for (PortData& data : ports_) {
    data.state = PortData::kPruned;
    data.port->Prune();
  }
}

void BasicPortAllocatorSession::OnMessage(rtc::Message* msg) {
  delete msg->pdata;
  msg->pdata = nullptr;
  switch (msg->message_id) {
    case kMsgAllocate:
      // With no network report yet, only the flag is set, and OnNetworksChanged allocates when the
      // first report arrives.
      if (network_manager_started_ && !IsStopped()) DoAllocate();
      allocation_started_ = true;
      break;
    case kMsgSequencesCreated:
      allocation_sequences_created_ = true;
      MaybeSignalCandidatesAllocationDone();
      break;
    case kMsgStop: {
      bool changed = false;
      for (PortData& data : ports_) {
        if (data.state == PortData::kInProgress) {
          data.state = PortData::kError;
          changed = true;
        }
      }
      // A stopped sequence matters even when no port changed: it no longer counts as running, so
      // gathering may just have finished.
      const bool stopped = std::any_of(sequences_.begin(), sequences_.end(), [](const auto& s) {
        return s->state() == AllocationSequence::kStopped;
      });
      if (changed || stopped) MaybeSignalCandidatesAllocationDone();
      break;
    }
    default:
      break;
  }
}

std::vector<rtc::Network*> BasicPortAllocatorSession::GetNetworks() {
  rtc::NetworkManager* manager = allocator_->network_manager();
  if (manager->enumeration_permission() == rtc::NetworkManager::ENUMERATION_BLOCKED) {
    set_flags(flags() | kFlagAnyAddressOnly);
  }
  std::vector<rtc::Network*> networks;
  if (flags() & kFlagAnyAddressOnly) {
    manager->GetAnyAddressNetworks(&networks);
  } else {
    manager->GetNetworks(&networks);
  }
  if (flags() & kFlagSkipLinkLocalNetworks) {
    FilterNetworks(&networks, {[](const rtc::Network* n) { return IsLinkLocal(n->prefix()); },
                               "link-local"});
  }
  const int mask = allocator_->network_ignore_mask();
  FilterNetworks(&networks,
                 {[mask](const rtc::Network* n) { return (mask & n->type()) != 0; }, "ignored"});
  if (flags() & kFlagDisableCostlyNetworks) {
    // Link-local networks do not set the baseline. With costs 0, 10 and 11 the limit is 10, so
    // only 11 goes. If no network sets it, the limit is 1009.
    int lowest = 999;
    for (const rtc::Network* network : networks) {
      if (!IsLinkLocal(network->GetBestAddress())) {
        lowest = std::min<int>(lowest, network->GetNetworkCost());
      }
    }
    FilterNetworks(&networks, {[lowest](const rtc::Network* n) {
                                 return n->GetNetworkCost() > lowest + 10;
                               },
                               "costly"});
  }
  int ipv6 = 0;
  networks.erase(std::remove_if(networks.begin(), networks.end(),
                                [&](const rtc::Network* n) {
                                  // Only IPv6 networks are counted, and the first ones in the list
                                  // win: with a limit of 2 the third is dropped. The filters above
                                  // run first, so networks they remove use up no place.
                                  return n->prefix().family() == AF_INET6 &&
                                         ++ipv6 > allocator_->max_ipv6_networks();
                                }),
                 networks.end());
  return networks;
}

void BasicPortAllocatorSession::DoAllocate() {
  // Stays false when every network is skipped, as on a repeat run with TCP disabled where each
  // network already has its UDP port.
  bool done_needed = false;
  const std::vector<rtc::Network*> networks = GetNetworks();
  if (networks.empty()) {
    RTC_LOG(LS_WARNING) << "Machine has no networks; no ports will be allocated";
    done_needed = true;
  } else {
    std::ostringstream text;
    for (const rtc::Network* network : networks) text << network->ToString() << " ";
    RTC_LOG(LS_INFO) << "Allocate ports on " << networks.size() << " networks:" << text.str();
    for (rtc::Network* network : networks) {
      uint32_t sequence_flags = flags();
      if (DisablesAll(sequence_flags)) {
        done_needed = true;
        break;
      }
      const rtc::IPAddress best = network->GetBestAddress();
      if (!(sequence_flags & kFlagEnableIpv6) && best.family() == AF_INET6) continue;
      if (!(sequence_flags & kFlagEnableIpv6OnWifi) && network->type() == rtc::ADAPTER_TYPE_WIFI &&
          best.family() == AF_INET6) {
        continue;
      }
      for (const auto& sequence : sequences_) {
        if (DisablesAll(sequence_flags)) break;
        if (sequence->network_failed() || sequence->network() != network ||
            sequence->previous_best_ip() != best) {
          continue;
        }
        // Its next attempt may still make the port, so a second sequence could double it.
        if (sequence->retrying()) {
          RTC_LOG(LS_WARNING) << sequence->Identity() << " " << network->ToString()
                              << ": Allocation Phase=Udp is retrying, no need to create new one";
          sequence_flags |= kFlagDisableUdp;
        }
        for (const PortData& data : ports_) {
          if (data.port->Network() != network || data.state == PortData::kPruned ||
              data.state == PortData::kError) {
            continue;
          }
          if (data.port->GetProtocol() == PROTO_UDP) sequence_flags |= kFlagDisableUdp;
        }
      }
      if (DisablesAll(sequence_flags)) continue;
      auto sequence = std::make_unique<AllocationSequence>(this, network, sequence_flags);
      sequence->SignalPortAllocationComplete.connect(
          this, &BasicPortAllocatorSession::OnPortAllocationComplete);
      sequence->Start();
      sequences_.push_back(std::move(sequence));
      done_needed = true;
    }
  }
  // Start has already posted each sequence's phase message, so this one is handled after their
  // first attempts, when the new ports are in ports_.
  if (done_needed) network_thread_->Post(this, kMsgSequencesCreated);
}

void BasicPortAllocatorSession::AddAllocatedPort(Port* port, AllocationSequence* sequence) {
  // The entry and the signal connections come before PrepareAddress, because a port that signals
  // during that call must be found in ports_ as kInProgress, or its candidate is discarded.
  ports_.push_back(PortData{port, sequence, PortData::kInProgress});
  port->SignalCandidateReady.connect(this, &BasicPortAllocatorSession::OnCandidateReady);
  port->SignalCandidateError.connect(this, &BasicPortAllocatorSession::OnCandidateError);
  port->SignalPortComplete.connect(this, &BasicPortAllocatorSession::OnPortComplete);
  port->SignalPortDestroyed.connect(this, &BasicPortAllocatorSession::OnPortDestroyed);
  port->SignalPortError.connect(this, &BasicPortAllocatorSession::OnPortError);
  RTC_LOG(LS_INFO) << port->ToString() << ": Added port to allocator";
  port->KeepAliveUntilPruned();
  port->PrepareAddress();
}

void BasicPortAllocatorSession::OnPortAllocationComplete(AllocationSequence*) {
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::MaybeSignalCandidatesAllocationDone() {
  if (!CandidatesAllocationDone()) return;
  RTC_LOG(LS_INFO) << "All candidates gathered";
  // Taken out before signalling, so a handler that causes new errors does not change the list
  // being walked, and each event is delivered once. The held errors go out before the done signal,
  // which can fire again after later gathering.
  std::vector<IceCandidateErrorEvent> events;
  events.swap(candidate_error_events_);
  for (const IceCandidateErrorEvent& event : events) SignalCandidateError(this, event);
  SignalCandidatesAllocationDone(this);
}

BasicPortAllocatorSession::PortData* BasicPortAllocatorSession::FindPort(Port* port) {
  for (PortData& data : ports_) {
    if (data.port == port) return &data;
  }
  return nullptr;
}

void BasicPortAllocatorSession::OnCandidateReady(Port* port, const Candidate& candidate) {
  RTC_LOG(LS_INFO) << port->ToString() << ": Gathered candidate: " << candidate.ToString();
  PortData* data = FindPort(port);
  // Late candidates are dropped, so a pruned or failed port is not announced. The state stays
  // kInProgress until the port signals completion or an error.
  if (!data || data->state != PortData::kInProgress) {
    RTC_LOG(LS_WARNING) << "Discarding candidate because port is already done gathering.";
    return;
  }
  RTC_LOG(LS_INFO) << port->ToString() << ": Port ready.";
  SignalPortReady(this, port);
  SignalCandidatesReady(this, std::vector<Candidate>{candidate});
}

void BasicPortAllocatorSession::OnCandidateError(Port*, const IceCandidateErrorEvent& event) {
  // An error without an address waits until gathering is done; the others go out at once.
  if (!event.address.empty()) {
    SignalCandidateError(this, event);
  } else {
    candidate_error_events_.push_back(event);
  }
}

void BasicPortAllocatorSession::OnPortComplete(Port* port) {
  RTC_LOG(LS_INFO) << port->ToString() << ": Port completed gathering candidates.";
  PortData* data = FindPort(port);
  // Only kInProgress may move on, so a late completion cannot bring back a pruned or failed port.
  if (!data || data->state != PortData::kInProgress) return;
  data->state = PortData::kComplete;
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnPortError(Port* port) {
  RTC_LOG(LS_INFO) << port->ToString() << ": Port encountered error while gathering candidates.";
  PortData* data = FindPort(port);
  if (!data || data->state != PortData::kInProgress) return;
  data->state = PortData::kError;
  MaybeSignalCandidatesAllocationDone();
}

void BasicPortAllocatorSession::OnPortDestroyed(Port* port) {
  const auto it = std::find_if(ports_.begin(), ports_.end(),
                               [port](const PortData& data) { return data.port == port; });
  if (it == ports_.end()) return;
  // Only the entry goes; without it the session's destructor does not delete the port a second
  // time.
  ports_.erase(it);
  RTC_LOG(LS_INFO) << port->ToString() << ": Removed port from allocator (" << ports_.size()
                   << " remaining)";
}

void BasicPortAllocatorSession::OnNetworksChanged() {
  const std::vector<rtc::Network*> networks = GetNetworks();
  std::vector<rtc::Network*> failed;
  for (const auto& sequence : sequences_) {
    // A sequence fails once and stays failed, even if its network returns; DoAllocate then makes a
    // new one.
    if (sequence->network_failed() ||
        std::find(networks.begin(), networks.end(), sequence->network()) != networks.end()) {
      continue;
    }
    const bool retrying = sequence->retrying();
    sequence->OnNetworkFailed();
    RTC_LOG(LS_INFO) << sequence->Identity() << ": AllocationSequenceis OnNetworkFailed."
                     << (retrying ? "retrying" : "");
    failed.push_back(sequence->network());
  }
  std::vector<Port*> pruned;
  std::vector<Candidate> removed;
  for (PortData& data : ports_) {
    if (data.state == PortData::kPruned || !data.sequence ||
        std::find(failed.begin(), failed.end(), data.sequence->network()) == failed.end()) {
      continue;
    }
    pruned.push_back(data.port);
  }
  if (!pruned.empty()) {
    RTC_LOG(LS_INFO) << "Prune " << pruned.size() << " ports because their networks were gone";
    for (Port* port : pruned) {
      FindPort(port)->state = PortData::kPruned;
      // Collected before Prune so that the removal signal can still report them.
      const auto& own = port->Candidates();
      removed.insert(removed.end(), own.begin(), own.end());
      port->Prune();
    }
    SignalPortsPruned(this, pruned);
    if (!removed.empty()) {
      RTC_LOG(LS_INFO) << "Removed " << removed.size() << " candidates";
      SignalCandidatesRemoved(this, removed);
    }
  }
  // Runs after the failed sequences and pruned ports are marked, so that DoAllocate does not count
  // them as serving a network.
  if (allocation_started_ && !IsStopped()) DoAllocate();
  if (!network_manager_started_) {
    RTC_LOG(LS_INFO) << "Network manager has started";
    network_manager_started_ = true;
  }
  // Posted even when nothing was allocated, because failed sequences and pruned ports can leave
  // all the rest finished, and the handler rechecks that.
  network_thread_->Post(this, kMsgSequencesCreated);
}

}  // namespace cricket
