/*
 * Keeps the state of the mention popup and turns host commands, keys and pointer events into
 * changes, signals and messages back to the host. A highlight index one past the last candidate
 * stands for the receipt row, which also has a hover flag of its own. keyboard_ and mouseMoved_
 * together decide whether a row passing under the pointer may take the highlight. Lists are
 * replaced as a whole, after the new one was built without error.
 */
#include "app/im/panels/at_selector_view_model.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using Json = nlohmann::ordered_json;

AtSelectorItemViewModel AtSelectorItemViewModel::fromMap(const Json& map) {
  AtSelectorItemViewModel item;
  item.uid = optText(map, "uid");
  item.name = optText(map, "name");
  item.head = optText(map, "head");
  // The type has no default, unlike robotVersion, which falls back to 0. Both are checked before
  // the cast, so no value outside the enums reaches the code that chooses pictures.
  const auto type = optInt(map, "type");
  if (!type) throw AtSelectorFormatError("a candidate without \"type\"");
  if (*type < 0 || *type > 2)
    throw AtSelectorFormatError("candidate type " + std::to_string(*type) + " names no item type");
  item.type = static_cast<AtSelectorItemType>(*type);
  const int64_t version = intOr(map, "robotVersion", 0);
  if (version < 0 || version > 1)
    throw AtSelectorFormatError("robotVersion " + std::to_string(version) +
                                " names no robot version");
  item.robotVersion = static_cast<AtRobotVersion>(version);
  return item;
}

AtSelectorViewModel::AtSelectorViewModel() {
  // Kept in a member because unregistering needs the same handler again.
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& name, const std::optional<std::string>& params) {
        onNativeEvent(name, params);
        return channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent(kEvent, handler_);
}

AtSelectorViewModel::~AtSelectorViewModel() {
  // The handler points at this model: it must not outlive it.
  DesktopEventBroadcast::unRegisterNativeEvent(kEvent, handler_);
}

// Selection is held by uid, so it survives a reload that reorders the candidates. One without uid
// never counts as selected.
bool AtSelectorViewModel::isSelected(const AtSelectorItemViewModel& item) const {
  return item.uid && std::find(selectedUids_.begin(), selectedUids_.end(), *item.uid) != selectedUids_.end();
}

// Like the setters below, it emits only on a real change, which spares the page needless
// refreshes.
void AtSelectorViewModel::setHoverIndex(int value) {
  if (value == hoverIndex_) return;
  hoverIndex_ = value;
  emit listChanged();
}

void AtSelectorViewModel::setMultiSelect(bool value) {
  if (value == isMultiSelect_) return;
  isMultiSelect_ = value;
  emit listChanged();
}

void AtSelectorViewModel::setReceiptSelect(bool value) {
  if (value == isReceiptSelect_) return;
  isReceiptSelect_ = value;
  emit receiptChanged();
}

void AtSelectorViewModel::setReceiptHover(bool value) {
  if (value == isReceiptHover_) return;
  isReceiptHover_ = value;
  emit receiptChanged();
}

void AtSelectorViewModel::setShowReceipt(bool value) {
  if (value == isShowReceipt_) return;
  isShowReceipt_ = value;
  emit receiptChanged();
}

void AtSelectorViewModel::setDoneHover(bool value) {
  if (value == isDoneHover_) return;
  isDoneHover_ = value;
  emit doneHoverChanged();
}

void AtSelectorViewModel::setMouseMoved(bool value) {
  if (value == mouseMoved_) return;
  mouseMoved_ = value;
  emit listChanged();
}

// Another source starts afresh: mode, selection and highlight are dropped. A reload with the same
// source keeps them.
void AtSelectorViewModel::applySource(int64_t value) {
  if (value == source_) return;
  source_ = value;
  setMultiSelect(false);
  selectedUids_.clear();
  setHoverIndex(0);
  setMouseMoved(false);
  // Emitted in any case, because clearing the selection has no setter and the calls above may have
  // found nothing to change.
  emit listChanged();
}

