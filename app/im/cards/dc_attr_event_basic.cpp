/*
 * Stores attributes, events and button states by name and resolves them when they are read. Raw
 * text goes in unchanged; a typed getter fetches it, has the dot-method parser resolve it against
 * the contents passed in, and converts the result. The differ variants look first in the set
 * stored under a key and then in the element's own maps, one name at a time. Events are looked up
 * in a similar way, with a forward event delegating to the event attached to it.
 */
#include "app/im/cards/dc_attr_event_basic.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/idc_ability_dot_method_parser.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/search_option.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

std::optional<std::string> DCWidgetState::getAttr(const std::string& name) const {
  auto found = attrs.find(name);
  if (found == attrs.end()) return std::nullopt;
  return found->second;
}

void DCAttrEventBasic::putAttrKeyValue(const std::string& name,
                                       const std::optional<std::string>& value) {
  // An absent value leaves an earlier entry of that name in place, while an empty text is stored
  // and overwrites it.
  if (value) attrMap_[name] = *value;
}

void DCAttrEventBasic::putAttr(const CardXmlNode& element, const std::string& name) {
  putAttrKeyValue(name, element.attribute(name));
}

// Copies attributes only, not events or states; where both sets have a name, the other set's value
// wins.
void DCAttrEventBasic::putAllAttr(const DCAttrEventBasic& other) {
  for (const auto& [k, v] : other.attrMap_) attrMap_[k] = v;
}

std::optional<std::string> DCAttrEventBasic::getRawAttr(const std::string& name) const {
  auto found = attrMap_.find(name);
  if (found == attrMap_.end()) return std::nullopt;
  return found->second;
}

std::string DCAttrEventBasic::getStringAttr(const std::string& name,
                                            const std::string& defaultValue,
                                            const DCContentMap& contents) const {
  const auto raw = getRawAttr(name);
  if (!raw || raw->empty()) return defaultValue;
  return IDCAbilityDotMethodParser::parseDotMethodAttr(raw, contents);
}

// The attribute read is fixed to "check_corp". Only the exact texts "true" and "1" count as true,
// so "TRUE" gives false.
bool DCAttrEventBasic::getboolAttr(const DCContentMap& contents) const {
  const std::string value = getStringAttr("check_corp", "false", contents);
  return value == "true" || value == "1";
}

// The pointer refers into the map, so it must not outlive this object or the entry.
const DCWidgetState* DCAttrEventBasic::getState(const std::string& name) const {
  auto found = stateMap_.find(name);
  return found == stateMap_.end() ? nullptr : &found->second;
}

void DCAttrEventBasic::addEvent(const std::string& name, std::shared_ptr<DCEvent> forward) {
  // A null event is dropped and an earlier one kept, so the result of DCEventForward::create, null
  // for a missing id, can be passed in unchecked.
  if (forward) eventMap_[name] = std::move(forward);
}

std::shared_ptr<DCEvent> DCAttrEventBasic::getEvent(const std::string& name,
                                                    const DynamicCardEngine* engine,
                                                    const DCContentMap& contents) const {
  auto found = eventMap_.find(name);
  std::shared_ptr<DCEvent> entry = found == eventMap_.end() ? nullptr : found->second;
  auto* forward = dynamic_cast<DCEventForward*>(entry.get());
  // A forward without a target counts as no entry, and the engine is then asked for the event id
  // that the attribute of the same name resolves to. A forward with a target is returned itself,
  // not its target; it passes calls on when it runs.
  if (!entry || (forward && !forward->forwardedEvent)) {
    if (!engine) return nullptr;
    return engine->getEvent(getStringAttr(name, "", contents));
  }
  return entry;
}

DCContentPtr DCAttrEventBasic::getDCContentAttrByName(const std::string& name,
                                                      const DCContentMap& contents) const {
  return IDCAbilityDotMethodParser::findMsgContentByName(getRawAttr(name), contents);
}

std::vector<DCContentPtr> DCAttrEventBasic::getDCContentListAttrByName(
    const DCContentMap& contents) const {
  return IDCAbilityDotMethodParser::findMsgContentListByName(getRawAttr("expand"), contents);
}

