// The exported functions: the one client of the process and the host's log functions.
#include "livenet/core/live_net.h"

#include <cstring>
#include <mutex>

#include "livenet/core/custom_log_sink.h"
#include "livenet/core/live_net_imp.h"
#include "livenet/core/rtn_config.h"
#include "platform/rtcbase/logging.h"

namespace zkrtn {
namespace {

// Guards the client pointer, so that two hosts' threads creating at once cannot both win.
std::mutex& ClientMutex() {
  // Built on first use, so it works whatever order the program's statics are initialized in.
  static std::mutex mutex;
  return mutex;
}
// Set once a client is fully started and cleared by destroy_livenet; while it is non-null,
// create_livenet refuses.
LiveNet* g_client = nullptr;

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}
CustomLogSink* g_sink = nullptr;

}  // namespace

LiveNet* create_livenet(ZkrtnOptions options, LiveNetCallback* callback) {
  // The host's array may lack a terminator, and the text is logged and tested as a C string below.
  // options is a copy, so the host's record stays unchanged.
  options.server[sizeof(options.server) - 1] = '\0';
  RTC_LOG(LS_INFO) << "create livenet. version : " << kLiveNetVersion << "-" << kLiveNetBuild;
  RTC_LOG(LS_INFO) << "config: server:" << options.server << " user:" << options.user
                   << " node_timeout:" << options.node_timeout
                   << " node_keepalive_interval:" << options.node_keepalive_interval
                   << " session_timeout:" << options.session_timeout
                   << " signal_resend_times:" << options.signal_resend_times
                   << " signal_resend_normal_timeout:" << options.signal_resend_normal_timeout
                   << " signal_resend_urgent_timeout:" << options.signal_resend_urgent_timeout
                   << " enable_network_enumeration:"
                   << (options.enable_network_enumeration ? 1 : 0)
                   << " restrict_cellular_for_multipath:"
                   << (options.restrict_cellular_for_multipath ? 1 : 0);
  RTNConfig* config = RTNConfig::instance();
  // Stored ahead of the checks below, since the header promises it even for calls that return
  // null.
  config->good_connection_short_term_lost = options.good_connection_short_term_lost;
  config->poor_connection_short_term_lost = options.poor_connection_short_term_lost;
  config->poor_connection_burst_lost = options.poor_connection_burst_lost;
  RTC_LOG(LS_INFO) << "transport config: good_connection_short_term_lost"
                   << options.good_connection_short_term_lost
                   << ", poor_connection_short_term_lost:"
                   << options.poor_connection_short_term_lost
                   << ", poor_connection_burst_lost:" << options.poor_connection_burst_lost;

  // Held until the return, so a second thread waits through the whole start-up before it looks at
  // g_client.
  std::lock_guard<std::mutex> lock(ClientMutex());
  if (g_client) {
    RTC_LOG(LS_ERROR) << "livenet is singleton. destroy previous one " << g_client;
    return nullptr;
  }
  if (options.user == 0 || options.server[0] == '\0') {
    RTC_LOG(LS_ERROR) << "malformed options";
    return nullptr;
  }
  try {
    // Until release() the unique_ptr owns the client, so an early return or an exception destroys
    // it.
    auto client = std::make_unique<LiveNetImp>(options, callback);
    if (!client->start_worker()) return nullptr;
    if (!client->create_signal_channel()) {
      // A channel whose creation failed is disposed as well, while the client still exists.
      client->dispose_signal_channel();
      return nullptr;
    }
    if (!client->create_transport_channel()) {
      // Undone in reverse order of creation.
      client->dispose_transport_channel();
      client->dispose_signal_channel();
      return nullptr;
    }
    g_client = client.release();
    return g_client;
  } catch (const std::exception& e) {
    // Exceptions derived from std::exception end here as a null result instead of reaching the
    // host.
    RTC_LOG(LS_ERROR) << "create livenet failed. " << e.what();
    return nullptr;
  }
}

void destroy_livenet(LiveNet** client) {
  RTC_LOG(LS_INFO) << "destroy livenet";
  // destroy_livenet nulls the caller's pointer, so a second call through the same variable does
  // nothing but log.
  if (!client || !*client) return;
  auto* imp = static_cast<LiveNetImp*>(*client);
  // Both channels are disposed before the delete. g_client stays set meanwhile, so a create on
  // another thread returns null until the teardown is over.
  imp->dispose_signal_channel();
  imp->dispose_transport_channel();
  delete imp;
  *client = nullptr;
  {
    std::lock_guard<std::mutex> lock(ClientMutex());
    if (g_client == imp) g_client = nullptr;
  }
  RTC_LOG(LS_INFO) << "destroy livenet done!";
}

void set_livenet_logger(LogFunction debug, LogFunction info, LogFunction warning,
                        LogFunction error) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  // Checked under the lock so that of two concurrent calls just one installs its functions; the
  // other is ignored without a log line.
  if (g_sink) return;
  g_sink = new CustomLogSink(debug, info, warning, error);
  // Never removed: the host may log until the process ends.
  rtc::LogMessage::AddLogToStream(g_sink, rtc::LS_INFO);
}

}  // namespace zkrtn
