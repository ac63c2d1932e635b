#pragma once
// One member of the linked device's meeting on the manage page: avatar, name
// with the "this device" and host tags, and the live media state of a member
// in the call or a short status otherwise; and the member's "more" menu.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/devices/link/conference_member.h"

namespace nav {
class Navigator;
class Route;
}  // namespace nav

namespace device_link {

class CurConfInfoModel;
class SmartDeviceMemberManageViewModel;

class SmartDeviceMemberItem : public QWidget {
 public:
  // The pin icon's colour.
  static inline const QColor kPinTint{0x33, 0x77, 0xFF};
  static constexpr char kTag[] = "SmartDeviceMemberItem";
  static constexpr int kWidth = 342;
  static constexpr int kHeight = 80;
  static constexpr int kAvatar = 42;

  using MoreTap = std::function<void(int index, QWidget* moreKey)>;
  SmartDeviceMemberItem(ConferenceMember member, const SmartDeviceMemberManageViewModel& members,
                        bool voiceOnly, std::function<void()> onMicTap, MoreTap onMoreTap,
                        int index, QWidget* parent = nullptr);

  static QString getStatusDescription(const ConferenceMember& member);

  const ConferenceMember& member() const { return member_; }
  // The picture under the avatar's circle: the member's own file or a
  // built-in one; empty for a phone contact's lettered square.
  const QString& avatarPicture() const { return avatarPicture_; }
  // A phone contact's square: its text and colour.
  const QString& contactText() const { return contactText_; }
  QColor contactColour() const { return contactColour_; }
  bool waiting() const { return member_.inCallState == 1; }
  bool dimmed() const { return member_.inCallState != 4; }
  bool localTagShown() const;
  bool hostTagShown() const { return member_.admin; }
  // The right-hand icons in order ("images/…"), and the status text.
  QStringList rightIcons() const;
  // The view of the right-hand icon `icon`, or null.
  QWidget* rightItem(const QString& icon) const;
  QString statusText() const { return status_; }
  QWidget* avatarView() const { return avatar_; }
  QWidget* micButton() const { return mic_; }
  QWidget* moreButton() const { return more_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void buildHeaderOfPhoneContact(const SmartDeviceMemberManageViewModel& members);
  QWidget* buildRightItem(const QString& icon, std::function<void()> onTap, int size = 24,
                          std::optional<QColor> tint = std::nullopt);

  ConferenceMember member_;
  QString avatarPicture_;
  QString contactText_;
  QColor contactColour_;
  QString status_;
  QWidget* avatar_ = nullptr;
  QWidget* mic_ = nullptr;
  QWidget* more_ = nullptr;
  std::vector<std::pair<QString, QWidget*>> right_;
};

// The member's menu at `anchor`: the profile first, then the device's own
// entries for the member when `model` has been read (null: not yet). Handing
// the host over asks first.
const nav::Route* showMemberMoreDialog(nav::Navigator* navigator, const QWidget* anchor,
                                       const ConferenceMember& member, CurConfInfoModel* model);

}  // namespace device_link
