/*
 * Turns the JSON text of an inner card into content items, tags and an engine reference, and later
 * into a running engine. createFromJsonObj fills the members, queryEngineTemplate sends the engine
 * reference and two of the tags to the host, and transferToDCEngine builds the engine from the
 * template. The item does not keep the template itself: the caller carries it from the second step
 * to the third.
 */
#include "app/im/cards/dc_workflow_card_item.h"

#include "app/im/cards/card_json.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DCWorkflowCardItem";

// A missing key, a value of another kind and an empty text all read as "", so callers need just
// one check.
std::string textOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Falls back to {} so that lookups can be nested, as for "engines" and then "engine", without a
// check at each level.
json objectOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_object() ? *it : json::object();
}

}  // namespace

DCWorkflowCardItem::DCWorkflowCardItem(std::string key, std::string raw, const json& object)
    : MixDataItem(std::move(key)) {
  rawText = std::move(raw);
  // In a constructor the virtual call runs this class's version, even when a subclass overrides
  // it.
  createFromJsonObj(object);
}

// The "content" value is a text that holds JSON, so it is parsed a second time here. A repeated
// call adds to _contents and tags but replaces _engine.
void DCWorkflowCardItem::createFromJsonObj(const json& object) {
  const std::string content = object.is_object() ? textOf(object, "content") : "";
  if (content.empty()) {
    LogUtil::error(kTag, "createFromJsonObj::content is empty");
    return;
  }
  json card = json::object();
  try {
    card = bounded_json::parseOrThrow<json>(content);
    if (!card.is_object()) throw CardContentError("the content is no JSON object");
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("workflow-card content: ") + e.what());
    // An unreadable card goes on as {}: no contents, no tags and an empty engine key, for which
    // queryEngineTemplate gives none.
    card = json::object();
  }
  const json contents = objectOf(card, "contents");
  for (const auto& [name, value] : contents.items()) {
    // A value that is no object becomes {}, which has no "type", so it is skipped just like an
    // unknown type.
    if (auto item = parseMediaItem(name, value.is_object() ? value : json::object())) {
      _contents.push_back(item);
    }
  }
  _engine = objectOf(objectOf(card, "engines"), "engine");
  const json tagMap = objectOf(card, "tags");
  for (const auto& [name, value] : tagMap.items()) {
    // Thrown outside the try above, so it leaves the constructor instead of being logged.
    if (!value.is_string()) throw CardContentError("workflow-card tag " + name + " is no text");
    tags.push_back(Tag{name, value.get<std::string>()});
  }
}

DCContentPtr DCWorkflowCardItem::parseMediaItem(const std::string& key, const json& map) {
  const json* typeValue = jsonMember(map, "type");
  if (!typeValue || !typeValue->is_string()) return nullptr;
  const std::string& type = typeValue->get_ref<const std::string&>();
  if (type == "text" || type == "phone") return TextItem::fromJson(key, map);
  if (type == "url") return UrlItem::fromJson(key, map);
  if (type == "image") return ImageItem::fromJson(key, map);
  if (type == "person") return PersonItem::fromJson(key, map);
  if (type == "array") return ArrayItem::fromJson(key, map);
  if (type == "custom") return CustomItem::fromJson(key, map);
  if (type == "biz_data") return BizDataItem::fromJson(key, map);
  if (type == "mix_data") return MixDataItem::createMediaItemFromJsonData(key, map);
  return nullptr;
}

// The first tag of that name wins.
std::optional<std::string> DCWorkflowCardItem::getTagValue(const std::string& name) const {
  for (const auto& tag : tags) {
    if (tag.name == name) return tag.value;
  }
  return std::nullopt;
}

// {"n": "a", "v": "1", "ts": "9"} gives "a19"; a part that is no text is left out, so a numeric
// "ts" of 9 gives "a1".
std::string DCWorkflowCardItem::getEngineKey() const {
  return textOf(_engine, "n") + textOf(_engine, "v") + textOf(_engine, "ts");
}

