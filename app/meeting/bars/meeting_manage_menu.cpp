/*
 * Shows a menu of meeting operations from the JSON arguments it is opened with. rowNames turns the
 * flags into an ordered list of names, and build turns the names into widgets whose presses call
 * back into the menu. The actions send a command to the main engine and then close the menu,
 * except the lock switch, which flips its own state and has the body built again. The flags and
 * the member count are read once, in the constructor, so they stay as they were on opening.
 */
#include "app/meeting/bars/meeting_manage_menu.h"

#include <QHBoxLayout>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/custom_switch.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/desktop_menu.h"
#include "app/shell/controls/pointer_region.h"

namespace {

using Json = nlohmann::ordered_json;
namespace args = float_menu_args;

// White at 102 of 255, which is 40% opacity, for the heading row, which gets no press handler.
const QColor kDimmed(255, 255, 255, 102);

ConfEngineVoipMain& mainEngine() { return *ConfEngineStateUtil::instance().voipMain; }

// Returns a builder, not a widget: text and colour are copied in, so the label can be made later
// under whatever parent the menu passes.
std::function<QWidget*(QWidget*)> label(const std::string& text, QColor color = Qt::white) {
  return [text, color](QWidget* parent) {
    return new OneLineText(QString::fromStdString(text), baseTextStyle(13, 400, color), parent);
  };
}

// A row that takes the menu's hover colour and acts on a press (none: the
// row itself does nothing).
std::function<QWidget*(QWidget*)> hoverRow(std::function<QWidget*(QWidget*)> child,
                                           std::function<void()> onPress) {
  return [child = std::move(child), onPress = std::move(onPress)](QWidget* parent) -> QWidget* {
    return CommonHoverMenuItemContainer{child, onPress, kMenuHover, QMargins(16, 0, 16, 0),
                                        kMenuBackground}
        .createState(parent);
  };
}

}  // namespace

QWidget* MeetingManageMenu::instance(const Json& args) { return new MeetingManageMenu(args); }

// lock_ can start from isLocked_ because members are initialised in the order the class declares
// them, and lock_ comes last.
MeetingManageMenu::MeetingManageMenu(const Json& a, QWidget* parent)
    : FloatMenuPage(nullptr, parent),
      anchor_(FloatMenuAnchor::fromArgs(a)),
      isLocked_(args::truth(a, "isLocked", false)),
      isAdmin_(args::truth(a, "isAdmin", false)),
      isAnonymous_(args::truth(a, "isAnonymous", false)),
      isVideoConf_(args::truth(a, "isVideoConf", true)),
      joinedMembersCount_(args::integer(a, "joinedMembersCount", 0)),
      lock_(isLocked_) {
  setObjectName(QStringLiteral("MeetingManageMenu"));
  setPlacement(centredOn(anchor_.origin, anchor_.arrowEdge));
  build();
}

// The names must match the branches in build, where an unknown one adds no row. An admin who isn't
// anonymous gets eight entries in a video meeting, divider included; an anonymous non-admin
// outside one gets none.
std::vector<std::string> MeetingManageMenu::rowNames() const {
  std::vector<std::string> rows;
  if (isAdmin_) rows.insert(rows.end(), {"admin_operation", "mute_all", "unmute_all", "lock", "divider"});
  if (!isAnonymous_) rows.insert(rows.end(), {"invite_member", "share_to_chat"});
  if (isVideoConf_) rows.push_back("copy_conf_info");
  return rows;
}

