/*
 * Builds the view tree of a single-choice group and records what the user picks. The constructor
 * takes the first choice from the shared `selectedItem` list, then lets a stored draft replace it.
 * build() makes the tiles through optionGroupView(), and a tap leads to radioSelect(), which
 * updates the choice, fires the element's event and writes the draft. Tiles are drawn from
 * `groupValue_` alone, so code that changes the shared list must set that field as well.
 */
#include "app/im/cards/custom_radio_group.h"

#include <nlohmann/json.hpp>

#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using json = nlohmann::ordered_json;
constexpr uint32_t kChosen = 0xFF3377FF;
constexpr uint32_t kDisabled = 0xFFE1E6F0;
constexpr uint32_t kIdle = 0xFF8F959E;
constexpr double kRadioSize = 16;

}  // namespace

DCViewPtr optionTextView(const std::string& text, double fontSize, uint32_t color, int maxLines) {
  DCTextStyle style;
  style.fontSize = fontSize;
  style.color = color;
  DCRichText rt;
  rt.style = style;
  rt.maxLines = maxLines;
  rt.pieces.push_back({text, style});
  auto view = std::make_shared<DCViewNode>();
  view->kind = "richtext";
  view->richText = std::make_shared<DCRichText>(std::move(rt));
  return view;
}

// `tile` is called at once for each option shown and is not kept, so a caller may capture `this`
// in it. It must not return null for a row, where the result is written to.
DCViewPtr optionGroupView(const RadioGroupArgs& args,
                          const std::function<DCViewPtr(const std::string& key,
                                                        const OptionEntity& option)>& tile) {
  auto group = std::make_shared<DCViewNode>();
  const bool row = args.direction == "row";
  group->kind = row ? "row" : "column";
  group->key = args.draftId;
  size_t shown = 0;
  for (const auto& [key, option] : args.optionMap) {
    // A row holds the first two options only.
    if (row && shown == 2) break;
    auto view = tile(key, option);
    if (row) {
      // Equal shares with a tight fit make the two tiles split the row's width evenly.
      view->flexShare = 1;
      view->flexFit = DCFlexFit::tight;
    }
    group->children.push_back(view);
    ++shown;
  }
  return group;
}

CustomRadioGroup::CustomRadioGroup(RadioGroupArgs args) : a_(std::move(args)) {
  // The other methods dereference the list unchecked, so it has to exist from here on.
  if (!a_.selectedItem) a_.selectedItem = std::make_shared<std::vector<std::string>>();
  if (!a_.selectedItem->empty()) groupValue_ = a_.selectedItem->front();
  _fetchData();
}

std::string CustomRadioGroup::createDraftData(const std::vector<std::string>& selected) {
  // The inner braces hold a string followed by a value, which the JSON library turns into an
  // object rather than an array.
  return bounded_json::dump(json{{"selected_item", selected}});
}

void CustomRadioGroup::_fetchData() {
  const auto draft = DynamicEngineLogic::getInstance().queryInputDraft(a_.cardId, a_.draftId,
                                                                       a_.persistentDraft);
  // A draft that is absent, empty, not an object or without a "selected_item" array leaves the
  // initial choice untouched.
  if (!draft || draft->empty()) return;
  const json saved = bounded_json::parse<json>(*draft);
  if (!saved.is_object()) return;
  const auto it = saved.find("selected_item");
  if (it == saved.end() || !it->is_array()) return;
  // The list is changed in place, not replaced, because the element holds the same one.
  a_.selectedItem->clear();
  for (const auto& key : *it) {
    if (key.is_string()) {
      a_.selectedItem->push_back(key.get<std::string>());
      break;  // single choice: the first entry only
    }
  }
  if (!a_.selectedItem->empty()) groupValue_ = a_.selectedItem->front();
}

void CustomRadioGroup::selectionLoaded(const std::vector<std::string>& selection) {
  // An empty selection keeps the present choice instead of clearing it.
  if (!selection.empty()) groupValue_ = selection.front();
}

DCViewPtr CustomRadioGroup::customRadioTile(const std::string& key, const OptionEntity& option) {
  // Both the group and the option must be enabled. Otherwise the tile gets no tap handler, yet a
  // chosen one still shows its mark in the disabled colour.
  const bool active = a_.enabled && option.enabled;
  const bool chosen = groupValue_ && *groupValue_ == key;
  auto radio = std::make_shared<DCViewNode>();
  radio->kind = "column";
  radio->width = radio->height = kRadioSize;
  radio->margins.right = 8;
  radio->decoration = DCDecoration{};
  // A radius of 8, half of the 16 side, makes the box a circle: filled when chosen, outlined when
  // not.
  radio->decoration->radius = IDCAbilityImageLoader::Radii{8, 8, 8, 8};
  if (chosen) {
    radio->decoration->fill = active ? kChosen : kDisabled;
  } else {
    radio->decoration->borderColor = active ? kIdle : kDisabled;
    radio->decoration->borderWidth = 1.5;
  }
  auto text = optionTextView(option.text, a_.fontSize, kTextColor);
  auto tile = std::make_shared<DCViewNode>();
  tile->kind = "row";
  tile->crossAxis = "center";
  tile->key = a_.draftId + "_" + key;
  tile->margins.bottom = 8;
  tile->children = {radio, text};
  if (active) {
    // The tap keeps the group alive as long as the view shows it.
    tile->onTap = [self = shared_from_this(), key] { self->radioSelect(key); };
    tile->pointerCursor = true;
    // A radio button takes the keyboard as the pointer.
    tile->focusable = true;
  }
  return tile;
}

// The tiles call shared_from_this(), so the group must already be owned by a shared_ptr when this
// runs.
DCViewPtr CustomRadioGroup::build() {
  return optionGroupView(a_, [this](const std::string& key, const OptionEntity& option) {
    return customRadioTile(key, option);
  });
}

void CustomRadioGroup::radioSelect(const std::string& key) {
  // The choice is stored before the event fires, so a handler that reads the shared list sees the
  // new key. Tapping the chosen option again runs the whole sequence once more.
  groupValue_ = key;
  a_.selectedItem->clear();
  a_.selectedItem->push_back(key);
  if (a_.selectEvent) {
    DCEventContext context;
    // The context points into this group's own arguments, so these pointers are valid only as long
    // as the group lives.
    context.contents = &a_.itemData;
    context.chatInfo = &a_.chatInfo;
    context.differKey = a_.diffKey;
    context.logic = a_.cardLogic;
    a_.selectEvent->onEventWithCallBack(context);
    // The report needs an engine; without card logic its scene falls back to "message".
    if (a_.chatInfo.engine) {
      DynamicEngineLogic::getInstance().onSelectEvent(
          a_.cardLogic ? a_.cardLogic->reportScene : "message", a_.selectEvent->key,
          "radio_group:" + a_.elementId, a_.chatInfo);
    }
  }
  // The draft is written even when there is no select event, under the same ids that _fetchData()
  // reads.
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(
      a_.cardId, a_.draftId, createDraftData(*a_.selectedItem), a_.persistentDraft);
}
