/*
 * Draws one meeting member as a fixed-size tile and opens the menu of actions for a member. The
 * constructor chooses the avatar, creates the right-hand buttons and places them by coordinates;
 * painting then reads those positions to find how much room the name has, so the buttons must be
 * placed before the first paint. Menu taps close the menu first and then act on their own copies,
 * either through the delegate or through the conference model. Handing over the host goes through
 * a confirming dialog before it reaches the model.
 */
#include "app/devices/pages/smart_device_member_item.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/global.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/smart_device_member_manage_view_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/services/log_utils.h"
#include "app/shell/controls/desktop_dialog.h"
#include "app/shell/controls/desktop_menu.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {
constexpr int kPadding = 12;
constexpr int kGap = 6;
constexpr int kIcon = 24;
constexpr int kStatusWidth = 62;
constexpr char kMemberIcons[] = "images/smart_device/member_manage/";
// Compared with the whole title of a menu item to decide whether to ask first. An item titled in
// any other way goes straight to the model, so this text must stay equal to the model's title.
constexpr char kTransferHost[] = "转移主持身份给TA";

QString memberIcon(const char* name) { return QString::fromLatin1(kMemberIcons) + name; }

// A picture, tappable when given a tap.
class AssetButton : public TapArea {
 public:
  AssetButton(QString asset, int iconSize, std::function<void()> onTap, QWidget* parent,
              std::optional<QColor> tint = std::nullopt)
      : TapArea(std::move(onTap), parent),
        asset_(std::move(asset)),
        iconSize_(iconSize),
        tint_(tint) {
    // The button is 24 square whatever the picture's size, which keeps the spacing of the row
    // even.
    setFixedSize(kIcon, kIcon);
    // Without a tap the item is a mere picture, so it should not show the pointer of something
    // clickable.
    if (!onTap_) unsetCursor();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the picture: a size of 16 in the 24 box starts at (24 - 16) / 2 = 4.
    const double at = (kIcon - iconSize_) / 2.0;
    drawAsset(p, asset_, QRectF(at, at, iconSize_, iconSize_), tint_);
  }

 private:
  QString asset_;
  int iconSize_;
  std::optional<QColor> tint_;
};

// Keeps a reference to the tile and reads picture, text and colour from it at paint time. This
// holds because the tile creates it as its own child, so it does not outlive the tile.
class Avatar : public TapArea {
 public:
  Avatar(const SmartDeviceMemberItem& item, std::function<void()> onTap, QWidget* parent)
      : TapArea(std::move(onTap), parent), item_(item) {
    setFixedSize(SmartDeviceMemberItem::kAvatar, SmartDeviceMemberItem::kAvatar);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    // Everything after this is cut to the circle, including the waiting picture laid over the top.
    p.setClipPath(circle);
    if (!item_.avatarPicture().isEmpty()) {
      const QString& picture = item_.avatarPicture();
      // A path starting with "images/" is drawn as an asset of the application; anything else is
      // loaded as an image file.
      if (picture.startsWith(QLatin1String("images/"))) {
        drawAsset(p, picture, QRectF(rect()));
      } else {
        p.drawImage(QRectF(rect()), QImage(picture));
      }
    } else {
      p.fillRect(rect(), item_.contactColour());
      QFont font = p.font();
      // The smaller size lets up to four digits of a phone number fit in the circle; a single
      // letter gets the larger one.
      font.setPixelSize(item_.contactText().size() > 1 ? 12 : 18);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(rect(), Qt::AlignCenter, item_.contactText());
    }
    if (item_.waiting())
      drawAsset(p, QStringLiteral("images/smart_device/waiting.svg"), QRectF(rect()));
  }

 private:
  const SmartDeviceMemberItem& item_;
};

// Lets every tap through to the tile beneath.
class DimLayer : public QWidget {
 public:
  explicit DimLayer(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Black at about half opacity, with the same corner radius of 6 as the tile so that no dark
    // corners stick out.
    p.setBrush(QColor(0, 0, 0, 128));
    p.drawRoundedRect(rect(), 6, 6);
  }
};

QString text(const std::string& s) { return QString::fromStdString(s); }

