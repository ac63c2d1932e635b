#pragma once
// The service hosts of each kind of traffic, as the host answers or pushes
// them, with listeners told of every change. Listeners are held weakly.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/services/dns_server_data.h"
#include "app/services/event_bus.h"

class DNSManagerListener {
 public:
  virtual ~DNSManagerListener() = default;
  virtual void DNSManagerServerChanged(DNSBizType type) = 0;
};

class DNSManager {
 public:
  static DNSManager& instance();
  DNSManager();

  // The stored data of the kind, else the host's answer.
  QCoro::Task<std::optional<DNSServerData>> fetchServcieWith(DNSBizType type);
  void registerListener(const std::shared_ptr<DNSManagerListener>& listener);
  void unregisterListener(const std::shared_ptr<DNSManagerListener>& listener);

  std::map<DNSBizType, DNSServerData> servers;

 private:
  void tell(DNSBizType type);
  std::vector<std::weak_ptr<DNSManagerListener>> listeners_;
  EventBus::Subscription pushed_;
};
