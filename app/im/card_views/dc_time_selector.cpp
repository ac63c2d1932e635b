/*
 * Keeps a card element's chosen time in epoch milliseconds and shows it in one field for each
 * place the element appears at. generateView reads the attributes, takes over a changed preset,
 * stores the build's context for later taps and makes a new field, whose start launches a detached
 * load of the saved draft. A tap goes from the field through the element to the host's picker, and
 * a pick passes through onPicked, which runs the select event and saves the draft. The element's
 * selectedTime_ is the shared value, of which each field holds its own copy.
 */
#include "app/im/card_views/dc_time_selector.h"

#include <QDateTime>
#include <QRectF>
#include <nlohmann/json.hpp>

#include "app/im/card_views/dc_selector_field.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {
constexpr const char* kTag = "DCTimeSelector";
constexpr double kDefaultHeight = 36;

int64_t currentMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Matches exactly, so "True" counts as false.
bool truthText(const std::string& text) { return text == "true" || text == "1"; }
}  // namespace

// Outlives generateView, because a tap needs the range, the select event and the logic after the
// build is over.
struct DCTimeSelector::BuildContext : DCInputBuild {
  std::string range;
};

// The field of one place: the time it shows, or the placeholder until a
// time is known.
class DCTimeSelectorField : public std::enable_shared_from_this<DCTimeSelectorField> {
 public:
  DCTimeSelectorField(DCSelectorField::Looks looks, std::weak_ptr<DCTimeSelector> element)
      : field_(std::make_shared<DCSelectorField>(std::move(looks))), element_(std::move(element)) {
    std::weak_ptr<DCSelectorField> weakField = field_;
    field_->tap = [this, weakField](QRectF rect) -> QCoro::Task<void> {
      auto e = element_.lock();
      if (!e) co_return;
      const int64_t result = co_await e->textSelectorTap(rect);
      LogUtil::waring(kTag, "_timeSelectorTap:" + std::to_string(result));
      // The state lives as long as its field.
      if (!weakField.lock()) co_return;
      shown_ = result;
      hint_ = false;
    };
  }

  // The field must already be owned by a shared_ptr, or weak_from_this gives an empty pointer and
  // the loaded time is dropped; the constructor is therefore too early for this call.
  void start(DynamicCardLogic* logic) {
    shown_ = element_.lock() ? element_.lock()->selectedTime() : DCTimeSelector::kNoTime;
    // The values go in as parameters, not captures: the coroutine keeps its parameters across the
    // await, while the lambda object is gone after this statement. The field is passed weakly, so
    // a load that ends after the field was replaced changes nothing in it.
    engine::detach([](std::weak_ptr<DCTimeSelector> element, DynamicCardLogic* logic,
                      std::weak_ptr<DCTimeSelectorField> weak) -> QCoro::Task<void> {
      auto e = element.lock();
      if (!e) co_return;
      const auto time = co_await e->loadSelected(logic);
      auto self = weak.lock();
      if (!self || !time) co_return;
      LogUtil::waring(kTag, "loadSelected:" + std::to_string(*time));
      self->shown_ = *time;
      self->hint_ = false;
      self->field_->redraw();
    }(element_, logic, weak_from_this()));
  }

  DCViewPtr build(bool withTime, const std::string& placeholder, bool enabled,
                  std::optional<double> width) {
    if (auto e = element_.lock()) {
      // A rebuild shows what the element holds now.
      if (DCTimeSelector::isValid(e->selectedTime())) shown_ = e->selectedTime();
    }
    if (DCTimeSelector::isValid(shown_)) hint_ = false;
    // hint_ and shown_ are read at each call, so a time that arrives after the build shows without
    // another one; withTime and placeholder stay as built.
    field_->shown = [this, withTime, placeholder] {
      DCSelectorField::Shown s;
      s.dateText = true;
      s.placeholder = hint_;
      s.text = hint_ ? placeholder : DCTimeSelector::formatDateTime(withTime, shown_);
      s.icon = "images/dynamic_card/dc_calendar.svg";
      return s;
    };
    return field_->build(enabled, width);
  }

 private:
  std::shared_ptr<DCSelectorField> field_;
  // Weak because the element owns its fields through fields_; a strong pointer would make a cycle
  // that keeps both alive.
  std::weak_ptr<DCTimeSelector> element_;
  bool hint_ = true;
  int64_t shown_ = DCTimeSelector::kNoTime;
};

// ---------------------------------------------------------------------------

