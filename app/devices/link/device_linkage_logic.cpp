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
  std::stable_sort(members.begin(), members.end(),
                   [](const ConferenceMember& a, const ConferenceMember& b) {
                     return a.compareTo(b) < 0;
                   });
  if (members.empty()) return members;
  auto host = std::find_if(members.begin(), members.end(),
                           [hostId](const ConferenceMember& m) { return m.imid == hostId; });
  if (host != members.end()) std::rotate(members.begin(), host, host + 1);
  return members;
}

}  // namespace device_link
