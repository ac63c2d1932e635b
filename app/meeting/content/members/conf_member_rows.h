#pragma once
// The member panel's rows: the row frame shared by the member list and the
// search results (hover colour, hover buttons, right-click menu, rebuilt as
// the member speaks), and the member list cell with its avatar, title,
// status icons and name card.
#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/shell/controls/tap_slop.h"
#include "platform/engine/scheduler.h"

class Conference;
class ConfMemberListViewModel;

// The panel's 1-pixel divider in its own colour, painted whatever background
// role it would inherit (inside a scroll area that is the white Base).
class MemberPanelDivider : public QWidget {
 public:
  static const QColor kColor;
  explicit MemberPanelDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The panel's text button; with a tip, the host shows it while the pointer
// is over the button.
class MemberPanelButton : public QPushButton {
 public:
  explicit MemberPanelButton(const QString& text, QWidget* parent = nullptr);
  void setTip(QString tip) { tip_ = std::move(tip); }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString tip_;
};

// What a row asks the member panel to do; the order is the panel's.
enum class MemberItemAction { showMenu, mute, unMute, invite, inviteAll, cancel };

using MemberActionCallback =
    std::function<void(const MemberPtr&, MemberItemAction, std::optional<MemberMenuSource>)>;

// What the rows read of the member panel.
struct ConfMemberRowPanel {
  std::shared_ptr<ConfMemberListViewModel> model;
  // The tool bar shows the user's microphone as missing.
  std::function<bool()> micError;
};

class ConfMemberBaseRowWidget : public QWidget {
 public:
  static constexpr int kButtonHeight = 20;
  static constexpr int kButtonGap = 8;
  // The card source of the member panel's name cards.
  static constexpr int64_t kCardSource = 1;

  ConfMemberBaseRowWidget(MemberPtr member, MemberActionCallback onAction, QColor hoverColor,
                          int sideInset, ConfMemberRowPanel panel, QWidget* parent = nullptr);
  ~ConfMemberBaseRowWidget() override;

  const MemberPtr& member() const { return member_; }
  bool isHovered() const { return hovered_; }

  virtual int getRowHeight() const = 0;
  virtual QWidget* buildRowData(bool hovered) = 0;
  virtual QWidget* buildHeader() = 0;
  // Not for members outside the call while the user is anonymous, never for
  // the interviewee.
  virtual bool showMoreButton() const;

  // Builds the content again from the member.
  void rebuild();
  // The rows alive now that follow the member's speaking flag.
  static int speakingWatchers(const ConferenceMember& member);

 protected:
  // The hover buttons of the member, laid out left to right; null when none.
  QWidget* getHoverButtons();
  Conference* conference() const;
  bool currentUserAnonymous() const;
  bool currentUserInterviewee() const;
  void act(MemberItemAction action, std::optional<MemberMenuSource> source = std::nullopt);

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // A right click is a secondary tap: the press let go within the tap slop
  // of where it went down.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  MemberPtr member_;
  MemberActionCallback onAction_;
  QColor hoverColor_;
  int sideInset_;
  ConfMemberRowPanel panel_;

 private:
  bool hovered_ = false;
  TapSlop secondaryTap_;
  QPointer<QWidget> content_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One member in the member list.
class ZelkConferenceMemberCell : public ConfMemberBaseRowWidget {
 public:
  static constexpr int kHead = 24;
  static constexpr int kTallRow = 54;
  static constexpr int kRow = 42;
  static constexpr int64_t kNameCardDelayMs = 200;

  ZelkConferenceMemberCell(MemberPtr member, MemberActionCallback onAction, QColor hoverColor,
                           ConfMemberRowPanel panel, int sideInset = 24,
                           QWidget* parent = nullptr);
  ~ZelkConferenceMemberCell() override;

  int getRowHeight() const override;
  QWidget* buildRowData(bool hovered) override;
  QWidget* buildHeader() override;

  bool isShowNameCard() const;
  // The location of the member's room without emphasis marks; empty when none.
  QString roomLocation() const;

  // Everything of the member and the panel that a row shows: a row built
  // for a member still shows it right while its look is unchanged.
  struct Look {
    std::string name, location, stateText, head, plat;
    int status = 0, mic = 0, cam = 0, forceMaster = 0, network = -1;
    bool tempLeave = false, host = false, cohost = false, attendee = false, sharing = false,
         audioCall = false, self = false, micError = false, speaking = false,
         selfInviter = false, nameCard = false, admin = false, anonymous = false,
         interviewee = false, room = false, phone = false, anonymousMember = false;
    bool operator==(const Look&) const = default;
  };
  static Look lookOf(const MemberPtr& member, const ConfMemberRowPanel& panel);
  // The look the row shows now: taken each time its content is built.
  const Look& shownLook() const { return shownLook_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Part { name, avatar };
  QWidget* buildTitle();
  QWidget* buildStatus();
  int nameReserve() const;
  void enterPart(Part part);
  void exitPart(Part part);
  void cardDue();
  void cancelCardTimer();

  QPointer<QWidget> name_;
  QPointer<QWidget> head_;
  bool nameHovered_ = false;
  bool avatarHovered_ = false;
  engine::TimerId cardTimer_ = 0;
  bool cardAsked_ = false;
  Look shownLook_;
};
