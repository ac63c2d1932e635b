#pragma once
// The pop-up of the user's own network quality in a meeting: a status line,
// the latency and the packet loss up and down. "conf_net_info" (under the
// title bar's indicator) has a "Network check" button; "conf_top_net_info"
// (under the screen-share bar's network button) is the compact form. Both
// show the quality text of their arguments ({"data"}) and follow the
// float-page event "update" while open; the panel measures nothing.
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/model/data/member_network_quality.h"
#include "app/shell/desktop_event_broadcast.h"

class _ZelkMediaNetworkPanelWidgetState : public QWidget {
 public:
  static constexpr const char* kLogTag = "_ZelkMediaNetworkPanelWidgetState";

  _ZelkMediaNetworkPanelWidgetState(nlohmann::ordered_json args, bool top, QWidget* parent);
  ~_ZelkMediaNetworkPanelWidgetState() override;

  const std::optional<MemberNetworkQuality>& data() const { return data_; }

  // The texts shown now.
  std::string _getTextWithStatus() const;
  std::string _getDelay() const;
  std::string _getUpLostRate() const;
  std::string _getDownLostRate() const;
  static std::optional<MemberNetworkQuality> qualityFrom(const std::optional<std::string>& text);

  channels::EncodableValue _handleEvent(const std::string& name,
                                        const std::optional<std::string>& payload);

 private:
  void _initQualityData();
  void _hookChannelEvent();
  void build();
  QWidget* _buildNetStatusWidget();
  QWidget* _buildTopNetStatusWidget();
  QWidget* _buildNetCheckButton(QWidget* parent);

  nlohmann::ordered_json args_;
  bool top_;
  std::optional<MemberNetworkQuality> data_;
  NativeEventHandler handler_;
  QWidget* view_ = nullptr;
};

struct ZelkMediaNetworkPanelWidget {
  nlohmann::ordered_json args;
  QWidget* build(QWidget* parent = nullptr) const {
    return new _ZelkMediaNetworkPanelWidgetState(args, false, parent);
  }
};

struct ZelkMediaTopNetworkPanelWidget {
  nlohmann::ordered_json args;
  QWidget* build(QWidget* parent = nullptr) const {
    return new _ZelkMediaNetworkPanelWidgetState(args, true, parent);
  }
};
