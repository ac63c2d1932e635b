#pragma once
// The model behind the edit page: a copy of the status being added or
// edited, the bits of what the user changed (1 icon, 2 name, 4 duration or
// end time, 8 a notification switch), the name's error state, and save and
// delete through the work-status module. Each change ends with changed().
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_emoji_item.h"
#include "app/workstatus/work_status_info_item.h"
#include "app/workstatus/work_status_setting_items.h"

class QWidget;
class WorkStatusModule;

class WorkStatusEditModule : public QObject {
  Q_OBJECT

 public:
  static constexpr int64_t kIconChanged = 1;
  static constexpr int64_t kNameChanged = 2;
  static constexpr int64_t kDurationChanged = 4;
  static constexpr int64_t kSwitchChanged = 8;
  // User-perceived characters.
  static constexpr int kMaxNameLength = 10;

  // `statusItem` is the page's own copy.
  WorkStatusEditModule(bool isAdd, WorkStatusModule* workStatusModule,
                       std::shared_ptr<WorkStatusDynamicConfig> dynamicConfig,
                       WorkStatusItemPtr statusItem, QObject* parent = nullptr);

  void changeEmotion(const WorkStatusEmojiItem& emoji);
  void changeStatusName(const std::string& text);
  // An index outside the duration list changes nothing.
  void changeCurTimeCellItem(int index);
  void changeCustomeTime(const QDateTime& time);
  // "1" mute, "2" @me, "3" followed contacts.
  void changeSettingCell(const std::string& cell);
  std::string selectedTimeFlag() const;
  bool isHideDuration() const;
  bool isShowMoreSetting() const;
  void save(QWidget* context);
  void deleteStatus(QWidget* context);
  // Back to the my-status page: pageIndex 0, then the page closes with true.
  void _back(QWidget* context);

  // Closes the page (pops its route with the result); set by the page.
  std::function<void(QWidget* context)> closePage;

  QPointer<WorkStatusModule> workStatusModule;
  WorkStatusItemPtr statusItem;
  std::shared_ptr<WorkStatusDynamicConfig> dynamicConfig;
  bool isAdd;
  WorkStatusEditError editError = WorkStatusEditError::undefine;
  int64_t changeFields = 0;
  bool isSaving = false;

 signals:
  void changed();

 private:
  void onSaved(QWidget* context, int64_t code);
  void notifyListeners() { emit changed(); }
};

// The number of user-perceived characters (grapheme clusters) of a UTF-8 text.
int graphemeCount(const std::string& text);
// Its first `count` user-perceived characters.
std::string graphemePrefix(const std::string& text, int count);
