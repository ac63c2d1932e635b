#pragma once
// The network-check window's page, an engine of its own: it hosts the check
// panel and hands its view model what the main meeting engine pushes (the
// own network quality, login and registration states, the media server and
// the conference facts for the report).
#include <QWidget>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/channels/encodable_value.h"

class ZelkNetworkEnvCheckViewModel;
class ZelkNetworkEnvCheckWidget;

class ConfNetworkEnvCheckMainPage : public QWidget {
 public:
  explicit ConfNetworkEnvCheckMainPage(bool isSimpleMode, QWidget* parent = nullptr);
  ~ConfNetworkEnvCheckMainPage() override;

  bool isSimpleMode() const { return isSimpleMode_; }
  ZelkNetworkEnvCheckViewModel& viewModel() { return *_viewModel; }
  ZelkNetworkEnvCheckWidget* panel() const { return panel_; }

  // One of the main engine's messages; others are ignored.
  void onParentCall(const std::string& method, const channels::EncodableValue& args);

  static void registerPage();

  // How far a held primary button moves before a window drag starts, as
  // the platform's pan gesture counts for a mouse.
  static constexpr double kDragSlop = 2;

 private:
  bool isSimpleMode_;
  std::shared_ptr<ZelkNetworkEnvCheckViewModel> _viewModel;
  ZelkNetworkEnvCheckWidget* panel_ = nullptr;
};
