#pragma once
// What the AI-minutes bar shows: its item list, whether there is anything
// to show yet, the width it may use and the meeting's begin time. In the
// main meeting window it follows the AI-minutes service; in the separate
// AI-minutes window, which has no meeting services, it takes what the main
// engine pushes with "sync_message".
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "platform/channels/encodable_value.h"

// The begin time and items of one "sync_message" argument.
struct ConfAigcSyncData {
  int64_t confBeginTime = 0;
  AigcContentList list;
};

class ConfAigcViewModel : public ZelkMeetingBaseViewModel,
                          public ZelkMeetingAigcServiceDelegate,
                          public std::enable_shared_from_this<ConfAigcViewModel> {
 public:
  static constexpr char kTag[] = "ConfAigcViewModel";
  static constexpr char kSyncMessage[] = "sync_message";

  // Independent: hooks the window's calls from its parent; otherwise
  // listens to the AI-minutes service (when one is registered).
  static std::shared_ptr<ConfAigcViewModel> create(bool independent);
  ~ConfAigcViewModel() override;
  std::string runtimeType() const override { return "ConfAigcViewModel"; }

  bool independent() const { return independent_; }
  bool hasData() const { return hasData_; }
  const AigcContentList& list() const { return list_; }
  double screenWidth() const { return screenWidth_; }
  // The pushed begin time in the separate window, otherwise the current
  // conference's (0 without one).
  int64_t confBeginTime() const;

  void setList(AigcContentList list);
  // hasData := the list is not empty.
  void setHasData();
  void setScreenWidth(double width);
  // Main window: the service's items; both: notifies.
  void loadAigcData();

  void onStartGenerateAigc() override;
  void onJoinMidWayStatusChanged(const Json& status, bool finishNotify) override;
  // Main window: the service's list is rebuilt, not changed in place, on
  // each of these; the bar follows the new one (and `hasData` with it).
  void onAigcListChanged(const std::vector<Json>& list, bool joinAction,
                         bool notifyNoteAigcAdd) override;
  void onScreenShotListChanged(bool fullReload, const std::vector<Json>& list,
                               bool notifyNoteAigcAdd, bool shotOperation) override;
  void onSharingEventListChange() override;
  void onTagListChanged() override;
  void dispose() override;

  // The argument of "sync_message": none when it is no map. A map without an
  // integer "conf_begin_time" and a "list" of maps fails (HostMessageFormatError),
  // as does an entry the item reader refuses; entries of a kind it does not
  // know are left out, the others keep their order.
  static std::optional<ConfAigcSyncData> syncedData(const channels::EncodableValue& args);

  QCoro::Task<channels::EncodableValue> _onParentWndMessage(std::string method,
                                                            channels::EncodableValue args);

 private:
  explicit ConfAigcViewModel(bool independent) : independent_(independent) {}
  QCoro::Task<void> _hookMethodEvent();
  void takeServiceList();
  // Takes the service's list again and notifies.
  void followService();

  const bool independent_;
  int64_t pushedBeginTime_ = 0;
  bool hasData_ = false;
  AigcContentList list_;
  double screenWidth_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
