/*
 * Builds the choice group of a card and keeps its selection. generateView pairs the options with
 * their configuration, packs both into RadioGroupArgs and lets a single-choice or a check box
 * group draw them inside a holder node. The selection list is shared between the element and the
 * check box group, so a tap is seen at once by the draft and submit methods. After a tap the
 * holder's children are rebuilt. A saved draft is loaded in the background after the first drawing
 * and, when it holds a choice, replaces the configured selection.
 */
#include "app/im/card_views/dc_radio_group.h"

#include <algorithm>
#include <limits>

#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DCRadioGroup";

// A group's view that redraws itself when a choice changes.
class GroupRedraw : public DCLiveText {
 public:
  // Supplies no text: the live object serves only to send the change notice and to own what the
  // redraw needs.
  DCRichText content(double) override { return {}; }
  void redraw() { notifyChanged(); }
  // The group's rebuild lives as long as its view.
  std::shared_ptr<std::function<void()>> rebuild;
  // Replaced views stay until the card has laid out again: until then the
  // card view still points at them.
  std::vector<DCViewPtr> retired;
};

bool contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// Runs the select event and reports the choice, as both views do after a change.
void reportSelect(const RadioGroupArgs& a) {
  if (!a.selectEvent) return;
  DCEventContext context;
  // The context borrows the contents and chat info by address; both belong to the group's
  // arguments.
  context.contents = &a.itemData;
  context.chatInfo = &a.chatInfo;
  context.differKey = a.diffKey;
  context.logic = a.cardLogic;
  a.selectEvent->onEventWithCallBack(context);
  // Without an engine the event above still runs, but the choice is not reported. The scene falls
  // back to "message" when there is no logic.
  if (a.chatInfo.engine) {
    DynamicEngineLogic::getInstance().onSelectEvent(a.cardLogic ? a.cardLogic->reportScene
                                                                : "message",
                                                    a.selectEvent->key,
                                                    "radio_group:" + a.elementId, a.chatInfo);
  }
}

// Every tap under `view` redraws the group afterwards.
void redrawAfterTaps(DCViewNode& view, const std::function<void()>& rebuild) {
  if (view.onTap) {
    // The old handler is copied into the new one and runs first, so the rebuild already sees the
    // changed selection. The rebuild replaces the very view whose handler is running; `retired`
    // keeps that view alive meanwhile.
    view.onTap = [inner = view.onTap, rebuild] {
      inner();
      rebuild();
    };
  }
  for (auto& child : view.children) redrawAfterTaps(*child, rebuild);
}

}  // namespace

// ---------------------------------------------------------------------------

CustomCheckBoxGroup::CustomCheckBoxGroup(RadioGroupArgs args, int64_t limit)
    : a_(std::move(args)), limit_(limit) {
  // A missing list is replaced by an empty one, so the other methods can use it without a check. A
  // given list stays shared with its owner.
  if (!a_.selectedItem) a_.selectedItem = std::make_shared<std::vector<std::string>>();
}

uint32_t CustomCheckBoxGroup::fillColor(bool selected, bool disabled) {
  LogUtil::waring("CustomCheckBoxGroup", std::string("states:") + (selected ? " selected" : "") +
                                             (disabled ? " disabled" : ""));
  if (selected) return disabled ? 0xFF384883 : 0xFF5271FF;
  return disabled ? 0xFFE8E9EB : 0xFFFFFFFF;
}

// A selected box has equal fill and border and so looks solid; an unselected one keeps the same
// grey border whether disabled or not.
uint32_t CustomCheckBoxGroup::borderColor(bool selected, bool disabled) {
  if (selected) return disabled ? 0xFF384883 : 0xFF5271FF;
  return 0xFFC8CDDA;
}

