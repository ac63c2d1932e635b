#include "casting/session/search_service_tool.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>

#include "casting/session/miv_log.h"

namespace casting {
namespace {

constexpr const char* kDomain = "local.";

}  // namespace

NXSearchServiceTool::~NXSearchServiceTool() { cancelRetries(); }

void NXSearchServiceTool::cancelRetries() {
  for (dispatch::TimerId t : retryTimers_) dispatch::mainQueue().cancel(t);
  retryTimers_.clear();
}

void NXSearchServiceTool::searchServiceType(const std::string& type, SearchBlock block) {
  searchBlock_ = std::move(block);
  serviceAry_.clear();
  devicesServiceAry_.clear();
  cancelRetries();
  serviceBrowser_.reset();
  serviceBrowser_ = dnssd::makeServiceBrowser(dispatch::mainQueue());
  serviceBrowser_->setDelegate(this);
  type_ = type;
  serviceBrowser_->searchForServices(type_, kDomain);
}

void NXSearchServiceTool::stopSearch() {
  cancelRetries();
  if (serviceBrowser_) serviceBrowser_->stop();
  serviceBrowser_.reset();
}

void NXSearchServiceTool::browserDidNotSearch(int32_t error) {
  MIV_INFO(formatText("搜索服务失败:%d", error));
  // Every failure gets its own retry a second later, with no limit.
  const auto id = std::make_shared<dispatch::TimerId>(0);
  *id = dispatch::mainQueue().after(kRetryDelay, [this, id] {
    std::erase(retryTimers_, *id);
    if (!serviceBrowser_) return;
    serviceAry_.clear();
    devicesServiceAry_.clear();
    serviceBrowser_->searchForServices(type_, kDomain);
  });
  retryTimers_.push_back(*id);
}

void NXSearchServiceTool::browserDidFindService(const dnssd::ServiceHandle& service, bool) {
  if (std::find(serviceAry_.begin(), serviceAry_.end(), service) == serviceAry_.end())
    serviceAry_.push_back(service);
  serviceBrowser_->resolve(service, -1);
}

void NXSearchServiceTool::serviceDidResolve(const dnssd::ServiceHandle& service,
                                            const dnssd::Resolution& resolution) {
  for (const auto& address : resolution.addresses) {
    if ((address.family != AF_INET && address.family != AF_INET6) || address.port == 0) continue;
    // No longer than the longest IPv4 text: nearly every IPv6 text is left out.
    if (address.address.size() > 15) continue;
    netServiceGetRecordDic(resolution.txt, address.address, resolution.port, service.name, service);
  }
  if (serviceBrowser_) serviceBrowser_->stopResolve(service);
}

void NXSearchServiceTool::netServiceGetRecordDic(const std::vector<uint8_t>&,
                                                 const std::string& address, int64_t port,
                                                 const std::string& serviceName,
                                                 const dnssd::ServiceHandle& service) {
  if (address.empty()) return;
  auto record = std::make_shared<NXServiceModel>();
  record->service = service;
  if (auto at = serviceName.find('@'); at != std::string::npos) {
    record->deviceMac = serviceName.substr(0, at);
    record->name = serviceName.substr(at + 1);
  } else {
    record->name = serviceName;
  }
  record->ipAddress = address;
  record->raopPort = port;
  devicesServiceAry_.push_back(std::move(record));
  devicesServiceChangeNot();
}

void NXSearchServiceTool::browserDidRemoveService(const dnssd::ServiceHandle& service,
                                                  bool moreComing) {
  std::erase(serviceAry_, service);
  auto it = std::find_if(devicesServiceAry_.begin(), devicesServiceAry_.end(),
                         [&](const auto& r) { return r->service == service; });
  if (it != devicesServiceAry_.end()) devicesServiceAry_.erase(it);
  if (!moreComing) devicesServiceChangeNot();
}

void NXSearchServiceTool::devicesServiceChangeNot() {
  if (searchBlock_) searchBlock_(devicesServiceAry_);
}

}  // namespace casting
