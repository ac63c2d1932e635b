// The second client of an end-to-end test, in a process of its own (the library allows one
// client per process). It opens one session and reports on stdout, a line each, what the
// client calls back and the SHA-256 of every payload it receives:
//   node <state> | context <result> <context> | session <state> <detail>
//   data <context> <length> <sha256 hex> | rtt <ok> <ms> <age ms> | bye
// It reads commands from stdin: "rtt" asks for the session's round trip; "close" or the end
// of stdin closes the session, waits for the closed report and ends the client.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "livenet/core/live_net.h"
#include "livenet/test_tools/sha256_hex.h"
#include "livenet/test_tools/test_options.h"

namespace {

std::mutex out_mutex;

void Report(const std::string& line) {
  std::lock_guard<std::mutex> lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void LogToStderr(const char* text) { std::fprintf(stderr, "livenet_peer: %s\n", text); }

struct Host : zkrtn::LiveNetCallback {
  void on_node(ZkrtnNodeState state, uint64_t, bool, const char*) override {
    Report("node " + std::to_string(state));
  }
  void on_context(int32_t result, uint32_t context_id, const char*) override {
    Report("context " + std::to_string(result) + " " + std::to_string(context_id));
  }
  void on_session(ZkrtnSessionState state, uint64_t, uint32_t, bool, bool, bool,
                  const char* detail) override {
    Report("session " + std::to_string(state) + " " + (detail ? detail : ""));
    if (state == ZKRTN_SESSION_CLOSED) {
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
      changed.notify_all();
    }
  }
  void on_data(uint32_t context_id, const uint8_t* data, uint64_t length) override {
    Report("data " + std::to_string(context_id) + " " + std::to_string(length) + " " +
           livenet_test::Sha256Hex(data, length));
  }
  void on_event(zkrtn::ZkrtnEvent, const char*) override {}

  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "pub") != 0 && std::strcmp(argv[3], "sub") != 0)) {
    std::fprintf(stderr, "usage: livenet_peer <server url> <context> pub|sub\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long context = std::strtoul(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || context == 0 || context > UINT32_MAX) {
    std::fprintf(stderr, "livenet_peer: bad context '%s'\n", argv[2]);
    return 2;
  }
  zkrtn::set_livenet_logger(nullptr, nullptr, LogToStderr, LogToStderr);

  zkrtn::ZkrtnOptions options = livenet_test::TestOptions();
  options.user = 2002;
  if (std::snprintf(options.server, sizeof(options.server), "%s", argv[1]) >=
      static_cast<int>(sizeof(options.server))) {
    std::fprintf(stderr, "livenet_peer: server url too long\n");
    return 2;
  }
  options.carry_network_traffic = true;

  Host host;
  zkrtn::LiveNet* client = zkrtn::create_livenet(options, &host);
  if (!client) {
    std::fprintf(stderr, "livenet_peer: no client\n");
    return 1;
  }
  const auto id = static_cast<uint32_t>(context);
  const ZkrtnSessionType type =
      std::strcmp(argv[3], "pub") == 0 ? ZKRTN_SESSION_PUB : ZKRTN_SESSION_SUB;
  if (client->open_session(id, type) != zkrtn::ZKRTN_OK) {
    std::fprintf(stderr, "livenet_peer: open_session failed\n");
    zkrtn::destroy_livenet(&client);
    return 1;
  }

  std::string line;
  while (std::getline(std::cin, line) && line != "close") {
    if (line == "rtt") {
      uint64_t rtt = 0;
      int64_t age = 0;
      const bool ok = client->rtt(&id, &rtt, &age, 1);
      Report("rtt " + std::to_string(ok ? 1 : 0) + " " + std::to_string(rtt) + " " +
             std::to_string(age));
    }
  }
  int code = 0;
  if (client->close_session(id) != zkrtn::ZKRTN_OK) code = 1;
  {
    std::unique_lock<std::mutex> lock(host.mutex);
    if (!host.changed.wait_for(lock, std::chrono::seconds(30), [&] { return host.closed; })) {
      std::fprintf(stderr, "livenet_peer: the session never reported closed\n");
      code = 1;
    }
  }
  zkrtn::destroy_livenet(&client);
  Report("bye");
  return code;
}