std::string DCTimeSelector::formatDateTime(bool withTime, int64_t ms) {
  if (!isValid(ms)) {
    LogUtil::waring(
        kTag, "formatDateTime dataTimeMills(" + std::to_string(ms) + ") is an invalid datetime");
    return "";
  }
  // At UTC+8, 0 gives "1970-01-01 08:00" with the time and "1970-01-01" without.
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
  return t.toString(withTime ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd").toStdString();
}

DCTimeSelector::DCTimeSelector(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = kTag;
  if (!xml_) return;
  for (const char* name : {"placeholder", "sel_type", "timestamp", "range"}) putAttr(*xml_, name);
}

DCTimeSelector::~DCTimeSelector() = default;

// Only the XML is handed on: the copy starts with no chosen time, preset, build context or fields.
std::shared_ptr<DCWidget> DCTimeSelector::copy() const {
  return std::make_shared<DCTimeSelector>(xml_);
}

DCViewPtr DCTimeSelector::generateView(const LayoutParams& params, const DCMargins& margins,
                                       const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  auto ctx = std::make_shared<BuildContext>();
  ctx->takeArgs(args);

  double height = params._height.value_or(0);
  // A missing height was turned into 0 above, so it gets the default too.
  if (height == -2 || height == 0) height = kDefaultHeight;
  placeholder_ = getStringAttrWithDiffkey("placeholder", diff, "请选择", contents);
  const bool enabled = isEnabled(contents, diff);
  selType_ = truthText(getStringAttrWithDiffkey("sel_type", diff, "false", contents));
  const std::string timestamp = getStringAttrWithDiffkey("timestamp", diff, "", contents);
  if (!timestamp.empty()) {
    // "1700000000" becomes 1700000000000 and is kept; "9999999999" becomes 9999999999000, above
    // kUpperBound, and is replaced by the current time.
    int64_t t = 0;
    // Seconds too large for milliseconds are out of bounds like any other.
    if (__builtin_mul_overflow(IDCAbilityNumColorParser::parseInt(timestamp), int64_t{1000}, &t) ||
        !isValid(t))
      t = currentMs();
    // A valid preset counts only when it differs from the last one. Building again with the same
    // timestamp thus leaves the user's pick alone, while a changed timestamp replaces it.
    if (t != lastTimestamp_) lastTimestamp_ = selectedTime_ = t;
  }
  ctx->range = getStringAttrWithDiffkey("range", diff, "", contents);
  ctx->selectEvent = getEventWithDiffKey("select", diff, ctx->cardEngine().get(), contents);
  if (!ctx->selectEvent) LogUtil::error(std::string(kTag) + "[DC_EVENT]", "select event is null!");
  build_ = ctx;

  // Every build makes a new field, in its hint until it knows a time, that
  // reads the draft again.
  const std::string place = args.instanceKey.value_or(getWidgetId());
  DCSelectorField::Looks looks;
  looks.locatingKey = getWidgetId() + "#" + place + "#time";
  looks.height = height;
  looks.fullWidthText = true;
  // The new field takes the slot of the earlier one at this place; fields at other places stay.
  auto& field = fields_[place];
  field = std::make_shared<DCTimeSelectorField>(
      std::move(looks), std::static_pointer_cast<DCTimeSelector>(shared_from_this()));
  field->start(args.logic);
  return wrapWidget(field->build(selType_, placeholder_, enabled, params._width), margins, args);
}

// Completes with the element's time whether or not something was picked. `keep` and `ctx` hold the
// element and this build's context while the picker is open, even if a rebuild replaces build_.
QCoro::Task<int64_t> DCTimeSelector::textSelectorTap(QRectF rect) {
  auto keep = shared_from_this();
  auto ctx = build_;
  int64_t t = isValid(selectedTime_) ? selectedTime_ : currentMs();
  // Without a build or its logic the picker is not asked. The range is passed on as a JSON string,
  // not parsed.
  if (ctx && ctx->logic) {
    // The host's picker knows the element by its own id, in a list's cells too.
    const auto picked = co_await DynamicEngineLogic::getInstance().showTimeSelector(
        key.value_or(""), t, json(ctx->range), selType_, rect, *ctx->logic);
    if (picked) onPicked(*picked);
  }
  co_return selectedTime_;
}

// The time is set first, because _createDraftData reads it from the element.
void DCTimeSelector::onPicked(int64_t ms) {
  selectedTime_ = ms;
  if (auto ctx = build_) ctx->runSelect("time_selector:" + key.value_or(""));
  saveDraft(_createDraftData());
}

std::optional<std::vector<InteractField>> DCTimeSelector::getUserInput() {
  // A picked or drafted time outside the bounds gives way to the last preset.
  const int64_t t = isValid(selectedTime_) ? selectedTime_ : lastTimestamp_;
  if (!isValid(t)) return std::vector<InteractField>{};
  // 1700000000999 is submitted as "1700000000", and -1500 as "-1".
  InteractField f;
  f.name = key.value_or("");
  // Whole seconds, cut toward zero.
  f.value = std::to_string(t / 1000);
  f.placeholder = placeholder_;
  return std::vector<InteractField>{f};
}

// Looks only at whether the attribute is found; its value is neither parsed nor checked against
// the bounds.
bool DCTimeSelector::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  return getDCContentAttrWithDiffKey("timestamp", differKey, contents) != nullptr;
}

std::string DCTimeSelector::_createDraftData() const {
  return bounded_json::dump(json{{"selected_time", selectedTime_}});
}

void DCTimeSelector::_restoreDraft(const std::string& draftText) {
  const json d = bounded_json::parse<json>(draftText);
  if (!d.is_object()) throw CardContentError("time draft is no JSON object");
  // "{}" is accepted and leaves the time as it was.
  if (d.empty()) return;
  auto it = d.find("selected_time");
  // A number with a fraction part, such as 1.5, is refused as well, and selectedTime_ is assigned
  // only after every check.
  if (it == d.end() || !it->is_number_integer())
    throw CardContentError("time draft has no integer \"selected_time\"");
  selectedTime_ = it->get<int64_t>();
}

void DCTimeSelector::onRestoreDraft(const std::string& draftText) {
  if (!draftText.empty()) _restoreDraft(draftText);
}

QCoro::Task<std::optional<int64_t>> DCTimeSelector::loadSelected(DynamicCardLogic* logic) {
  auto keep = shared_from_this();
  // The draft is queried only once this init has completed; with a null logic it is queried at
  // once.
  if (logic) co_await DCStorageUtil::instance().init(*logic);
  const auto saved = queryDraft();
  if (!saved || saved->empty()) co_return std::nullopt;
  // A draft that does not read fails here, before the element changes: the
  // field keeps what the element held.
  onRestoreDraft(*saved);
  LogUtil::info(kTag, "loadSelected : " + *saved);
  const int64_t out = selectedTime_;
  co_return out;
}
