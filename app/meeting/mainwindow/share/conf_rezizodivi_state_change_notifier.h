#pragma once
// The main meeting engine's state of a shared rezizodivi or annotation: it
// answers the board's start and close, hands the board the permissions and
// the tool picked in the tool window, keeps that window open, hidden or up
// to date, saves the annotation as a picture, and keeps whether marking is
// offered and which page the board shows. The actions are in
// conf_rezizodivi_state_change_notifier_ext.cpp, the view and page state in
// conf_rezizodivi_state_change_notifier_view.cpp.
#include <qcoro/qcorotask.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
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

// The annotation picture could not be written where the save asked.
class AnnotationSaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What an annotate menu entry toggles; showNickName toggles allowDisplay.
enum class AnnotationPermission { allowAdd, allowModify, showNickName };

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
  bool allowRecognize = false;
  bool viewEditable = true;
  // Marking is offered to the user (the mark button of the share bar).
  bool annotationEnable = true;
  // The RTC share stream delivers frames.
  bool shareFrameStarted = false;
  // "current/count" of the board's pages.
  std::optional<std::string> pageText;
  // Carried by the annotation view over a shared screen: what is saved.
  ViewKey annotateViewerKey;

  // Whether the drawing layer over the shared content takes input: never
  // while nothing is drawn on, else as the board's render says.
  bool drawingEnable() const;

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
  void contentScreenShareStateChanged(MultimediaStatusSelfAction action,
                                      std::optional<int64_t> uid) override;
  void contentRezizodiviStateChanged(MultimediaStatusSelfAction action,
                                     std::optional<int64_t> uid) override;
  void wbSDKStartSuccess() override;
  void wbSDKCosedSuccess() override;
  void wbSDKOnPageState(int64_t undoSize, int64_t redoSize) override;
  void wbSDKOnPageSelected() override;
  void wbSDKonEditStateChanged(bool isEdit) override;

  // ---- actions ------------------------------------------------------------------------
  // "selectItemType": a tool's position; drawing is on for every tool but the mouse.
  void _selectItemAction(const nlohmann::ordered_json& params);
  void _updateRezizOdiviState(const nlohmann::ordered_json& params);
  // "filePath": an absolute path; the annotation's picture goes there as PNG.
  QCoro::Task<void> _saveRezizOdiviImage(nlohmann::ordered_json params);
  QCoro::Task<void> _startRezizOdiviSuccess();
  void _closeRezizOdiviSuccess();
  void _updatePermission();
  // Stores the choice, switches the board's recognizer and tells the tool
  // window; listeners are not told.
  QCoro::Task<void> changeRecognizeState(bool allow);
  // Only while the conference has board data.
  void changeAnnotationPermission(AnnotationPermission permission);
  void _updateViewState();
  // pageText from the board's current page and page count; none when the
  // board answers neither.
  QCoro::Task<void> _updatePageState();
  // The sharer's save of the annotated screen ("white_board_tool_save_annotate_share"
  // {"filePath"}): the same picture as a viewer's, and the tool bar is
  // answered whether it was saved; without an annotation nothing was saved,
  // which is a failure too, and a path that is no text names nobody to
  // answer. A failed write is answered and then raised.
  QCoro::Task<void> saveAnnotateShare(nlohmann::ordered_json params);

 private:
  ConfRezizOdiviStateChangeNotifier() = default;
  static ConfEngineRezizOdiviTool& toolWindow();
  void log(const std::string& message, bool error = false) const;
  void renameOnBoard(const MemberPtr& self);
  // The board was started by the current user (ids compared as text).
  static bool isOwnBoard(const ZelkRezizOdiviData& data);
  // Writes the annotation picture to `filePath` as given; false (logged)
  // without an annotation view or picture, AnnotationSaveError when the
  // file cannot be written.
  bool saveAnnotationPicture(const std::string& filePath, const std::string& source);

  bool registered_ = false;
};
