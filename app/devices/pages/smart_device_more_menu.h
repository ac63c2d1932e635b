#pragma once
// The more pop-up of the manage-meeting page: the camera's smart lab, host
// management, the device's chat pop-ups and information bar, calling all
// invitees and sharing the meeting. Every value comes from the conference
// model and every entry is one call of it.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/devices/models/base_view_model.h"

namespace device_link {

class CurConfInfoModel;

class SmartDeviceMoreMenu : public QWidget {
 public:
  static constexpr char kTag[] = "_SmartDeviceMoreMenuState";
  static constexpr int kWidth = 252;

  // `close` closes the pop-up the menu is shown in.
  SmartDeviceMoreMenu(CurConfInfoModel& model, std::function<void()> close,
                      QWidget* parent = nullptr);
  ~SmartDeviceMoreMenu() override;

  bool smartLabShown() const { return shown_.smartLab; }
  bool hostAreaShown() const { return shown_.host; }
  // The entry with this text (a switch's row, a cell or a button), or null.
  QWidget* entry(const QString& text) const;
  // The switch of the row with this text, or null.
  QWidget* switchOf(const QString& text) const;
  bool switchValue(const QString& text) const;

  void callAllMembers();
  void shareMeetingInfo();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // What the menu shows of the model; a change rebuilds it.
  struct Shown {
    bool smartLab = false;
    bool host = false;
    bool trace = false;
    bool focus = false;
    bool locked = false;
    bool chatPop = false;
    bool infoBar = false;
    bool operator==(const Shown&) const = default;
  };
  Shown read() const;
  void build();
  void onSmartLabSwitch(bool trace);

  CurConfInfoModel& model_;
  std::function<void()> close_;
  BaseViewModel::ListenerId listener_ = 0;
  Shown shown_;
  QWidget* body_ = nullptr;
  int panelHeight_ = 0;
  std::vector<std::pair<QString, QWidget*>> entries_;
  std::vector<std::pair<QString, QWidget*>> switches_;
};

}  // namespace device_link
