/*
 * Keeps the state of one edit: a change method writes into the status copy, may set a bit in
 * changeFields and then emits changed, from which the page redraws. save checks the name first and
 * passes the copy and the bits to the work-status module, whose answer comes back in onSaved. Save
 * and delete can be answered after the page has gone, so their callbacks hold guarded pointers.
 * Leaving goes through _back, which needs closePage to be set by the page.
 */
#include "app/workstatus/work_status_edit_module.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <QWidget>

#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/workstatus/work_status_module.h"

namespace {

constexpr char kTag[] = "WorkStatusEditModule";

// Any value other than "0", the empty text included, counts as on and becomes "0".
std::string flipped(const std::string& value) { return value == "0" ? "1" : "0"; }

// QString positions after each of the first `count` user-perceived characters.
int graphemeEnd(const QString& text, int count, int* counted) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int n = 0;
  int end = 0;
  while (n < count) {
    // Boundaries are QString positions in UTF-16 units, and -1 comes after the last one. For "a"
    // followed by an emoji of two units they are 1 and 3: two characters counted, with the end at
    // 3, so a cut there does not split the emoji.
    const qsizetype next = finder.toNextBoundary();
    if (next < 0) break;
    end = static_cast<int>(next);
    ++n;
  }
  if (counted) *counted = n;
  return end;
}

}  // namespace

int graphemeCount(const std::string& text) {
  int counted = 0;
  graphemeEnd(QString::fromStdString(text), INT32_MAX, &counted);
  return counted;
}

std::string graphemePrefix(const std::string& text, int count) {
  const QString q = QString::fromStdString(text);
  return q.left(graphemeEnd(q, count, nullptr)).toStdString();
}

WorkStatusEditModule::WorkStatusEditModule(bool isAdd_, WorkStatusModule* workStatusModule_,
                                           std::shared_ptr<WorkStatusDynamicConfig> dynamicConfig_,
                                           WorkStatusItemPtr statusItem_, QObject* parent)
    : QObject(parent),
      workStatusModule(workStatusModule_),
      statusItem(std::move(statusItem_)),
      dynamicConfig(std::move(dynamicConfig_)),
      isAdd(isAdd_) {}

void WorkStatusEditModule::changeEmotion(const WorkStatusEmojiItem& emoji) {
  statusItem->icon = emoji.iconId;
  changeFields |= kIconChanged;
  notifyListeners();
}

void WorkStatusEditModule::changeStatusName(const std::string& text) {
  // A name of blanks is stored as empty and leaves the name bit alone; save then stops at its
  // empty-name check.
  if (QString::fromStdString(text).trimmed().isEmpty()) {
    statusItem->setStatusName("");
    editError = WorkStatusEditError::empty;
    notifyListeners();
    return;
  }
  // Setting the same text again leaves bits and error as they are, so a refused name stays marked
  // until it is really changed.
  if (text == statusItem->statusName()) {
    notifyListeners();
    return;
  }
  statusItem->setStatusName(
      graphemeCount(text) <= kMaxNameLength ? text : graphemePrefix(text, kMaxNameLength));
  changeFields |= kNameChanged;
  editError = WorkStatusEditError::undefine;
  notifyListeners();
}

void WorkStatusEditModule::changeCurTimeCellItem(int index) {
  const auto& list = dynamicConfig->durationList;
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  statusItem->customFlag = "1";
  // The id is stored, not the chip's position, so the choice does not depend on the order of the
  // list.
  statusItem->duration = list[index]->id;
  changeFields |= kDurationChanged;
  notifyListeners();
}

void WorkStatusEditModule::changeCustomeTime(const QDateTime& time) {
  statusItem->customFlag = "2";
  // The end time is stored in whole seconds as text: 1700000000999 ms becomes "1700000000".
  statusItem->customTime = std::to_string(time.toMSecsSinceEpoch() / 1000);
  changeFields |= kDurationChanged;
  notifyListeners();
}

void WorkStatusEditModule::changeSettingCell(const std::string& cell) {
  if (cell == "1") {
    statusItem->muteSwitch = flipped(statusItem->muteSwitch);
  } else if (cell == "2") {
    statusItem->atmeSwitch = flipped(statusItem->atmeSwitch);
  } else if (cell == "3") {
    statusItem->followSwitch = flipped(statusItem->followSwitch);
  }
  changeFields |= kSwitchChanged;
  notifyListeners();
}

// Flag "1" stands for a preset and gives its id; any flag other than "0" and "1" gives "100" when
// the status is chosen. The remaining cases give "2", in the default list the id of the one-hour
// chip.
std::string WorkStatusEditModule::selectedTimeFlag() const {
  if (statusItem->customFlag == "0") return "2";
  if (statusItem->customFlag == "1") return statusItem->duration;
  return statusItem->isChoiced ? "100" : "2";
}

bool WorkStatusEditModule::isHideDuration() const {
  auto it = dynamicConfig->sysClickTipMap.find(statusItem->defaultSeq);
  return it != dynamicConfig->sysClickTipMap.end() && it->second.hideDuration == "1";
}

bool WorkStatusEditModule::isShowMoreSetting() const {
  auto it = dynamicConfig->settingMap.find(statusItem->defaultSeq);
  return it != dynamicConfig->settingMap.end() && it->second->hitCorpId();
}

void WorkStatusEditModule::save(QWidget* context) {
  LogUtil::info(kTag, "保存工作状态，changeFields:" + std::to_string(changeFields));
  if (statusItem->statusName().empty()) {
    editError = WorkStatusEditError::empty;
    notifyListeners();
    return;
  }
  if (editError == WorkStatusEditError::lengthLimit) {
    notifyListeners();
    return;
  }
  // With nothing changed there is nothing to send, and the page just closes. This comes after the
  // name checks, so an empty name keeps the page open even then.
  if (changeFields == 0) {
    _back(context);
    return;
  }
  if (!workStatusModule) return;
  // Set before onSave, so that an answer given during that call can reset it without being
  // overwritten here.
  isSaving = true;
  QPointer<WorkStatusEditModule> self(this);
  QPointer<QWidget> where(context);
  workStatusModule->onSave(statusItem, isAdd, changeFields, [self, where](int64_t code) {
    if (self) self->onSaved(where, code);
  });
  notifyListeners();
}

// Success closes the page; a refusal marks the name and other failures show a toast. In the last
// two cases the page stays open and changeFields is kept, so a new save sends the same changes.
void WorkStatusEditModule::onSaved(QWidget* context, int64_t code) {
  isSaving = false;
  if (code == kWorkStatusOk) {
    showWorkStatusToast(context, S().save_succeed());
    // The page's closePage merely queues the removal, so this object still exists for the
    // notification at the end.
    _back(context);
  } else if (code == kWorkStatusRefused) {
    editError = WorkStatusEditError::dangerMsg;
    notifyListeners();
  } else {
    showWorkStatusFailureToast(context, code, S().Save_failed());
  }
  notifyListeners();
}

void WorkStatusEditModule::deleteStatus(QWidget* context) {
  if (!workStatusModule) return;
  QPointer<WorkStatusEditModule> self(this);
  QPointer<QWidget> where(context);
  workStatusModule->onDelete(statusItem, [self, where](int64_t code) {
    if (code == kWorkStatusOk) {
      if (self) self->_back(where);
    } else {
      showWorkStatusFailureToast(where, code, S().Save_failed());
    }
  });
}

// pageIndex is reset before the page closes, and also when no closePage is set.
void WorkStatusEditModule::_back(QWidget* context) {
  if (workStatusModule) workStatusModule->pageIndex = 0;
  if (closePage) closePage(context);
}
