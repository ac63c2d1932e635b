/*
 * Joins two sources of services behind one browser: the local registry, read once per search, and
 * an Avahi client running on a poll thread of its own. Interface index 0 marks a local service and
 * decides where a later resolve looks. Avahi's callbacks build plain values on the poll thread and
 * post them to the browser's queue, where the delegate is looked up at delivery. State shared with
 * that thread sits in a reference-counted core, and the queue side takes the poll lock before
 * touching its Avahi browser, resolvers or counts.
 */
#include "platform/dnssd/service_browser.h"

#include <arpa/inet.h>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/dnssd/local_registry.h"

namespace dnssd {
namespace {

std::mutex gFactoryMutex;
ServiceBrowserFactory gFactory;

// Adds no final dot to a domain that is given. Registry domains end in one and are compared
// exactly, so "local." matches and "local" does not.
std::string localDomain(const std::string& domain) { return domain.empty() ? "local." : domain; }

// Avahi names the domain without the final dot; browsers here report it with.
std::string dotted(const char* domain) {
  std::string d = domain ? domain : "";
  if (d.empty() || d.back() != '.') d += '.';
  return d;
}

// What this computer's registry says of one of its services.
Resolution localResolution(const LocalService& service) {
  Resolution r;
  r.hostName = service.host;
  r.port = service.port;
  r.txt = service.txt;
  for (const auto& record : service.records) {
    if (record.rrtype != kTypeA || record.rdata.size() != 4) continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, record.rdata.data(), text, sizeof text))
      r.addresses.push_back({AF_INET, text, service.port});
  }
  // inet_pton returns 1 only for a valid dotted address, so a host name falls through to the
  // loopback case.
  in_addr v4{};
  if (r.addresses.empty() && inet_pton(AF_INET, service.host.c_str(), &v4) == 1)
    r.addresses.push_back({AF_INET, service.host, service.port});
  // Published on this computer and seen only here.
  if (r.addresses.empty()) r.addresses.push_back({AF_INET, "127.0.0.1", service.port});
  return r;
}

class AvahiLocalBrowser : public ServiceBrowser {
 public:
  explicit AvahiLocalBrowser(dispatch::Queue& queue) : core_(std::make_shared<Core>(queue, this)) {}

  // Must run on the queue, because queued reports read `owner` there without a lock. The poll
  // thread is stopped, without holding its lock, before the client is freed, and the poll goes
  // last because the client is built on it. Reports still queued may keep the core alive after
  // this, but they find no owner and touch nothing else.
  ~AvahiLocalBrowser() override {
    stop();
    core_->owner = nullptr;
    if (core_->poll) avahi_threaded_poll_stop(core_->poll);
    if (core_->client) avahi_client_free(core_->client);  // frees its browsers and resolvers
    if (core_->poll) avahi_threaded_poll_free(core_->poll);
  }

  void searchForServices(const std::string& type, const std::string& domain) override {
    stop();
    type_ = type;
    const std::string d = localDomain(domain);
    for (const auto& s : LocalRegistry::shared().browse(type)) {
      if (localDomain(s.domain) != d) continue;
      // Keeps the caller's spelling of the type; resolve passes it to the registry's browse, which
      // adds the dot and ignores case itself.
      ServiceHandle h{s.name, type, d, 0};
      core_->post([h](ServiceBrowserDelegate& dl) { dl.browserDidFindService(h, false); });
    }
    // The local services are already posted by now, so a missing daemon costs nothing but the
    // network's services and is not reported as an error.
    if (!connectDaemon()) return;
    // The poll thread runs callbacks with this lock held, so none can run until the browser
    // pointer is stored and the error read.
    avahi_threaded_poll_lock(core_->poll);
    core_->browser =
        avahi_service_browser_new(core_->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
                                  d.c_str(), AvahiLookupFlags(0), &Core::browsed, core_.get());
    const int error = core_->browser ? 0 : avahi_client_errno(core_->client);
    avahi_threaded_poll_unlock(core_->poll);
    if (error) core_->post([error](ServiceBrowserDelegate& dl) { dl.browserDidNotSearch(error); });
  }

