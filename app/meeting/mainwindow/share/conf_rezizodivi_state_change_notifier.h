#pragma once
// The main meeting engine's state of a shared rezizodivi or annotation: it
// answers the board's start and close, hands the board the permissions and
// the tool picked in the tool window, keeps that window open, hidden or up
// to date, and saves the annotation as a picture. The actions are in
// conf_rezizodivi_state_change_notifier_ext.cpp.
#include <qcoro/qcorotask.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/zelk_meeting_share_data.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/view_key.h"

class ConfRezizOdiviStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ZelkMeetingChannelListener,
      public ZelkTeklSdkListener,
      public ZelkMeetingContentServiceDelegate,
      public ZelkConferenceServiceDelegate,
      public ZelkRezizOdiviListener,
      public std::enable_shared_from_this<ConfRezizOdiviStateChangeNotifier> {
 public:
  static constexpr char kTag[] = "ConfRezizOdiviState";
  // The stored choice of shape recognition; absent counts as on.
  static constexpr char kRecognizeGraphKey[] = "EnabledSmartRecognizeGraph";
  // Device pixels per point of a saved annotation.
  static constexpr double kSavePixelRatio = 2;

  // Made with the start values and registered with the meeting channel, the
  // RTC engine, the content and conference services and the rezizodivi.
  static std::shared_ptr<ConfRezizOdiviStateChangeNotifier> create();
  ~ConfRezizOdiviStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfRezizOdiviStateChangeNotifier"; }
  std::string listenerText() const override { return "ConfRezizOdiviStateChangeNotifier"; }

  // ---- fields ------------------------------------------------------------------------
  // Shape recognition of hand-drawn strokes is on.
  bool recognizeGraphEnabled = false;
  bool viewEditable = true;
  // The RTC share stream delivers frames.
  bool shareFrameStarted = false;
  // "current/count" of the board's pages.
  std::optional<std::string> pageText;
  // Carried by the annotation view over a shared screen: what is saved.
  ViewKey annotateViewerKey;

  // The current conference's share data; null without a conference.
  ZelkMeetingShareData* shareData() const;
  std::shared_ptr<ZelkRezizOdiviData> rezizodiviData() const;
  ZelkRezizOdiviType rezizOdiviType() const;

  // ---- listeners ------------------------------------------------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void teklVideoFrameStart(const RenderViewRef& view) override;
  void teklVideoFrameStop(const RenderViewRef& view) override;

  // ---- actions ------------------------------------------------------------------------
  // "selectItemType": a tool's position; drawing is on for every tool but the mouse.
  void _selectItemAction(const nlohmann::ordered_json& params);
  void _updateRezizOdiviState(const nlohmann::ordered_json& params);
  // "filePath": an absolute path; the annotation's picture goes there as PNG.
  QCoro::Task<void> _saveRezizOdiviImage(nlohmann::ordered_json params);
  QCoro::Task<void> _startRezizOdiviSuccess();
  void _closeRezizOdiviSuccess();
  void _updatePermission();

 private:
  ConfRezizOdiviStateChangeNotifier() = default;
  static ConfEngineRezizOdiviTool& toolWindow();
  void log(const std::string& message, bool error = false) const;
  void renameOnBoard(const MemberPtr& self);

  bool registered_ = false;
};
