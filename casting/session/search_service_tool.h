#pragma once
// NXSearchServiceTool: finds receiver boxes by DNS-SD browsing, resolves each
// service to its IPv4 addresses and port, and hands the whole list of
// receiver records to a callback after every change. One tool per search;
// runs on the main queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "casting/session/receiver_records.h"
#include "platform/dnssd/service_browser.h"

namespace casting {

class NXSearchServiceTool : private dnssd::ServiceBrowserDelegate {
 public:
  using SearchBlock = std::function<void(const std::vector<std::shared_ptr<NXServiceModel>>&)>;
  static constexpr dispatch::Millis kRetryDelay{1000};

  NXSearchServiceTool() = default;
  ~NXSearchServiceTool() override;
  NXSearchServiceTool(const NXSearchServiceTool&) = delete;
  NXSearchServiceTool& operator=(const NXSearchServiceTool&) = delete;

  // Starts again from empty lists with a new browser, in "local.".
  void searchServiceType(const std::string& type, SearchBlock block);
  void stopSearch();

  // Appends one record for a resolved address; an empty address adds none.
  // A service name "mac@name" gives both; the TXT data is not used.
  void netServiceGetRecordDic(const std::vector<uint8_t>& txt, const std::string& address,
                              int64_t port, const std::string& serviceName,
                              const dnssd::ServiceHandle& service);
  void devicesServiceChangeNot();

  const std::vector<dnssd::ServiceHandle>& services() const { return serviceAry_; }
  const std::vector<std::shared_ptr<NXServiceModel>>& devices() const { return devicesServiceAry_; }

 private:
  void browserDidStopSearch() override {}
  void browserDidNotSearch(int32_t error) override;
  void browserDidFindService(const dnssd::ServiceHandle& service, bool moreComing) override;
  void browserDidRemoveService(const dnssd::ServiceHandle& service, bool moreComing) override;
  void serviceDidResolve(const dnssd::ServiceHandle& service,
                         const dnssd::Resolution& resolution) override;

  std::unique_ptr<dnssd::ServiceBrowser> serviceBrowser_;
  std::vector<dnssd::ServiceHandle> serviceAry_;
  std::vector<std::shared_ptr<NXServiceModel>> devicesServiceAry_;
  SearchBlock searchBlock_;
  std::string type_;
  // One pending retry per failure, cancelled when the search stops or restarts.
  std::vector<dispatch::TimerId> retryTimers_;
  void cancelRetries();
};

}  // namespace casting
