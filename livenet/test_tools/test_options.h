#pragma once
// Client options the tests and the peer program share: a user, the default server, and the
// timings and thresholds a host would pass.
#include <cstdio>

#include "livenet/core/live_net.h"

namespace livenet_test {

inline zkrtn::ZkrtnOptions TestOptions() {
  zkrtn::ZkrtnOptions options{};
  options.user = 1001;
  std::snprintf(options.server, sizeof(options.server), "%s", "wss://localhost/signal");
  options.node_timeout = 15000;
  options.node_keepalive_interval = 5000;
  options.session_timeout = 10000;
  options.routed_session_timeout = 20000;
  options.session_probe_delay = 3000;
  options.signal_resend_times = 3;
  options.signal_resend_normal_timeout = 1000;
  options.signal_resend_urgent_timeout = 300;
  options.good_connection_short_term_lost = 0.1f;
  options.poor_connection_short_term_lost = 0.2f;
  options.poor_connection_burst_lost = 0.2f;
  return options;
}

}  // namespace livenet_test
