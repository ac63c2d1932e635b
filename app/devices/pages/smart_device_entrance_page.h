#pragma once
// The device window's first page: links the client with a room device by its
// code, shows the linked room and ends the link. The link state lives in the
// window's models; the page only renders it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/devices/link/global.h"
#include "app/devices/models/base_view_model.h"
#include "app/services/listener_list.h"
#include "platform/channels/encodable_value.h"

namespace device_link {

class FuncListModel;
class QuickInfoConfModel;
class SmartDeviceEntranceFunAera;
class SmartDeviceReceiveCallDialog;
struct QeTvFuncEntity;
class SmartDeviceConnViewModel;
class SmartDeviceInfoViewModel;
class SmartDeviceEntranceCodeArea;
class SmartDeviceEntranceConnected;

class SmartDeviceEntrancePage : public QWidget,
                                public QeTvConfChangeListener,
                                public CreateConfListener {
 public:
  static constexpr char kTag[] = "[SmartDevice][Entrance]";
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 600;

  SmartDeviceEntrancePage(std::map<std::string, std::string> routeParams, FuncListModel& funcList,
                          std::shared_ptr<SmartDeviceConnViewModel> conn,
                          SmartDeviceInfoViewModel& info,
                          std::shared_ptr<QuickInfoConfModel> quickInfo,
                          QWidget* parent = nullptr);
  ~SmartDeviceEntrancePage() override;

  void _connectMeetingRoom(const std::string& code, bool updateAnimation = true);
  void _disconnectMeetingRoom();
  void onKickOutNotify(int64_t reason) override;
  // True when the route may close.
  bool _back();
  // A click on an enabled function tile.
  void _handleMainFuncTap(const QeTvFuncEntity& entry);

  const std::map<std::string, std::string>& routeParams() const { return routeParams_; }
  SmartDeviceEntranceCodeArea* codeArea() const { return codeArea_; }
  SmartDeviceEntranceConnected* connectedView() const { return connected_; }
  QWidget* helpLink() const { return helpLink_; }
  SmartDeviceEntranceFunAera* funcArea() const { return funcArea_; }
  SmartDeviceReceiveCallDialog* callCard() const { return callCard_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _reset();
  void buildConnectionArea();
  // After a successful link; `page` is null once the page has gone.
  static void onLinkStatus(QPointer<SmartDeviceEntrancePage> page, SmartDeviceInfoViewModel& info);
  void onCloseClicked();
  void processCreateMeeting(const QeTvFuncEntity& entry, bool encrypted);
  void processJoinMeeting(const QeTvFuncEntity& entry);
  void processWirelessScreen(const QeTvFuncEntity& entry);
  void openJoinDialog();
  // A question over the page: `onLeft` and `onRight` answer no and yes;
  // closing it runs neither.
  void ask(const QString& text, const QString& left, const QString& right,
           std::function<void()> onLeft, std::function<void()> onRight);
  channels::EncodableValue _smartDeviceAutoLink(const std::optional<std::string>& params);

  std::map<std::string, std::string> routeParams_;
  FuncListModel& funcList_;
  // Shared: a later build of the window makes a new scope while this page
  // is still shown.
  std::shared_ptr<SmartDeviceConnViewModel> connOwner_;
  SmartDeviceConnViewModel& conn_;
  SmartDeviceInfoViewModel& info_;
  std::shared_ptr<QuickInfoConfModel> quickInfo_;
  BaseViewModel::ListenerId connListener_ = 0;
  QWidget* body_ = nullptr;
  QWidget* connectionArea_ = nullptr;
  SmartDeviceEntranceCodeArea* codeArea_ = nullptr;
  SmartDeviceEntranceConnected* connected_ = nullptr;
  QWidget* helpLink_ = nullptr;
  SmartDeviceEntranceFunAera* funcArea_ = nullptr;
  SmartDeviceReceiveCallDialog* callCard_ = nullptr;
  bool shownConnected_ = false;
  bool built_ = false;
  ListenerRef<void()> clickCloseWindow_;
  ListenerRef<channels::EncodableValue(const std::string&, const std::optional<std::string>&)>
      autoLink_;
};

}  // namespace device_link
