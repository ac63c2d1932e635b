#pragma once
// DNS-SD browsing and resolving: services on the network through the Avahi
// daemon (libavahi-client), and the services of this computer's
// LocalRegistry, which the daemon never hears of. Every report arrives on the
// queue given at creation; calls are to come from that queue too. Without a
// running daemon only the local services are seen; that is no failure.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"

namespace dnssd {

// One service as a browser reports it; equal handles name the same service.
struct ServiceHandle {
  std::string name, type, domain;
  int32_t interfaceIndex = -1;  // -1 any; 0 this computer's local services
  bool operator==(const ServiceHandle&) const = default;
};

struct ResolvedAddress {
  int family = 0;       // AF_INET or AF_INET6
  std::string address;  // numeric text
  uint16_t port = 0;
};

struct Resolution {
  std::string hostName;
  uint16_t port = 0;
  std::vector<uint8_t> txt;  // length-prefixed entries
  std::vector<ResolvedAddress> addresses;
};

// Every report is optional.
class ServiceBrowserDelegate {
 public:
  virtual ~ServiceBrowserDelegate() = default;
  virtual void browserDidStopSearch() {}
  virtual void browserDidNotSearch(int32_t error) {}
  virtual void browserDidFindService(const ServiceHandle& service, bool moreComing) {}
  virtual void browserDidRemoveService(const ServiceHandle& service, bool moreComing) {}
  virtual void serviceDidResolve(const ServiceHandle& service, const Resolution& resolution) {}
};

class ServiceBrowser {
 public:
  virtual ~ServiceBrowser() = default;
  void setDelegate(ServiceBrowserDelegate* delegate) { delegate_ = delegate; }
  ServiceBrowserDelegate* delegate() const { return delegate_; }

  // Browses for `type` ("_raop._tcp") in `domain` ("local."); a search that
  // runs already is replaced.
  virtual void searchForServices(const std::string& type, const std::string& domain) = 0;
  // Resolves a service found by this browser; each resolution (one per
  // address found) is reported until stopResolve. A time-out of zero or
  // less means none.
  virtual void resolve(const ServiceHandle& service, double timeoutSeconds) = 0;
  virtual void stopResolve(const ServiceHandle& service) = 0;
  virtual void stop() = 0;

 private:
  ServiceBrowserDelegate* delegate_ = nullptr;
};

using ServiceBrowserFactory = std::function<std::unique_ptr<ServiceBrowser>(dispatch::Queue&)>;

// The Avahi browser with the local services, or what setServiceBrowserFactory
// installed (tests).
std::unique_ptr<ServiceBrowser> makeServiceBrowser(dispatch::Queue& queue);
// Returns the previous factory; an empty one goes back to the default.
ServiceBrowserFactory setServiceBrowserFactory(ServiceBrowserFactory factory);

// The TXT entries "key=value" as a dictionary of texts; entries without "="
// map to "", later duplicates are dropped.
std::vector<std::pair<std::string, std::string>> txtDictionary(const std::vector<uint8_t>& txt);

}  // namespace dnssd
