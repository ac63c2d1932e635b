// Signalling messages as the servers send them, into a client that holds two own nodes, a
// context with its sessions and a pending request; no threads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "livenet/core/live_net_imp.h"

namespace {

struct NullHost : zkrtn::LiveNetCallback {
  void on_node(ZkrtnNodeState, uint64_t, bool, const char*) override {}
  void on_context(int32_t, uint32_t, const char*) override {}
  void on_session(ZkrtnSessionState, uint64_t, uint32_t, bool, bool, bool, const char*) override {}
  void on_data(uint32_t, const uint8_t*, uint64_t) override {}
  void on_event(zkrtn::ZkrtnEvent, const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullHost host;
  zkrtn::ZkrtnOptions options{};
  options.user = 1001;
  options.signal_resend_times = 3;
  auto imp = std::make_unique<zkrtn::LiveNetImp>(options, &host);
  imp->adopt_current_thread_for_testing();
  imp->contexts().emplace(7, std::make_unique<zkrtn::Context>(ZKRTN_SESSION_PUB, 7));
  for (uint16_t network : {1, 2}) {
    rtc::SocketAddress address;
    address.FromString(network == 1 ? "192.168.1.9:50000" : "10.0.0.9:50000");
    cricket::Candidate candidate("udp", address, "local", network, 10);
    candidate.set_network_type(1);
    imp->on_candidate_gathered(candidate);
  }
  if (imp->nodes().size() != 2 || imp->sessions().size() != 2) abort();
  const int result = imp->handle_message(data, static_cast<int>(size));
  if (result != 0 && result != -1) abort();
  // A second time: the same message against the changed tables.
  imp->handle_message(data, static_cast<int>(size));
  return 0;
}
