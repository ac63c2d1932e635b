#pragma once
// The booking service of the main meeting engine: it turns a booked meeting
// (known by its invitation id or its PIN) into a join of the conference
// service, resolving conflicts with the user's other clients and mapping the
// service's error codes to toasts; it also joins a meeting whose waiting
// room has just opened, and links a conference to its booking (the booked
// meeting's details, files and summary).
//
// Every join attempt ends in exactly one of: the conference service's join,
// the waiting room, a confirmation asked of the listeners, or the end of the
// loading.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkBookMeetingServiceDelegate {
 public:
  virtual ~ZelkBookMeetingServiceDelegate() = default;
  // The windows stop showing that a conference is being created or joined.
  virtual void _broadCastConfRequestStatus(Conference&, bool /*loading*/) {}
  // Joining here ends the meeting on the other client: the user confirms.
  virtual void notifyAcceptWithConfirm(Conference&, const ServerConference&) {}
  virtual void onBookingInfoDidChanged() {}
};

class ZelkBookMeetingService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "ZelkBookMeetingService";

  QCoro::Task<void> joinMeetingWithQueryUsrConf(std::shared_ptr<Conference> conference);
  QCoro::Task<void> joinMeetingByPin(std::shared_ptr<Conference> conference);
  QCoro::Task<void> joinMeeting(std::shared_ptr<Conference> conference, bool keepAlive = false);
  QCoro::Task<void> joinMeetingFromWaitingRoom(std::shared_ptr<Conference> conference);

  // The booked meeting of the current conference, with its files and summary.
  QCoro::Task<std::optional<BookMeetingDocResponse>> getMeetingDocInfo(
      std::optional<User> admin = std::nullopt);
  QCoro::Task<std::optional<MeetingQueryInfo>> getBookMeetingDetail(
      std::shared_ptr<Conference> conference, std::optional<User> admin = std::nullopt);
  // The booked start of the conference in seconds: the booking it holds, else
  // the booked meeting's detail; none when neither knows one.
  QCoro::Task<std::optional<int64_t>> bookedStartTime(std::shared_ptr<Conference> conference);

  void registerListener(const std::shared_ptr<ZelkBookMeetingServiceDelegate>& listener);
  void unregisterListener(const ZelkBookMeetingServiceDelegate* listener);
  void notifyBookingInfoDidChanged();

  // True when the looked-up meeting can be joined; shows the reason otherwise.
  bool _validMeetingQueryInfo(const std::optional<MeetingQueryResponse>& response);
  // The localised text of a service error code; the service's own message
  // for codes without one.
  static std::string _getQueryFailTips(std::optional<int64_t> code,
                                       const std::optional<std::string>& message);

 private:
  void endLoading(Conference& conference);
  void fillFromJoinReply(Conference& conference, const BookMeetingJoinInfo& data);
  // The lookup by cid both booking operations share; the data on success.
  QCoro::Task<std::optional<MeetingQueryResponse>> lookUp(std::shared_ptr<Conference> conference,
                                                          std::optional<User> admin);

  std::vector<std::weak_ptr<ZelkBookMeetingServiceDelegate>> listeners_;
};