QCoro::Task<std::optional<std::string>> DCWorkflowCardItem::queryEngineTemplate(
    std::string msgUniqueKey) {
  // Taken before the wait: the code after it uses these copies and not the item's members.
  const std::string cardId = getCardId();
  const std::string engineKey = getEngineKey();
  LogUtil::info(kTag, "cardId=" + cardId + ",build::query template async::" + engineKey);
  if (engineKey.empty()) {
    LogUtil::error(kTag, "queryEngineTemplate::_cardId=" + cardId + ",engineKey is null");
    co_return std::nullopt;
  }
  // Added to a copy, so that _engine stays the plain reference from which the key is built.
  json request = _engine;
  request["agent_id"] = getAgentId();
  request["card_id"] = cardId;
  request["msg_unique_key"] = msgUniqueKey;
  const json answer =
      (co_await DCFront2NativeCaller::getTemplate(std::move(request))).value_or(json::object());
  // An empty answer became {} and reads as card id "", so it is turned away here for an item that
  // has a card id.
  if (textOf(answer, "card_id") != cardId) {
    LogUtil::info(kTag, "cardId=" + cardId + ",queryEngineTemplate::engine's cardId not match");
    co_return std::nullopt;
  }
  const std::string templateXml = textOf(answer, "template_content");
  LogUtil::info(kTag, "cardId=" + cardId + ",queryEngineTemplate::templateContent==null?" +
                          (templateXml.empty() ? "true" : "false"));
  DynamicEngineLogic::getInstance().saveOrUpdateCache(engineKey, json{{engineKey, templateXml}});
  // A matching answer without a template gives an empty text rather than none; transferToDCEngine
  // turns that away.
  co_return templateXml;
}

std::shared_ptr<DynamicCardEngine> DCWorkflowCardItem::transferToDCEngine(
    const std::string& templateXml, const std::string& baseMsgId, DynamicCardLogic& logic) const {
  const std::string cardId = getCardId();
  if (templateXml.empty()) {
    LogUtil::waring(kTag, "cardId=" + cardId + ",transferToDCEngine::template is null");
    return nullptr;
  }
  // The engine is chosen by "n" and "v" alone; "ts" matters just for the cache key.
  auto engine = DynamicCardEngine::findEngineFromTemplate(templateXml, textOf(_engine, "n"),
                                                          textOf(_engine, "v"));
  if (!engine) {
    LogUtil::error(kTag, "cardId=" + cardId + ",find engine is null");
    return nullptr;
  }
  LogUtil::info(kTag, "cardId=" + cardId + ",find engine success^_^");
  engine->addRealMediaItems(
      std::vector<std::shared_ptr<MediaItem>>(_contents.begin(), _contents.end()));
  engine->addTags(tags);
  LogUtil::info(kTag, "cardId=" + cardId + ",transferToDCEngine::init::wholeContent=" +
                          std::to_string(engine->wholeContent.size()));
  LogUtil::info(kTag,
                "cardId=" + cardId + ",transferToDCEngine::init::add personal content begin~~~~");
  // The order counts: the inner card's own contents are in first, then come the outer card's
  // dynamic contents, and the temporary ones of baseMsgId last.
  engine->updateContent(logic.dynamicContent.value_or(json::object()));
  engine->addTemporaryContents(DynamicEngineLogic::getInstance().getTempContent(baseMsgId), true);
  LogUtil::info(kTag, "cardId=" + cardId +
                          ",transferToDCEngine::after update personalContent wholeContent=" +
                          std::to_string(engine->wholeContent.size()));
  LogUtil::info(kTag,
                "cardId=" + cardId + ",transferToDCEngine::init::add personal content END~~~~");
  return engine;
}

std::string DCWorkflowCardItem::toString() const {
  return "DCWorkflowCardItem{_contents: " + std::to_string(_contents.size()) +
         ", _engine: " + bounded_json::dump(_engine) + "}";
}