// After the menu has closed: handing the host over asks first.
void actOnMember(QPointer<nav::Navigator> navigator, CurConfInfoModel* model,
                 const ConferenceMember& member, const std::string& title) {
  // Other actions run at once. The call is a coroutine started without waiting for its result.
  if (title != kTransferHost) {
    engine::detach(model->handleItemTap(member, title));
    return;
  }
  DesktopDialog dialog;
  dialog.title =
      qWindowText("smart_device_transfer_host_ask", "Make {1} the host?", {member.getShowName()});
  dialog.cancelText = QString::fromStdString(S().smart_device_cancel());
  dialog.confirmText = qWindowText("smart_device_OK", "OK");
  // Confirming happens after this function has returned, so member and title are captured as
  // copies. The model is kept as a bare pointer and has to outlive the dialog.
  dialog.onConfirm = [model, member, title] {
    engine::detach(model->handleItemTap(member, title));
  };
  // The pointer turns null if the navigator is destroyed meanwhile; then no dialog appears and the
  // host stays as it is.
  if (navigator) dialog.show(navigator);
}

}  // namespace

SmartDeviceMemberItem::SmartDeviceMemberItem(ConferenceMember member,
                                             const SmartDeviceMemberManageViewModel& members,
                                             bool voiceOnly, std::function<void()> onMicTap,
                                             MoreTap onMoreTap, int index, QWidget* parent)
    : QWidget(parent), member_(std::move(member)) {
  setFixedSize(kWidth, kHeight);
  // The order matters: a meeting room gets the room picture even if its number would also count as
  // a phone contact. Only phone contacts get text instead of a default picture.
  if (::ConferenceMember::isMeetingRoom(member_.roomIdXp, member_.plat)) {
    avatarPicture_ = memberIcon("meeting_room.svg");
  } else if (isStrangeNumber(member_.imid)) {
    buildHeaderOfPhoneContact(members);
  } else {
    avatarPicture_ = memberIcon("person_default_head.svg");
  }
  // A known head picture replaces whichever default was chosen. It also wins over a phone
  // contact's text, since the avatar draws text only when there is no picture.
  if (const auto head = members.getMemberHeadPath(member_)) avatarPicture_ = text(*head);
  avatar_ = new Avatar(
      *this,
      [this] {
        LogUtils::w(kTag, "查看成员资料");
        DesktopSmartDeviceDelegate::instance().showMemberDetail(member_);
      },
      this);
  avatar_->move(kPadding, (kHeight - kAvatar) / 2);

  // Laid out from the right edge inwards.
  int right = kWidth - kPadding;
  // Moves the edge left by the item's width plus the gap, 24 + 6 = 30 each time. With the first
  // item's left edge at kWidth - 36, the next one stands at kWidth - 66.
  const auto place = [&](QWidget* w) {
    right -= w->width();
    w->move(right, (kHeight - w->height()) / 2);
    right -= kGap;
  };
  // The callback reads more_ when tapped, by which time this assignment has been made, and passes
  // the button on as the anchor.
  more_ = buildRightItem(QStringLiteral("images/smart_device/icon_member_more.svg"),
                         [this, index, onMoreTap = std::move(onMoreTap)] {
                           if (onMoreTap) onMoreTap(index, more_);
                         });
  // Filled in reading order, left to right, and placed in reverse below because placing starts at
  // the right edge. A sharing, pinned member thus shows share, pin, microphone, camera and then
  // the more button.
  std::vector<QWidget*> order;
  // Only this state shows device icons. In all others the tile shows a status text, and mic_ is
  // not set here.
  if (member_.inCallState == 4) {
    if (member_.isSharing.value_or(false))
      order.push_back(buildRightItem(memberIcon("share_screen.svg"), nullptr));
    if (member_.ding.value_or(false))
      order.push_back(buildRightItem(memberIcon("top.svg"), nullptr, 16,
                                     SmartDeviceMemberItem::kPinTint));
    // Both 1 and 2 count as muted; the camera below uses the same pair of values.
    const bool muted = member_.mute == 1 || member_.mute == 2;
    mic_ = buildRightItem(memberIcon(muted ? "mic_close.svg" : "mic_open.svg"),
                          [onMicTap = std::move(onMicTap)] {
                            if (onMicTap) onMicTap();
                          });
    order.push_back(mic_);
    // A voice-only meeting or a phone contact has no camera icon.
    if (!voiceOnly && !isStrangeNumber(member_.imid)) {
      const bool off = member_.cameraMute == 1 || member_.cameraMute == 2;
      order.push_back(buildRightItem(memberIcon(off ? "camera_close.svg" : "camera_open.svg"),
                                     nullptr));
    }
  } else {
    status_ = getStatusDescription(member_);
  }
  place(more_);
  if (!status_.isEmpty()) right -= kStatusWidth + kGap;
  for (auto it = order.rbegin(); it != order.rend(); ++it) place(*it);
  // Created last so that it stacks above the avatar and the buttons, which still receive their
  // taps through it.
  if (dimmed()) (new DimLayer(this))->setGeometry(rect());
}

