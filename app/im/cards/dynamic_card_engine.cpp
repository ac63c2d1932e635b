#include "app/im/cards/dynamic_card_engine.h"

#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/idc_ability_theme_able.h"
#include "app/im/cards/msg_parser.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"

using json = nlohmann::ordered_json;

namespace {

constexpr char kTag[] = "DC-DynamicCardEngine";

const LayoutParser& layoutParser() {
  static const LayoutParser parser;
  return parser;
}

}  // namespace

bool DynamicCardEngine::supportedVersionStatic(const std::optional<std::string>& version) {
  return IDCAbilityNumColorParser::parseInt(version) < 43;
}

std::shared_ptr<DynamicCardEngine> DynamicCardEngine::buildEngine(
    const std::optional<std::string>& resDir, const std::string& msgXml,
    const std::string& templateXml, const json& dynamicContent,
    const std::optional<std::vector<DCContentPtr>>& contentsImpl) {
  DynamicCardEngine::resDir = resDir;
  initStaticStyleMap(resDir);
  initStaticThemesMap(resDir);
  MsgParser parser;
  auto engine = std::dynamic_pointer_cast<DynamicCardEngine>(
      parser.parseMsgEngineWithBuildInFlag(msgXml, templateXml));
  if (!engine) throw CardBuildError("the message yields no card engine");
  LogUtil::waring(kTag,
                  "buildEngine::init wholeContent=" + std::to_string(engine->wholeContent.size()));
  engine->updateContent(dynamicContent, contentsImpl);
  LogUtil::waring(kTag, "buildEngine::after update personalContent wholeContent=" +
                            std::to_string(engine->wholeContent.size()));
  return engine;
}

std::shared_ptr<DynamicCardEngine> DynamicCardEngine::findEngineFromTemplate(
    const std::string& templateXml, const std::string& engineName,
    const std::string& engineVersion) {
  if (templateXml.empty()) {
    LogUtil::error(kTag, "findEngineFromTemplate::strTemplate is null");
    return nullptr;
  }
  MsgParser parser;
  parser.parseEnginesFromTemplate(templateXml);
  std::map<std::string, std::shared_ptr<DynamicCardEngine>> candidates;
  std::string names;
  for (const auto& e : parser.engines) {
    auto card = std::dynamic_pointer_cast<DynamicCardEngine>(e);
    if (!card || card->type != "vcengine") continue;
    candidates[engineName + card->version] = card;
    names += (names.empty() ? "" : ",") + card->name.value_or("") + card->version;
  }
  const std::string target = engineName + engineVersion;
  LogUtil::waring(kTag, "findEngineFromTemplate::engineMap=[" + names + "],targetRes=" + target);
  auto found = candidates.find(target);
  if (found != candidates.end()) return found->second;
  const int64_t requested = IDCAbilityNumColorParser::parseInt(engineVersion);
  for (int64_t v = 42; v > requested; --v) {
    found = candidates.find(engineName + std::to_string(v));
    if (found != candidates.end()) return found->second;
  }
  LogUtil::error(kTag + std::string("[DC_PARSE_ENGINE]"),
                 "unknown engine:" + engineName + "-" + engineVersion);
  return nullptr;
}

std::shared_ptr<DCWidget> DynamicCardEngine::getWidget(const std::string& id) const {
  if (auto found = viewMap.find(id); found != viewMap.end()) return found->second;
  if (!rootGroup) return nullptr;
  if (rootGroup->key == id) return rootGroup;
  return rootGroup->findChildWidgetByViewId(id);
}

std::shared_ptr<DCEvent> DynamicCardEngine::getEvent(const std::string& id) const {
  if (!eventMap) return nullptr;
  auto found = eventMap->find(id);
  return found == eventMap->end() ? nullptr : found->second;
}

std::shared_ptr<DCDifferedAttrBasis> DynamicCardEngine::getMsgMenu(const std::string& key) const {
  if (!msgMenus) return nullptr;
  for (const auto& menu : *msgMenus) {
    if (menu->key == key) return menu;
  }
  return nullptr;
}

std::string DynamicCardEngine::getEngineDescription() const {
  // The text reaches the view's accessibility description: the token, which
  // acts for the user on the card's service, shows only as present or absent.
  const auto token = getTagValue("interactivity_token");
  return "cardId=" + getTagValue("card_id").value_or("null") +
         ",token=" + (token ? maskedSecret(*token) : "null");
}

