/*
 * Runs DNS lookups as a small state machine and publishes the answers in a shared uri object.
 * resolve() starts a lookup and its time-out together; the outcome sets the next state, and
 * on_periodic_check() decides from that state whether to look up again. Requests from outside only
 * set pending flags, which that check consumes once a lookup has succeeded. A changed address list
 * is written to the uri before SignalResolved fires, so a listener that connects from the signal
 * finds the new addresses.
 */
#include "livenet/host_resolver.h"

#include <boost/asio/error.hpp>

#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/time_utils.h"

namespace websocketpp {
namespace {

constexpr const char* kAnyAddress = "0.0.0.0";

std::string addressList(const std::vector<boost::asio::ip::tcp::endpoint>& addresses) {
  std::string text;
  for (const auto& address : addresses) text += endpoint_text(address) + " ";
  return text;
}

// Order counts: [a, b] and [b, a] differ, so a reordered answer is treated as a change.
bool sameList(const std::vector<boost::asio::ip::tcp::endpoint>& a,
              const std::vector<boost::asio::ip::tcp::endpoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].address() != b[i].address() || a[i].port() != b[i].port()) return false;
  }
  return true;
}

}  // namespace

std::string error_text(const boost::system::error_code& error) {
  return error.message() + " [" + error.category().name() + ":" + std::to_string(error.value()) +
         "]";
}

std::string HostResolver::Entry::toString() const {
  return "<" + ip + " resolve " + addressList(addresses) + "at " + std::to_string(time) + ">";
}

const char* HostResolver::trigger_name(int trigger) {
  switch (trigger) {
    case TRIGGER_FIRST:
      return "first";
    case TRIGGER_TTL:
      return "ttl";
    case TRIGGER_APP_ONLINE:
      return "app_online";
    case TRIGGER_SERVER_UNREACHABLE:
      return "server_unreachable";
    case TRIGGER_NETWORK_CHANGED:
      return "network_changed";
    default:
      return "unknown";
  }
}

const char* HostResolver::state_name(int state) {
  switch (state) {
    case STATE_IDLE:
      return "idle";
    case STATE_RESOLVING:
      return "resolving";
    case STATE_RESOLVE_TIMEOUT:
      return "resolve_timeout";
    case STATE_RESOLVE_FAILED:
      return "resolve_failed";
    case STATE_RESOLVED:
      return "resolved";
    default:
      return "unknown";
  }
}

std::unordered_map<std::string, HostResolver::Entry>& HostResolver::caches() {
  // Allocated once and never deleted, so no destructor runs at process exit. Access takes no lock.
  static auto* caches = new std::unordered_map<std::string, Entry>;
  return *caches;
}

HostResolver::HostResolver(boost::asio::io_context& io, const std::string& server,
                           std::shared_ptr<HostLookup> lookup)
    : io_(io),
      lookup_(lookup ? std::move(lookup) : MakeAsioHostLookup(io)),
      uri_(std::make_shared<websocketpp::uri>(server)),
      state_time_(rtc::TimeMillis()) {
  resolve(TRIGGER_FIRST);
}

HostResolver::~HostResolver() {
  // Handlers already queued still run after this, so the token goes first: they find it expired
  // and leave the object alone.
  alive_.reset();
  lookup_->cancel();
  for (const auto& weak : timers_) {
    if (auto timer = weak.lock()) timer->cancel();
  }
  state_ = STATE_IDLE;
  history_.clear();
  SignalResolved.disconnect_all();
}

void HostResolver::resolve(Trigger trigger) {
  RTC_LOG(LS_INFO) << "starting async DNS resolve for " << uri_->str() << " on "
                   << trigger_name(trigger);
  trigger_ = trigger;
  set_state(STATE_RESOLVING);

  auto timer = std::make_shared<steady_timer>(io_);
  timer->expires_after(std::chrono::milliseconds(kResolveTimeoutMs));
  // The handlers capture `this`, so each checks the token before it uses a member. The lookup's
  // callback also owns the timer; timers_ holds it weakly, so the timer goes away with the
  // callback and a later resolve() erases its entry.
  std::weak_ptr<bool> alive = alive_;
  timer->async_wait([this, alive](const boost::system::error_code& error) {
    if (alive.lock()) handle_resolve_timeout(error);
  });
  std::erase_if(timers_, [](const auto& weak) { return weak.expired(); });
  timers_.push_back(timer);

  lookup_->async_lookup(uri_->get_host(), uri_->get_port_str(),
                        [this, alive, trigger, timer](const boost::system::error_code& error,
                                                      HostLookup::Endpoints results) {
                          if (alive.lock())
                            handle_resolve(trigger, timer, error, std::move(results));
                        });
}

void HostResolver::set_state(State state) {
  // Logged before the fields change, so the age in toString() is the time spent in the old state.
  RTC_LOG(LS_INFO) << "state " << state_name(state_) << " -> " << state_name(state) << " "
                   << toString();
  state_time_ = rtc::TimeMillis();
  state_ = state;
}

