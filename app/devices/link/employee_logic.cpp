/*
 * Gathers member ids that lack a name and passes them to LinkChannel::queryEmployeeName as timed
 * JSON batches. Member records reach it through the query installed in MemberNames; queryEmployee
 * filters single ids, and queryEmployees records and schedules them. The list of requested ids is
 * the shared state that stops repeats.
 */
#include "app/devices/link/employee_logic.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "app/devices/link/link_channel.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/link/smart_device_records.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace device_link {
namespace {

constexpr char kTag[] = "EmployeeLogic";

std::string idText(double imid) { return std::to_string(static_cast<int64_t>(imid)); }

}  // namespace

EmployeeLogic& EmployeeLogic::getInstance() {
  static EmployeeLogic* logic = new EmployeeLogic();
  return *logic;
}

// The query exists once getInstance has been called for the first time. It captures `this`, which
// stays valid because the instance is not deleted.
EmployeeLogic::EmployeeLogic() {
  MemberNames::setEmployeeQuery([this](double imid) { queryEmployee(imid); });
}

void EmployeeLogic::queryEmployee(std::optional<double> imid) {
  LogUtils::d(kTag, "queryEmployee::imid=" + (imid ? idText(*imid) : std::string("null")));
  // This has to come first, as the checks below read the value.
  if (!imid || *imid <= 0) return;
  if (isStrangeNumber(*imid)) {
    LogUtils::e(kTag, "queryEmployee::" + idText(*imid) + " isStrangeNumber");
    return;
  }
  const auto id = static_cast<int64_t>(*imid);
  if (std::find(sentRequestList_.begin(), sentRequestList_.end(), id) != sentRequestList_.end()) {
    LogUtils::e(kTag, "queryEmployee::sentRequestList.contains::" + idText(*imid));
    return;
  }
  queryEmployees({id});
}

void EmployeeLogic::queryEmployees(const std::vector<int64_t>& imids) {
  LogUtils::i(kTag, "queryEmployees::size=" + std::to_string(imids.size()));
  // Ids are recorded when scheduled, not when sent, so a second queryEmployee for an id still
  // waiting in a later batch is turned away.
  sentRequestList_.insert(sentRequestList_.end(), imids.begin(), imids.end());
  // For 95 ids the batches hold 40, 40 and 15, with delays of 0, 1000 and 2000 ms. An empty list
  // schedules nothing.
  for (size_t first = 0, k = 0; first < imids.size(); first += kBatchSize, ++k) {
    const size_t end = std::min(imids.size(), first + kBatchSize);
    nlohmann::ordered_json batch = nlohmann::ordered_json::array();
    for (size_t i = first; i < end; ++i)
      batch.push_back(EmployeeNameRequestEntity{imids[i]}.toJson());
    const auto delay = static_cast<int64_t>(k) * kBatchSpacingMs;
    LogUtils::w(kTag, "queryEmployees:: len=" + std::to_string(first));
    // The batch is turned into text now and owned by the callback, because the caller's vector may
    // be gone when the timer fires.
    engine::Scheduler::current().singleShot(
        delay, [text = bounded_json::dump(batch), count = end - first, delay] {
          LogUtils::w(kTag, "queryEmployees::subSize=" + std::to_string(count) +
                                "::delay=" + std::to_string(delay));
          LinkChannel::getInstance().queryEmployeeName(text);
        });
  }
}

}  // namespace device_link