void DynamicCardEngine::innerParseEngine(const CardXmlNode& engineElement) {
  if (auto layout = engineElement.firstChildElement("layout")) {
    layoutWidgets = layoutParser().parseXml(*layout, true);
    rootGroup = std::dynamic_pointer_cast<DCWidgetGroup>(layoutWidgets->front());
    if (!rootGroup) throw CardParseError("layout root is not a group");
    mediaItems.push_back(rootGroup);
  }
  if (auto views = engineElement.firstChildElement("views")) {
    for (const auto& view : WidgetParser().parseXml(*views, layoutParser())) {
      std::shared_ptr<DCWidgetForward> forward;
      if (layoutWidgets && view->key) {
        for (const auto& w : *layoutWidgets) {
          auto f = std::dynamic_pointer_cast<DCWidgetForward>(w);
          if (f && f->_viewId == *view->key) {
            forward = f;
            break;
          }
        }
      }
      if (forward) {
        forward->setForwardWidget(view);
      } else if (view->key) {
        viewMap[*view->key] = view;
      }
    }
  }
  if (auto events = engineElement.firstChildElement("events")) {
    eventMap.emplace();
    for (const auto& event : EventParser().parseXml(*events)) {
      if (!event->key) continue;
      (*eventMap)[*event->key] = event;
      if (!layoutWidgets) continue;
      // The first forward that names this event links to it.
      bool linked = false;
      for (const auto& w : *layoutWidgets) {
        for (const auto& [name, entry] : w->eventMap()) {
          if (entry && entry->key == event->key) {
            if (auto* f = dynamic_cast<DCEventForward*>(entry.get())) f->forwardedEvent = event;
            linked = true;
            break;
          }
        }
        if (linked) break;
      }
    }
  }
  if (auto menu = engineElement.firstChildElement("msg_menu")) {
    if (IDCAbilityNumColorParser::parseBool(menu->attribute("show_menus").value_or("true"))) {
      msgMenus = MsgMenuParser().parseXml(*menu);
    } else {
      msgMenus.reset();
    }
  } else {
    msgMenus.emplace();
  }
  if (auto differs = engineElement.firstChildElement("differs")) {
    for (const auto& child : differs->childElements()) {
      for (const auto& differ : DifferParser().parseXml(*child)) {
        for (const auto& [id, set] : differ->diffBasicMap) {
          if (auto widget = getWidget(id)) {
            widget->addDifferBasic(differ->diffKey, *set);
          } else if (auto event = getEvent(id)) {
            event->addDifferBasic(differ->diffKey, *set);
          } else if (auto menuEntry = getMsgMenu(id)) {
            menuEntry->addDifferBasic(differ->diffKey, *set);
          }
        }
      }
    }
  }
  if (auto contents = engineElement.firstChildElement("contents")) {
    templateContents.emplace();
    for (const auto& item : ContentsParser().parseXml(*contents)) {
      if (item->key) (*templateContents)[*item->key] = item;
    }
  }
  rebuildWholeContent();
}

void DynamicCardEngine::putContents(const std::vector<std::shared_ptr<MediaItem>>& items,
                                    DCContentMap& layer) {
  for (const auto& item : items) {
    auto content = std::dynamic_pointer_cast<DCContent>(item);
    if (content && content->key) layer[*content->key] = content;
  }
}

void DynamicCardEngine::rebuildWholeContent() {
  wholeContent.clear();
  auto add = [this](const DCContentMap& layer) {
    for (const auto& [k, v] : layer) wholeContent[k] = v;
  };
  if (templateContents) add(*templateContents);
  add(realContents);
  add(dynamicContents);
  add(initPersonalContents);
  add(personalContents);
  add(temporaryContents);
}

void DynamicCardEngine::addRealMediaItems(const std::vector<std::shared_ptr<MediaItem>>& items) {
  putContents(items, realContents);
  rebuildWholeContent();
}

void DynamicCardEngine::overrideContents(const std::vector<DCContentPtr>& items,
                                         DCContentMap& layer) {
  layer.clear();
  for (const auto& item : items) {
    if (item && item->key) layer[*item->key] = item;
  }
  rebuildWholeContent();
}

void DynamicCardEngine::addPersonalMediaItems(
    const std::vector<std::shared_ptr<MediaItem>>& items) {
  LogUtil::waring(kTag, "addPersonalMediaItems " + std::to_string(items.size()));
  initPersonalContents.clear();
  putContents(items, initPersonalContents);
  rebuildWholeContent();
}

void DynamicCardEngine::addTags(const std::vector<Tag>& newTags) {
  tags = newTags;
  if (!dynamicContentTuple) dynamicContentTuple = createDynamicContentsFromMsgEngine(*this);
}

void DynamicCardEngine::addTemporaryContents(const DCContentMap& contents, bool showThinking) {
  temporaryContents.clear();
  if (!showThinking) {
    for (const auto& [k, text] : {std::pair<const char*, const char*>{"status_info_1_install", "0"},
                                  {"think_arrow_img", "ast/arrow_down.png"}}) {
      auto item = std::make_shared<TextItem>(std::string(k));
      item->content = text;
      temporaryContents[k] = item;
    }
  }
  for (const auto& [k, v] : contents) temporaryContents[k] = v;
  rebuildWholeContent();
}

void DynamicCardEngine::updateDynamicContents(const DynamicContentTuple& tuple) {
  if (dynamicContentTuple && dynamicContentTuple->version >= tuple.version) return;
  dynamicContentTuple = tuple;
  dynamicContents.clear();
}

