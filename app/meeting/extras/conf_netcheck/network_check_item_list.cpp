/*
 * Runs the checks as one detached coroutine that writes each result into results_ and asks for a
 * repaint, while paintEvent draws whatever is there. Each start raises round_, and a run goes on
 * only while the list exists and its own number is current, so a restart quietly retires the run
 * before it.
 */
#include "app/meeting/extras/conf_netcheck/network_check_item_list.h"

#include <QPainter>
#include <algorithm>

#include "app/l10n/s.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QColor kLabelColor(255, 255, 255);
const QColor kOkColor(27, 178, 62);
const QColor kErrorColor(255, 154, 13);

QFont rowFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(12);
  return font;
}

}  // namespace

NetworkCheckItemList::NetworkCheckItemList(std::vector<NetworkCheckItem> items,
                                           std::vector<CheckFunction> checkFunctions,
                                           std::function<void(bool)> onCheckFinished,
                                           bool restartFlag, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      checkFunctions_(std::move(checkFunctions)),
      onCheckFinished_(std::move(onCheckFinished)),
      restartFlag_(restartFlag),
      life_(std::make_shared<NetworkCheckItemList*>(this)) {
  setObjectName(QStringLiteral("NetworkCheckItemList"));
  // The results must exist before the run starts, because it writes to them by index. With no
  // items the run never waits, and onCheckFinished_ hears false before the constructor returns.
  _prepareCheckList();
  _startCheck();
}

NetworkCheckItemList::~NetworkCheckItemList() = default;

void NetworkCheckItemList::setRestartFlag(bool restartFlag) {
  // Only a change of the flag counts; its value means nothing, so true to false restarts just as
  // false to true does.
  if (restartFlag == restartFlag_) return;
  restartFlag_ = restartFlag;
  _prepareCheckList();
  _startCheck();
}

void NetworkCheckItemList::_prepareCheckList() {
  results_.clear();
  for (NetworkCheckItem item : items_) results_.push_back(CheckResult{item, std::nullopt});
  update();
}

void NetworkCheckItemList::_startCheck() {
  running_ = true;
  // Raising the number is what ends the older run. A step already waiting is not cancelled; its
  // result is dropped when it returns.
  engine::detach(run(life_, ++round_));
}

QCoro::Task<void> NetworkCheckItemList::run(std::weak_ptr<NetworkCheckItemList*> weak,
                                            uint64_t round) {
  // The list may go, or start over, while a step waits.
  const auto live = [weak, round]() -> NetworkCheckItemList* {
    // Both conditions are needed: the lock fails once the list is destroyed, and the number
    // differs once a newer run has begun.
    const auto held = weak.lock();
    return held && (*held)->round_ == round ? *held : nullptr;
  };
  NetworkCheckItemList* self = live();
  const size_t count = self ? self->items_.size() : 0;
  for (size_t i = 0; i < count; ++i) {
    const NetworkCheckItem item = self->items_[i];
    // The function is copied into the coroutine, so it stays valid if the list goes while the step
    // waits. An item without a function fails, but still takes the minimum time.
    const CheckFunction step = i < self->checkFunctions_.size() ? self->checkFunctions_[i] : nullptr;
    const int64_t started = engine::now();
    // Starts as an error, so a missing or throwing step needs no handling of its own.
    CheckResult result{item, CheckStatus::error};
    if (step) {
      try {
        // Only the status is taken from the answer; the item stays the one from the list, and an
        // answer without a status counts as an error.
        result.status = (co_await step()).status.value_or(CheckStatus::error);
      } catch (...) {
        // A step that cannot answer fails its item and is the engine's
        // reported error; the run goes on, or it would never finish.
        engine::reportUncaught(std::current_exception());
      }
    }
    const int64_t took = engine::now() - started;
    // A step that took 120 ms waits another 380; one of 500 or more goes straight on.
    if (took < kMinStepMs) co_await engine::delay(kMinStepMs - took);
    // Checked again after both waits and before any write; until then self may point to a
    // destroyed list.
    self = live();
    if (!self) co_return;
    self->results_[i] = result;
    self->update();
  }
  if (!self) co_return;
  // Cleared before the callback, so a restart made from inside it is not marked as finished
  // afterwards.
  self->running_ = false;
  const bool hasError = std::any_of(self->results_.begin(), self->results_.end(),
                                    [](const CheckResult& r) { return r.status == CheckStatus::error; });
  if (self->onCheckFinished_) self->onCheckFinished_(hasError);
}

QSize NetworkCheckItemList::sizeHint() const {
  // Five items give a height of 140, three give 84.
  return QSize(274, kRowHeight * static_cast<int>(items_.size()));
}

void NetworkCheckItemList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(rowFont(font()));
  const S s = S::current();
  for (size_t i = 0; i < results_.size(); ++i) {
    const QRect row(0, static_cast<int>(i) * kRowHeight, width(), kRowHeight);
    painter.setPen(kLabelColor);
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(getLabel(results_[i].item)));
    // A pending item shows its label alone.
    if (!results_[i].status) continue;
    const bool ok = *results_[i].status == CheckStatus::ok;
    painter.setPen(ok ? kOkColor : kErrorColor);
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                     QString::fromStdString(ok ? s.voip_net_check_page_state_success()
                                               : s.voip_net_check_page_state_error()));
  }
}
