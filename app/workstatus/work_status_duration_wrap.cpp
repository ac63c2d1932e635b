/*
 * Lays out the durations of the configuration as a wrapping row of chips and passes taps on to the
 * edit module. The module holds the state: its changed signal rebuilds all the chips from its
 * status item. A fixed duration goes to the module at once, while the custom one first asks the
 * host for a time and hands the answer over later, if the module still exists.
 */
#include "app/workstatus/work_status_duration_wrap.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_edit_module.h"
#include "app/workstatus/work_status_language.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/work_status_time.h"
#include "app/workstatus/ws_look.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using namespace ws_look;
using Json = nlohmann::ordered_json;

constexpr char kCustomId[] = "100";
constexpr int kArrow = 12;

struct ChipLook {
  QString text;
  bool selected = false;
  bool highlighted = false;  // selected and not a system duration
  bool custom = false;
  QString arrow;
  double opacity = 1;
};

// The look is fixed at construction, where it also sets the size; a change of state needs a new
// chip.
class Chip : public WSPressable {
 public:
  Chip(ChipLook look, QWidget* parent) : WSPressable(parent), look_(std::move(look)) {
    setObjectName(QStringLiteral("WorkStatusDurationChip"));
    setCursor(Qt::PointingHandCursor);
    const QFont f = wsFont(12, look_.selected ? 500 : 400);
    const double text = textWidth(look_.text, f);
    // For a text 30 wide, a plain chip is 12 + 30 + 12 = 54 and a custom one, with gap and arrow,
    // 70. paintEvent uses the same offsets, so change both together.
    const double width = 12 + text + (look_.custom ? 4 + kArrow : 0) + 12;
    setFixedSize(static_cast<int>(std::ceil(width)), WorkStatusDurationWrap::kChipHeight);
  }
  const ChipLook& look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look_.opacity);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(box, look_.highlighted ? kLightBlue : kLightGrey);
    const QFont f = wsFont(12, look_.selected ? 500 : 400);
    painter.setFont(f);
    painter.setPen(look_.highlighted ? kBlue : kText);
    const double text = textWidth(look_.text, f);
    painter.drawText(QRectF(12, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     look_.text);
    if (look_.custom) drawPicture(painter, look_.arrow, QRectF(12 + text + 4, 6, kArrow, kArrow));
  }

 private:
  ChipLook look_;
};