std::optional<std::string> DynamicCardEngine::queryTargetPersonalContent(const std::string& cardId,
                                                                         const std::string& key,
                                                                         const json& dynamicContent,
                                                                         const std::string& token) {
  if (!dynamicContent.is_object()) return std::nullopt;
  auto found = dynamicContent.find(key);
  if (found == dynamicContent.end()) return std::nullopt;
  auto textOf = [](const json& v) {
    return v.is_string() ? v.get<std::string>() : bounded_json::dump(v);
  };
  if (found->is_object()) {
    for (const std::string* k : {&cardId, &token}) {
      auto entry = found->find(*k);
      if (entry != found->end() && !entry->is_null()) {
        const std::string text = textOf(*entry);
        if (!text.empty()) return text;
      }
    }
  }
  if (found->is_string()) return found->get<std::string>();
  return std::nullopt;
}

namespace {

std::vector<std::shared_ptr<MediaItem>> parseForm(const std::string& xml, bool dataLoad) {
  const auto document = parseCardXml(xml);
  MsgParser parser;
  if (dataLoad) {
    if (auto result = document->firstChildElement("result")) return parser.parseContents(*result);
    LogUtil::waring(kTag, "dataLoad rootNode is null");
  }
  return parser.parseContents(*document);
}

std::vector<DCContentPtr> contentsOf(const std::vector<std::shared_ptr<MediaItem>>& items) {
  std::vector<DCContentPtr> out;
  for (const auto& item : items) {
    if (auto content = std::dynamic_pointer_cast<DCContent>(item)) out.push_back(content);
  }
  return out;
}

}  // namespace

bool DynamicCardEngine::parsePersonalContentChangedNotify(const std::optional<std::string>& xml) {
  const std::string cardId = getTagValue("card_id").value_or("");
  if (!xml || xml->empty()) {
    LogUtil::waring(kTag, "cardId=" + cardId + ",parsePersonalContentChangedNotify is null");
    return false;
  }
  const auto document = parseCardXml(*xml);
  MsgParser parser;
  std::vector<std::shared_ptr<MediaItem>> items;
  if (auto result = document->firstChildElement("result")) {
    auto data = result->firstChildElement("data");
    if (!result->hasAttribute("success") || !data) {
      LogUtil::waring(kTag,
                      "cardId=" + cardId + ",personal content change without success or data");
      return false;
    }
    items = parser.parseContents(*data);
  } else {
    items = parser.parseContents(*document);
  }
  overrideContents(contentsOf(items), personalContents);
  return true;
}

void DynamicCardEngine::updateContent(
    const json& dynamicContent, const std::optional<std::vector<DCContentPtr>>& contentsImpl) {
  const std::string cardId = getTagValue("card_id").value_or("");
  const std::string token = getTagValue("interactivity_token").value_or("");
  const json content = dynamicContent.is_object() ? dynamicContent : json::object();
  auto textUnder = [&](const char* key) -> std::optional<std::string> {
    auto found = content.find(key);
    if (found == content.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw CardContentError(std::string("\"") + key + "\" is not a text");
    return found->get<std::string>();
  };

  const auto dataLoad = queryTargetPersonalContent(cardId, "data_load", content, token);
  if (!dataLoad || dataLoad->empty()) {
    LogUtil::waring(kTag, "cardId=" + cardId + ",_updateDataLoad::xml is empty");
  } else {
    LogUtil::waring(kTag, "cardId=" + cardId + ",dataLoad=" + *dataLoad);
    overrideContents(contentsOf(parseForm(*dataLoad, true)), personalContents);
  }
  if (auto tuple = createDynamicContentsFromMsgEngine(*this)) updateDynamicContents(*tuple);
  if (auto xml = textUnder("dynamic_content"); xml && !xml->empty()) {
    overrideContents(contentsOf(parseForm(*xml, false)), dynamicContents);
  }
  if (auto xml = textUnder("dynamic_content_changed_notify"); xml && !xml->empty()) {
    LogUtil::waring(kTag, "dynamic_content_changed_notify=" + *xml);
    overrideContents(contentsOf(parseForm(*xml, false)), dynamicContents);
  }
  if (contentsImpl && !contentsImpl->empty()) overrideContents(*contentsImpl, personalContents);
  if (auto xml = queryTargetPersonalContent(cardId, "personal_msg_content", content, token);
      xml && !xml->empty()) {
    overrideContents(contentsOf(parseForm(*xml, false)), personalContents);
  }
  parsePersonalContentChangedNotify(
      queryTargetPersonalContent(cardId, "personal_msg_content_changed", content, token));
  rebuildWholeContent();
}

std::optional<DynamicContentTuple> createDynamicContentsFromMsgEngine(const MsgEngine& engine) {
  const auto contentId = engine.getTagValue("content_id");
  const auto agentId = engine.getTagValue("agent_id");
  const auto version = engine.getTagValue("version");
  const auto type = engine.getTagValue("type");
  if (!contentId || !agentId || !version || !type) return std::nullopt;
  return DynamicContentTuple{*contentId, IDCAbilityNumColorParser::parseInt(type),
                             IDCAbilityNumColorParser::parseInt(version),
                             IDCAbilityNumColorParser::parseInt(agentId)};
}
