#pragma once
// Binding a hand-typed cast code to the one current calendar meeting, so that
// the meeting's next attendee can cast without typing it.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/casting/model/book_calendar_info.h"
#include "app/casting/model/booking_records.h"
#include "app/casting/model/calendar_records.h"
#include "app/casting/model/cast_request.h"
#include "app/casting/model/invite_response_entity.h"
#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/services/locations.h"

// A room search that the service answered with another code than 0.
class RoomSearchError : public std::runtime_error {
 public:
  RoomSearchError(std::optional<int64_t> code, const std::string& what) : std::runtime_error(what), code(code) {}
  std::optional<int64_t> code;
};

class WirelessBookMeetingLogic : public MultimediaInviteAckNotifyDelegate {
 public:
  static WirelessBookMeetingLogic& instance();
  // The same instance, for the invite-ack process's weak listener list.
  static std::shared_ptr<WirelessBookMeetingLogic> shared();

  // Device type ids: a Cisco device, a room box, a room TV.
  static constexpr int64_t kCiscoDevice = 2;
  static constexpr int64_t kRoomBox = 13;
  static constexpr int64_t kRoomTv = 7;

  // The room name to search for: "Tower-A - 3F - Room 301" gives
  // "Tower Room 301", "Tower A-301" gives "Tower A".
  static std::string getFilterMeetingName(const std::string& name);
  // None in a room with a Cisco device; else its first room box, else its
  // first room TV.
  static std::optional<Deviceinfo> getHighestPriorityDeviceInRoom(
      const std::optional<std::vector<Deviceinfo>>& devices);
  static std::optional<Deviceinfo> getDeviceByTypeId(
      const std::vector<Deviceinfo>& devices, int64_t typeId);
  static bool hasCiscoDevice(const std::vector<Deviceinfo>& devices);
  // The booked-meeting view's status of a room device.
  static int64_t transCalendarDeviceInfo2UiStatus(const Deviceinfo& device,
                                                  const BookCalendarInfo& meeting);

  // The user's booked meetings; failures go to the caller.
  QCoro::Task<QueryBookCalendarListResult> getQeCalendarList();
  // The cast codes of room devices; failures go to the caller.
  QCoro::Task<QueryDeviceCastCodeResponse> getDeviceProjectionCode(QueryDeviceCastCodeRequest request);
  // The rooms that the search finds for `room`; RoomSearchError unless the
  // service answers code 0.
  QCoro::Task<QueryDevicesInMeetingResponse> queryDevicesInMeetingRoom(std::string room);
  // None when the request or its strict reading failed (logged).
  QCoro::Task<std::optional<QueryFreeCastcodeResponse>> queryFreeCastcode(QueryFreeCastcodeRequest request);
  // The casting device of each booked room, in calendar then location order.
  // None without bookings, or when any lookup failed (logged).
  QCoro::Task<std::optional<std::vector<BookingMeetingDeviceInfoBean>>> getBookMeetingList();

  // Invites the entity's devices; failures go to the caller.
  QCoro::Task<InviteResponseEntity> sendInviteRequest(InviteRequestEntity entity);
  // Withdraws the device's invitation; the reply, or none on failure.
  QCoro::Task<std::optional<BaseResponse>> cancelInvite(int64_t cid, int64_t deviceUid,
                                                       std::optional<std::string> inviteId);
  QCoro::Task<std::optional<BaseResponse>> manageConference(int64_t cid, std::optional<std::string> inviteId,
                                                            std::vector<int64_t> uids);
  // Only logged.
  void onInviteAckNotify(const MultimediaInviteAckNotify& notify) override;

  // After the second casting page's cast has started. Binds only a typed code
  // and only when exactly one meeting is under way; reports whether the
  // binding took. `currentCast` is asked once the meeting list is in: the
  // box's room name may have come in the meantime.
  QCoro::Task<void> bindFreeCastcodeToCalendar(std::function<CastScreenInfo()> currentCast);
  // None when the request failed (logged).
  QCoro::Task<std::optional<AppointmentBindMeetingRoomResponse>> appointmentBindMeetingRoom(
      AppointmentBindMeetingRoomRequest request);

 private:
  WirelessBookMeetingLogic() = default;
};

// "manage" with action "cancel_add": withdraws the invitations of `uids`.
class WirelessCancelInviteRequest : public MultimediaCommand {
 public:
  WirelessCancelInviteRequest(int64_t cid, std::optional<std::string> inviteId, std::vector<int64_t> uids);
  std::optional<std::string> createCommandBody() override;

 private:
  std::vector<int64_t> uids_;
};