// Refuses unknown keys and disabled groups or options before touching anything. The shared list is
// edited in place, which is how the owning element learns of the change. With limit 2 and {a, b}
// chosen, c is refused, while a can still be switched off, since removal does not look at the
// limit.
bool CustomCheckBoxGroup::toggle(const std::string& key) {
  const auto option = std::find_if(a_.optionMap.begin(), a_.optionMap.end(),
                                   [&](const auto& entry) { return entry.first == key; });
  if (!a_.enabled || option == a_.optionMap.end() || !option->second.enabled) return false;
  auto& selected = *a_.selectedItem;
  if (contains(selected, key)) {
    selected.erase(std::find(selected.begin(), selected.end(), key));
  } else {
    // Only a selection of exactly the limit's size blocks another one.
    if (limit_ != 0 && static_cast<int64_t>(selected.size()) == limit_) return false;
    selected.push_back(key);
  }
  // Runs after the edit, so both the event and the draft see the new selection. A refused toggle
  // returns earlier and neither reports nor saves.
  reportSelect(a_);
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
      a_.cardId, a_.draftId, CustomRadioGroup::createDraftData(selected), a_.persistentDraft);
  return true;
}

DCViewPtr CustomCheckBoxGroup::customCheckBoxTile(const OptionEntity& option,
                                                  const std::string& key) {
  // An option takes taps only if the group and the option are both enabled; otherwise the tile
  // gets the disabled colours and no handler.
  const bool active = a_.enabled && option.enabled;
  const bool selected = contains(*a_.selectedItem, key);
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->width = box->height = kBoxSize;
  box->margins.right = 8;
  box->decoration = DCDecoration{};
  box->decoration->radius = IDCAbilityImageLoader::Radii{6, 6, 6, 6};
  box->decoration->fill = fillColor(selected, !active);
  box->decoration->borderColor = borderColor(selected, !active);
  box->decoration->borderWidth = 1.5;
  if (selected) {
    // The tick.
    auto tick = std::make_shared<DCViewNode>();
    tick->kind = "richtext";
    DCTextStyle tickStyle;
    tickStyle.fontSize = 16;
    tickStyle.color = 0xFFFFFFFF;
    DCRichText rt;
    rt.style = tickStyle;
    rt.pieces.push_back({"✓", tickStyle});
    tick->richText = std::make_shared<DCRichText>(std::move(rt));
    tick->margins.left = 5;
    tick->margins.top = 1;
    box->children.push_back(tick);
  }
  auto text = optionTextView(option.text, a_.fontSize, kTextColor);
  // The text takes the width that the fixed-size box leaves in the row.
  text->flexFit = DCFlexFit::tight;
  text->flexShare = 1;
  // The text shows the click cursor whether or not its option takes a tap.
  text->pointerCursor = true;
  auto tile = std::make_shared<DCViewNode>();
  tile->kind = "row";
  tile->crossAxis = "center";
  tile->key = a_.draftId + "_" + key;
  tile->margins.bottom = 8;
  tile->children = {box, text};
  if (active) {
    // The handler keeps the group alive as long as the tile. The group stores no tiles, so this
    // makes no ownership cycle. Redrawing is not done here: redrawAfterTaps wraps this handler
    // later.
    tile->onTap = [self = shared_from_this(), key] { self->toggle(key); };
    tile->pointerCursor = true;
    tile->focusable = true;
  }
  return tile;
}

DCViewPtr CustomCheckBoxGroup::build() {
  return optionGroupView(a_, [this](const std::string& key, const OptionEntity& option) {
    return customCheckBoxTile(option, key);
  });
}

// ---------------------------------------------------------------------------

DCRadioGroup::DCRadioGroup(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = kTag;
  if (!xml_) return;
  for (const char* name : {"mode", "options", "optionsConfig", "direction", "font", "limit"})
    putAttr(*xml_, name);
}

std::shared_ptr<DCWidget> DCRadioGroup::copy() const { return std::make_shared<DCRadioGroup>(xml_); }

