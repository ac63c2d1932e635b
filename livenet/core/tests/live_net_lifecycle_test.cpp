// The exported functions with real threads: one client per process, options checked after
// the loss thresholds are stored, the host's logger, shut-down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "livenet/core/live_net.h"
#include "livenet/core/rtn_config.h"
#include "livenet/core/tests/live_net_fixture.h"
#include "livenet/test_tools/log_capture.h"
#include "livenet/test_tools/signal_server.h"

namespace {

using livenet_test::LogCapture;
using namespace zkrtn;

std::mutex g_lines_mutex;
std::vector<std::string> g_first_lines;
int g_debug_lines = 0;
int g_second_lines = 0;
void FirstLine(const char* text) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  g_first_lines.emplace_back(text);
}
void FirstDebug(const char*) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  ++g_debug_lines;
}
void SecondLine(const char*) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  ++g_second_lines;
}

// Callbacks come on the client's threads: kept under a lock, waited for on a condition.
struct ThreadedHost : LiveNetCallback {
  void on_node(ZkrtnNodeState state, uint64_t id, bool, const char*) override {
    std::lock_guard<std::mutex> lock(mutex);
    nodes.emplace_back(state, id);
    changed.notify_all();
  }
  void on_context(int32_t, uint32_t, const char*) override {}
  void on_session(ZkrtnSessionState state, uint64_t, uint32_t, bool, bool, bool,
                  const char*) override {
    if (state == ZKRTN_SESSION_CREATED && on_created) on_created();
    std::lock_guard<std::mutex> lock(mutex);
    sessions.push_back(state);
    changed.notify_all();
  }
  void on_data(uint32_t, const uint8_t*, uint64_t) override {}
  void on_event(ZkrtnEvent, const char*) override {}

  bool wait_for_session(ZkrtnSessionState state) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(sessions.begin(), sessions.end(), state) != sessions.end();
    });
  }
  size_t count_nodes(ZkrtnNodeState state) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count_if(nodes.begin(), nodes.end(),
                         [&](const auto& n) { return n.first == state; });
  }
  size_t count_sessions(ZkrtnSessionState state) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::count(sessions.begin(), sessions.end(), state);
  }

  // Runs on the worker thread, from inside the report.
  std::function<void()> on_created;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<ZkrtnNodeState, uint64_t>> nodes;
  std::vector<ZkrtnSessionState> sessions;
};

ZkrtnOptions PlainOptions(uint16_t port) {
  ZkrtnOptions options = livenet_test::TestOptions();
  std::snprintf(options.server, sizeof(options.server), "ws://127.0.0.1:%u/signal", port);
  return options;
}

TEST(LiveNetLifecycleTest, MalformedOptionsGiveNullButStoreTheThresholds) {
  LogCapture logs;
  livenet_test::HostRecorder host;
  for (int i = 0; i < 2; ++i) {
    ZkrtnOptions options = PlainOptions(1);
    options.good_connection_short_term_lost = 0.25f + static_cast<float>(i);
    if (i == 0) options.user = 0;
    if (i == 1) options.server[0] = '\0';
    EXPECT_EQ(create_livenet(options, &host), nullptr);
    EXPECT_EQ(RTNConfig::instance()->good_connection_short_term_lost,
              options.good_connection_short_term_lost);
  }
  EXPECT_EQ(logs.count("malformed options"), 2u);
  RTNConfig::instance()->good_connection_short_term_lost = 0.1f;
  LiveNet* none = nullptr;
  destroy_livenet(&none);
  destroy_livenet(nullptr);
  EXPECT_FALSE(logs.has(rtc::LS_INFO, "destroy livenet done!"));
}

TEST(LiveNetLifecycleTest, OneClientPerProcessEvenWhenCreatedAtOnce) {
  livenet_test::SignalServer server;
  livenet_test::HostRecorder host;
  LogCapture logs;
  std::atomic<LiveNet*> made[2] = {nullptr, nullptr};
  std::thread a([&] { made[0] = create_livenet(PlainOptions(server.port()), &host); });
  std::thread b([&] { made[1] = create_livenet(PlainOptions(server.port()), &host); });
  a.join();
  b.join();
  ASSERT_NE((made[0] == nullptr), (made[1] == nullptr));
  EXPECT_TRUE(logs.has(rtc::LS_ERROR, "livenet is singleton. destroy previous one "));
  LiveNet* client = made[0] ? made[0].load() : made[1].load();
  EXPECT_EQ(client->carry_network_traffic(true), ZKRTN_OK);
  destroy_livenet(&client);
  EXPECT_EQ(client, nullptr);
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "destroy livenet done!"));
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "[transport channel] end"));
  // The worker thread ran the channel's tasks and stopped.
  EXPECT_TRUE(logs.has(rtc::LS_INFO, "worker thread exit done."));

  LiveNet* again = create_livenet(PlainOptions(server.port()), &host);
  ASSERT_NE(again, nullptr);
  destroy_livenet(&again);
}

