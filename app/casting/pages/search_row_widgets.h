#pragma once
// A row that finds one more room by name or cast code: the bare input, the
// search field with its debounced search and delete icon, and the row that
// turns into the chosen room's item.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/viewmodel/wireless_device_search_view_model.h"
#include "app/shell/controls/layer_link.h"
#include "platform/engine/scheduler.h"

class QLineEdit;

// A rounded frame round `editor`: blue while focused, red while it holds
// text, grey otherwise. It takes the focus and the initial text on the next
// turn of the loop.
class SearchInputWidget : public QWidget {
 public:
  SearchInputWidget(double width, double height, const std::string& hint, const std::string& initialText,
                    QLineEdit* editor, QWidget* parent = nullptr);
  ~SearchInputWidget() override;
  QColor borderColor() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* editor_;
  engine::TimerId start_ = 0;
};

class WirelessSearchWidgetViewModel : public device_link::BaseViewModel {
 public:
  bool isHover() const { return isHover_; }
  void setHover(bool value);

 private:
  bool isHover_ = false;
};

class WirelessSearchWidget : public QWidget {
 public:
  using ResultChange =
      std::function<void(const LayerLink& anchor, const std::string& keyword, const std::vector<DeviceEntry>& results)>;
  WirelessSearchWidget(const std::string& initialText, ResultChange onResultChange, QLineEdit* editor,
                       WirelessSearchWidgetHoverBehavior hover, std::function<void()> onDelete,
                       QWidget* parent = nullptr);
  ~WirelessSearchWidget() override;

  WirelessDeviceSearchViewModel& searchModel() { return search_; }
  WirelessSearchWidgetViewModel& hoverModel() { return hoverModel_; }
  SearchInputWidget* input() const { return input_; }
  // Null while hidden.
  QWidget* deleteIcon() const { return delete_; }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void _onTextChanged();
  void relay();

  ResultChange onResultChange_;
  QLineEdit* editor_;
  WirelessSearchWidgetHoverBehavior hover_;
  std::function<void()> onDelete_;
  LayerLink anchor_;
  engine::TimerId debounce_ = 0;
  WirelessDeviceSearchViewModel search_;
  WirelessSearchWidgetViewModel hoverModel_;
  SearchInputWidget* input_ = nullptr;
  QWidget* delete_ = nullptr;
  std::string relayedKey_;
  std::vector<DeviceEntry> relayedResults_;
  bool relayed_ = false;
};

class ToSearchDeviceItemWidgetViewModel : public device_link::BaseViewModel {
 public:
  bool isEditing() const { return isEditing_; }
  void setEditing(bool value);

 private:
  bool isEditing_ = false;
};

class ToSearchDeviceItemWidget : public QWidget {
 public:
  struct Params {
    DeviceEntry record;
    DeviceItem1WidgetHoverBehavior itemHover;
    WirelessSearchWidgetHoverBehavior searchHover;
    std::function<void()> onDelete;
    std::function<void(const DeviceEntry& record, const std::string& keyword, const std::vector<DeviceEntry>& results)>
        onResultChange;
    // The chosen room, or null for the "nothing found" line.
    std::function<void(const DeviceEntry& record, const DeviceEntry& chosen)> onResultChosen;
    std::function<void(bool cast)> onCast;  // may be empty
  };
  explicit ToSearchDeviceItemWidget(Params params, QWidget* parent = nullptr);
  ~ToSearchDeviceItemWidget() override;

  ToSearchDeviceItemWidgetViewModel& viewModel() { return model_; }
  QLineEdit* editor() const { return editor_; }
  // One of the two is shown.
  WirelessSearchWidget* searchField() const { return field_; }
  DeviceItem1Widget* deviceItem() const { return item_; }
  // Shows what the record now calls for, as the scene does on a change.
  void refresh();

 private:
  void build();
  bool wantsField() const;
  void resultChanged(const LayerLink& anchor, const std::string& keyword, const std::vector<DeviceEntry>& results);
  void _onSearchResItemTap(const DeviceEntry& chosen);
  void _onFocusChange();

  Params params_;
  ToSearchDeviceItemWidgetViewModel model_;
  QLineEdit* editor_ = nullptr;
  WirelessSearchWidget* field_ = nullptr;
  DeviceItem1Widget* item_ = nullptr;
  std::vector<engine::TimerId> timers_;
  QMetaObject::Connection focusWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