DCViewPtr DCRadioGroup::generateView(const LayoutParams& params, const DCMargins& margins,
                                     const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  // Kept in a member because onRestoreDraft needs it later, when the draft arrives, to tell one
  // choice from several.
  mode_ = getIntAttrWithDefault("mode", diff, 0, contents);
  const double fontSize = IDCAbilityNumColorParser::parseDouble(
      getStringAttrWithDiffkey("font", diff, "14.0", contents));
  const std::string direction = getStringAttrWithDiffkey("direction", diff, "column", contents);
  // An absent limit becomes the largest integer, a size the selection does not reach, while an
  // explicit 0 switches the check off.
  const int64_t limit =
      getIntAttrWithDefault("limit", diff, std::numeric_limits<int64_t>::max(), contents);
  auto options =
      std::dynamic_pointer_cast<ArrayItem>(getDCContentAttrWithDiffKey("options", diff, contents));
  // Without an options array there is no view. This return comes before the selection is cleared,
  // so an earlier choice survives such a build.
  if (!options) return nullptr;
  auto config = std::dynamic_pointer_cast<ArrayItem>(
      IDCAbilityDotMethodParser::getDCContentWithDiffKey(getRawAttr("optionsConfig"), contents));
  // The content decides the selection at every build.
  if (config) selection_->clear();

  RadioGroupArgs a;
  const bool english = cardUiIsEnglish()();
  for (size_t i = 0; i < options->items.size(); ++i) {
    auto* text = dynamic_cast<const TextItem*>(options->items[i].get());
    // Entries that are no text or have no key are skipped, but still use up their index.
    // Configuration is matched by position, so for options A, (no key), C the third configuration
    // entry still belongs to C.
    if (!text || !text->key) continue;
    const std::string id = *text->key;
    OptionEntity entity;
    entity.text = english && !text->getEn().empty() ? text->getEn() : text->content;
    if (config && i < config->items.size()) {
      if (auto* entry = dynamic_cast<const ArrayItem*>(config->items[i].get());
          entry && !entry->items.empty()) {
        for (const auto& sub : entry->items) {
          if (!sub || !sub->key) continue;
          const std::string value = sub->getDCContent().value_or("");
          // Just the exact values "1" for "selected" and "0" for "enable" have an effect. An entry
          // with selected "1" and enable "0" gives an option that is chosen but cannot be tapped.
          // The contains check keeps a repeated id from being listed twice.
          if (*sub->key == "selected" && value == "1" && !contains(*selection_, id))
            selection_->push_back(id);
          if (*sub->key == "enable" && value == "0") entity.enabled = false;
        }
      }
    }
    a.optionMap.emplace_back(id, entity);
  }
  // Hands over the pointer, not a copy: getUserInput and createDraftData read the same list that
  // the check box group edits.
  a.selectedItem = selection_;
  a.fontSize = fontSize;
  a.selectEvent = getEvent("select", args.chatInfo ? args.chatInfo->engine.get() : nullptr, contents);
  a.itemData = contents;
  if (args.chatInfo) a.chatInfo = *args.chatInfo;
  a.diffKey = diff;
  a.elementId = key.value_or("");
  a.draftId = getWidgetId();
  a.cardId = cardId;
  a.enabled = isEnabled(contents, diff);
  a.persistentDraft = persistentDraft();
  a.direction = direction;
  a.cardLogic = args.logic;

  // The group redraws itself after each change, and once a draft has loaded.
  auto holder = std::make_shared<DCViewNode>();
  holder->kind = "column";
  auto redraw = std::make_shared<GroupRedraw>();
  holder->live = redraw;
  // The holder owns the redraw object, which owns the rebuild function. The function therefore
  // refers back to all three weakly; a strong reference would close a cycle and the view would
  // never be freed.
  std::weak_ptr<DCViewNode> weakHolder = holder;
  auto rebuild = std::make_shared<std::function<void()>>();
  std::weak_ptr<std::function<void()>> weakRebuild = rebuild;
  std::weak_ptr<GroupRedraw> weakRedraw = redraw;
  std::function<DCViewPtr()> build;
  std::shared_ptr<CustomRadioGroup> radio;
  if (mode_ != 0) {
    // The group is made once and captured, so each rebuild draws new tiles from the same arguments
    // and selection.
    build = [group = std::make_shared<CustomCheckBoxGroup>(a, limit)] { return group->build(); };
  } else {
    radio = std::make_shared<CustomRadioGroup>(a);
    build = [radio] { return radio->build(); };
  }
  *rebuild = [build, weakHolder, weakRedraw, weakRebuild] {
    auto h = weakHolder.lock();
    auto again = weakRebuild.lock();
    auto r = weakRedraw.lock();
    if (!h || !again || !r) return;
    auto view = build();
    // Each build makes fresh tiles with plain handlers, so they have to be wrapped again every
    // time.
    redrawAfterTaps(*view, *again);
    r->retired.insert(r->retired.end(), h->children.begin(), h->children.end());
    h->children = {view};
    r->redraw();
  };
  // After a layout the card no longer points at the replaced views, so they can be released.
  holder->onLaidOut = [weakRedraw](const QRectF&) {
    if (auto r = weakRedraw.lock()) r->retired.clear();
    return false;
  };
  redraw->rebuild = rebuild;
  (*rebuild)();
  // Each new choice view takes the element's draft when it starts and
  // redraws when the draft holds a choice: it wins over the configuration.
  if (args.logic) {
    std::weak_ptr<DCWidget> weak = weak_from_this();
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its own frame, while captures would vanish with the temporary lambda. The
    // weak references let the element or its view go away during the load.
    engine::detach([](std::weak_ptr<DCWidget> weak, DynamicCardLogic* logic,
                      std::weak_ptr<std::function<void()>> rebuild,
                      std::weak_ptr<CustomRadioGroup> radio) -> QCoro::Task<void> {
      auto self = std::static_pointer_cast<DCRadioGroup>(weak.lock());
      if (!self) co_return;
      const auto loaded = co_await self->loadSelected(logic);
      // Nothing chosen means nothing new to draw. A selection that came from the configuration is
      // returned too and also causes a redraw.
      if (loaded.empty()) co_return;
      auto again = rebuild.lock();
      if (!again) co_return;
      LogUtil::info(kTag, "_fetchData:" + std::to_string(loaded.size()));
      // In check box mode `radio` was never set, so the lock yields null and the redraw alone
      // shows the shared list.
      if (auto shown = radio.lock()) shown->selectionLoaded(loaded);
      (*again)();
    }(weak, args.logic, rebuild, radio));
  }

  // The group's box pads with the margin, and the element frame once more.
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  holder->margins = margins;
  const double width = params._width.value_or(0);
  if (width > 0) box->width = width;
  box->children = {holder};
  auto frame = std::make_shared<DCViewNode>();
  frame->kind = "column";
  frame->children = {box};
  return wrapWidget(frame, margins, args);
}

