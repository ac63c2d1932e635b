#pragma once
// The join-meeting dialog's model: the typed meeting number (shown with
// blanks), the request to join it, and the device's answer to the
// invitation query. One per build of the window's root.
#include <qcoro/qcorotask.h>

#include <memory>
#include <string>
#include <vector>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/linkage_records.h"
#include "app/devices/models/base_view_model.h"
#include "app/devices/models/cur_conf_info_states.h"
#include "app/services/event_bus.h"

namespace device_link {
namespace quick_join {

// The typed number with its display blanks; not the meeting's PIN holder.
struct PinState {
  std::string pin;
};
struct CameraState {
  bool open = true;
};
struct MicState {
  bool open = true;
};
struct QueryInvitationDetailResState {
  std::string text;
};

}  // namespace quick_join

class QuickInfoConfModel : public BaseViewModel {
 public:
  static constexpr int64_t kQueryFuncId = 23;
  static constexpr int64_t kJoinFuncId = 24;
  static constexpr char kJoinText[] = "加入会议";

  QuickInfoConfModel();

  // Stores the number as typed and asks the device to join it. The
  // device's answer to the join goes to the join-with-PIN operation, which
  // reports it to the dialog's listeners.
  void intoConf(const std::string& number);
  // Drops the last digit of the stored number.
  void onDeleteOneNum();
  void onGetQeTvDeviceEvent(const DeviceEventEntity& entity);

  // "123456789" as "123 456 789": a blank after the third and the sixth
  // character.
  static std::string _insertSpaceToPin(const std::string& pin);

  // A holder's value is changed in place by intoConf, so it is not const.
  std::shared_ptr<quick_join::PinState> pinState;
  Held<quick_join::CameraState> cameraState;
  Held<quick_join::MicState> micState;
  ConfBookingQueryResponseBean queryResponse;
  bool noMeetingQueried = true;
  Held<quick_join::QueryInvitationDetailResState> queryInvitationDetailResState;

 private:
  QCoro::Task<void> processQueryResponse(DeviceEventEntity entity);

  std::vector<EventBus::Subscription> subscriptions_;
};

}  // namespace device_link
