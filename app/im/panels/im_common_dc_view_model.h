#pragma once
// The business data of the messaging window's card panels, pushed by the
// host: the quick-filter card's data, the assistant tips, and the meeting
// reminder, whose countdown text ("Start in 5m", "Started 1h", …) it keeps
// current every 30 s until the meeting is over, then asks the host to close
// the reminder. Every update also reaches the card views. One lives in the
// IM main window engine; the meeting reminder window makes its own.
#include <QObject>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/event_bus.h"
#include "platform/engine/scheduler.h"

class S;

// Business data the panels cannot take: an unknown business type, a card
// body that is not an object, a calendar that does not read.
class BusinessDataFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reminder's text at `now` for a meeting from `start` to `end` (seconds
// since the epoch); `ended` once it is over.
struct MeetingCountdown {
  std::string text;
  bool ended = false;
};
MeetingCountdown meetingCountdown(const S& s, int64_t now, int64_t start, int64_t end);

class IMCommonDCViewModel : public QObject {
  Q_OBJECT

 public:
  using Data = std::shared_ptr<const nlohmann::ordered_json>;
  static constexpr int64_t kTickMs = 30000;
  static constexpr int64_t kCloseDelayMs = 10000;

  // Subscribes to the engine's bus at once.
  explicit IMCommonDCViewModel(EventBus& bus, QObject* parent = nullptr);
  ~IMCommonDCViewModel() override;

  const Data& reminderData() const { return reminderData_; }
  const std::optional<std::string>& reminderMsg() const { return reminderMsg_; }
  const Data& msgFilterParams() const { return msgFilterParams_; }
  bool countingDown() const { return timer_ != 0; }
  bool reviewAreaShown = false;
  bool reviewHoverReported = false;
  bool hoverReported = false;

  // Notifies when `params` is another object than the stored one.
  void setMsgFilterParams(Data params);

  // Raise BusinessDataFormatError (or the JSON error) for data they cannot take.
  void syncNativeData(const Data& data);
  void syncMeetingReminderData(const Data& data);
  void setTimeCountdownStr();
  void startTimer();
  void reportMeetingReminder();

 signals:
  void changed();

 private:
  void _hookNativeEvent(EventBus& bus);
  void cancelTimer();

  EventBus& bus_;
  Data reminderData_;
  // The object the host sent last; the stored data is a copy with the text.
  Data reminderSource_;
  std::optional<std::string> reminderMsg_;
  Data msgFilterParams_;
  engine::TimerId timer_ = 0;
  EventBus::Subscription subscription_;
};