void HostResolver::handle_resolve(Trigger trigger, const std::shared_ptr<steady_timer>& timer,
                                  const boost::system::error_code& error,
                                  std::vector<boost::asio::ip::tcp::endpoint> results) {
  // An answer that comes after its time-out has passed is dropped.
  if (error == boost::asio::error::operation_aborted || timer->expiry() < RtcSteadyClock::now()) {
    // No state change here: handle_resolve_timeout() and cancel_resolve() set the state themselves
    // when they cancel a lookup.
    RTC_LOG(LS_ERROR) << "asio async_resolve cancelled " << error_text(error);
    return;
  }
  // Keeps the time-out from replacing the state set below.
  timer->cancel();
  if (error) {
    RTC_LOG(LS_ERROR) << "asio async_resolve failed " << error_text(error);
    set_state(STATE_RESOLVE_FAILED);
    return;
  }
  RTC_LOG(LS_INFO) << "Async DNS resolve successful. Results: " << addressList(results);
  set_state(STATE_RESOLVED);

  const std::string ip = default_address_.value_or(kAnyAddress);
  const int64_t now = rtc::TimeUTCMillis();
  if (!sameList(results, uri_->addresses())) {
    uri_->set_addresses(results);
    SignalResolved(trigger);
    if (history_.size() >= kHistorySize) history_.pop_front();
    history_.push_back(Entry{ip, now, results});
  }
  if (default_address_) caches()[*default_address_] = Entry{*default_address_, now, results};
  caches()[kAnyAddress] = Entry{kAnyAddress, now, std::move(results)};
}

void HostResolver::handle_resolve_timeout(const boost::system::error_code& error) {
  if (error) {
    RTC_LOG(LS_INFO) << "asio handle_resolve_timeout timer cancelled " << error_text(error);
    return;
  }
  RTC_LOG(LS_ERROR) << "DNS resolution timed out";
  // Makes the pending lookup end with operation_aborted, which handle_resolve() drops.
  lookup_->cancel();
  set_state(STATE_RESOLVE_TIMEOUT);
}

void HostResolver::on_periodic_check() {
  switch (state_) {
    case STATE_RESOLVED: {
      Trigger trigger;
      // A network change outranks the app coming online, which outranks an unreachable server; the
      // choice only decides the trigger reported.
      if (network_changed_pending_) {
        trigger = TRIGGER_NETWORK_CHANGED;
      } else if (app_online_pending_) {
        trigger = TRIGGER_APP_ONLINE;
      } else if (server_unreachable_pending_) {
        trigger = TRIGGER_SERVER_UNREACHABLE;
      } else {
        return;
      }
      // One lookup serves every request.
      network_changed_pending_ = app_online_pending_ = server_unreachable_pending_ = false;
      resolve(trigger);
      return;
    }
    case STATE_RESOLVE_FAILED:
      if (rtc::TimeMillis() - state_time_ >= kRetryAfterFailureMs) resolve(trigger_);
      return;
    case STATE_RESOLVE_TIMEOUT: {
      // Known addresses stay in use while the lookup is repeated; the cache serves only a record
      // that is still empty.
      if (!uri_->addresses().empty()) {
        resolve(trigger_);
        return;
      }
      auto& cache = caches();
      auto it = cache.end();
      if (default_address_) it = cache.find(*default_address_);
      // Without a default address, or without an entry for it, the last answer stored by any
      // resolver is used.
      if (it == cache.end()) it = cache.find(kAnyAddress);
      if (it != cache.end() && !it->second.addresses.empty()) {
        uri_->set_addresses(it->second.addresses);
        RTC_LOG(LS_WARNING) << "resolve DNS timeout, use cache result: " << uri_->verbose_str();
        SignalResolved(trigger_);
      }
      // The cached list may be old, so a fresh lookup follows. If its answer equals the cached
      // list, sameList() holds and no second signal is sent.
      resolve(trigger_);
      return;
    }
    case STATE_IDLE:
    case STATE_RESOLVING:
      return;
  }
}

void HostResolver::on_nic_changed(const std::string& address) {
  // The first report is only stored, since the constructor has already started a lookup; a later,
  // different address asks for one.
  if (!default_address_) {
    default_address_ = address;
    return;
  }
  if (*default_address_ == address) return;
  RTC_LOG(LS_WARNING) << "default network changed from " << *default_address_ << " to " << address
                      << ", restart resolve";
  network_changed_pending_ = true;
  default_address_ = address;
}

void HostResolver::request_resolve(Trigger trigger) {
  // Only notes the request; TRIGGER_FIRST and TRIGGER_TTL are ignored. A flag set while a lookup
  // is running or failing waits for STATE_RESOLVED, and so leads to one more lookup after that
  // success.
  if (trigger == TRIGGER_APP_ONLINE) app_online_pending_ = true;
  if (trigger == TRIGGER_SERVER_UNREACHABLE) server_unreachable_pending_ = true;
  if (trigger == TRIGGER_NETWORK_CHANGED) network_changed_pending_ = true;
}

void HostResolver::cancel_resolve() {
  lookup_->cancel();
  // The time-out goes with its lookup; left running it would report a time-out when idle.
  for (const auto& weak : timers_) {
    if (auto timer = weak.lock()) timer->cancel();
  }
  // on_periodic_check() does nothing in this state, so no lookup starts again by itself.
  state_ = STATE_IDLE;
}

std::string HostResolver::toString() const {
  std::string text = "DNS[" + default_address_.value_or(kAnyAddress) + "|" + state_name(state_) +
                     "|" + uri_->str() + "|" +
                     std::to_string((rtc::TimeMillis() - state_time_) / 1000) + "s|history";
  for (const Entry& entry : history_) text += entry.toString();
  return text + "]";
}

}  // namespace websocketpp