std::string DCRadioGroup::createDraftData() const {
  return CustomRadioGroup::createDraftData(*selection_);
}

std::optional<std::vector<std::string>> DCRadioGroup::_restoreDraft(const std::string& draftText) {
  const json draft = bounded_json::parse<json>(draftText);
  if (!draft.is_object()) return std::nullopt;
  auto it = draft.find("selected_item");
  if (it == draft.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& id : *it) {
    // Ids that are not strings are skipped: [1,"a"] restores just "a".
    if (id.is_string()) out.push_back(id.get<std::string>());
  }
  return out;
}

void DCRadioGroup::onRestoreDraft(const std::optional<std::string>& draftText) {
  if (!draftText || draftText->empty()) return;
  const auto restored = _restoreDraft(*draftText);
  // A draft without a usable choice changes nothing, so the configured selection stays.
  if (!restored || restored->empty()) return;
  selection_->clear();
  if (mode_ != 0) {
    *selection_ = *restored;
  } else {
    // Single choice keeps only the first id, even if the draft was saved with several.
    selection_->push_back(restored->front());
  }
}

QCoro::Task<std::vector<std::string>> DCRadioGroup::loadSelected(DynamicCardLogic* logic) {
  // Keeps the element alive across the wait below, since the caller gives up its own hold on
  // nothing but a local pointer.
  auto keep = shared_from_this();
  if (logic) co_await DCStorageUtil::instance().init(*logic);
  const auto saved = queryDraft();
  onRestoreDraft(saved);
  LogUtil::info(kTag, "loadSelected : " + saved.value_or("null"));
  // A copy: QCoro moves what `co_return` names.
  std::vector<std::string> out = *selection_;
  co_return out;
}

std::optional<std::vector<InteractField>> DCRadioGroup::getUserInput() {
  std::string value;
  // Chosen ids "a" and "b" give "a,b". With nothing chosen the field is still returned, with an
  // empty value.
  for (size_t i = 0; i < selection_->size(); ++i) value += (i ? "," : "") + (*selection_)[i];
  InteractField f;
  f.name = key.value_or("");
  f.value = value;
  return std::vector<InteractField>{f};
}

bool DCRadioGroup::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  auto config = std::dynamic_pointer_cast<ArrayItem>(
      getDCContentAttrWithDiffKey("optionsConfig", differKey, contents));
  // True only for a configuration array with at least one entry; a missing, empty or non-array
  // value gives false.
  return config && !config->items.empty();
}