  void resolve(const ServiceHandle& service, double) override {
    // Avahi resolvers keep no time limit of their own; a resolution runs
    // until stopResolve, as a search with none would.
    if (service.interfaceIndex == 0) {
      // Answered once from the registry's present state; nothing is kept running, so stopResolve
      // has nothing to end for a local service.
      for (const auto& s : LocalRegistry::shared().browse(service.type)) {
        if (s.name != service.name || localDomain(s.domain) != service.domain) continue;
        Resolution r = localResolution(s);
        core_->post([service, r](ServiceBrowserDelegate& dl) { dl.serviceDidResolve(service, r); });
      }
      return;
    }
    // Only a search connects to the daemon, so before one there is nothing to resolve with.
    if (!core_->client) return;
    avahi_threaded_poll_lock(core_->poll);
    // A second resolve of the same handle keeps the running resolver instead of overwriting its
    // pointer, which stopResolve and stop need to free it.
    if (!core_->resolvers.count(service)) {
      auto* resolver = avahi_service_resolver_new(
          core_->client, service.interfaceIndex, AVAHI_PROTO_UNSPEC, service.name.c_str(),
          service.type.c_str(), service.domain.c_str(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
          &Core::resolved, core_.get());
      if (resolver) core_->resolvers[service] = resolver;
    }
    avahi_threaded_poll_unlock(core_->poll);
  }

  void stopResolve(const ServiceHandle& service) override {
    if (!core_->client) return;
    avahi_threaded_poll_lock(core_->poll);
    if (auto it = core_->resolvers.find(service); it != core_->resolvers.end()) {
      avahi_service_resolver_free(it->second);
      core_->resolvers.erase(it);
    }
    avahi_threaded_poll_unlock(core_->poll);
  }

  void stop() override {
    // The client and the poll are set together or not at all, so this test covers both. Reports
    // posted earlier are not recalled.
    if (!core_->client) return;
    avahi_threaded_poll_lock(core_->poll);
    for (auto& [handle, resolver] : core_->resolvers) avahi_service_resolver_free(resolver);
    core_->resolvers.clear();
    // Counts left over from this search would make the next one take its first sighting of a
    // service for a repeat and not report it.
    core_->seen.clear();
    if (core_->browser) avahi_service_browser_free(core_->browser);
    core_->browser = nullptr;
    avahi_threaded_poll_unlock(core_->poll);
  }

 private:
  struct HandleLess {
    bool operator()(const ServiceHandle& a, const ServiceHandle& b) const {
      // Compares all four fields, so two handles share a map slot exactly when operator== calls
      // them equal.
      return std::tie(a.interfaceIndex, a.name, a.type, a.domain) <
             std::tie(b.interfaceIndex, b.name, b.type, b.domain);
    }
  };

  // What the poll thread shares with the queue. Reports hold it alive and
  // check `owner` on the queue, so none reaches a browser that is gone.
  struct Core : std::enable_shared_from_this<Core> {
    Core(dispatch::Queue& q, AvahiLocalBrowser* o) : queue(q), owner(o) {}
    dispatch::Queue& queue;
    AvahiLocalBrowser* owner;  // queue side only
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    std::map<ServiceHandle, AvahiServiceResolver*, HandleLess> resolvers;
    // Avahi reports a service once per protocol; it is found at the first
    // and removed at the last.
    std::map<ServiceHandle, int, HandleLess> seen;

    void post(std::function<void(ServiceBrowserDelegate&)> report) {
      // Called from both the queue and the poll thread, so `owner` and the delegate are read
      // inside the block, not here. Reports must capture values, as Avahi's strings last only for
      // the callback.
      queue.async([self = shared_from_this(), report = std::move(report)] {
        if (self->owner && self->owner->delegate()) report(*self->owner->delegate());
      });
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags flags, void* user) {
      auto* core = static_cast<Core*>(user);
      if (event == AVAHI_BROWSER_FAILURE) {
        const int error = avahi_client_errno(core->client);
        core->post([error](ServiceBrowserDelegate& d) { d.browserDidNotSearch(error); });
        return;
      }
      if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) return;
      // Services this computer publishes through the daemon are kept; the
      // local registry's never reach it.
      (void)flags;
      ServiceHandle h{name ? name : "", type ? type : "", dotted(domain), interface};
      // The key includes the interface, so a service seen on two interfaces is reported for each.
      // On one interface with IPv4 and IPv6, the count goes 1, 2 on arrival and 1, 0 on removal:
      // found is posted at the first 1, removed at 0.
      int& count = core->seen[h];
      if (event == AVAHI_BROWSER_NEW) {
        if (count++ == 0)
          core->post([h](ServiceBrowserDelegate& d) { d.browserDidFindService(h, false); });
      } else if (count > 0 && --count == 0) {
        // Ends the life of `count`, a reference into this map, so nothing below may use it; the
        // report has its own copy of the handle.
        core->seen.erase(h);
        core->post([h](ServiceBrowserDelegate& d) { d.browserDidRemoveService(h, false); });
      }
    }

    static void resolved(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char* type,
                         const char* domain, const char* hostName, const AvahiAddress* address,
                         uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* user) {
      // Failures are dropped here without a report, so a delegate that needs a limit on waiting
      // has to keep its own.
      if (event != AVAHI_RESOLVER_FOUND || !address) return;
      auto* core = static_cast<Core*>(user);
      ServiceHandle h{name ? name : "", type ? type : "", dotted(domain), interface};
      Resolution r;
      r.hostName = hostName ? hostName : "";
      r.port = port;
      char text[AVAHI_ADDRESS_STR_MAX];
      avahi_address_snprint(text, sizeof text, address);
      r.addresses.push_back({address->proto == AVAHI_PROTO_INET ? AF_INET : AF_INET6, text, port});
      // The first call, without a buffer, returns the size needed; the second fills it with
      // length-prefixed entries, the form txtDictionary reads.
      r.txt.resize(avahi_string_list_serialize(txt, nullptr, 0));
      avahi_string_list_serialize(txt, r.txt.data(), r.txt.size());
      core->post([h, r](ServiceBrowserDelegate& d) { d.serviceDidResolve(h, r); });
    }
  };

