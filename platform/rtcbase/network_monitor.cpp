#include "platform/rtcbase/network_monitor.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/socket_server.h"
#include "platform/rtcbase/thread.h"

namespace rtc {

const char* NetworkBindingResultName(NetworkBindingResult result) {
  switch (result) {
    case NetworkBindingResult::SUCCESS: return "success";
    case NetworkBindingResult::FAILURE: return "failure";
    case NetworkBindingResult::NOT_IMPLEMENTED: return "not implemented";
    case NetworkBindingResult::ADDRESS_NOT_FOUND: return "address not found";
    case NetworkBindingResult::NETWORK_CHANGED: return "network changed";
  }
  return "unknown";
}

namespace {

bool IsChange(uint16_t type) {
  return type == RTM_NEWLINK || type == RTM_DELLINK || type == RTM_NEWADDR ||
         type == RTM_DELADDR;
}

// True when the interface `name` holds `address` now.
bool InterfaceHolds(const std::string& name, const IPAddress& address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* it = list; it && !found; it = it->ifa_next) {
    if (!it->ifa_addr || !it->ifa_name || name != it->ifa_name) continue;
    if (it->ifa_addr->sa_family == AF_INET) {
      found = IPAddress(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr) == address;
    } else if (it->ifa_addr->sa_family == AF_INET6) {
      found = IPAddress(reinterpret_cast<const sockaddr_in6*>(it->ifa_addr)->sin6_addr) == address;
    }
  }
  freeifaddrs(list);
  return found;
}

class NetlinkNetworkMonitor : public NetworkMonitorInterface, private SocketServer::Dispatcher {
 public:
  ~NetlinkNetworkMonitor() override { Stop(); }

  void Start() override {
    if (fd_ >= 0) return;
    Thread* thread = Thread::Current();
    server_ = thread ? thread->socketserver() : nullptr;
    if (!server_) {
      RTC_LOG(LS_ERROR) << "network monitor needs a thread with a socket server";
      return;
    }
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
      RTC_LOG(LS_ERROR) << "network monitor: netlink socket failed with error " << errno;
      return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        !server_->Add(fd, this)) {
      RTC_LOG(LS_ERROR) << "network monitor: netlink bind failed with error " << errno;
      close(fd);
      return;
    }
    fd_ = fd;
    RTC_LOG(LS_INFO) << "network monitor started";
  }

  void Stop() override {
    if (fd_ < 0) return;
    server_->Remove(fd_);
    close(fd_);
    fd_ = -1;
  }

  NetworkBindingResult BindSocketToNetwork(int socket_fd, const IPAddress& address,
                                           const std::string& if_name) override {
    if (if_name.empty() || if_name.size() >= IF_NAMESIZE || !InterfaceHolds(if_name, address)) {
      return NetworkBindingResult::ADDRESS_NOT_FOUND;
    }
    if (setsockopt(socket_fd, SOL_SOCKET, SO_BINDTODEVICE, if_name.c_str(),
                   static_cast<socklen_t>(if_name.size())) != 0) {
      return NetworkBindingResult::FAILURE;
    }
    return NetworkBindingResult::SUCCESS;
  }

 private:
  void OnReadable() override {
    alignas(nlmsghdr) char buffer[8192];
    bool changed = false;
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0) {
        // Notices were dropped for want of room: something changed.
        if (errno == ENOBUFS) {
          changed = true;
          continue;
        }
        break;
      }
      if (n == 0) break;
      int left = static_cast<int>(n);
      for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left);
           h = NLMSG_NEXT(h, left)) {
        if (IsChange(h->nlmsg_type)) changed = true;
      }
    }
    // A handler may stop the monitor: nothing of it is used after the signal.
    if (changed) SignalNetworksChanged();
  }
  void OnWritable() override {}

  SocketServer* server_ = nullptr;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<NetworkMonitorInterface> CreateNetworkMonitor() {
  return std::make_unique<NetlinkNetworkMonitor>();
}

}  // namespace rtc