void AtSelectorViewModel::onNativeEvent(const std::string& name, const std::optional<std::string>& params) {
  if (name != kEvent) return;
  const Json message = bounded_json::parse<Json>(params.value_or(""));
  if (!message.is_object()) throw AtSelectorFormatError("event_at_selector params are not a map");
  const std::string cmd = textOr(message, "cmd", "");
  const auto given = message.find("data");
  // Missing or null data becomes an empty list. refresh_head then changes no head, while the
  // commands that need a map throw.
  const Json data = given == message.end() || given->is_null() ? Json::array() : *given;
  if (cmd == "reload_data") {
    reload(message);
  } else if (cmd == "refresh_head") {
    refreshHead(data);
  } else if (cmd == "multi_select_shortcut") {
    // The shortcut only switches the mode on, and sends nothing back, unlike a tap on the done
    // button.
    if (!isMultiSelect_ && !items_.empty()) setMultiSelect(true);
  } else if (cmd == "on_key_down") {
    if (!data.is_object()) throw AtSelectorFormatError("on_key_down data is not a map");
    const int64_t code = intOr(data, "key_code", 0);
    if (code < 0 || code > 3)
      throw AtSelectorFormatError("on_key_down key_code " + std::to_string(code) + " names no key");
    _onKeyDown(static_cast<AtSelectorKeyCode>(code));
  } else if (cmd == "unselect_item") {
    if (!data.is_object()) throw AtSelectorFormatError("unselect_item data is not a map");
    unselect(textOr(data, "uid", ""));
  }
}

// The source is applied before the new candidates are read, so a selection left from another
// source is gone when they appear. Entries that are not maps are skipped; a map with a bad type or
// version throws and items_ stays as it was.
void AtSelectorViewModel::reload(const Json& message) {
  setShowReceipt(optBool(message, "showReceipt").value_or(true));
  if (auto select = optBool(message, "receiptSelect")) setReceiptSelect(*select);
  if (auto source = optInt(message, "source")) applySource(*source);

  std::vector<AtSelectorItemViewModel> built;
  if (auto it = message.find("data"); it != message.end() && it->is_array()) {
    for (const Json& entry : *it) {
      if (entry.is_object()) built.push_back(AtSelectorItemViewModel::fromMap(entry));
    }
  }
  if (!built.empty()) {
    setReceiptHover(false);
    // In multi-select the highlight stays where the user left it; otherwise it returns to the
    // first candidate.
    if (!isMultiSelect_) setHoverIndex(0);
  } else {
    // With an empty list the receipt row takes the hover although the index is 0. Enter then finds
    // no candidate, as 0 < 0 is false, and toggles the receipt.
    setReceiptHover(true);
    setMultiSelect(false);
    setHoverIndex(0);
    setMouseMoved(false);
    selectedUids_.clear();
  }
  keyboard_ = false;
  // Signals sent further up still find the old list in place. The last listChanged comes after the
  // swap.
  items_ = std::move(built);
  emit listChanged();
}

void AtSelectorViewModel::refreshHead(const Json& data) {
  if (!data.is_array()) throw AtSelectorFormatError("refresh_head data is not a list");
  std::vector<AtSelectorItemViewModel> copy = items_;
  for (const Json& entry : data) {
    if (!entry.is_object()) continue;
    const auto index = entry.find("index");
    if (index == entry.end() || !index->is_number_integer()) continue;
    const int64_t at = index->get<int64_t>();
    // The list stays as it was: the copy is dropped with the failure.
    if (at < 0 || at >= static_cast<int64_t>(copy.size()))
      throw AtSelectorFormatError("refresh_head index " + std::to_string(at) +
                                  " names no candidate");
    // A missing head is stored as an empty text, for which the page shows its default avatar.
    copy[static_cast<size_t>(at)].head = textOr(entry, "head", "");
  }
  items_ = std::move(copy);
  emit listChanged();
}

void AtSelectorViewModel::unselect(const std::string& uid) {
  if (!isMultiSelect_) return;
  std::erase(selectedUids_, uid);
  emit listChanged();
}