std::vector<SearchOption> DCAttrEventBasic::buildDefaultOptions(const DCContentPtr& content) {
  std::vector<SearchOption> out;
  auto* biz = dynamic_cast<const BizDataItem*>(content.get());
  // A null item or one of another kind is no error and simply has no options; the exceptions below
  // concern business data only.
  if (!biz) return out;
  const json value = bounded_json::parseOrThrow<json>(biz->content.value_or(""));
  if (!value.is_object() || !value.contains("defaultOptions") ||
      !value["defaultOptions"].is_array()) {
    throw std::invalid_argument("no \"defaultOptions\" list");
  }
  for (const auto& entry : value["defaultOptions"]) out.push_back(SearchOption::fromMap(entry));
  return out;
}

// Builds one object with a member per item, under the item's key. Items that are null or have no
// key are passed over, and for a repeated key the last value wins.
json DCAttrEventBasic::buildExpandRequestParam(const std::vector<DCContentPtr>& items) {
  json out = json::object();
  for (const auto& item : items) {
    if (!item || !item->key) continue;
    json value;
    if (auto* array = dynamic_cast<const ArrayItem*>(item.get())) {
      // An empty array stores nothing: it has no first entry to tell its kind.
      if (array->items.empty()) continue;
      // The first entry decides the form of the whole array. In a list of custom items, later
      // entries of another kind are left out.
      if (dynamic_cast<const CustomItem*>(array->items.front().get())) {
        value = json::array();
        for (const auto& entry : array->items) {
          if (auto* custom = dynamic_cast<const CustomItem*>(entry.get())) {
            value.push_back(custom->getCustomParams());
          }
        }
      } else {
        value = array->getAnyValueStringList();
      }
    } else if (auto* biz = dynamic_cast<const BizDataItem*>(item.get())) {
      // The text is parsed so that it goes into the request as JSON structure rather than as one
      // quoted string.
      value = bounded_json::parseOrThrow<json>(biz->content.value_or(""));
    } else {
      value = item->getValue();
    }
    // Only null and empty text are left out. An empty object, an empty list parsed from business
    // data, 0 and false are still sent.
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) continue;
    out[*item->key] = std::move(value);
  }
  return out;
}

// Several sets may be added under one key: they merge into one entry, and a later set overrides
// equal names.
void DCDifferedAttrBasis::addDifferBasic(int differKey, const DCAttrEventBasic& set) {
  if (!differMap_) differMap_.emplace();
  auto found = differMap_->find(differKey);
  if (found == differMap_->end()) {
    // An element with the key "btn" gets the entry key "btn-differ"; one without a key gets
    // "null-differ".
    found =
        differMap_->emplace(differKey, DCAttrEventBasic(key.value_or("null") + "-differ")).first;
  }
  found->second.putAllAttr(set);
}

const DCAttrEventBasic* DCDifferedAttrBasis::differEntry(int differKey) const {
  if (!differMap_) return nullptr;
  auto found = differMap_->find(differKey);
  return found == differMap_->end() ? nullptr : &found->second;
}

std::optional<std::string> DCDifferedAttrBasis::getRawAttrWithDiffkey(const std::string& name,
                                                                      int differKey) const {
  if (const auto* entry = differEntry(differKey)) {
    // An empty text in the differ entry counts as found and hides the element's own value. With ""
    // in the entry and "100" on the element, getStringAttrWithDiffkey therefore returns the
    // default, not "100".
    if (auto raw = entry->getRawAttr(name)) return raw;
  }
  return getRawAttr(name);
}

std::string DCDifferedAttrBasis::getStringAttrWithDiffkey(const std::string& name, int differKey,
                                                          const std::string& defaultValue,
                                                          const DCContentMap& contents) const {
  const auto raw = getRawAttrWithDiffkey(name, differKey);
  if (!raw || raw->empty()) return defaultValue;
  return IDCAbilityDotMethodParser::parseDotMethodAttr(raw, contents);
}

int64_t DCDifferedAttrBasis::getIntAttrWithDefault(const std::string& name, int differKey,
                                                   int64_t defaultValue,
                                                   const DCContentMap& contents) const {
  // The default travels as text through the same parser as a stored value, so 12 goes in as "12"
  // and is parsed back.
  return IDCAbilityNumColorParser::parseInt(
      getStringAttrWithDiffkey(name, differKey, std::to_string(defaultValue), contents));
}

namespace {
std::string decimal(double value) {
  // std::to_string writes six decimals: 1.5 becomes "1.500000", and finer digits of a default are
  // rounded off.
  std::string text = std::to_string(value);
  return text;
}
}  // namespace

