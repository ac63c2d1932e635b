#pragma once
// The automatic-sync settings: for each system status offered to the
// user's organisation, whether another system sets it automatically. Edits
// copies of the module's settings; Save sends them all in one command.
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <vector>

#include "app/services/event_bus.h"
#include "app/workstatus/work_status_setting_items.h"
#include "app/workstatus/ws_look.h"

class WorkStatusModule;
class WSSaveButtonWidget;
class WSCardPage;

class SyncSettingItemWidget : public WSPressable {
 public:
  SyncSettingItemWidget(WorkStatusSettingPtr settingItem, int width, QWidget* parent = nullptr);
  const WorkStatusSettingPtr& settingItem() const { return settingItem_; }
  QString checkIcon() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  WorkStatusSettingPtr settingItem_;
};

class WorkStatusSyncSettingPage : public QWidget {
 public:
  static constexpr char kPageName[] = "work_status_setting_page";
  static constexpr int kCardWidth = 310;
  static constexpr double kMaxListHeight = 700;

  // `size` is the pusher's size, restored when the page closes.
  WorkStatusSyncSettingPage(QSizeF size, WorkStatusModule* module, QWidget* parent = nullptr);
  ~WorkStatusSyncSettingPage() override;

  const std::vector<WorkStatusSettingPtr>& entries() const { return entries_; }
  WSCardPage* cardPage() const { return page_; }
  void _back();
  void save();

 private:
  void onSize(const QSizeF& size);
  void onPageSwitch();

  QSizeF restoreSize_;
  QPointer<WorkStatusModule> module_;
  std::vector<WorkStatusSettingPtr> entries_;
  WSCardPage* page_ = nullptr;
  WSSaveButtonWidget* saveButton_ = nullptr;
  EventBus::Subscription pageSwitch_;
};

// Pops every route above the window's first page.
void popToFirstPage();