// Tab and enter return from within the switch; only the arrow keys go on to the scroll callback.
void AtSelectorViewModel::_onKeyDown(AtSelectorKeyCode key) {
  const int n = count();
  switch (key) {
    case AtSelectorKeyCode::tab:
      setReceiptHover(true);
      setHoverIndex(n);
      return;
    case AtSelectorKeyCode::enter:
      if (hoverIndex_ >= 0 && hoverIndex_ < n) {
        const auto& item = items_[static_cast<size_t>(hoverIndex_)];
        // Outside multi-select this is true every time; in multi-select enter toggles the
        // highlighted candidate.
        clickItem(hoverIndex_, !(isMultiSelect_ && isSelected(item)));
      } else if (isReceiptHover_) {
        toggleReceipt();
      }
      return;
    case AtSelectorKeyCode::up:
      // Scrolling slides rows under a resting pointer. This flag makes rowEntered ignore them
      // until the pointer moves again.
      keyboard_ = true;
      if (hoverIndex_ < 1) {
        setHoverIndex(0);
      } else {
        setHoverIndex(hoverIndex_ - 1);
        // Reached when the highlight comes back from the receipt row: with 5 candidates, from 5 to
        // 4.
        if (hoverIndex_ == n - 1) setReceiptHover(false);
      }
      break;
    case AtSelectorKeyCode::down:
      keyboard_ = true;
      // With 5 candidates, down at 4 goes to 5, the receipt row. When that row is hidden the key
      // ends here and nothing scrolls.
      if (hoverIndex_ < n - 1) {
        setHoverIndex(hoverIndex_ + 1);
      } else if (isShowReceipt_) {
        setHoverIndex(n);
        setReceiptHover(true);
      } else {
        return;
      }
      break;
  }
  // Called after the index has changed, since the page reads hoverIndex() to find its target.
  if (onScrollKey) onScrollKey(key);
}

void AtSelectorViewModel::clickItem(int index, bool selected) {
  if (index < 0 || index >= count()) return;
  // This reference is used again for the message below, so a directly connected listChanged
  // handler must not replace items_.
  const AtSelectorItemViewModel& item = items_[static_cast<size_t>(index)];
  if (isMultiSelect_ && item.uid) {
    std::vector<std::string> uids = selectedUids_;
    if (selected)
      uids.push_back(*item.uid);
    else
      std::erase(uids, *item.uid);
    selectedUids_ = std::move(uids);
    emit listChanged();
  }
  // Sent in both modes; only multi-select records the choice here. A candidate without uid is sent
  // with null and is known by its index.
  send("click_item", Json{{"index", index}, {"selected", selected}, {"uid", item.uid ? Json(*item.uid) : Json()}});
}

// A popup that opens under a resting pointer also causes an enter event, so entering counts only
// after a real move.
void AtSelectorViewModel::rowEntered(int index) {
  if (keyboard_ || !mouseMoved_) return;
  setHoverIndex(index);
}

void AtSelectorViewModel::rowMoved(int index) {
  keyboard_ = false;
  // The first move takes the highlight itself, because the enter before it was ignored. From then
  // on rowEntered does it, so the flag must be set after this test.
  if (!mouseMoved_) setHoverIndex(index);
  setMouseMoved(true);
}

void AtSelectorViewModel::rowTapped(int index) {
  // A row of the former list can still be tapped until the page has rebuilt its rows.
  if (index < 0 || index >= count()) return;
  clickItem(index, !isSelected(items_[static_cast<size_t>(index)]));
}

void AtSelectorViewModel::receiptEntered() {
  // Without candidates reload has already given the receipt row the hover, and the pointer leaves
  // it that way.
  if (items_.empty()) return;
  setReceiptHover(true);
  setHoverIndex(count());
}

void AtSelectorViewModel::receiptExited() {
  if (!items_.empty()) setReceiptHover(false);
}

void AtSelectorViewModel::receiptTapped() { toggleReceipt(); }

void AtSelectorViewModel::toggleReceipt() {
  setReceiptSelect(!isReceiptSelect_);
  // Sends the state after the toggle.
  send("click_receipt", Json{{"selected", isReceiptSelect_}});
}

// Outside multi-select the button turns the mode on and tells the host; within it the button
// reports completion. The mode stays on after that, until a new source or an empty reload ends it.
void AtSelectorViewModel::doneTapped() {
  if (isMultiSelect_) {
    send("click_complete", Json::object());
    return;
  }
  setMultiSelect(true);
  send("click_multi_select", Json::object());
}

// Uses the same event name and cmd/data shape as the incoming commands. The result is not awaited.
void AtSelectorViewModel::send(const char* cmd, Json data) {
  Json params{{"cmd", cmd}, {"data", std::move(data)}};
  engine::detach(DesktopChannelManager::instance().sendMessage(kEvent, std::move(params)));
}