  // Once; without a daemon the local services are all there is.
  bool connectDaemon() {
    if (core_->client) return true;
    if (triedDaemon_) return false;
    // Set before the attempt, so a failure is final for this browser; a daemon started later is
    // noticed by a new browser object.
    triedDaemon_ = true;
    core_->poll = avahi_threaded_poll_new();
    if (!core_->poll) return false;
    int error = 0;
    // Made before the poll thread starts, so no lock is needed yet. Without the no-fail flag this
    // returns null when no daemon runs.
    core_->client = avahi_client_new(avahi_threaded_poll_get(core_->poll), AvahiClientFlags(0),
                                     nullptr, nullptr, &error);
    if (!core_->client || avahi_threaded_poll_start(core_->poll) < 0) {
      // Freed in the order client, then poll, and both reset to null, because the other methods
      // take a non-null client as proof of a running poll.
      if (core_->client) avahi_client_free(core_->client);
      core_->client = nullptr;
      avahi_threaded_poll_free(core_->poll);
      core_->poll = nullptr;
      return false;
    }
    return true;
  }

  std::shared_ptr<Core> core_;
  std::string type_;
  bool triedDaemon_ = false;
};

}  // namespace

std::unique_ptr<ServiceBrowser> makeServiceBrowser(dispatch::Queue& queue) {
  ServiceBrowserFactory factory;
  {
    std::lock_guard lock(gFactoryMutex);
    // Copied so that the factory runs without the lock and may itself call the functions that take
    // it.
    factory = gFactory;
  }
  if (factory) return factory(queue);
  return std::make_unique<AvahiLocalBrowser>(queue);
}

ServiceBrowserFactory setServiceBrowserFactory(ServiceBrowserFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  // After the swap the parameter holds the previous factory, which is what gets returned.
  std::swap(gFactory, factory);
  return factory;
}

std::vector<std::pair<std::string, std::string>> txtDictionary(const std::vector<uint8_t>& txt) {
  std::vector<std::pair<std::string, std::string>> out;
  // Malformed data yields no entries, and so an empty dictionary.
  for (const auto& entry : LocalRegistry::txtEntries(txt)) {
    auto eq = entry.find('=');
    // Splits at the first "=": "a=1=2" gives key "a" and value "1=2". Without one, eq is npos and
    // the whole entry becomes the key; "=x" has an empty key and is skipped.
    std::string key = entry.substr(0, eq);
    if (key.empty()) continue;
    bool duplicate = false;
    for (const auto& [k, v] : out) duplicate = duplicate || k == key;
    if (!duplicate) out.emplace_back(key, eq == std::string::npos ? "" : entry.substr(eq + 1));
  }
  return out;
}

}  // namespace dnssd