double DCDifferedAttrBasis::getDoubleAttrWithDiffKey(const std::string& name, int differKey,
                                                     const DCContentMap& contents,
                                                     double defaultValue) const {
  return IDCAbilityNumColorParser::parseDouble(
      getStringAttrWithDiffkey(name, differKey, decimal(defaultValue), contents));
}

bool DCDifferedAttrBasis::getBooleanAttr(const std::string& name, int differKey, bool defaultValue,
                                         const DCContentMap& contents) const {
  const std::string value =
      getStringAttrWithDiffkey(name, differKey, defaultValue ? "true" : "false", contents);
  return value == "true" || value == "1";
}

const DCWidgetState* DCDifferedAttrBasis::getStateWithDiffKey(const std::string& state, int) const {
  // States are looked up on the element itself, whatever the differ key.
  return getState(state);
}

// Falls back from the asked state to "normal" and then to the given default, for each attribute by
// itself. If "highlight" lacks a colour that "normal" has, the normal one is used; an empty text
// counts as present and stops the search.
std::optional<std::string> DCDifferedAttrBasis::getPropertyStateRawAttr(
    const std::string& state, const std::string& name, int differKey,
    const std::optional<std::string>& def) const {
  if (const auto* s = getStateWithDiffKey(state, differKey)) {
    if (auto value = s->getAttr(name)) return value;
  }
  if (const auto* normal = getState("normal")) {
    if (auto value = normal->getAttr(name)) return value;
  }
  return def;
}

std::shared_ptr<DCEvent> DCDifferedAttrBasis::getEventWithDiffKey(
    const std::string& name, int differKey, const DynamicCardEngine* engine,
    const DCContentMap& contents) const {
  if (const auto* entry = differEntry(differKey)) {
    // addDifferBasic copies no events, so an entry it filled finds its event through the engine,
    // by the id in its attribute. Without an engine such an entry yields null and the element's
    // own event is used.
    if (auto event = entry->getEvent(name, engine, contents)) return event;
  }
  return getEvent(name, engine, contents);
}

std::shared_ptr<DCEventForward> DCEventForward::create(const std::optional<std::string>& eventId) {
  // A missing or empty id gives no forward at all, so an element's event map holds no entry that
  // names nothing.
  if (!eventId || eventId->empty()) return nullptr;
  return std::shared_ptr<DCEventForward>(new DCEventForward(*eventId));
}

void DCEventForward::onEventWithCallBack(const DCEventContext& context) {
  // The target is attached after creation, so a forward may run before it has one; that is logged
  // and otherwise does nothing.
  if (!forwardedEvent) {
    LogUtil::error("DCEventForward[DC_EVENT]", "forwarded event null!");
    return;
  }
  forwardedEvent->onEventWithCallBack(context);
}

std::optional<json> DCEventForward::generateEventParamForReport(
    int differKey, const DCContentMap& contents) const {
  if (!forwardedEvent) return std::nullopt;
  return forwardedEvent->generateEventParamForReport(differKey, contents);
}

std::optional<std::string> DCContent::getValueWithMethodName(const std::string& method) const {
  if (method == "url") return getUrl();
  if (method == "openType") return getOpenType();
  if (method == "md5") return getMd5();
  if (method == "displayName") return getDisplayName();
  if (method == "staffEmail") return getStaffEmail();
  if (method == "staffUserID") return getStaffUserId();
  // "content" ends up here, and so does any name not listed above: an unknown method gives the
  // item's main value, not an error.
  return getDCContent().value_or("");
}

std::string DCDiffer::toString() const {
  std::string map = "{";
  bool first = true;
  // Only the names are printed, not the sets behind them: key 2 with "a" and "b" gives
  // "DCDiffer{diffKey=2, diffBasicMap={a, b}}". The closing text supplies both braces.
  for (const auto& [k, v] : diffBasicMap) {
    map += (first ? "" : ", ") + k;
    first = false;
  }
  return "DCDiffer{diffKey=" + std::to_string(diffKey) + ", diffBasicMap=" + map + "}}";
}

std::string LayoutParams::toString() const {
  auto text = [](const std::optional<double>& v) { return v ? std::to_string(*v) : "null"; };
  return "LayoutParams{_width: " + text(_width) + ", _height: " + text(_height) + "}";
}
