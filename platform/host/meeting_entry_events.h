#pragma once
// How the user enters a meeting through the host: the prepare window's
// "conf_prepare_start_conf" becomes the main meeting engine's start, join or
// join by code, the incoming-call window's "conf_called_accept_conf" its
// accept. The host rings a window it opened for "on_new_conference_incoming"
// with that call ("conf_called_change"), can ask it to decline (its close
// button, "conf_called_reject") or tell it that it was closed
// ("window_closed"), and answers the windows' profile and name-card
// requests, which a real host would show.
#include <QObject>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"
#include "platform/host/kept_events.h"
#include "platform/host/main_meeting_engine.h"

namespace devhost {

class DevHost;
class HostApiService;
class MeetingWindowCommands;
class WindowEvents;

class MeetingEntryEvents : public QObject {
  Q_OBJECT

 public:
  static constexpr size_t kMaxKept = 64;
  static constexpr size_t kMaxParamsBytes = 4096;

  MeetingEntryEvents(DevHost& host, HostApiService& api, WindowEvents& windows,
                     MeetingWindowCommands& commands);
  ~MeetingEntryEvents() override;

  // The host's close button on an incoming-call window: it declines and
  // stays until the main engine closes it.
  void requestDecline(EngineId window);
  // The incoming-call window was closed by the host: its ring stops.
  void tellClosed(EngineId window);

  // "show_person_info_window" and "show_name_card", oldest first.
  const std::vector<KeptEvent>& profileRequests() const { return profiles_; }
  MainMeetingEngine& mainEngine() { return main_; }

  // The main engine's command for the prepare window's request: a code joins
  // by code, a known conference is joined, anything else starts a meeting.
  static const char* startCommandFor(const channels::EncodableValue& params);

 private:
  void onCommand(EngineId sender, const std::string& command,
                 const channels::EncodableValue& params);
  bool sentBy(EngineId sender, int64_t type, const std::string& command) const;

  DevHost& host_;
  HostApiService& api_;
  WindowEvents& windows_;
  MainMeetingEngine main_;
  std::vector<KeptEvent> profiles_;
  // The incoming-call window the host opened last, and the calls waiting
  // for their window's page.
  EngineId opened_ = 0;
  std::map<EngineId, channels::EncodableValue> ringing_;
  std::shared_ptr<MeetingEntryEvents*> alive_;
};

}  // namespace devhost
