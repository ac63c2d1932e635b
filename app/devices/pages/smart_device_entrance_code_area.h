#pragma once
// The upper half of the entrance page: the room-code input while no room is
// linked, the linked room's name with the unlink button once one is.
#include <QWidget>
#include <functional>
#include <string>

#include "app/devices/models/base_view_model.h"

class QLabel;
class QLineEdit;

namespace device_link {

class SmartDeviceConnViewModel;
class SmartDeviceInfoViewModel;

class SmartDeviceEntranceCodeArea : public QWidget {
 public:
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 300;
  // Six digits and the display blank after the third.
  static constexpr int kCodeLength = 7;

  // `onConnect` gets the code without blanks and whether the button spins.
  using ConnectAction = std::function<void(const std::string& code, bool updateAnimation)>;
  SmartDeviceEntranceCodeArea(SmartDeviceConnViewModel& conn, ConnectAction onConnect,
                              QWidget* parent = nullptr);
  ~SmartDeviceEntranceCodeArea() override;

  QLineEdit* codeBox() const { return box_; }
  bool canConnect() const { return canConnect_; }
  QWidget* connectButton() const { return button_; }
  QLabel* errorLine() const { return error_; }
  // The frame around the box: none, red after a failed link, blue with focus.
  QColor frameColor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onStateChanged();
  void onTextChanged(const QString& text);
  void connect();
  void rebuildButton();

  SmartDeviceConnViewModel& conn_;
  ConnectAction onConnect_;
  BaseViewModel::ListenerId listener_ = 0;
  QWidget* frame_ = nullptr;
  QLineEdit* box_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* buttonSlot_ = nullptr;
  QWidget* button_ = nullptr;
  int lastLength_ = 0;
  bool canConnect_ = false;
};

class SmartDeviceEntranceConnected : public QWidget {
 public:
  static constexpr char kDisconnectIcon[] = "images/smart_device/disconnect.png";

  SmartDeviceEntranceConnected(SmartDeviceInfoViewModel& info, std::function<void()> onDisconnect,
                               QWidget* parent = nullptr);
  ~SmartDeviceEntranceConnected() override;

  QLabel* deviceName() const { return name_; }
  QWidget* disconnectButton() const { return button_; }

 private:
  SmartDeviceInfoViewModel& info_;
  BaseViewModel::ListenerId listener_ = 0;
  QLabel* name_ = nullptr;
  QWidget* button_ = nullptr;
};

}  // namespace device_link
