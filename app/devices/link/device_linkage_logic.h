#pragma once
// The linkage controller: the requests that control the meeting on the
// linked device (device function 19 with a conference-manage request) and
// the order in which the device's members are shown. The engine's one
// instance listens for changes of the device's conference.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/devices/link/conference_member.h"
#include "app/devices/link/global.h"
#include "app/devices/link/linkage_records.h"

namespace device_link {

class DeviceLinkageLogic : public QeTvConfChangeListener {
 public:
  static constexpr int64_t kManageFuncId = 19;

  // Made on first use, and then in Global::confListeners for good.
  static DeviceLinkageLogic& getInstance();

  // A conference-manage request with only `action`; the function sequence
  // number (LinkChannel::kNoSeq when none). NoCommandChannelError before the
  // window's start-up.
  QCoro::Task<int64_t> action(std::string action);
  // "gallery_page_set" with the page index.
  QCoro::Task<int64_t> setPageIndex(int64_t index);
  // Sends one conference-manage request; logs "control action=<json>".
  QCoro::Task<int64_t> sendManageRequest(ConfManageRequestBean request);

  // Sorted by ConferenceMember::compareTo, then the first member with the
  // host's id moved to the front; the same list.
  static std::vector<ConferenceMember>& getSortedConfMembers(std::vector<ConferenceMember>& members,
                                                             double hostId);

  // The number of the meeting start in progress; -1000 when none.
  int64_t requestFuncSeq = -1000;
  // 1 create, 2 join by conference id, 3 join by invitation; -1 when none.
  int64_t startConfType = -1;

 private:
  DeviceLinkageLogic() = default;
};

}  // namespace device_link
