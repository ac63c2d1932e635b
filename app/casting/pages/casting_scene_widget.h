#pragma once
// What the casting window shows while a cast runs: how long it has lasted,
// the boxes cast to (the main screen first), the added-room rows, the add
// link, the cast mode and the button that ends the cast.
#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/viewmodel/wireless_main_view_model.h"

class CastBtnWidget;
class CastModeSelectWidget;
class DeviceItem1Widget;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SearchRowColumn;
class ToSearchDeviceItemWidget;
class WirelessDurationViewModel;
class WirelessTitleWidget;

class CastingSceneWidget : public QWidget {
 public:
  explicit CastingSceneWidget(QWidget* parent = nullptr);
  ~CastingSceneWidget() override;

  WirelessTitleWidget* title() const { return title_; }
  QLabel* duration() const { return duration_; }
  const std::vector<DeviceItem1Widget*>& selectedRows() const { return selectedRows_; }
  std::vector<ToSearchDeviceItemWidget*> searchRows() const;
  QWidget* appendButton() const { return appendBtn_; }
  CastModeSelectWidget* modeSelect() const { return modeSelect_; }
  CastBtnWidget* castButton() const { return castBtn_; }

 private:
  void refreshScene();
  void buildDuration();
  DeviceItem1Widget* selectedRow(const WirelessMainViewModel::Entry& entry, bool first);

  WirelessMainViewModel& vm_;
  WirelessDurationViewModel& durationVm_;
  uint64_t listener_ = 0;
  uint64_t durationListener_ = 0;

  WirelessTitleWidget* title_ = nullptr;
  QLabel* duration_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* block_ = nullptr;
  QWidget* selectedArea_ = nullptr;
  QVBoxLayout* selectedList_ = nullptr;
  std::vector<DeviceItem1Widget*> selectedRows_;
  std::vector<size_t> shownSelectedKeys_;
  std::unique_ptr<SearchRowColumn> searchRows_;
  QWidget* appendBtn_ = nullptr;
  CastModeSelectWidget* modeSelect_ = nullptr;
  CastBtnWidget* castBtn_ = nullptr;
  std::optional<std::string> shownDuration_;
};
