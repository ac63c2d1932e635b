#include "platform/rtcbase/async_resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/rtcbase/thread.h"

namespace rtc {

// Shared by the resolver and its lookup thread, which may outlive it.
struct AsyncResolver::Lookup {
  std::mutex mutex;
  AsyncResolver* resolver = nullptr;  // null once destroyed
  std::thread worker;
};

namespace {

std::vector<IPAddress> Resolve(const std::string& host, int* error) {
  std::vector<IPAddress> addresses;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* list = nullptr;
  *error = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (*error != 0) return addresses;
  for (const addrinfo* it = list; it; it = it->ai_next) {
    if (it->ai_family == AF_INET) {
      addresses.emplace_back(reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr);
    } else if (it->ai_family == AF_INET6) {
      addresses.emplace_back(reinterpret_cast<const sockaddr_in6*>(it->ai_addr)->sin6_addr);
    }
  }
  freeaddrinfo(list);
  return addresses;
}

}  // namespace

AsyncResolver::AsyncResolver() = default;

AsyncResolver::~AsyncResolver() = default;

void AsyncResolver::Start(const SocketAddress& address) {
  Thread* caller = Thread::Current();
  if (!caller || lookup_) {
    error_ = EINVAL;
    return;
  }
  address_ = address;
  lookup_ = std::make_shared<Lookup>();
  lookup_->resolver = this;
  const std::string host =
      address.hostname().empty() ? address.ipaddr().ToString() : address.hostname();
  lookup_->worker = std::thread([lookup = lookup_, caller, host] {
    int error = 0;
    std::vector<IPAddress> addresses = Resolve(host, &error);
    // A destroyed resolver's thread may be gone too: it is told nothing.
    std::lock_guard<std::mutex> guard(lookup->mutex);
    if (!lookup->resolver) return;
    caller->Post([lookup, addresses = std::move(addresses), error]() mutable {
      AsyncResolver* resolver;
      {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        resolver = lookup->resolver;
      }
      if (resolver) resolver->Done(std::move(addresses), error);
    });
  });
}

void AsyncResolver::Done(std::vector<IPAddress> addresses, int error) {
  addresses_ = std::move(addresses);
  error_ = error;
  SignalDone(this);
}

bool AsyncResolver::GetResolvedAddress(int family, SocketAddress* address) const {
  for (const IPAddress& ip : addresses_) {
    if (ip.family() != family) continue;
    *address = SocketAddress(ip, address_.port());
    return true;
  }
  return false;
}

void AsyncResolver::Destroy(bool wait) {
  if (lookup_) {
    {
      std::lock_guard<std::mutex> lock(lookup_->mutex);
      lookup_->resolver = nullptr;
    }
    if (wait) {
      lookup_->worker.join();
    } else {
      lookup_->worker.detach();
    }
  }
  delete this;
}

}  // namespace rtc
