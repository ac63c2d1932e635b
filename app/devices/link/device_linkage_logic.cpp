#include "app/devices/link/device_linkage_logic.h"

#include <algorithm>

#include "app/devices/link/link_channel.h"
#include "app/services/log_utils.h"

namespace device_link {

DeviceLinkageLogic& DeviceLinkageLogic::getInstance() {
  static DeviceLinkageLogic* instance = [] {
    auto* logic = new DeviceLinkageLogic();
    Global::confListeners().add(logic);
    return logic;
  }();
  return *instance;
}

QCoro::Task<int64_t> DeviceLinkageLogic::action(std::string action) {
  ConfManageRequestBean request;
  request.action = std::move(action);
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::setPageIndex(int64_t index) {
  ConfManageRequestBean request;
  request.action = "gallery_page_set";
  request.pageIndex = index;
  auto send = sendManageRequest(std::move(request));
  co_return co_await std::move(send);
}

QCoro::Task<int64_t> DeviceLinkageLogic::sendManageRequest(ConfManageRequestBean request) {
  BaseJsonBean envelope;
  envelope.confManageRequest = std::move(request);
  const std::string json = envelope.toJson().dump();
  LogUtils::i("DeviceLinkageLogic", "control action=" + json);
  auto send = LinkChannel::getInstance().qetvOperationWithData(kManageFuncId, json);
  co_return co_await std::move(send);
}

std::vector<ConferenceMember>& DeviceLinkageLogic::getSortedConfMembers(
    std::vector<ConferenceMember>& members, double hostId) {
  if (members.empty()) return members;
  // A member record is large: the order is found on indices and each record
  // moved once.
  std::vector<size_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&members](size_t a, size_t b) { return members[a].compareTo(members[b]) < 0; });
  auto host =
      std::find_if(order.begin(), order.end(), [&](size_t i) { return members[i].imid == hostId; });
  if (host != order.end()) std::rotate(order.begin(), host, host + 1);
  std::vector<ConferenceMember> sorted;
  sorted.reserve(members.size());
  for (size_t i : order) sorted.push_back(std::move(members[i]));
  members = std::move(sorted);
  return members;
}

}  // namespace device_link