QWidget* SmartDeviceMemberItem::buildRightItem(const QString& icon, std::function<void()> onTap,
                                               int size, std::optional<QColor> tint) {
  auto* button = new AssetButton(icon, size, std::move(onTap), this, tint);
  // Records items in order of creation, not of position: the more button comes first here but
  // stands last on screen.
  right_.emplace_back(icon, button);
  return button;
}

void SmartDeviceMemberItem::buildHeaderOfPhoneContact(
    const SmartDeviceMemberManageViewModel& members) {
  const QString name = text(members.getMemberDisplayName(member_));
  const QString phone = text(member_.phoneNumber.value_or(""));
  // When the display name is just the number, the last four digits tell contacts apart better than
  // a first digit would: "5550123" gives "0123". Any real name gives its first character on the
  // other colour.
  if (!name.isEmpty() && name == phone) {
    contactText_ = phone.size() <= 4 ? phone : phone.right(4);
    contactColour_ = QColor(0xFF3DBD7D);
  } else {
    // The first character whole, not half of a surrogate pair or a letter
    // without its mark.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // An empty name has no boundary to look for, and a negative result is treated as 0, so the
    // text is then empty and only the coloured circle shows.
    const qsizetype end = name.isEmpty() ? 0 : finder.toNextBoundary();
    contactText_ = name.left(end > 0 ? end : 0);
    contactColour_ = QColor(0xFF5A90FA);
  }
}

bool SmartDeviceMemberItem::localTagShown() const {
  // The check for a positive ID keeps a member whose imid is 0 from being tagged as this device
  // while deviceUid is still 0.
  return Global::deviceUid > 0 && member_.imid == Global::deviceUid;
}

QStringList SmartDeviceMemberItem::rightIcons() const {
  // In the order they stand, left to right.
  std::vector<std::pair<int, QString>> placed;
  // Pairs sort by x first, which turns creation order into screen order.
  for (const auto& [icon, w] : right_) placed.emplace_back(w->x(), icon);
  std::sort(placed.begin(), placed.end());
  QStringList out;
  for (const auto& [x, icon] : placed) out << icon;
  return out;
}

QWidget* SmartDeviceMemberItem::rightItem(const QString& icon) const {
  // The key is the full asset path, so the microphone is found only under the icon of its present
  // state.
  for (const auto& [name, view] : right_)
    if (name == icon) return view;
  return nullptr;
}

QString SmartDeviceMemberItem::getStatusDescription(const ConferenceMember& member) {
  // The constructor asks this only for members whose state is not 4; that value would otherwise
  // fall to the default text.
  switch (member.inCallState) {
    case 0:
    case 100:
      return text(S().smart_device_member_offline());
    case 1:
      // While inCallState is 1, the separate field `state` refines the text, and values not listed
      // here read as waiting.
      if (member.state == 1 || member.state == 2) return text(S().smart_device_member_offline());
      if (member.state == 4) return text(S().smart_device_member_line_busy());
      return text(S().smart_device_member_waiting());
    case 3: {
      // A missing reason counts as 0 and so reads as declined, like every reason not listed.
      const int64_t reason = member.rejectReason.value_or(0);
      if (reason == 2) return text(S().smart_device_member_line_busy());
      if (reason == 4 || reason == 13) return text(S().smart_device_member_no_response());
      return text(S().smart_device_member_declined());
    }
    case 6:
      return text(S().smart_device_member_call_end());
    case 1000:
    case 10001:
      return text(S().smart_device_member_no_response());
    default:
      return text(S().smart_device_member_waiting_to_join());
  }
}

void SmartDeviceMemberItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 20));
  p.drawRoundedRect(rect(), 6, 6);

  // The name block: between the avatar and the right-hand items.
  const int left = kPadding + kAvatar + kPadding;
  int rightEdge = kWidth - kPadding;
  // The leftmost button sets the limit for the name, so it adapts to however many icons were
  // placed.
  for (const auto& [icon, w] : right_) rightEdge = std::min(rightEdge, w->x() - kGap);
  // With a status text, its column of 62 and a gap of 6 on each side are kept free, 74 in all to
  // the left of the more button.
  if (!status_.isEmpty()) rightEdge = more_->x() - kGap - kStatusWidth - kGap;
  int nameWidth = rightEdge - left;
  // Tags follow the name, so their room is taken off first: 6 before, 50 wide and 4 after make 60
  // for the host, and 6 + 40 + 4 = 50 for the local device.
  if (hostTagShown()) nameWidth -= 60;
  if (localTagShown()) nameWidth -= 50;
  QFont font = p.font();
  font.setPixelSize(14);
  p.setFont(font);
  // The width is held at 0 or more, since tags and icons together may use up the whole space.
  const QString name = p.fontMetrics().elidedText(text(member_.getShowName()), Qt::ElideRight,
                                                  std::max(0, nameWidth));
  // Measured on the shortened name, so the first tag stands right behind the visible text rather
  // than at a fixed column.
  const int nameShown = p.fontMetrics().horizontalAdvance(name);
  const QRect nameBox(left, 0, std::max(0, nameWidth), kHeight);
  p.setPen(Qt::white);
  p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);

  int tagAt = left + nameShown + kGap;
  // Each call moves tagAt past the tag it drew, so a host tag after the local one starts 40 + 4 =
  // 44 further right. The name's font is put back before the next use.
  const auto tag = [&](const QString& label, int width, QColor ink, QColor ground) {
    const QRectF box(tagAt, (kHeight - 16) / 2.0, width, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(box, 3, 3);
    QFont small = p.font();
    small.setPixelSize(10);
    p.setFont(small);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, label);
    p.setFont(font);
    tagAt += width + 4;
  };
  if (localTagShown())
    tag(text(S().smart_device_manager_local_device()), 40, QColor(0xFFFF8B1F),
        QColor(255, 139, 31, 46));
  if (hostTagShown())
    tag(text(S().smart_device_manager_host()), 50, QColor(0xFF3B7CF6), QColor(59, 124, 246, 46));

  if (!status_.isEmpty()) {
    QFont small = p.font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(0xFF8F959E));
    // The same column that was kept free above; right alignment sets the text against the more
    // button.
    const QRect box(more_->x() - kGap - kStatusWidth, 0, kStatusWidth, kHeight);
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
               p.fontMetrics().elidedText(status_, Qt::ElideRight, kStatusWidth));
  }
}

const nav::Route* showMemberMoreDialog(nav::Navigator* navigator, const QWidget* anchor,
                                       const ConferenceMember& member, CurConfInfoModel* model) {
  // Null tells the caller that no menu was opened.
  if (!navigator || !anchor) return nullptr;
  // The taps run later than this call, so they hold a pointer that becomes null if the navigator
  // is destroyed.
  QPointer<nav::Navigator> nav(navigator);
  const auto closeMenu = [nav] {
    if (nav) nav->pop();
  };
  std::vector<DeskMenuItem> entries;
  // Each tap copies what it needs first: closing the menu destroys the row
  // that holds the tap.
  entries.push_back({qWindowText("smart_device_view_profile", "View profile"), true,
                     [closeMenu, member](QWidget*) {
                       const ConferenceMember shown = member;
                       const auto close = closeMenu;
                       close();
                       DesktopSmartDeviceDelegate::instance().showMemberDetail(shown);
                     }});
  // Without a model the menu still opens, with the profile entry alone.
  if (model) {
    for (const ManageMenuItem& item : model->getManageItemsList(member)) {
      const std::string title = item.title;
      entries.push_back({text(title), item.enabled, [closeMenu, nav, member, model, title](QWidget*) {
                           const auto close = closeMenu;
                           const QPointer<nav::Navigator> navigator = nav;
                           const ConferenceMember chosen = member;
                           const std::string action = title;
                           CurConfInfoModel* const conf = model;
                           // Closing must precede the action: it pops the navigator's top route,
                           // which would be the confirming dialog if that were already open.
                           close();
                           actOnMember(navigator, conf, chosen, action);
                         }});
    }
  }
  DesktopMenu menu;
  std::vector<QString> titles;
  for (const DeskMenuItem& entry : entries) {
    titles.push_back(entry.text);
    // Each builder owns a copy of its entry, so it does not depend on the local list.
    menu.items.push_back(
        [entry](QWidget* parent) { return DeskMenuItemWidget{entry}.build(parent); });
  }
  // One width for the whole menu, taken from its widest title plus 28: a title of 100 gives 128.
  menu.width = DesktopMenu::getMaxWidthOfItems(titles) + 28;
  return DeskMenuDialog::showContextMenuDialog(navigator, anchor, menu);
}

}  // namespace device_link
