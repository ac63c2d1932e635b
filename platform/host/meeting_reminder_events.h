#pragma once
// The meeting reminder window as the dev host feeds it: when
// "/MeetingReminderPage" is ready the host sends it a reminder
// ("event_meeting_reminder") of a meeting starting in five minutes, in the
// window's language, with the card's template; the window's answers
// ("meeting_reminder_join", "_show_detail", "_close") are acknowledged and
// printed, as a host would act on them.
#include <QObject>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace devhost {

class DevHost;
class HostApiService;
class HostScenarios;
class WindowEvents;

class MeetingReminderEvents {
 public:
  static constexpr char kPage[] = "/MeetingReminderPage";

  MeetingReminderEvents(DevHost& host, HostApiService& api, WindowEvents& windows);

  // The reminder's card data for a meeting from `start` to `end` (seconds
  // since the epoch), in `lang`.
  static nlohmann::ordered_json reminder(const std::string& lang, int64_t start, int64_t end);

 private:
  QObject context_;
};

// The reminder window at its own size (--page /MeetingReminderPage).
void addMeetingReminderScenarios(HostScenarios& scenarios);

}  // namespace devhost
