// Builds against the public header alone and links only the shared library: the interface is
// complete without the internals. Exits non-zero on a failed check.
#include <cstdio>
#include <string>

#include "quic/client/api/qzqu_client.h"

namespace {

// Gives the clients a callback object whose handlers ignore what they receive, so the checks below
// rest on return values and getters alone.
class Silent : public net::NetEventCallback {
 public:
  void on_connect_event(int32_t) override {}
  void on_data_received(const char*, int32_t) override {}
  void on_connection_closed_event(int32_t) override {}
  void on_backend_error_event(int32_t) override {}
};

int failures = 0;

// A failed check is printed and counted and the run goes on, so one run reports later failures
// too; main turns the count into the exit status.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  Check(qzqu::qzqu_global_create() != nullptr, "global create");
  Check(qzqu::qzqu_global_version() == "bransk_client version v2.1.0 r5+181M_d3227c1", "version");
  // Declared ahead of both clients, so it is destroyed after them and the pointer they were given
  // stays valid for their whole lifetime.
  Silent events;
  {
    qzqu::QzquClient client("qzqu://127.0.0.1:9/x", &events);
    client.set_min_log_level(4);
    client.set_mtu(1200);
    client.enable_block_stream(false);
    Check(client.init(), "init on an address literal");
    Check(client.connection_id() == 0, "no connection before connect");
    Check(client.get_connection_stats().empty(), "no statistics before a close");
  }
  qzqu::QzquClient bad("qzqu://example.invalid:9/x", &events);
  Check(!bad.init(), "init refuses a host name");
  char out[64];
  Check(!hostname2ip("", out, sizeof(out)), "empty host name");
  qzqu::qzqu_global_destroy();
  std::printf("%d passed, %d failed\n", 8 - failures, failures);
  return failures == 0 ? 0 : 1;
}
