#pragma once
// The host-drawn casting window's only content: two models of what the host
// reports (its network status and the client's login state) and no view of
// its own, since the host draws everything the user sees.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/devices/models/base_view_model.h"
#include "app/services/listener_list.h"

// The login state as the host broadcasts it; listens from construction until
// dispose.
class WirelessVelacordStateViewModel : public device_link::BaseViewModel {
 public:
  WirelessVelacordStateViewModel();
  ~WirelessVelacordStateViewModel() override;
  void dispose();

  int64_t state() const { return state_; }

 private:
  int64_t state_ = 1;
  bool disposed_ = false;
  ListenerRef<void(int64_t)> listener_;
};

// The host's network status. Coming back from 0 to 1 stops every cast of the
// host-drawn window: the boxes lost the computer meanwhile.
class WirelessNetworkViewModel : public device_link::BaseViewModel {
 public:
  WirelessNetworkViewModel();
  ~WirelessNetworkViewModel() override;
  void dispose();

  int64_t networkStatus() const { return status_; }

 private:
  int64_t status_ = 1;
  bool disposed_ = false;
  ListenerRef<void(int64_t)> listener_;
};

// Owns a fresh pair of models for as long as it stands; they stop listening
// when it goes.
class QZWirelessNetworkStateBar : public QWidget {
 public:
  explicit QZWirelessNetworkStateBar(QWidget* parent = nullptr);
  ~QZWirelessNetworkStateBar() override;

  WirelessNetworkViewModel& networkViewModel() { return *network_; }
  WirelessVelacordStateViewModel& velacordStateViewModel() { return *state_; }

 private:
  std::unique_ptr<WirelessNetworkViewModel> network_;
  std::unique_ptr<WirelessVelacordStateViewModel> state_;
};
