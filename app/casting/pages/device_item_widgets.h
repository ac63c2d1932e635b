#pragma once
// The casting pages' room views: the status point, the rows of the search
// pop-up, the suggested-room row, the room card and the chosen-room item
// with its hover behaviours.
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/casting/model/wireless_device_item_entity.h"
#include "app/devices/models/base_view_model.h"
#include "app/shell/controls/pointer_region.h"

class OneLineText;
class QLabel;

using DeviceEntry = std::shared_ptr<WirelessDeviceItemEntity>;

enum class DeviceItem1WidgetHoverBehaviorEnum { behaviorNone, behaviorDeleteIcon, behaviorCastIcon };
enum class WirelessSearchWidgetHoverBehaviorEnum { behaviorNone, behaviorDeleteIcon, behaviorCastIcon };
std::string toString(DeviceItem1WidgetHoverBehaviorEnum value);
std::string toString(WirelessSearchWidgetHoverBehaviorEnum value);

// `fixedWidth` set: the item is at least 330 wide; cleared: at most 330.
struct DeviceItem1WidgetHoverBehavior {
  bool fixedWidth = true;
  DeviceItem1WidgetHoverBehaviorEnum behavior = DeviceItem1WidgetHoverBehaviorEnum::behaviorNone;
};
struct WirelessSearchWidgetHoverBehavior {
  bool fixedWidth = true;
  WirelessSearchWidgetHoverBehaviorEnum behavior = WirelessSearchWidgetHoverBehaviorEnum::behaviorNone;
};

class DeviceStatusPointWidget : public QWidget {
 public:
  explicit DeviceStatusPointWidget(DeviceStatus status, std::optional<double> width = std::nullopt,
                                   std::optional<double> height = std::nullopt, QWidget* parent = nullptr);
  static QColor colorOf(DeviceStatus status);
  DeviceStatus status() const { return status_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  DeviceStatus status_;
};

// One found room in the search pop-up.
class SearchResItemWidget : public QWidget {
 public:
  SearchResItemWidget(const DeviceEntry& entity, QColor background, double width, double height = 40,
                      QWidget* parent = nullptr);
  OneLineText* title() const { return title_; }
  // "(Already added)", or null when the room is not chosen yet.
  QLabel* addedFlag() const { return added_; }
  DeviceStatusPointWidget* point() const { return point_; }

 private:
  OneLineText* title_ = nullptr;
  QLabel* added_ = nullptr;
  DeviceStatusPointWidget* point_ = nullptr;
};

// The search pop-up's content; `onTap` gets the tapped room, or null for
// the line saying nothing was found.
class WirelessSearchResultWidget : public QWidget {
 public:
  WirelessSearchResultWidget(std::vector<DeviceEntry> results, std::function<void(DeviceEntry)> onTap,
                             QWidget* parent = nullptr);
  // One per result, in order.
  const std::vector<QWidget*>& rows() const { return rows_; }
  QWidget* emptyLine() const { return empty_; }
  QWidget* scrollArea() const { return scroll_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<QWidget*> rows_;
  QWidget* empty_ = nullptr;
  QWidget* scroll_ = nullptr;
};

// A room row that ticks: the suggested-room row (330 × 40) and the room card
// with its cast code (330 × 67). A tap is a left press and release inside.
class DeviceItem2Widget : public PointerRegion {
 public:
  DeviceItem2Widget(DeviceEntry entity, std::function<void()> onTap, QWidget* parent = nullptr);
  OneLineText* title() const { return title_; }
  const QString& checkImage() const { return check_; }

 protected:
  void tap() override;

 private:
  std::function<void()> onTap_;
  OneLineText* title_ = nullptr;
  QString check_;
};

class DeviceItem3Widget : public PointerRegion {
 public:
  DeviceItem3Widget(DeviceEntry entity, std::function<void()> onTap, QWidget* parent = nullptr);
  QLabel* title() const { return title_; }
  QLabel* code() const { return code_; }
  const QString& checkImage() const { return check_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void tap() override;

 private:
  std::function<void()> onTap_;
  QLabel* title_ = nullptr;
  QLabel* code_ = nullptr;
  QString check_;
};

class DeviceItem1WidgetViewModel : public device_link::BaseViewModel {
 public:
  bool showDeleteIcon() const { return showDeleteIcon_; }
  bool showCastBtn() const { return showCastBtn_; }
  void setShowDeleteIcon(bool value);
  void setShowCastBtn(bool value);

 private:
  bool showDeleteIcon_ = false;
  bool showCastBtn_ = false;
};

// A chosen room: its status (or the TV picture) and title, and on hover the
// delete icon or the cast/stop button, as its hover behaviour says.
class DeviceItem1Widget : public QWidget {
 public:
  struct Params {
    DeviceEntry box;
    std::function<void()> onDelete;
    std::function<void()> onTap;
    bool mainScreenStyle = false;
    double width = 330;
    double height = 44;
    bool shadow = false;
    bool tvIcon = false;
    std::function<void(bool cast)> onCast;  // may be empty
    DeviceItem1WidgetHoverBehavior hover;
  };
  explicit DeviceItem1Widget(Params params, QWidget* parent = nullptr);

  DeviceItem1WidgetViewModel& viewModel() { return model_; }
  QWidget* frame() const { return frame_; }
  OneLineText* title() const { return title_; }
  QWidget* leadingIcon() const { return leading_; }
  // Null while hidden.
  QWidget* deleteIcon() const { return delete_; }
  // The "stop" or "cast" button, or the busy pill; null while hidden.
  QWidget* castButton() const { return cast_; }
  // Redraws a shown cast button whose box moved on, so a pressed "cast"
  // turns into the busy pill under the pointer.
  void refreshCastSlot();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void hovered(bool inside);
  void rebuildDeleteIcon();
  void rebuildCastSlot();

  Params params_;
  DeviceItem1WidgetViewModel model_;
  QWidget* frame_ = nullptr;
  QWidget* slot_ = nullptr;
  OneLineText* title_ = nullptr;
  QWidget* leading_ = nullptr;
  QWidget* delete_ = nullptr;
  QWidget* cast_ = nullptr;
  int shownCastKind_ = -1;
};
