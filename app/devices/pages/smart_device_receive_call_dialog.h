#pragma once
// The call card at the top of the device window's pages: who calls the linked
// room device, voice or video, encrypted or not, with hang-up and answer. It
// follows the function-list model's incoming-call record and hands both
// answers to that model.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "app/devices/models/base_view_model.h"
#include "app/devices/models/func_list_model.h"

namespace device_link {

class SmartDeviceReceiveCallDialog : public QWidget {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 220;
  static constexpr char kDefaultHead[] = "images/smart_device/person_default_head.svg";
  static constexpr char kMeetingRoomHead[] = "images/smart_device/member_manage/meeting_room.svg";

  explicit SmartDeviceReceiveCallDialog(FuncListModel& funcList, QWidget* parent = nullptr);
  ~SmartDeviceReceiveCallDialog() override;

  // The usage label of each answer; none where hang-up does nothing.
  static std::string answerLabel(const IncomingEntity& call);
  static std::optional<std::string> hangupLabel(const IncomingEntity& call);

  void _processHangup();
  void _processAnswer();

  QString invitationText() const;
  QString answerButtonText() const;
  QWidget* hangupButton() const { return hangup_; }
  QWidget* answerButton() const { return answer_; }
  // The avatar's picture: an asset or a file; empty while the look-up runs.
  const QString& avatar() const { return avatar_; }
  QWidget* avatarView() const { return avatarView_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void onModelChanged();
  void build();
  void _buildHeader();
  static QCoro::Task<void> lookUpHead(QPointer<SmartDeviceReceiveCallDialog> self, int generation,
                                      std::string imid);

  FuncListModel& funcList_;
  BaseViewModel::ListenerId listener_ = 0;
  std::optional<IncomingEntity> shown_;
  QWidget* hangup_ = nullptr;
  QWidget* answer_ = nullptr;
  QWidget* avatarView_ = nullptr;
  QString avatar_;
  int64_t headImid_ = -1;
  int headGeneration_ = 0;
};

}  // namespace device_link
