#pragma once
// Turns the signalling server's host into the IPv4 addresses the WebSocket connects to, kept
// in the shared server address record. Lookups time out after 3 s; a failed one is repeated
// after a second; a timed-out one, before the record has any address, falls back to the last
// good answer cached for the current default local address (or for any). The host is looked up
// again when the default local address changes, when the application comes back online, or
// when the server seems unreachable, always at the next periodic check after a success.
// SignalResolved tells the client whenever the list actually changes.
//
// Everything runs on the I/O context's thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "livenet/asio_clock.h"
#include "livenet/host_lookup.h"
#include "livenet/websocketpp_uri.h"
#include "platform/rtcbase/sigslot.h"

namespace websocketpp {

class HostResolver {
 public:
  enum Trigger {
    TRIGGER_FIRST = 0,
    TRIGGER_TTL = 1,
    TRIGGER_APP_ONLINE = 2,
    TRIGGER_SERVER_UNREACHABLE = 3,
    TRIGGER_NETWORK_CHANGED = 4,
  };
  enum State {
    STATE_IDLE = 0,
    STATE_RESOLVING = 1,
    STATE_RESOLVE_TIMEOUT = 2,
    STATE_RESOLVE_FAILED = 3,
    STATE_RESOLVED = 4,
  };
  struct Entry {
    std::string ip;  // the default local address of the time, "0.0.0.0" when none
    int64_t time = 0;  // wall-clock ms
    std::vector<boost::asio::ip::tcp::endpoint> addresses;
    // "<ip resolve a:p b:p at time>".
    std::string toString() const;
  };

  static constexpr int64_t kResolveTimeoutMs = 3000;
  static constexpr int64_t kRetryAfterFailureMs = 1000;
  static constexpr size_t kHistorySize = 3;

  // Parses `server` and starts the first lookup. Without `lookup`, Boost.Asio's resolver.
  HostResolver(boost::asio::io_context& io, const std::string& server,
               std::shared_ptr<HostLookup> lookup = nullptr);
  ~HostResolver();
  HostResolver(const HostResolver&) = delete;
  HostResolver& operator=(const HostResolver&) = delete;

  std::shared_ptr<websocketpp::uri> uri() const { return uri_; }
  void on_periodic_check();
  // The machine's default local address; a change asks for a new lookup.
  void on_nic_changed(const std::string& address);
  // Asks for a new lookup with TRIGGER_APP_ONLINE or TRIGGER_SERVER_UNREACHABLE.
  void request_resolve(Trigger trigger);
  // Aborts a pending lookup; the state becomes idle without a log line.
  void cancel_resolve();
  // "DNS[default|state|server|12s|history<...>]".
  std::string toString() const;
  State state() const { return state_; }

  static const char* trigger_name(int trigger);
  static const char* state_name(int state);
  // Last good answer per default local address, and under "0.0.0.0" the last of all; shared
  // by every resolver of the process.
  static std::unordered_map<std::string, Entry>& caches();

  sigslot::signal<Trigger> SignalResolved;

 private:
  void resolve(Trigger trigger);
  void set_state(State state);
  void handle_resolve(Trigger trigger, const std::shared_ptr<steady_timer>& timer,
                      const boost::system::error_code& error,
                      std::vector<boost::asio::ip::tcp::endpoint> results);
  void handle_resolve_timeout(const boost::system::error_code& error);

  boost::asio::io_context& io_;
  std::shared_ptr<HostLookup> lookup_;
  std::shared_ptr<websocketpp::uri> uri_;
  Trigger trigger_ = TRIGGER_FIRST;
  std::optional<std::string> default_address_;
  bool network_changed_pending_ = false;
  bool app_online_pending_ = false;
  bool server_unreachable_pending_ = false;
  State state_ = STATE_IDLE;
  int64_t state_time_ = 0;
  std::deque<Entry> history_;
  std::vector<std::weak_ptr<steady_timer>> timers_;
  // Handlers hold it weakly: after destruction they only return.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The Boost.System form of an error: message, then category and value in brackets.
std::string error_text(const boost::system::error_code& error);

}  // namespace websocketpp
