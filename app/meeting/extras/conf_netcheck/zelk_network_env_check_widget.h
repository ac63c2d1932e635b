#pragma once
// The network check's panel: the state's icon and title, a subtitle (from
// the dynamic configuration when it has one), the rows of the check, and the
// footer: exit while checking; check again, and send the results as a report
// when something failed.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/meeting/extras/conf_netcheck/network_check_item_list.h"

class QLabel;
class QHBoxLayout;
class ZelkNetworkEnvCheckViewModel;

class ZelkNetworkEnvCheckWidget : public QWidget {
 public:
  static constexpr int64_t kQualityTimeoutMs = 5000;

  enum class PanelState { checking, failed, passed };

  // `onClose` runs for the close icon and for "Exit check".
  ZelkNetworkEnvCheckWidget(std::shared_ptr<ZelkNetworkEnvCheckViewModel> viewModel,
                            bool isSimpleMode, int width, int height,
                            std::function<void()> onClose, QWidget* parent = nullptr);
  ~ZelkNetworkEnvCheckWidget() override;

  PanelState panelState() const;
  int checkRound() const { return _checkRound; }
  NetworkCheckItemList* list() const { return list_; }
  // The subtitle shown now.
  QString subtitle() const;
  QString title() const;

  // The configured subtitle for a state, when the configuration has one:
  // its "en" text in English, else its "cn" text.
  static std::optional<std::string> configuredSubtitle(const nlohmann::ordered_json& config,
                                                       PanelState state, bool english);

  // "Check again" and "Upload logs".
  void _resetDetection();
  QCoro::Task<void> _uploadLog();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<NetworkCheckItem> _checkItems() const;
  std::vector<NetworkCheckItemList::CheckFunction> _checkFunctions();
  NetworkCheckItemList::CheckFunction _getCheckFunction(NetworkCheckItem item);
  void _buildCheckList();
  void _onCheckFinished(bool hasError);
  void _buildSubTitle();
  QCoro::Task<void> loadConfig();
  void rebuild();
  void rebuildFooter();
  bool& resultField(NetworkCheckItem item);

  std::shared_ptr<ZelkNetworkEnvCheckViewModel> viewModel_;
  bool isSimpleMode_;
  std::function<void()> onClose_;

  bool _isChecking = true;
  bool _hasError = false;
  int _checkRound = 0;
  bool _permissionOk = true;
  bool _connectivityOk = false;
  bool _qualityOk = false;
  bool _serverOk = false;
  bool _mediaServerOk = false;

  std::optional<nlohmann::ordered_json> config_;
  QWidget* header_ = nullptr;
  QLabel* subtitle_ = nullptr;
  NetworkCheckItemList* list_ = nullptr;
  QWidget* footer_ = nullptr;
  QHBoxLayout* footerLayout_ = nullptr;
  // Steps and loads still waiting when the panel goes find this empty.
  std::shared_ptr<ZelkNetworkEnvCheckWidget*> life_;
};