TEST(LiveNetLifecycleTest, DestroyReportsNodesDestroyedAndSessionsClosedBeforeReturning) {
  livenet_test::SignalServer server;
  ThreadedHost host;
  LogCapture logs;
  std::atomic<LiveNet*> shared{nullptr};
  std::atomic<int> answered{0};
  // Queries from a callback run in place: they would otherwise wait for themselves.
  host.on_created = [&] {
    LiveNet* live = shared.load();
    if (!live) return;
    const uint32_t context = 7;
    uint64_t rtt = 0;
    int64_t age = 0;
    live->app_online();
    if (live->rtt(&context, &rtt, &age, 1)) ++answered;
  };
  LiveNet* client = create_livenet(PlainOptions(server.port()), &host);
  ASSERT_NE(client, nullptr);
  shared = client;
  EXPECT_EQ(client->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  // The any-address network becomes an own node, which gets the context's session.
  ASSERT_TRUE(host.wait_for_session(ZKRTN_SESSION_CREATED));
  const size_t created = host.count_nodes(ZKRTN_NODE_CREATED);
  EXPECT_GE(created, 1u);
  EXPECT_GE(answered.load(), 1);
  EXPECT_FALSE(logs.has(rtc::LS_ERROR, "task execution timeout"));
  shared = nullptr;
  destroy_livenet(&client);
  EXPECT_EQ(host.count_nodes(ZKRTN_NODE_DESTROYED), created);
  EXPECT_EQ(host.count_sessions(ZKRTN_SESSION_CLOSED), host.count_sessions(ZKRTN_SESSION_CREATED));
}

struct Scheduling {
  int policy;
  int priority;
};

// The scheduling of each of this process's threads with the given name.
std::vector<Scheduling> SchedulingOfThreadsNamed(const std::string& name) {
  std::vector<Scheduling> found;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    std::getline(comm, text);
    if (text != name) continue;
    const pid_t tid = std::stoi(task.path().filename().string());
    sched_param param{};
    sched_getparam(tid, &param);
    found.push_back({sched_getscheduler(tid), param.sched_priority});
  }
  return found;
}

// Whether this process may put a thread under first-in-first-out real-time scheduling.
bool MayUseFifo() {
  bool allowed = false;
  std::thread probe([&] {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  });
  probe.join();
  return allowed;
}

struct ClientSockets {
  int udp = 0, signalling = 0, inherited = 0;
};

// The client's sockets among the process's descriptors: its UDP ports, and the signalling
// connection whose peer is the server's port (the server's own sockets have it as their local
// port); `inherited` counts those a started program would keep.
ClientSockets SocketsOfTheClient(uint16_t server_port) {
  ClientSockets found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::stoi(entry.path().filename().string());
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) continue;
    bool ours = type == SOCK_DGRAM;
    if (type == SOCK_STREAM) {
      sockaddr_in peer{};
      socklen_t size = sizeof peer;
      ours = getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
             peer.sin_family == AF_INET && ntohs(peer.sin_port) == server_port;
    }
    if (!ours) continue;
    ++(type == SOCK_DGRAM ? found.udp : found.signalling);
    if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++found.inherited;
  }
  return found;
}

// A running client's two threads raise themselves to first-in-first-out real-time priority
// where the system lets them (this process may run as root, where it does), and say so; no
// socket of the client is left to a program it starts.
TEST(LiveNetLifecycleTest, ARunningClientsThreadsRunInRealTimeAndItsSocketsCloseOnExec) {
  LogCapture logs;
  livenet_test::SignalServer server;
  ThreadedHost host;
  LiveNet* client = create_livenet(PlainOptions(server.port()), &host);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->open_session(7, ZKRTN_SESSION_PUB), ZKRTN_OK);
  // Both threads are past their start, and an own node has its UDP port, once a session is
  // reported.
  ASSERT_TRUE(host.wait_for_session(ZKRTN_SESSION_CREATED));
  const bool allowed = MayUseFifo();
  const int highest = sched_get_priority_max(SCHED_FIFO);
  // The signalling thread's name and scheduling are inherited by the resolver thread it starts.
  for (const char* name : {"rtn-signal", "rtn-transport"}) {
    SCOPED_TRACE(name);
    const std::vector<Scheduling> threads = SchedulingOfThreadsNamed(name);
    EXPECT_FALSE(threads.empty());
    for (const Scheduling& thread : threads) {
      EXPECT_EQ(thread.policy, allowed ? SCHED_FIFO : SCHED_OTHER);
      if (allowed) EXPECT_EQ(thread.priority, highest - 3);
    }
  }
  for (const char* prefix : {"[signal channel]", "[transport channel]"}) {
    SCOPED_TRACE(prefix);
    const std::string line = std::string(prefix) +
                             " pthread_setschedparam worked, policy=" + std::to_string(SCHED_FIFO) +
                             ", pri=" + std::to_string(highest - 3) +
                             ", max_pri=" + std::to_string(highest - 1);
    EXPECT_EQ(logs.has(rtc::LS_INFO, line), allowed);
    EXPECT_EQ(logs.count(std::string(prefix) + " pthread_setschedparam worked"), allowed ? 1u : 0u);
  }
  ClientSockets sockets;
  for (int i = 0; i < 500 && (sockets = SocketsOfTheClient(server.port())).signalling == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(sockets.udp, 1);
  EXPECT_GE(sockets.signalling, 1);
  EXPECT_EQ(sockets.inherited, 0);
  destroy_livenet(&client);
}

TEST(LiveNetLifecycleTest, TheFirstLoggerStaysAndDebugLinesNeverReachIt) {
  set_livenet_logger(FirstDebug, FirstLine, FirstLine, FirstLine);
  set_livenet_logger(SecondLine, SecondLine, SecondLine, SecondLine);
  RTC_LOG(LS_VERBOSE) << "debug line for the host";
  RTC_LOG(LS_WARNING) << "warning line for the host";
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  EXPECT_EQ(g_debug_lines, 0);
  EXPECT_EQ(g_second_lines, 0);
  EXPECT_NE(std::find(g_first_lines.begin(), g_first_lines.end(), "warning line for the host"),
            g_first_lines.end());
}

}  // namespace
