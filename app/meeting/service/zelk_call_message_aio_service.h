#pragma once
// The call records of the chats: when a video call or meeting is created (or
// its creation failed) and when it ends, the host writes a record into the
// chat it belongs to. This service decides when a record is due and what it
// says; calls with meeting-room devices or phone members get none.
#include <cstdint>
#include <optional>

#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkCallMessageAIOService : public ZelkMeetingBaseService,
                                  public ZelkConferenceServiceDelegate {
 public:
  static constexpr char kTag[] = "AIOMsgService";

  // The states seen for one cid, each recorded once.
  struct CurrentCallLog {
    int64_t cid = 0;
    bool connectingLogged = false;
    bool connectedLogged = false;
    bool activeLogged = false;
    bool disconnectedLogged = false;
  };

  void start() override;

  void onCreateNotify(const MultimediaCreateNotify& notify) override;
  void onAddMemberNotify(const MultimediaAddMemberNotify& notify) override;
  void onCancelNotify(const MultimediaCancelNotify&) override {}
  void onConferenceStateChanged() override;
  void onIncomingAnotherCallCancelled(Conference*) override;

  void onCreateSendMsg(const MultimediaCreateNotify& notify);
  static void _precipitationCreateMeetingMsg(const Json& record);
  static void _precipitationMeetingEndMsg(const Json& record);

  std::optional<CurrentCallLog> currentCallLog;
};
