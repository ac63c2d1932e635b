#pragma once
// Collects the user ids of meeting members whose names the window does not
// know yet and hands them, in batches, to the command channel's
// employee-name request. An id goes out at most once per engine through
// queryEmployee.
#include <cstdint>
#include <optional>
#include <vector>

namespace device_link {

class EmployeeLogic {
 public:
  // A batch of at most this many ids, one batch a second.
  static constexpr size_t kBatchSize = 40;
  static constexpr int64_t kBatchSpacingMs = 1000;

  // Made on first use; installs itself as the member records' name query.
  static EmployeeLogic& getInstance();

  // Ignores ids that are none, not above 0, phone numbers, or asked before.
  void queryEmployee(std::optional<double> imid);
  // Every id, in batches; repeats are not filtered here.
  void queryEmployees(const std::vector<int64_t>& imids);

  // Every id asked for since the engine started, in order.
  const std::vector<int64_t>& sentRequestList() const { return sentRequestList_; }
  // Forgets every id asked for, as a new engine starts (tests).
  void reset() { sentRequestList_.clear(); }

 private:
  EmployeeLogic();
  std::vector<int64_t> sentRequestList_;
};

}  // namespace device_link