// The answer may be JSON text or a map. Any other kind leaves the value null, which counts as no
// time picked, as does a date_time that is not an integer.
std::optional<int64_t> dateTimeOf(const channels::EncodableValue& answer) {
  Json value;
  if (const auto* text = answer.getIf<std::string>()) {
    value = bounded_json::parse<Json>(*text);
  } else if (answer.getIf<channels::EncodableMap>()) {
    value = fromEncodable(answer);
  }
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("date_time");
  if (it == value.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

// Parameters are taken by value because the coroutine outlives the call that starts it. The
// QPointer turns null if the module is destroyed during the wait.
QCoro::Task<void> askHost(Json params, QPointer<WorkStatusEditModule> module) {
  const auto answer =
      co_await DesktopChannelManager::instance().sendMessage("show_time_selector", params);
  const auto seconds = dateTimeOf(answer);
  if (!seconds) {
    LogUtil::info("WorkStatusDurationWrap", "show_time_selector: no time picked");
    co_return;
  }
  // The host answers in seconds, Qt wants milliseconds.
  if (module) module->changeCustomeTime(QDateTime::fromMSecsSinceEpoch(*seconds * 1000));
}

}  // namespace

// One map for the whole process, keyed by chip index, so wraps share it and the last one built
// owns an entry. An entry turns null when its chip is deleted, so test it before use.
std::map<int, QPointer<QWidget>>& _itemKey() {
  static std::map<int, QPointer<QWidget>> keys;
  return keys;
}

WorkStatusDurationWrap::WorkStatusDurationWrap(std::shared_ptr<WorkStatusDynamicConfig> config,
                                               WorkStatusEditModule* module, int width,
                                               QWidget* parent)
    : QWidget(parent), config_(std::move(config)), module_(module), width_(width) {
  setObjectName(QStringLiteral("WorkStatusDurationWrap"));
  if (module_) connect(module_, &WorkStatusEditModule::changed, this, [this] { rebuild(); });
  rebuild();
}

// Every direct child widget counts as a chip, so one added for another purpose would be discarded
// at the next rebuild.
std::vector<QWidget*> WorkStatusDurationWrap::chips() const {
  std::vector<QWidget*> out;
  for (QObject* child : children()) {
    if (auto* chip = qobject_cast<QWidget*>(child)) out.push_back(chip);
  }
  return out;
}

void WorkStatusDurationWrap::rebuild() {
  for (QWidget* chip : chips()) discard(chip);
  if (!module_) return;
  const auto& copy = *module_->statusItem;
  const bool english = isEnglishContext(this);
  const bool fromSystem = copy.isFromSystem();
  // With flag "3" the time is described by the system's own text, so no chip is highlighted and
  // the custom chip keeps its plain name.
  const bool systemDuration = fromSystem && copy.customFlag == "3";
  const std::string selectedId = module_->selectedTimeFlag();
  const auto& list = config_->durationList;
  int x = kInset;
  int y = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const auto& d = *list[i];
    ChipLook look;
    look.selected = selectedId == d.id;
    look.highlighted = look.selected && !systemDuration;
    look.custom = d.id == kCustomId;
    look.text = QString::fromStdString(english ? d.textEn : d.textCn);
    // Once a custom time is in force, its chip shows that time in place of "Custom". This must
    // come before the chip is made, as the text sets its width.
    if (copy.isChoiced && !systemDuration && selectedId == kCustomId && look.selected)
      look.text = QString::fromStdString(workStatusTimeString(*config_, copy, this));
    look.arrow = copy.isChoiced && look.highlighted && look.custom
                     ? QStringLiteral("images/work_status/arrow_down_blue.svg")
                     : QStringLiteral("images/work_status/arrow_down.svg");
    // Fades the chips whose tap has no effect on the module; keep this in step with the checks in
    // tapChip.
    if ((look.custom && !copy.isChoiced) || fromSystem) look.opacity = 0.4;
    auto* chip = new Chip(std::move(look), this);
    chip->onTap = [this, i] { tapChip(i); };
    // With a width of 300 and an inset of, say, 16, a chip 60 wide at x = 230 would end at 290,
    // past 284, and moves down a row. The first test keeps an overlong chip from leaving an empty
    // row above it.
    if (x > kInset && x + chip->width() > width_ - kInset) {
      x = kInset;
      y += kChipHeight + kGap;
    }
    chip->move(x, y);
    // Qt does not show a child added to an already visible parent by itself.
    chip->show();
    x += chip->width() + kGap;
    _itemKey()[i] = chip;
  }
  // y is the top of the last row, so two rows give two chip heights and one gap.
  setFixedSize(width_, list.empty() ? 0 : y + kChipHeight);
}

void WorkStatusDurationWrap::tapChip(int index) {
  if (!module_) return;
  const auto& copy = *module_->statusItem;
  if (copy.isFromSystem()) return;
  const auto& list = config_->durationList;
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  if (list[index]->id != kCustomId) {
    module_->changeCurTimeCellItem(index);
    return;
  }
  // A custom time can be set only for the status now in force; for another one the user gets a
  // toast and the host is not asked.
  if (!copy.isChoiced) {
    showWorkStatusToast(this, S().custom_time_disabled_tip(), true);
    return;
  }
  askForTime(index);
}

// Needs a live module, which tapChip has checked. All times here are in seconds.
Json WorkStatusDurationWrap::timeSelectorParams(int index) const {
  const int64_t now = engine::now() / 1000;
  const auto& copy = *module_->statusItem;
  // A custom time that is not a whole number becomes 0, which fails the test below, so the
  // selector opens at now.
  const int64_t stored = copy.customFlag == "2" ? decimalInteger(copy.customTime).value_or(0) : 0;
  // A stored time outside the bounds, or past, opens at now.
  const bool usable = stored > kEarliestTime && stored < kLatestTime && stored > now;
  // Stays all zeros if the chip is gone.
  QRectF box;
  auto it = _itemKey().find(index);
  if (it != _itemKey().end() && it->second) {
    QWidget* chip = it->second;
    // Coordinates are relative to the window. As a QRectF, right is left plus width: a chip at 20
    // and 54 wide ends at 74, where QRect would say 73.
    box = QRectF(QPointF(chip->mapTo(chip->window(), QPoint(0, 0))), QSizeF(chip->size()));
  }
  return Json{{"action", "show_time_selector"},
              {"data",
               {{"time_range", std::to_string(now) + "," + std::to_string(kLatestTime)},
                {"sel_type", 1},
                {"selected_time", usable ? stored : now},
                {"rect",
                 {{"left", box.left()},
                  {"top", box.top()},
                  {"right", box.right()},
                  {"bottom", box.bottom()}}}}}};
}

void WorkStatusDurationWrap::askForTime(int index) {
  // Built before the task starts, while the module and the tapped chip are known to be current.
  const Json params = timeSelectorParams(index);
  QPointer<WorkStatusEditModule> module = module_;
  engine::detach(askHost(params, module));
}
