/*
 * Declares the chain that turns networks into ports: the allocator makes a session, the session
 * makes sequences, and a sequence gives its port back through the private AddAllocatedPort, which
 * friendship opens to it. Sequences borrow the session and PortData borrows its sequence, so the
 * session keeps its sequences, failed ones included, until it is destroyed. Starting, stopping and
 * retrying are driven by messages posted to the network thread.
 */
#pragma once
// The allocator of this system: one session per transport channel, one allocation sequence
// per usable network, each making that network's UDP port and retrying a failed one every
// second. Everything runs on the network thread that made the session.
#include <cstdint>
#include <memory>
#include <vector>

#include "livenet/p2p/port_allocator.h"
#include "livenet/rtc_base/network.h"
#include "platform/rtcbase/thread.h"

namespace cricket {

class BasicPortAllocatorSession;

class BasicPortAllocator : public PortAllocator {
 public:
  using PortAllocator::PortAllocator;
  std::unique_ptr<PortAllocatorSession> CreateSession() override;
};

class AllocationSequence : public rtc::MessageHandler, public sigslot::has_slots {
 public:
  // kCompleted means an attempt has ended, not that a port was made; a failed attempt also ends
  // here while its retry waits.
  enum State { kInit = 0, kRunning = 1, kStopped = 2, kCompleted = 3 };
  enum { kMsgAllocationPhase = 1 };

  AllocationSequence(BasicPortAllocatorSession* session, rtc::Network* network, uint32_t flags);
  ~AllocationSequence() override;

  void Start();
  void Stop();
  // The network vanished: nothing more is made, a pending retry is dropped.
  void OnNetworkFailed();
  void OnMessage(rtc::Message* msg) override;

  bool network_failed() const { return network_failed_; }
  rtc::Network* network() const { return network_; }
  const rtc::IPAddress& previous_best_ip() const { return previous_best_ip_; }
  State state() const { return state_; }
  bool retrying() const { return retrying_; }
  std::string Identity() const;

  // Fires after each attempt, retries and failures included, and also when UDP is disabled.
  sigslot::signal<AllocationSequence*> SignalPortAllocationComplete;

 private:
  BasicPortAllocatorSession* session_;
  bool network_failed_ = false;
  rtc::Network* network_;
  // The network's best address at Start; retries do not refresh it.
  rtc::IPAddress previous_best_ip_;
  State state_ = kInit;
  uint32_t flags_;
  bool retrying_ = false;
};

class BasicPortAllocatorSession : public PortAllocatorSession, public rtc::MessageHandler {
 public:
  enum { kMsgAllocate = 0, kMsgSequencesCreated = 2, kMsgStop = 3 };
  // A session begins as kCleared. Once allocation has started, that state still lets a network
  // change make ports; only kStopped blocks it.
  enum State { kGathering = 0, kCleared = 1, kStopped = 2 };

  struct PortData {
    enum State { kInProgress = 0, kComplete = 1, kError = 2, kPruned = 3 };
    // A port counts as ready while still gathering, so the candidates it has so far are already
    // listed.
    bool ready() const { return state == kInProgress || state == kComplete; }
    Port* port = nullptr;
    AllocationSequence* sequence = nullptr;
    State state = kInProgress;
  };

  explicit BasicPortAllocatorSession(BasicPortAllocator* allocator);
  ~BasicPortAllocatorSession() override;

  void StartGettingPorts() override;
  void StopGettingPorts() override;
  bool IsGettingPorts() override { return state_ == kGathering; }
  void ClearGettingPorts() override;
  bool IsCleared() const override { return state_ == kCleared; }
  bool IsStopped() const override { return state_ == kStopped; }
  std::vector<Port*> ReadyPorts() const override;
  std::vector<Candidate> ReadyCandidates() const override;
  bool CandidatesAllocationDone() const override;
  void PruneAllPorts() override;
  void OnMessage(rtc::Message* msg) override;

  BasicPortAllocator* allocator() const { return allocator_; }
  rtc::Thread* network_thread() const { return network_thread_; }
  const std::vector<PortData>& ports() const { return ports_; }
  const std::vector<std::unique_ptr<AllocationSequence>>& sequences() const { return sequences_; }

 private:
  friend class AllocationSequence;
  std::vector<rtc::Network*> GetNetworks();
  void DoAllocate();
  void OnNetworksChanged();
  void AddAllocatedPort(Port* port, AllocationSequence* sequence);
  void OnPortAllocationComplete(AllocationSequence* sequence);
  void MaybeSignalCandidatesAllocationDone();
  void OnCandidateReady(Port* port, const Candidate& candidate);
  void OnCandidateError(Port* port, const IceCandidateErrorEvent& event);
  void OnPortComplete(Port* port);
  void OnPortError(Port* port);
  void OnPortDestroyed(Port* port);
  PortData* FindPort(Port* port);

  BasicPortAllocator* allocator_;
  rtc::Thread* network_thread_;
  rtc::PacketSocketFactory* socket_factory_;
  // This flag and the next make the first DoAllocate wait for both the posted start message and
  // the first network report.
  bool allocation_started_ = false;
  bool network_manager_started_ = false;
  // Set by a posted message; until then CandidatesAllocationDone is false even with empty lists.
  bool allocation_sequences_created_ = false;
  std::vector<std::unique_ptr<AllocationSequence>> sequences_;
  // The session owns these raw port pointers: its destructor deletes each port still listed.
  std::vector<PortData> ports_;
  // Errors without an address, held until gathering is done.
  std::vector<IceCandidateErrorEvent> candidate_error_events_;
  State state_ = kCleared;
};

}  // namespace cricket