void MeetingManageMenu::build() {
  // The rows' callbacks hold a guarded pointer, so a press that arrives after the menu is deleted
  // does nothing.
  QPointer<MeetingManageMenu> self(this);
  auto act = [self](void (MeetingManageMenu::*action)()) {
    return [self, action] {
      if (self) (self.data()->*action)();
    };
  };
  ConfCommonMenuWidget menu;
  menu.width = kWidth;
  menu.arrowEdge = anchor_.arrowEdge;
  for (const std::string& row : rowNames()) {
    if (row == "admin_operation") {
      menu.children.push_back([](QWidget* parent) {
        return CommonMenuItemWidgetContainer{label(S().conf_tool_bar_menu_admin_operation(), kDimmed)}
            .build(parent);
      });
    } else if (row == "mute_all") {
      menu.children.push_back(hoverRow(label(S().voip_mute_all()), act(&MeetingManageMenu::muteAll)));
    } else if (row == "unmute_all") {
      menu.children.push_back(
          hoverRow(label(S().voip_unmute_all()), act(&MeetingManageMenu::unmuteAll)));
    } else if (row == "lock") {
      // The switch shows the state copied here, so a change of lock_ is seen only after another
      // build.
      const bool on = lock_;
      auto toggle = act(&MeetingManageMenu::toggleLock);
      menu.children.push_back(hoverRow(
          [on, toggle](QWidget* parent) {
            auto* line = new QWidget(parent);
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(label(S().voip_lock_conf())(line), 1);
            CustomSwitch lock;
            lock.value = on;
            lock.onToggle = [toggle](bool) { toggle(); };
            auto* view = lock.createState(line);
            view->setObjectName(QStringLiteral("LockSwitch"));
            layout->addWidget(view, 0, Qt::AlignRight | Qt::AlignVCenter);
            line->setFixedHeight(17);
            return line;
          },
          nullptr));
    } else if (row == "divider") {
      menu.children.push_back([](QWidget* parent) { return MenuDivider{}.build(parent); });
    } else if (row == "invite_member") {
      menu.children.push_back(hoverRow(label(S().conf_tool_bar_menu_add_member()),
                                       act(&MeetingManageMenu::inviteMember)));
    } else if (row == "share_to_chat") {
      menu.children.push_back(hoverRow(label(S().conf_tool_bar_menu_share_to_chats()),
                                       act(&MeetingManageMenu::shareToChat)));
    } else if (row == "copy_conf_info") {
      menu.children.push_back(hoverRow(label(S().conf_tool_bar_menu_copy_conf_info()),
                                       act(&MeetingManageMenu::copyConfInfo)));
    }
  }
  setBody(menu.build());
}

bool MeetingManageMenu::checkInviteMemberAbility() const {
  // An admin passes the lock but not the member limit below. The lock is tested first, so a
  // locked, full meeting shows a non-admin the lock toast only.
  if (isLocked_ && !isAdmin_) {
    ToastUtil::show(S().video_meeting_locked_cannot_add_member());
    return false;
  }
  // Reaching the limit already counts as full: one member fewer still passes.
  if (joinedMembersCount_ >= VoipConfig::voipMultiConfMaxMembers) {
    ToastUtil::show(S().multi_conf_over_max_tips());
    return false;
  }
  return true;
}

// The report numbers follow the rows from top to bottom: mute 0, unmute 1, lock 2, invite 3, share
// 4, copy 5.
void MeetingManageMenu::muteAll() {
  mainEngine().menuActionMuteAll();
  closeFloatMenu();
  ZelkMeetingCommonReport::reportMemberMenuClick(0);
}

void MeetingManageMenu::unmuteAll() {
  mainEngine().menuActionUnmuteAll();
  closeFloatMenu();
  ZelkMeetingCommonReport::reportMemberMenuClick(1);
}

// isLocked_ keeps its value from opening; the invite check uses it to refuse non-admins alone, and
// they have no lock row. The queued rebuild is tied to this menu, so it is dropped if the menu is
// deleted first.
void MeetingManageMenu::toggleLock() {
  const bool wasOn = lock_;
  mainEngine().menuActionLockConf();
  if (wasOn) ZelkMeetingCommonReport::reportMemberMenuClick(2);
  lock_ = !lock_;
  // The switch that was tapped is still handling its press.
  QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
}

// The menu closes even when the check refuses; then the toast is shown, and no command or report
// is sent.
void MeetingManageMenu::inviteMember() {
  if (checkInviteMemberAbility()) {
    mainEngine().menuActionInviteMember();
    ZelkMeetingCommonReport::reportMemberMenuClick(3);
  }
  closeFloatMenu();
}

void MeetingManageMenu::shareToChat() {
  mainEngine().menuActionShareToChat();
  closeFloatMenu();
  ZelkMeetingCommonReport::reportMemberMenuClick(4);
}

void MeetingManageMenu::copyConfInfo() {
  mainEngine().menuActionCopyConfInfo();
  closeFloatMenu();
  ZelkMeetingCommonReport::reportMemberMenuClick(5);
}
