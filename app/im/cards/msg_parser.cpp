/*
 * Turns a card message and its template into one engine. The message is walked in document order,
 * filling the parser's lists of items, personal items, tags and fallback texts, while the template
 * yields the candidate engines. The message's items are then merged into those engines, and the
 * first with a supported version is returned; if there is none, the fallback texts and link are
 * joined into a plain-text engine. The order of the message's elements matters, because personal
 * items and tags reach only engines that exist when the walk meets them.
 */
#include "app/im/cards/msg_parser.h"

#include <algorithm>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/services/log_util.h"

namespace {

// Without an imid the result is empty, which the caller treats as matching no personal part.
std::string currentUserId() {
  const auto user = cardCurrentUser()();
  return user.imid ? std::to_string(*user.imid) : "";
}

// Compares whole parts between commas, so "12,345" contains "345" but not "34". For "345" the
// first round compares "12", then start moves to 3 and the rest of the text is the last part.
// Spaces around a comma are not trimmed.
bool containsId(const std::string& list, const std::string& id) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    if (list.substr(start, comma == std::string::npos ? comma : comma - start) == id) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

// The single selector carries the link target, which createCompatibleEngine reads back through
// getSelector.
std::shared_ptr<UrlItem> fallbackUrl(const CardXmlNode& element) {
  auto item = std::make_shared<UrlItem>(element.attribute("id"));
  item->title = element.attribute("c");
  Selector s;
  s.mPlatform = 8;
  s.mRef = element.attribute("ref");
  item->mSelectors.push_back(s);
  return item;
}

bool isWhiteSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// The code point of the UTF-8 sequence at `at` and its length; 0 for a broken one.
size_t codePointAt(const std::string& text, size_t at, uint32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
  // Checked before the loop so that a sequence cut off by the end of the text is not read past it.
  if (!length || at + length > text.size()) return 0;
  // The mask keeps the payload bits of the lead byte. For E3 80 80 the length is 3 and the mask
  // 0x0F, leaving 3; two rounds of six more bits give 0x3000, the ideographic space.
  c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return length;
}

// The text without the white space (of every kind: a non-breaking or
// ideographic space, a byte-order mark too) at its two ends.
std::string trimmedOfWhiteSpace(const std::string& text) {
  size_t begin = 0;
  uint32_t c = 0;
  // A broken sequence has length 0, which ends the trimming and stays in the text.
  for (size_t n; begin < text.size() && (n = codePointAt(text, begin, c)) && isWhiteSpace(c);)
    begin += n;
  size_t end = text.size();
  while (end > begin) {
    // UTF-8 can't be decoded backwards, so this steps over continuation bytes to the likely lead
    // byte, but not before begin.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The decoded length has to end exactly at end; otherwise stray continuation bytes would be
    // cut off along with a space before them.
    if (codePointAt(text, start, c) != end - start || !isWhiteSpace(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

// Chooses the item class by element name. An unknown name gives null, which the callers in this
// class skip, so new element kinds don't fail the parse; an "at" without uid does throw.
std::shared_ptr<MediaItem> MsgParser::parseMediaItem(const CardXmlNode& element) {
  const std::string& name = element.name;
  if (name == "text" || name == "phone") return TextItem::fromXml(element);
  if (name == "url") return UrlItem::fromXml(element);
  if (name == "img") return ImageItem::fromXml(element);
  if (name == "at") {
    if (!element.attribute("uid")) throw CardContentError("at without uid");
    return std::make_shared<AtItem>(element.attribute("id"));
  }
  if (name == "atall") return std::make_shared<AtAllItem>(element.attribute("id"));
  if (name == "app_info") {
    auto item = std::make_shared<AppInfoItem>(element.attribute("id"));
    // The item supplies its attribute names by position: 0 is the app id, 1 the name and 2 the
    // robot uid. A missing or empty number leaves the member at its default.
    const auto& names = item->attrNames;
    item->name = element.attribute(names[1]);
    if (auto v = element.attribute(names[0]); v && !v->empty())
      item->mAppId = IDCAbilityNumColorParser::parseInt(v);
    if (auto v = element.attribute(names[2]); v && !v->empty())
      item->mRobotUid = IDCAbilityNumColorParser::parseInt(v);
    return item;
  }
  if (name == "func_info") {
    auto item = std::make_shared<FuncInfoItem>(element.attribute("id"));
    const auto& names = item->attrNames;
    item->name = element.attribute(names[1]);
    if (auto v = element.attribute(names[0])) item->mFuncId = IDCAbilityNumColorParser::parseInt(v);
    item->mFuncEn = element.attribute(names[2]);
    return item;
  }
  if (name == "label") {
    auto item = std::make_shared<LabelItem>(element.attribute("id"));
    item->mContent = element.attribute("c");
    item->mEn = element.attribute("en");
    return item;
  }
  if (name == "person") return PersonItem::fromXml(element);
  if (name == "array" || name == "custom") {
    std::shared_ptr<ArrayItem> array = name == "array"
                                           ? std::make_shared<ArrayItem>(element.attribute("id"))
                                           : std::make_shared<CustomItem>(element.attribute("id"));
    for (const auto& child : element.childElements()) {
      MsgParser nested;
      // Children that are not DCContent, or that give null, are dropped, so the array may hold
      // fewer items than the element has children.
      if (auto item = std::dynamic_pointer_cast<DCContent>(nested.parseMediaItem(*child))) {
        array->items.push_back(item);
      }
    }
    return array;
  }
  if (name == "biz_data") return BizDataItem::fromXml(element);
  if (name == "mix_data") return MixDataItem::createMediaItemFromParser(element);
  return nullptr;
}

std::vector<std::shared_ptr<MediaItem>> MsgParser::parseContents(const CardXmlNode& node) {
  LogUtil::waring("MsgParser", "parseContents: " + node.toXmlString());
  const auto children = node.childElements();
  LogUtil::waring("MsgParser",
                  "parseContents parser.childElements.length: " + std::to_string(children.size()));
  static const char* const containers[] = {
      "contents", "personal_msg_content_changed", "init_personal_msg_content", "data",
      "item",     "dynamic_content_changed"};
  std::vector<std::shared_ptr<MediaItem>> out;
  for (const auto& child : children) {
    if (std::none_of(std::begin(containers), std::end(containers),
                     [&](const char* c) { return child->name == c; })) {
      continue;
    }
    // Items are taken only from direct children of a container; a container inside another is
    // handed to parseMediaItem like any other element.
    for (const auto& element : child->childElements()) {
      if (auto item = parseMediaItem(*element)) out.push_back(item);
    }
  }
  return out;
}

// The first fallback text decides how the rest are treated. While the list is empty, a text
// outside the card part is accepted with any cfn, but one inside it needs "8" or "14", or else
// stop is set and the whole parse yields null. Once the list has an item, only texts with cfn
// "999" are added and the others are ignored without stopping.
void MsgParser::takeFallbackText(const CardXmlNode& element, bool cardPart, bool& stop) {
  const auto cfn = element.attribute("cfn");
  if (!compatibleItems.empty()) {
    if (cfn != std::optional<std::string>("999")) return;
    auto item = TextItem::fromXml(element);
    compatibleItems.push_back(item);
    return;
  }
  if (cardPart && cfn != std::optional<std::string>("8") &&
      cfn != std::optional<std::string>("14")) {
    stop = true;
    return;
  }
  auto item = TextItem::fromXml(element);
  item->apns = element.attribute("apns");
  compatibleItems.push_back(item);
}

void MsgParser::parseEngines(const std::string& templateXml, bool fromTemplate) {
  std::string text = trimmedOfWhiteSpace(templateXml);
  // Line breaks go from the whole text, inside attribute values too, before the XML is parsed.
  text.erase(
      std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }),
      text.end());
  if (text.empty()) return;
  const auto document = parseCardXml(text);
  const auto root = document->firstChildElement();
  if (!root) return;
  // Loading from a template replaces the engines, whereas the message parse appends to a list it
  // has already cleared.
  if (fromTemplate) engines.clear();
  for (const auto& element : root->childElements("engine")) {
    auto name = element->attribute("n");
    auto version = element->attribute("v");
    std::string type = "vcengine";
    // The two callers differ in strictness: a template load takes the type from "t" and fills
    // missing attributes with empty texts, while a message parse keeps "vcengine" and throws when
    // n or v is absent. Either way version is set before it is dereferenced below.
    if (fromTemplate) {
      type = element->attribute("t").value_or("");
      if (!name) name = "";
      if (!version) version = "";
    } else if (!name || !version) {
      throw CardParseError("engine without n or v");
    }
    auto engine = std::make_shared<DynamicCardEngine>(type, name, *version);
    engine->innerParseEngine(*element);
    engines.push_back(engine);
  }
}

void MsgParser::parseEnginesFromTemplate(const std::string& templateXml) {
  parseEngines(templateXml, true);
}

// Joins the fallback items in order into one text. With a text "See " and a url titled "docs",
// built becomes "See docs" and linkStart is 4, a byte offset rather than a character count.
std::shared_ptr<MsgEngine> MsgParser::createCompatibleEngine() const {
  auto engine = std::make_shared<LinearMsgEngine>();
  if (!compatibleItems.empty()) {
    if (auto* text = dynamic_cast<TextItem*>(compatibleItems.front().get()); text && text->apns) {
      engine->apns = text->apns;
    }
  }
  std::string built;
  std::optional<size_t> linkStart;
  std::string linkUrl;
  for (const auto& item : compatibleItems) {
    if (auto* text = dynamic_cast<TextItem*>(item.get())) {
      const std::string en = text->getEn();
      built += !en.empty() && cardUiIsEnglish()() ? en : text->content;
    } else if (auto* url = dynamic_cast<UrlItem*>(item.get())) {
      // Only the first url becomes the link; later ones add neither title nor target.
      if (linkStart) continue;
      linkStart = built.size();
      built += url->title.value_or("");
      const Selector* s = url->getSelector();
      if (!s) throw CardParseError("fallback url without selector");
      linkUrl = s->mRef.value_or("");
    }
  }
  // Without a target the url's title still shows, as part of a plain text item.
  if (linkStart && !linkUrl.empty()) {
    auto item = std::make_shared<SpannableTextItem>();
    item->content = built;
    item->linkStart = *linkStart;
    item->linkUrl = linkUrl;
    engine->mediaItems.push_back(item);
  } else {
    auto item = std::make_shared<TextItem>();
    item->content = built;
    engine->mediaItems.push_back(item);
  }
  return engine;
}

std::shared_ptr<MsgEngine> MsgParser::parseMsgEngineWithBuildInFlag(
    const std::string& msgXml, const std::string& templateXml) {
  if (msgXml.empty()) return nullptr;
  const auto document = parseCardXml(msgXml);
  const auto msg = document->firstChildElement("msg");
  // The card may sit inside msg or stand at the top of the document.
  CardXmlElement card = msg ? msg->firstChildElement("dynamic_card") : nullptr;
  if (!card) card = document->firstChildElement("dynamic_card");
  mediaItems.clear();
  engines.clear();
  tags.reset();

  // Runs before the card part is walked, so a text found here already fills compatibleItems and a
  // card text with another cfn can no longer stop the parse.
  if (msg) {
    for (const auto& element : msg->childElements()) {
      bool stop = false;
      if (element->name == "text") {
        takeFallbackText(*element, false, stop);
      } else if (element->name == "url" &&
                 element->attribute("cfn") == std::optional<std::string>("999")) {
        compatibleItems.push_back(fallbackUrl(*element));
      }
    }
  }

  // The card part: the dynamic_card element, else the first child node of
  // msg. That node may be white space, whose walk finds nothing: the service
  // sends the card's text element right after "<msg>".
  CardXmlElement walkRoot = card;
  if (!walkRoot && msg && !msg->children.empty()) walkRoot = msg->children.front();
  if (!walkRoot && !msg) walkRoot = document;
  bool enginesParsed = false;
  if (walkRoot) {
    for (const auto& element : walkRoot->childElements()) {
      const std::string& name = element->name;
      if (name == "contents") {
        for (const auto& child : element->childElements()) {
          if (auto item = parseMediaItem(*child)) mediaItems.push_back(item);
        }
      } else if (name == "init_personal_msg_content") {
        personalItems.emplace();
        const std::string me = currentUserId();
        for (const auto& personal : element->childElements("personal_msg_content")) {
          const auto imids = personal->attribute("imids");
          // A personal part counts only when its imids list names the current user.
          if (!imids || me.empty() || !containsId(*imids, me)) continue;
          for (const auto& child : personal->childElements()) {
            auto item = parseMediaItem(*child);
            if (!item || !item->key) continue;
            auto same = std::find_if(personalItems->begin(), personalItems->end(),
                                     [&](const auto& entry) { return entry.first == *item->key; });
            if (same != personalItems->end()) {
              // A later item with the same key replaces the earlier one but keeps its place in the
              // order.
              same->second = item;
            } else {
              personalItems->emplace_back(*item->key, item);
            }
          }
        }
        std::vector<std::shared_ptr<MediaItem>> values;
        for (const auto& entry : *personalItems) values.push_back(entry.second);
        // Reaches only engines parsed so far, so an "engines" element has to come before this one
        // in the walk.
        for (auto& engine : engines) {
          if (auto* card = dynamic_cast<DynamicCardEngine*>(engine.get()))
            card->addPersonalMediaItems(values);
        }
      } else if (name == "engines") {
        // The element serves as a marker: the engines come from templateXml, not from its
        // children.
        parseEngines(templateXml, false);
        enginesParsed = true;
      } else if (name == "tags") {
        tags.emplace();
        for (const auto& tag : element->childElements()) {
          const auto tagName = tag->attribute("name");
          const auto value = tag->attribute("value");
          if (!tagName || !value) throw CardParseError("tag without name or value");
          tags->push_back(Tag{*tagName, *value});
        }
        // Only the engine parsed last receives the tags.
        if (!engines.empty()) engines.back()->addTags(*tags);
      } else if (name == "text") {
        bool stop = false;
        takeFallbackText(*element, true, stop);
        if (stop) return nullptr;
      } else if (name == "url" && element->attribute("cfn") == std::optional<std::string>("999")) {
        compatibleItems.push_back(fallbackUrl(*element));
      }
    }
  }
  // A message without an "engines" element still gets the template's engines, but after the walk.
  if (!enginesParsed) parseEngines(templateXml, false);
  // Merging waits until here because contents and engines may come in either order.
  for (auto& engine : engines) engine->addRealMediaItems(mediaItems);
  // Template order is the priority: the first engine with a supported version wins and later ones
  // are not tried. Its push text is overridden only when the first fallback item is a text with
  // apns.
  for (auto& engine : engines) {
    if (!engine->supportedVersion()) continue;
    engine->removeUnsupportedItem();
    if (!compatibleItems.empty()) {
      if (auto* text = dynamic_cast<TextItem*>(compatibleItems.front().get()); text && text->apns) {
        engine->apns = text->apns;
      }
    }
    return engine;
  }
  return createCompatibleEngine();
}
