#pragma once
// Adds a custom status or edits one: its emoji (custom only), its name
// (custom only), its duration (where it has one) and three notification
// switches, in an edit module over a copy of the status. Saves or deletes
// through the module and closes back to the my-status page; the window is
// given the page's size, never lower than 417.
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <memory>

#include "app/services/event_bus.h"
#include "app/shell/controls/tap_slop.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_info_item.h"

class QVBoxLayout;
class WorkStatusEditModule;
class WorkStatusEmotionWidget;
class WorkStatusIconEdit;
class WorkStatusModule;
class WSCardPage;
class WSSaveButtonWidget;
template <typename T>
class DialogRoute;

class WorkStatusEditPage : public QWidget {
 public:
  static constexpr char kPageName[] = "work_status_edit_page";
  static constexpr int kCardWidth = 394;
  static constexpr double kMinHeight = 417;
  static constexpr int kPageSwitchDelayMs = 200;

  WorkStatusEditPage(WorkStatusItemPtr statusItem, std::shared_ptr<WorkStatusDynamicConfig> config,
                     WorkStatusModule* workStatusModule, bool adding, QWidget* parent = nullptr);
  ~WorkStatusEditPage() override;

  WorkStatusEditModule* editModule() const { return _module; }
  bool pickerOpen() const { return pickerOpen_; }
  void setPickerOpen(bool open);
  WorkStatusEmotionWidget* picker() const { return picker_; }
  WSCardPage* cardPage() const { return page_; }
  // The stored size of the last resize (0 by 394 before the first).
  QSizeF storedSize() const { return {width_, height_}; }
  bool deleteDialogOpen() const;

  void back();
  void openDeleteDialog();
  void openMoreSettings();
  // The size-report callback.
  void onHeightChanged(const QSizeF& size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void rebuildSwitches();
  void onPageSwitch();

  WorkStatusItemPtr statusItem_;
  std::shared_ptr<WorkStatusDynamicConfig> config_;
  QPointer<WorkStatusModule> workStatusModule_;
  bool adding_;
  WorkStatusEditModule* _module;
  WSCardPage* page_ = nullptr;
  WorkStatusIconEdit* icon_ = nullptr;
  QWidget* switches_ = nullptr;
  WSSaveButtonWidget* saveButton_ = nullptr;
  QWidget* panel_ = nullptr;
  WorkStatusEmotionWidget* picker_ = nullptr;
  bool pickerOpen_ = false;
  // A press of the page's own ground while the picker is open.
  TapSlop pickerTap_;
  std::shared_ptr<DialogRoute<bool>> dialog_;
  double height_ = 0;
  double width_ = 394;
  bool readySent_ = false;
  EventBus::Subscription pageSwitch_;
};

// Takes `page`'s route off the work-status window's navigator, in a later
// turn (the tap that asks for it is still being handled).
void closeWorkStatusPage(QWidget* page);
