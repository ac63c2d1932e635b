#pragma once
// Sending the current meeting as a link card to chats: the host collects the
// target chats and sends "share_meeting_config_info_to_chat"; the card's data
// comes from the conference's booking and goes to the service's workflow
// endpoint, which delivers it. The user sees a toast with the outcome.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/services/host_message_receiver.h"

class Conference;

struct ShareTo {
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string chatName;
};

struct MeetingShareEvent {
  std::vector<ShareTo> shareTo;
};

struct MeetingShareResData {
  std::optional<int64_t> status;
};

class ZelkMeetingShareService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "FeedBackService";
  static constexpr char kPath[] = "/workflow/api/meeting/summary/sharing";
  // Empty: the host's own web address.
  static constexpr char kDefaultWebDomain[] = "";
  static inline std::string webDomain = kDefaultWebDomain;

  // Fills the booking of the current conference; the booking service's
  // query when none is installed (tests install their own).
  using MeetingDocQuery = std::function<QCoro::Task<bool>()>;
  static MeetingDocQuery& getMeetingDocInfo();

  // The answer's "data" when the service took the card (HTTP 200, "code"
  // 200); none otherwise. A request without targets is still sent.
  QCoro::Task<std::optional<MeetingShareResData>> p_meetingLinkShareToChat(MeetingShareEvent event);
  Json _currentUserInfo() const;
  // The request body for this event at `timestamp`, from the booking of
  // `conference`.
  Json body(const Conference& conference, const MeetingShareEvent& event, int64_t timestamp) const;
};

class Api2FrontImpl;

class ZelkMeetingShareReceiver : public HostMessageReceiver {
 public:
  void onReceiveMsg(const NA2FrontMessage& message) override;
  QCoro::Task<void> startMeetingShare(MeetingShareEvent event);
  // The event of a host message's parameters: a map whose "shareTo", when
  // given, lists maps of an integer "chatId" and "chatType" and a text
  // "chatName"; anything else raises the decoding or type error.
  static MeetingShareEvent parseEvent(const std::optional<std::string>& params);
};

// Gives the engine's host-message dispatcher its meeting-share receiver; every
// engine runs it at start, whatever window it shows.
void installMeetingShareReceiver(Api2FrontImpl& front);
