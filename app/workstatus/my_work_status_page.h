#pragma once
// The first page of the work-status window, "My Status": the online state
// and current status, the status list, and the buttons to add a status and
// to open the automatic-sync settings. It makes the window's one module and
// keeps the window exactly as large as its content while nothing covers it.
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <string>

#include "app/workstatus/work_status_info_item.h"
#include "app/workstatus/ws_look.h"

class QLabel;
class WorkStatusList;
class WorkStatusModule;
class WSCardPage;

class WSAddStatusButton : public WSPressable {
 public:
  WSAddStatusButton(std::function<void()> onTap, WorkStatusModule* module,
                    QWidget* parent = nullptr);
  bool enabled() const;
  QString iconImage() const;
  QColor textColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // Pressed until the pointer comes up, even when the press wandered too
  // far to be a tap.
  void tapCancel() override {}

 private:
  QPointer<WorkStatusModule> module_;
};

class WSMoreSettingButton : public WSPressable {
 public:
  explicit WSMoreSettingButton(std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

class MyWorkStatusPage : public QWidget {
 public:
  static constexpr char kPageName[] = "my_work_status_page";
  static constexpr int kCardWidth = 310;

  MyWorkStatusPage(std::string onlineStatus, WorkStatusItemList items,
                   WorkStatusItemPtr choicedItem, int64_t source, QWidget* parent = nullptr);
  ~MyWorkStatusPage() override;

  WorkStatusModule* module() const { return _statusModel; }
  WorkStatusList* list() const { return list_; }
  WSCardPage* cardPage() const { return page_; }
  double appliedHeight() const { return height_; }

  void _updatePageSize(const QSizeF& size);
  void didPopNext();
  void onAdd();
  void onMoreSettings();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildCurrentRow();
  void rebuildBottomRow();

  WorkStatusModule* _statusModel;
  WSCardPage* page_ = nullptr;
  WorkStatusList* list_ = nullptr;
  QWidget* currentRow_ = nullptr;
  QWidget* bottomRow_ = nullptr;
  double height_ = 0;
  bool readySent_ = false;
};
