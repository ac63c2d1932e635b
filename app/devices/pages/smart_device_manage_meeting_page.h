#pragma once
// The device window's page while the linked room device is in a meeting:
// the meeting's name, time and attendance at the top, its members in the
// middle, the remote-control toolbar (casting, recording, people, the
// device's microphone, camera and volume, layout, more, hang-up) and the
// camera panel at the bottom. Everything it shows comes from the window's
// conference model; every action is a request to that model or to the link.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/global.h"
#include "app/devices/models/base_view_model.h"
#include "app/devices/models/cur_conf_info_states.h"
#include "app/services/listener_list.h"
#include "platform/channels/encodable_value.h"
#include "platform/engine/scheduler.h"

class QLabel;
class QScrollArea;

namespace device_link {

class CurConfInfoModel;
class FuncListModel;
class SmartDeviceConnViewModel;
class SmartDeviceInfoViewModel;
class SmartDeviceMemberManageViewModel;
class SmartDeviceMenuItem;
class SmartDeviceMemberItem;
class SmartDeviceCameraControl;
class DesktopSmartDeviceGalleryChangeWidget;
class SmartDeviceReceiveCallDialog;

class SmartDeviceManageMeetingPage : public QWidget,
                                     public QeTvManageConfChangeListerner,
                                     public QeTvConfChangeListener,
                                     public QeTvMediaChangeListener {
 public:
  static constexpr char kTag[] = "_SmartDeviceManageMeetingPageState";
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 600;
  static constexpr int kMemberAreaWidth = 696;
  static constexpr int kMemberAreaHeight = 356;

  SmartDeviceManageMeetingPage(FuncListModel& funcList, CurConfInfoModel& model,
                               std::shared_ptr<SmartDeviceConnViewModel> conn,
                               SmartDeviceInfoViewModel& info, QWidget* parent = nullptr);
  ~SmartDeviceManageMeetingPage() override;

  // The device's notifies.
  void onStartOrStopRecordNotify(bool started) override;
  void onAskOrRefuseRecordNotify(bool ask, double imid) override;
  void onConfCancelNotify() override;
  void onKickOutNotify(int64_t reason) override;
  void onBatchCallNotCanCall() override;
  void onBatchCalling() override;
  void onLockStateChange(bool locked) override;

  // The page's own controls.
  void disconnect();
  void processInflate();
  void processHangUp();
  void processScreenShare();
  void processAddMember();
  void processMic();
  void processCamera();
  void processVolume();
  void processMode();
  void processModeMenuItemSelected(const std::string& mode, QWidget* menuContext);
  void processMore();
  void processRecording();
  // Back to the entrance page with every function offered.
  void _enterEntrancePage();
  // The entrance page alone on the navigator; done once the current event
  // is over, since it destroys this page.
  void quitPage();

  // What the page shows.
  bool inflated() const { return inflated_; }
  // Null until the first frame read it.
  CurConfInfoModel* confModel() const { return confModel_; }
  SmartDeviceMemberManageViewModel& memberViewModel() const { return *memberViewModel_; }
  QScrollArea* memberArea() const { return memberArea_; }
  // 1 or 2; 0 with no member.
  int memberColumns() const { return memberColumns_; }
  int memberGridWidth() const { return memberGridWidth_; }
  const std::vector<SmartDeviceMemberItem*>& memberTiles() const { return tiles_; }
  QString roomNameText() const;
  QString durationText() const;
  QString attendanceText() const;
  QString sharingText() const;
  bool lockShown() const;
  const char* encryptIcon() const;
  QWidget* quitButton() const { return quit_; }
  QWidget* inflateButton() const { return inflate_; }
  SmartDeviceCameraControl* cameraControl() const { return camera_; }
  DesktopSmartDeviceGalleryChangeWidget* galleryChange() const { return gallery_; }
  SmartDeviceReceiveCallDialog* callCard() const { return callCard_; }
  // The toolbar's item with this label, or null (the recording entry has
  // none while it is not offered).
  SmartDeviceMenuItem* toolbarItem(const QString& label) const;
  std::vector<SmartDeviceMenuItem*> toolbarItems() const;
  // The pop-up opened from the toolbar, or null.
  QWidget* popMenu() const { return popMenu_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The parts of the model each view shows; a view rebuilds only when its
  // part is another holder.
  struct Shown {
    Held<RoomNameState> roomName;
    Held<EncryptState> encrypt;
    Held<ConfLockState> lock;
    Held<CallDurationState> duration;
    Held<ConfMembersState> members;
    Held<SharingMemberState> sharing;
    Held<MuteState> mute;
    Held<CameraMuteState> cameraMute;
    Held<CurModeState> mode;
    Held<ShowRecordingEntryState> recordingEntry;
    Held<SmartRecordState> recording;
    Held<AdminState> admin;
  };
  void _readConfModel();
  void refreshViews();
  void _buildTopBriefMeetingInfo();
  void refreshBriefInfo();
  void _buildConferenceMemberListView();
  void _buildBottomFunctionArea();
  void _buildBottomFunctionAreaFolded();
  void _buildBottomFunctionAreaInflate();
  void _buildCommonToolbar(QWidget* parent, int top);
  void refreshToolbar();
  void refreshGallery();
  void startCallDurationTimer();
  void _clickCloseWindow();
  channels::EncodableValue _smartDeviceAutoLink(const std::optional<std::string>& params);
  bool voiceOnly() const;
  bool isSelfAdmin() const;
  QString memberName(const ConferenceMember& member) const;
  void _showBottomPopMenu(std::function<QWidget*(std::function<void()> close)> menu,
                          QWidget* anchor);
  void closePopMenu();
  void showRecordingStartedTip();
  void askHostToRecord(double imid);
  // A question over the page: `onLeft` and `onRight` answer no and yes.
  void ask(const QString& text, const QString& left, const QString& right,
           std::function<void()> onLeft, std::function<void()> onRight);

  FuncListModel& funcList_;
  CurConfInfoModel& model_;
  std::shared_ptr<SmartDeviceConnViewModel> conn_;
  SmartDeviceInfoViewModel& info_;
  std::shared_ptr<SmartDeviceMemberManageViewModel> memberViewModel_;
  CurConfInfoModel* confModel_ = nullptr;
  bool inflated_ = false;
  BaseViewModel::ListenerId callback_ = 0;
  BaseViewModel::ListenerId callback1_ = 0;
  std::optional<engine::TimerId> durationTimer_;
  int64_t startMs_ = 0;
  ListenerRef<void()> clickCloseWindow_;
  ListenerRef<channels::EncodableValue(const std::string&, const std::optional<std::string>&)>
      autoLink_;
  Shown shown_;

  QWidget* body_ = nullptr;
  QWidget* brief_ = nullptr;
  QLabel* roomName_ = nullptr;
  QWidget* encrypt_ = nullptr;
  QWidget* quit_ = nullptr;
  QWidget* lock_ = nullptr;
  QLabel* duration_ = nullptr;
  QLabel* attendance_ = nullptr;
  QLabel* sharing_ = nullptr;
  QScrollArea* memberArea_ = nullptr;
  std::vector<SmartDeviceMemberItem*> tiles_;
  // What the tiles show, to make them again only when it changes.
  std::string shownTiles_;
  int memberColumns_ = 0;
  int memberGridWidth_ = 0;
  QWidget* bottom_ = nullptr;
  QWidget* inflate_ = nullptr;
  SmartDeviceCameraControl* camera_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QWidget* recordingSlot_ = nullptr;
  QWidget* micSlot_ = nullptr;
  QWidget* cameraSlot_ = nullptr;
  QWidget* modeSlot_ = nullptr;
  QWidget* volumeKey_ = nullptr;
  QWidget* modeKey_ = nullptr;
  QWidget* moreKey_ = nullptr;
  DesktopSmartDeviceGalleryChangeWidget* gallery_ = nullptr;
  SmartDeviceReceiveCallDialog* callCard_ = nullptr;
  QPointer<QWidget> popMenu_;
  const void* popRoute_ = nullptr;
  bool quitting_ = false;
};

}  // namespace device_link
