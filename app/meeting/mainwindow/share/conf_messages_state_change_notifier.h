#pragma once
// The chat messages that float over the main meeting window for a few
// seconds after they arrive (the barrage), in the main meeting engine. The
// meeting chat hands it each message; a check once a second, while the
// barrage is on and holds messages, lets go of the ones older than five
// seconds.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/meeting/model/data/conference_message.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/services/emotions_manager.h"
#include "platform/engine/scheduler.h"

struct ConfMessagesCache {
  std::shared_ptr<ConferenceMessage> msg;
  // Arrival, in ms since the epoch on the engine's clock.
  int64_t time = 0;
};

class ConfMessagesStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ZelkMeetingIMServiceDelegate,
      public EmotionsManagerListener,
      public std::enable_shared_from_this<ConfMessagesStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "onConferenceMessageReceive";
  // The most messages kept, until the overlay says otherwise.
  static constexpr size_t kCapacity = 5;
  static constexpr int64_t kCheckIntervalMs = 1000;
  // A message older than this goes at the next check.
  static constexpr int64_t kShowMs = 5000;

  // Shown, empty, registered with the meeting chat (when there is one) and
  // the emoji catalogue.
  static std::shared_ptr<ConfMessagesStateChangeNotifier> create();
  ~ConfMessagesStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfMessagesStateChangeNotifier"; }

  bool isShow() const { return isShow_; }
  // The most messages that show: the overlay writes it as it lays itself
  // out (at least 1); the next message that arrives obeys it.
  size_t maxMessageCount() const { return maxMessageCount_; }
  void setMaxMessageCount(size_t count) { maxMessageCount_ = std::max<size_t>(count, 1); }
  // Oldest first.
  const std::deque<ConfMessagesCache>& messages() const { return messages_; }
  bool checkRunning() const { return timer_ != 0; }
  // Shown and not empty.
  bool isShowMessageList() const { return isShow_ && !messages_.empty(); }

  // The barrage switched on or off: "show", a bool; anything else, or the
  // value it has, changes nothing.
  void syncNativeData(const nlohmann::ordered_json& params);

  void onConferenceMessageReceive(const std::shared_ptr<ConferenceMessage>& message) override;
  // The view redraws the emoji in the messages.
  void emotionResourcesLoadedComplete() override;

 private:
  ConfMessagesStateChangeNotifier() = default;
  void updateCheck();
  void startCheck();
  void stopCheck();
  void dropAged();

  bool isShow_ = true;
  size_t maxMessageCount_ = kCapacity;
  std::deque<ConfMessagesCache> messages_;
  engine::TimerId timer_ = 0;
  // When the once-a-second check began (made, or switched on again); the
  // checks keep to that beat even while the list is empty and nothing ticks.
  int64_t checkStart_ = 0;
  bool registered_ = false;
};
