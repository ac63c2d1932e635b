/*
 * Turns two host signals, login state and network status, into models that notify their own
 * listeners. Each model registers one callback in its constructor and removes it in dispose, which
 * its destructor also calls. The bar creates both models and frees them with itself.
 */
#include "app/casting/pages/wireless_network_state_bar.h"

#include "app/casting/logic/wireless_fe_logic.h"
#include "app/services/log_util.h"
#include "app/shell/network_change_util.h"
#include "app/shell/velacord_state_change_util.h"

WirelessVelacordStateViewModel::WirelessVelacordStateViewModel() {
  listener_ = makeListener<void(int64_t)>([this](int64_t state) {
    if (disposed_) return;
    state_ = state;
    notifyListeners();
  });
  shell::VelacordStateChangeUtil::velacordStateChangeListener().add(listener_);
}

WirelessVelacordStateViewModel::~WirelessVelacordStateViewModel() { dispose(); }

void WirelessVelacordStateViewModel::dispose() {
  // Lets an explicit dispose be followed by the destructor's without unregistering twice.
  if (disposed_) return;
  disposed_ = true;
  shell::VelacordStateChangeUtil::unregisterVelacordStateChangeListener(listener_);
}

WirelessNetworkViewModel::WirelessNetworkViewModel() {
  listener_ = makeListener<void(int64_t)>([this](int64_t status) {
    if (disposed_) return;
    // Compares with the previous status, so it must run before status_ is overwritten. The status
    // starts at 1: a first report of 1 does nothing, while 0 and then 1 stops the casts once.
    if (status_ == 0 && status == 1) {
      LogUtil::info("QZWirelessNetworkVM", "network back::stopConnectDirectly");
      WirelessFeLogic::stopConnectDirectly();
    }
    status_ = status;
    notifyListeners();
  });
  NetworkChangeUtil::networkChangeListener().add(listener_);
}

WirelessNetworkViewModel::~WirelessNetworkViewModel() { dispose(); }

void WirelessNetworkViewModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  NetworkChangeUtil::unregisterNetworkChangeListener(listener_);
}

QZWirelessNetworkStateBar::QZWirelessNetworkStateBar(QWidget* parent)
    : QWidget(parent),
      network_(std::make_unique<WirelessNetworkViewModel>()),
      state_(std::make_unique<WirelessVelacordStateViewModel>()) {
  setObjectName(QStringLiteral("QZWirelessNetworkStateBar"));
}

QZWirelessNetworkStateBar::~QZWirelessNetworkStateBar() = default;
