#pragma once
// The in-meeting chat of the main meeting engine. The chat room's id is the
// conference id; messages travel as light messages ("lightim"). The service
// keeps the current conference's messages ordered by id and free of
// duplicates, counts the unread ones, sends messages (at most one a second,
// split into text, emoticon and link pieces), pages back through the
// history and acknowledges what was read. The messages live on the
// conference and go with it.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_message.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkMeetingIMServiceDelegate {
 public:
  virtual ~ZelkMeetingIMServiceDelegate() = default;
  virtual void onConferenceMessageReceive(const std::shared_ptr<ConferenceMessage>&) {}
  virtual void onFetchMsgFinish() {}
  virtual void onUnreadMsgCountChanged(int64_t /*count*/) {}
  virtual void onPullMoreMsgFinish() {}
};

class ZelkMeetingIMService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "MeetingIMService";
  static constexpr int64_t kMinSendGapMs = 1000;

  // ---- receiving and the store ---------------------------------------------------
  // The newest page of the room, merged; none without a conference.
  QCoro::Task<std::optional<std::vector<std::shared_ptr<ConferenceMessage>>>> fetchMsg();
  void onLightImMsgNotify(const LightMessageNotifyEntity& entity) override;
  QCoro::Task<std::optional<LightMsgGetDiffResponse>> msgGetDiff(int64_t baseMsgId, int64_t msgId);
  void addMessageList(const std::vector<std::shared_ptr<ConferenceMessage>>& messages);
  // False when a message with that id is held already.
  bool addMessage(const std::shared_ptr<ConferenceMessage>& message);
  // The held ids leave no gap.
  bool isMsgContinuous() const;
  std::shared_ptr<ConferenceMessage> convertMsgNotifyToMessage(
      const LightMessageNotifyEntity& entity) const;
  std::optional<std::string> getCurrentRoomId() const;

  // ---- sending, paging, acknowledging ----------------------------------------------
  QCoro::Task<void> sendMsg(std::string text);
  QCoro::Task<std::shared_ptr<ConferenceMessage>> sendMsgCommand(int64_t time, int64_t baseMsgId,
                                                                 std::string body);
  static std::string buildMsgBody(const std::string& text);
  static std::vector<std::shared_ptr<MessageContent>> generateMessageContent(
      const std::string& text);
  QCoro::Task<void> pullToLoadMsg();
  void reportReadAck();

  // ---- listeners ---------------------------------------------------------------------
  void registerListener(const std::shared_ptr<ZelkMeetingIMServiceDelegate>& listener);
  void unregisterListener(const ZelkMeetingIMServiceDelegate* listener);
  void notifyUnreadMsgCountChanged();
  void notifyFetchMsgFinish();
  void notifyReceiveNewMessage(const std::shared_ptr<ConferenceMessage>& message);
  void notifyPullMoreMsgFinish();

  // The time of the last message sent, on the service's clock; it only grows.
  int64_t lastSendTime = 0;

 private:
  std::vector<std::shared_ptr<ConferenceMessage>> convertAll(const LightMsgGetDiffResponse& reply,
                                                             const std::string& roomId) const;
  std::vector<std::weak_ptr<ZelkMeetingIMServiceDelegate>> listeners_;
};
