#pragma once
// The meeting reminder window, an engine of its own: the host opens it and
// feeds it the reminder's card data ("event_meeting_reminder"); the page
// shows that data as one card whose buttons send the user's choice back.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "app/services/event_bus.h"
#include "app/shell/desktop_event_broadcast.h"

class DynamicCard;
class IMCommonDCViewModel;

// Turns the host's reminder event into the card-data event on the bus.
class MeetingReminderPageChannel {
 public:
  static constexpr const char* kReminderEvent = "event_meeting_reminder";

  explicit MeetingReminderPageChannel(EventBus& bus);
  // Takes its handler with it, so no event reaches a channel that is gone.
  ~MeetingReminderPageChannel();
  MeetingReminderPageChannel(const MeetingReminderPageChannel&) = delete;
  MeetingReminderPageChannel& operator=(const MeetingReminderPageChannel&) = delete;

  void registerNativeEvent();
  // Raises HostMessageFormatError for params that are not a JSON object
  // (absent params count as ""); other events are ignored.
  void onReceiveNativeMsg(const std::string& name, const std::optional<std::string>& params);

 private:
  EventBus& bus_;
  NativeEventHandler handler_;
};

class MeetingReminderPage : public QWidget {
 public:
  explicit MeetingReminderPage(QWidget* parent = nullptr);
  ~MeetingReminderPage() override;

  IMCommonDCViewModel& model() { return *model_; }
  // The reminder's card; null while there is no reminder.
  DynamicCard* card() const { return card_; }
  // The hover reports, each once per reminder.
  void report();

  static void registerPage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  std::unique_ptr<IMCommonDCViewModel> model_;
  std::unique_ptr<MeetingReminderPageChannel> channel_;
  DynamicCard* card_ = nullptr;
  bool readySent_ = false;
};
