#pragma once
// The strip that says the client is offline, over the device window's
// pages; hidden while the host reports any other state.
#include <QWidget>
#include <memory>

#include "app/devices/models/smart_device_network_view_model.h"

namespace device_link {

class SmartDeviceNetworkStateBar : public QWidget {
 public:
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 32;

  explicit SmartDeviceNetworkStateBar(QWidget* parent = nullptr);
  const SmartDeviceNetworkViewModel& model() const { return *model_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<SmartDeviceNetworkViewModel> model_;
};

}  // namespace device_link
