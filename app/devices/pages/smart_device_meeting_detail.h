#pragma once
// The "Meeting information" card: one meeting's joining information
// (subject, encryption, time, place, ID, web and phone joining, description)
// with copying it as text and sharing the meeting to a chat.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/meeting/model/data/meeting_detail_entity.h"

class QLabel;
namespace nav {
class Navigator;
}

namespace device_link {

class SmartDeviceMeetingDetail : public QWidget {
 public:
  static constexpr char kTag[] = "SmartDeviceMeetingDetail";
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 330;
  static constexpr char kEncryptedIcon[] = "images/ai_meeting_room/img_encrypt_e2e.svg";
  static constexpr char kNormalIcon[] = "images/ai_meeting_room/img_encrypt_normal.svg";

  // `close` closes the card's route. From the meeting window a share goes
  // to the desktop host; an anonymous share only copies.
  SmartDeviceMeetingDetail(MeetingDetailEntity meetingDetail, bool isFromMeetingWindow,
                           bool isAnonymousShare, bool showAnonymousTopTips,
                           std::function<void()> close, QWidget* parent = nullptr);

  // Opens the card over `navigator`'s pages on a dimmed layer.
  static void show(nav::Navigator* navigator, const MeetingDetailEntity& meetingDetail,
                   bool isFromMeetingWindow = false, bool isAnonymousShare = false,
                   bool showAnonymousTopTips = false);

  void copy();
  void share();
  void _shareConfToChat();

  const char* encryptIcon() const;
  // The value shown in the row of this label ("Time:", ...), or "" when
  // there is no such row.
  QString rowValue(const QString& label) const;
  QString subjectText() const;
  QWidget* copyButton() const { return copy_; }
  // Null in the anonymous variant.
  QWidget* shareButton() const { return share_; }
  QWidget* anonymousTips() const { return tips_; }
  QWidget* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* _buildMacTopAppBar();
  QWidget* _buildAnonymousTopArea();
  QWidget* _buildContentExpanded();
  QWidget* _buildShareContainer();
  QWidget* _buildAnonymousShare();
  QWidget* actionButton(const QString& icon, const QString& text, std::function<void()> onTap,
                        QWidget* parent);

  MeetingDetailEntity meetingDetail_;
  bool isFromMeetingWindow_;
  bool isAnonymousShare_;
  bool showAnonymousTopTips_;
  std::function<void()> close_fn_;
  QLabel* subject_ = nullptr;
  std::vector<std::pair<QString, QLabel*>> rows_;
  QWidget* copy_ = nullptr;
  QWidget* share_ = nullptr;
  QWidget* tips_ = nullptr;
  QWidget* close_ = nullptr;
};

}  // namespace device_link
