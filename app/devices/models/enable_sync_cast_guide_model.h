#pragma once
// Whether the linked device shows its casting guide: the window only ever
// asks it to stop.
#include <qcoro/qcorotask.h>

#include <cstdint>

namespace device_link {

struct ToggleShowCastGuideBean {
  int64_t enable = 0;
};

class EnableSyncCastGuideModel {
 public:
  static constexpr int64_t kCastGuideFuncId = 35;
  static EnableSyncCastGuideModel& instance();
  // Function 35 with {"enable": 0}; the request's number.
  QCoro::Task<int64_t> showCastGuideInTv();

 private:
  EnableSyncCastGuideModel();
};

}  // namespace device_link
