#pragma once
// The knowledge-share state of the main meeting window, in the main meeting
// engine: the back and follow buttons of the knowledge-share bar as the
// host's web view reports them, and the access requests to the shared
// document, whose list the host opens for the sharer when new ones arrive.
// The host drives it with meeting commands; the page actions go back to
// the host as "lumShareAction".
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/share/share_records.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/shell/view_key.h"

class ConfLumShareStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ZelkMeetingChannelListener,
      public std::enable_shared_from_this<ConfLumShareStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "LumShareState";
  // How long the host's notice window state takes to settle.
  static constexpr int64_t kNotifyWindowStateDelayMs = 200;

  // Made with the start values and registered with the meeting channel.
  static std::shared_ptr<ConfLumShareStateChangeNotifier> create();
  ~ConfLumShareStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfLumShareStateChangeNotifier"; }
  std::string listenerText() const override { return "ConfLumShareStateChangeNotifier"; }

  // Marks the knowledge-share bar's notice button, beside which the host
  // opens the request list.
  static const ViewKey& notifyWindowKey();

  // Who shares, as the main content shows it; the main page installs it.
  // Without it nobody counts as sharing and no list opens by itself.
  void setShareMemberSource(std::function<MemberPtr()> source) {
    shareMemberSource_ = std::move(source);
  }

  // ---- fields ------------------------------------------------------------------------
  bool isShowing = false;
  int64_t lastNotifyNum = 0;
  bool disablePrompts = false;
  std::optional<LUMShareButtonState> backButtonState;
  bool lumShareFollowEnable() const { return lumShareFollowEnable_; }
  bool lumShareBackEnable() const { return lumShareBackEnable_; }
  int64_t notifyNum() const { return notifyNum_; }
  // Notifies only on a change.
  void setLumShareFollowEnable(bool enable);
  // These two notify on every assignment.
  void setLumShareBackEnable(bool enable);
  void setNotifyNum(int64_t number);

  // ---- operations ------------------------------------------------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  // Opens the host's request list: fromUser when the notice button asked,
  // false when new requests came in.
  QCoro::Task<void> openAuthDetail(bool fromUser);
  void backAction(const std::string& contextFrom = "lum share bar");
  void followShareAction();
  void refreshPage(const std::string& contextFrom = "lum share bar");
  // The keyed view's top-left in its window and its size; none while no
  // view carries the key.
  static std::optional<QRectF> getNotifyWindowRect(const ViewKey& key);

  void _processButtonState(const nlohmann::ordered_json& params);
  void updateNotifyWindowState(const nlohmann::ordered_json& params);
  QCoro::Task<void> _onAuthNoticeChange();

 private:
  ConfLumShareStateChangeNotifier() = default;
  // kNotifyWindowStateDelayMs later: "isShowing" and "disablePrompts".
  static QCoro::Task<void> applyNotifyWindowState(
      std::weak_ptr<ConfLumShareStateChangeNotifier> weak, nlohmann::ordered_json params);
  void log(const std::string& message, bool warning = false) const;

  bool lumShareFollowEnable_ = false;
  bool lumShareBackEnable_ = false;
  int64_t notifyNum_ = 0;
  std::function<MemberPtr()> shareMemberSource_;
  bool registered_ = false;
};
