/*
 * Builds card content items from message XML elements or JSON content maps and answers for their
 * texts, links, names and files. Strict JSON readers throw CardContentError for a value of the
 * wrong type; lenient ones convert through ConvertUtils. Mixed data from either source ends in
 * mixDataOfType, which picks the class by the "type" value, stores the raw text and lets the item
 * fill itself. Array items send their entries to DCWorkflowCardItem::parseMediaItem, so contents
 * can nest. The current user and the interface language come from two replaceable functions shared
 * by the whole process.
 */
#include "app/im/cards/card_content_items.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cctype>

#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/card_json.h"
#include "app/im/cards/dc_cloud_file_manager.h"
#include "app/im/cards/dc_workflow_card_item.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/table_item.h"
#include "app/services/convert_utils.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

// Strict: an absent key gives nothing, but the number 5 throws here and is not turned into "5".
std::optional<std::string> text(const json& object, const char* key) {
  const json* value = jsonMember(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw CardContentError(std::string("\"") + key + "\" is not a text");
  return value->get<std::string>();
}

// A real such as 3.0 throws too, since the JSON library keeps integers and reals as separate
// number types.
std::optional<int64_t> integer(const json& object, const char* key) {
  const json* value = jsonMember(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number_integer()) {
    throw CardContentError(std::string("\"") + key + "\" is not an integer");
  }
  return value->get<int64_t>();
}

std::optional<bool> truth(const json& object, const char* key) {
  const json* value = jsonMember(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) throw CardContentError(std::string("\"") + key + "\" is not a bool");
  return value->get<bool>();
}

// Hands back a pointer, not a copy: a caller that keeps the value copies it, as RichTextItem does
// with "hover_data".
const json* map(const json& object, const char* key) {
  const json* value = jsonMember(object, key);
  if (value && !value->is_object()) {
    throw CardContentError(std::string("\"") + key + "\" is not a map");
  }
  return value;
}

// The fallbacks passed in repeat the initial colours of the header's fields without the alpha
// byte, "#3377FF" for 0xFF3377FF, so the two must be changed together.
uint32_t colorOr(const std::optional<std::string>& value, const char* fallback) {
  return IDCAbilityNumColorParser::parseColorWithDefault(value, fallback);
}

// JSON values of the content maps, converted as the host's values are: a
// value of another type becomes the field's type when its text allows.
std::optional<std::string> lenientText(const json& object, const char* key) {
  return ConvertUtils::memberAsT<std::string>(object, key);
}

std::optional<int64_t> lenientInteger(const json& object, const char* key) {
  return ConvertUtils::memberAsT<int64_t>(object, key);
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The cast relies on DCFileTransferStatus running from 0 to 9 in declaration order: 5 gives done,
// while -1 and 10 give notStarted. A new enum member needs the upper bound moved as well.
DCFileTransferStatus statusOf(int64_t number) {
  if (number < 0 || number > 9) return DCFileTransferStatus::notStarted;
  return static_cast<DCFileTransferStatus>(number);
}

}  // namespace

// Returns a reference to a function-local static, so assigning to the result replaces the source
// for all callers. The default user has no ids, so until then no person is taken for the current
// user.
std::function<CardUser()>& cardCurrentUser() {
  static std::function<CardUser()> source = [] { return CardUser{}; };
  return source;
}

// Until a source is set the interface counts as not English, and texts answer with their main
// content.
std::function<bool()>& cardUiIsEnglish() {
  static std::function<bool()> source = [] { return false; };
  return source;
}

std::shared_ptr<TextItem> TextItem::fromXml(const CardXmlNode& element) {
  auto item = std::make_shared<TextItem>(element.attribute("id"));
  item->content = element.attribute("c").value_or("");
  item->en = element.attribute("en");
  return item;
}

// Reads no English text from JSON, so such an item answers with content in either interface
// language.
std::shared_ptr<TextItem> TextItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<TextItem>(key);
  item->content = lenientText(map, "content").value_or("");
  return item;
}

// Uses getEn() just as equals does, so an unset and an empty English text hash alike; items that
// compare equal must keep equal hashes.
size_t TextItem::hash() const {
  return std::hash<std::optional<std::string>>{}(key) ^ std::hash<std::string>{}(content) ^
         std::hash<std::string>{}(getEn());
}

// The cast also accepts subclasses, so a SpannableTextItem can equal a plain TextItem; its link
// takes no part.
bool TextItem::equals(const MediaItem& other) const {
  const auto* text = dynamic_cast<const TextItem*>(&other);
  return text && key == text->key && content == text->content && getEn() == text->getEn();
}

// The first pair of parentheses fetches the stored function, the second runs it. An empty English
// text falls back on content even in an English interface.
std::optional<std::string> TextItem::getDCContent() const {
  if (en && !en->empty() && cardUiIsEnglish()()) return en;
  return content;
}

// Joins the platform names into a bit mask: ["Mac", "iOS"] gives 2 | 16 = 18, and other names add
// nothing. An absent list or one without a known name leaves 0, which fineSelectorOr accepts as
// the fallback.
Selector Selector::fromJson(const json& map) {
  Selector s;
  int64_t mask = 0;
  if (const json* platforms = jsonMember(map, "platforms"); platforms && platforms->is_array()) {
    for (const auto& p : *platforms) {
      if (p.is_null()) continue;
      // An entry that is not a text is compared by its JSON form, which equals none of the names,
      // so it adds no bit.
      const std::string name = lower(p.is_string() ? p.get<std::string>() : bounded_json::dump(p));
      if (name == "android")
        mask |= 8;
      else if (name == "ios")
        mask |= 16;
      else if (name == "windows")
        mask |= 1;
      else if (name == "mac")
        mask |= 2;
    }
  }
  s.mPlatform = mask;
  // Compared in lower case and reduced to a one-letter code; any other value, or none, gives "N".
  // UrlItem::fromXml instead keeps the attribute as written.
  const std::string openType = lower(lenientText(map, "open_type").value_or(""));
  s.mOpenType = openType == "app_container"  ? "A"
                : openType == "side_bar"     ? "S"
                : openType == "bottom_sheet" ? "B"
                                             : "N";
  s.mRef = lenientText(map, "url");
  return s;
}

std::shared_ptr<UrlItem> UrlItem::fromXml(const CardXmlNode& element) {
  auto item = std::make_shared<UrlItem>(element.attribute("id"));
  item->title = element.attribute("c");
  for (const auto& child : element.childElements()) {
    Selector s;
    // Without a platform the mask stays unset, which is not the same as 0: neither search below
    // accepts it, so such a selector is used only when it is the sole one.
    if (auto platform = child->attribute("platform"); platform && !platform->empty()) {
      s.mPlatform = IDCAbilityNumColorParser::parseInt(platform);
    }
    s.mRef = child->attribute("ref");
    s.mOpenType = child->attribute("open_type");
    item->mSelectors.push_back(s);
    // Goes through back() because the list already holds its own copy of s; setting the flag on s
    // here would be lost.
    if (child->firstChildElement("app_container")) item->mSelectors.back().mAppContainer = true;
  }
  return item;
}

std::shared_ptr<UrlItem> UrlItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<UrlItem>(key);
  item->title = lenientText(map, "title").value_or("");
  if (const json* selectors = jsonMember(map, "selectors"); selectors && selectors->is_array()) {
    for (const auto& entry : *selectors) {
      if (entry.is_null()) continue;
      // An entry that is not a map still becomes a selector, read from {}: mask 0, open type "N"
      // and no ref. It counts towards the list size that getSelector tests; null entries do not.
      item->mSelectors.push_back(Selector::fromJson(entry.is_object() ? entry : json::object()));
    }
  }
  item->url = lenientText(map, "url").value_or("");
  return item;
}

// Takes the first selector whose mask has bit 2: for 18, 18 & 2 is 2 and it matches; for 16 the
// result is 0 and it does not.
const Selector* UrlItem::fineSelectorAnd() const {
  for (const auto& s : mSelectors) {
    if (s.mPlatform && (*s.mPlatform & 2)) return &s;
  }
  return nullptr;
}

// Only an explicit mask of 0 matches here; an unset mask is passed over.
const Selector* UrlItem::fineSelectorOr() const {
  for (const auto& s : mSelectors) {
    if (s.mPlatform && *s.mPlatform == 0) return &s;
  }
  return nullptr;
}

// A single selector is used whatever its mask. Among several, a match on bit 2 goes before a mask
// of 0, wherever they stand: masks 8, 0, 2 give the third, and 8, 16 give none. The pointer leads
// into mSelectors, so it must not be kept across a change to that list.
const Selector* UrlItem::getSelector() const {
  if (mSelectors.empty()) return nullptr;
  if (mSelectors.size() == 1) return &mSelectors.front();
  const Selector* chosen = fineSelectorAnd();
  if (!chosen) chosen = fineSelectorOr();
  if (chosen) {
    LogUtil::waring("UrlItem", "key=" + key.value_or("") +
                                   ",platform=" + std::to_string(chosen->mPlatform.value_or(0)) +
                                   ",ref=" + chosen->mRef.value_or(""));
  }
  return chosen;
}

// The item's own url serves only when no selector is chosen. A chosen selector without a ref gives
// nothing, even if url is set.
std::optional<std::string> UrlItem::getUrl() const {
  if (const Selector* s = getSelector()) return s->mRef;
  return url;
}

std::optional<std::string> UrlItem::getOpenType() const {
  if (const Selector* s = getSelector()) return s->mOpenType;
  return std::nullopt;
}

std::shared_ptr<PersonItem> PersonItem::fromXml(const CardXmlNode& element) {
  auto imid = element.attribute("imid");
  auto corp = element.attribute("corp_id");
  // Both ids are required in XML and checked before the item is made; fromJson leaves them unset
  // instead.
  if (!imid || !corp) throw CardContentError("person without imid or corp_id");
  auto item = std::make_shared<PersonItem>(element.attribute("id"));
  item->imid = IDCAbilityNumColorParser::parseInt(imid);
  item->corpId = IDCAbilityNumColorParser::parseInt(corp);
  item->uname = element.attribute("uname");
  item->staffName = element.attribute("staff_name");
  return item;
}

std::shared_ptr<PersonItem> PersonItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<PersonItem>(key);
  item->imid = lenientInteger(map, "imid");
  item->corpId = lenientInteger(map, "corp_id");
  item->uname = lenientText(map, "uname");
  item->staffName = lenientText(map, "staff_name");
  return item;
}

// The order of the tests counts: the current user reads "我" even though the corp matches too.
// Another person of the same corp shows the staff name, anyone else the uname. An id that is unset
// on either side never matches, and an unset name gives an empty text.
std::string PersonItem::getDisplayName() const {
  const CardUser user = cardCurrentUser()();
  if (imid && user.imid && *imid == *user.imid) return "我";
  if (user.corpId && corpId && *user.corpId == *corpId) return staffName.value_or("");
  return uname.value_or("");
}

std::optional<std::string> PersonItem::getStaffEmail() const {
  return cardCurrentUser()().staffEmail.value_or("");
}

std::string PersonItem::getStaffUserId() const {
  const std::string email = cardCurrentUser()().staffEmail.value_or("");
  const auto at = email.find('@');
  if (at != std::string::npos && at > 0) return email.substr(0, at);
  return staffName.value_or("");
}

std::shared_ptr<ImageItem> ImageItem::fromXml(const CardXmlNode& element) {
  auto item = std::make_shared<ImageItem>(element.attribute("id"));
  item->mMd5 = element.attribute("md5");
  item->mT = element.attribute("t");
  item->mN = element.attribute("n");
  item->mOMd5 = element.attribute("o_md5");
  // Parsed only when present, so an absent size stays unset and toString prints null for it.
  if (auto size = element.attribute("o_size"))
    item->mOSize = IDCAbilityNumColorParser::parseInt(size);
  item->mOt = element.attribute("o_t");
  item->mW = element.attribute("w");
  item->mH = element.attribute("h");
  item->mOw = element.attribute("o_w");
  item->mOh = element.attribute("o_h");
  item->mOUrl = element.attribute("o_url");
  item->mUrl = element.attribute("url");
  return item;
}

std::shared_ptr<ImageItem> ImageItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<ImageItem>(key);
  item->mUrl = lenientText(map, "url").value_or("");
  return item;
}

std::string ImageItem::toString() const {
  auto q = [](const std::optional<std::string>& v) { return "'" + v.value_or("null") + "'"; };
  return "ImageItem{mMd5=" + q(mMd5) + ", mT=" + q(mT) + ", mN=" + q(mN) + ", mOMd5=" + q(mOMd5) +
         ", mOSize=" + (mOSize ? std::to_string(*mOSize) : std::string("null")) +
         ", mOt=" + q(mOt) + ", mW=" + q(mW) + ", mH=" + q(mH) + ", mOw=" + q(mOw) +
         ", mOh=" + q(mOh) + ", mUrl=" + q(mUrl) + ", mOUrl=" + q(mOUrl) + "}";
}

// The url goes before the md5, and an empty text counts as absent for both. With neither, the
// answer is an empty text, never an unset value.
std::optional<std::string> ImageItem::getDCContent() const {
  if (mUrl && !mUrl->empty()) return mUrl;
  if (mMd5 && !mMd5->empty()) return mMd5;
  return std::string();
}

// Only the first child is looked at: a text gives the content, an element gives an empty text, and
// an element without children leaves content unset.
std::shared_ptr<BizDataItem> BizDataItem::fromXml(const CardXmlNode& element) {
  auto item = std::make_shared<BizDataItem>(element.attribute("id"));
  if (!element.children.empty()) {
    const auto& first = element.children.front();
    item->content = first->isElement() ? std::string() : first->text;
  }
  return item;
}

std::shared_ptr<BizDataItem> BizDataItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<BizDataItem>(key);
  const json* content = jsonMember(map, "content");
  // Leaves content unset, which getDCContent passes on as no value, unlike an empty text.
  if (!content) return item;
  // A map as its JSON encoding, any other value as its text form.
  item->content = content->is_string() ? content->get<std::string>() : bounded_json::dump(*content);
  return item;
}

namespace {

// Entries of a JSON array content, read as contents; a non-map entry reads as {}.
// Arrays nest as deep as the JSON that carries them, whose reader bounds it.
void fillFromJson(ArrayItem& array, const json& map) {
  // A value that is not a map leaves the array empty instead of failing. Entries for which
  // parseMediaItem gives no item are left out, so the array can be shorter than the map; the order
  // holds because json is the ordered kind.
  if (!map.is_object()) return;
  for (const auto& [entryKey, value] : map.items()) {
    if (auto item = DCWorkflowCardItem::parseMediaItem(entryKey, value.is_object() ? value : json::object())) {
      array.items.push_back(item);
    }
  }
}

}  // namespace

std::shared_ptr<ArrayItem> ArrayItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<ArrayItem>(key);
  fillFromJson(*item, map);
  return item;
}

std::shared_ptr<CustomItem> CustomItem::fromJson(const std::string& key, const json& map) {
  auto item = std::make_shared<CustomItem>(key);
  fillFromJson(*item, map);
  return item;
}

std::optional<std::string> ArrayItem::getDCContent() const {
  std::string out;
  for (const auto& item : items) {
    // A tag's value is its chip, not text: the array's text leaves it out,
    // at any depth, since a nested array leaves its own tags out too.
    if (!item || dynamic_cast<const TTagItem*>(item.get())) continue;
    out += item->getValue();
  }
  return out;
}

// Gives one text per item, tags included and "" for a null item, so positions match those in
// items.
std::vector<std::string> ArrayItem::getAnyValueList() const {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item ? item->getValue() : "");
  return out;
}

// Keeps text items and their subclasses only. A null entry fails the cast and drops out as well,
// so positions need not match those in items.
std::vector<std::string> ArrayItem::getAnyValueStringList() const {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (dynamic_cast<const TextItem*>(item.get())) out.push_back(item->getValue());
  }
  return out;
}

// An empty array answers with empty_ and keeps nothing, so items added afterwards still get their
// map. The first call with items fixes the result, and later calls do not look at items again, so
// complete the array before that. When keys repeat, the last item wins.
const std::map<std::string, DCContentPtr>& ArrayItem::toMap() {
  if (items.empty()) return empty_;
  if (!keyMap_) {
    // Built aside and moved in at the end: if an entry without a key throws, keyMap_ stays unset
    // and no partial map is kept.
    std::map<std::string, DCContentPtr> built;
    for (const auto& item : items) {
      if (!item || !item->key) throw CardContentError("array entry without key");
      built[*item->key] = item;
    }
    keyMap_ = std::move(built);
  }
  return *keyMap_;
}

void ArrayItem::addAll(const std::vector<DCContentPtr>& more) {
  items.insert(items.end(), more.begin(), more.end());
}

// Skips null items, items without a key and the key "cell_id" in any letter case. Values go out as
// texts, whatever the item's class; a repeated key keeps its first position and takes the last
// value.
json CustomItem::getCustomParams() const {
  json out = json::object();
  for (const auto& item : items) {
    if (!item || !item->key || lower(*item->key) == "cell_id") continue;
    out[*item->key] = item->getValue();
  }
  return out;
}

namespace {

// Tests the type before the key, then makes the item. The known table and the chain of branches
// must name the same types: one missing from the table never reaches its branch, and one missing
// from the chain ends as null. "dropDown" ends that way for JSON contents, as its branch also asks
// for fromXml.
std::shared_ptr<MixDataItem> mixDataOfType(const std::string& type,
                                           const std::optional<std::string>& id,
                                           const std::string& raw, const json& object,
                                           bool fromXml) {
  static const char* const known[] = {"ttag",  "t_at",  "person", "group",    "richtext",
                                      "count_down", "image", "table", "more", "file",
                                      "timer", "dropDown", "workflow-card"};
  if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return type == k; }))
    return nullptr;
  // Only a known kind needs its key: an unknown one is no item either way.
  if (!id) throw CardContentError("mix_data without id");
  const std::string& key = *id;
  std::shared_ptr<MixDataItem> item;
  if (type == "ttag")
    item = std::make_shared<TTagItem>(key);
  else if (type == "t_at")
    item = std::make_shared<TatItem>(key);
  else if (type == "person")
    item = std::make_shared<PersonItemNew>(key);
  else if (type == "group")
    item = std::make_shared<GroupItem>(key);
  else if (type == "richtext")
    item = std::make_shared<RichTextItem>(key);
  else if (type == "count_down")
    item = std::make_shared<CountDownItem>(key);
  else if (type == "image")
    item = std::make_shared<DCImageItem>(key);
  else if (type == "table")
    item = std::make_shared<TableItem>(key);
  else if (type == "more")
    item = std::make_shared<DCMoreItem>(key);
  else if (type == "file")
    item = std::make_shared<FilesItem>(key);
  else if (type == "timer")
    item = std::make_shared<TimerItem>(key);
  else if (type == "dropDown" && fromXml)
    item = std::make_shared<DropDownItem>(key);
  else if (type == "workflow-card")
    item = std::make_shared<DCWorkflowCardItem>(key);
  if (!item) return nullptr;
  // Set before the fill, so rawText is there while the item reads its object. A throw from
  // createFromJsonObj goes on to the caller and the half-filled item is dropped.
  item->rawText = raw;
  item->createFromJsonObj(object);
  return item;
}

}  // namespace

// An empty text or an absent "type" gives no item, while broken JSON, a JSON value that is not a
// map or a "type" that is not a text throws. The library's exception becomes a CardContentError,
// so callers meet one error type for bad content.
DCContentPtr MixDataItem::createMediaItemFromParser(const CardXmlNode& element) {
  const auto key = element.attribute("id");
  const std::string raw = element.innerText();
  if (raw.empty()) return nullptr;
  json object;
  try {
    object = bounded_json::parseOrThrow<json>(raw);
  } catch (const json::exception& e) {
    throw CardContentError(std::string("mix_data is not JSON: ") + e.what());
  }
  if (!object.is_object()) throw CardContentError("mix_data is not a JSON object");
  const auto type = text(object, "type");
  if (!type) return nullptr;
  return mixDataOfType(*type, key, raw, object, true);
}

// Milder than the XML way: a "content" that is absent or not a map reads as {}, whose missing type
// gives no item. The raw text is the content map encoded again, without the map around it.
DCContentPtr MixDataItem::createMediaItemFromJsonData(const std::string& key, const json& map) {
  const json* content = jsonMember(map, "content");
  const json object = content && content->is_object() ? *content : json::object();
  const auto type = lenientText(object, "type");
  if (!type) return nullptr;
  return mixDataOfType(*type, key, bounded_json::dump(object), object, false);
}

void TTagItem::createFromJsonObj(const json& object) {
  content = text(object, "content").value_or("");
  style = text(object, "style").value_or("default");
}

// An empty tag has no value at all, where the base class would answer with rawText.
std::optional<std::string> TTagItem::getDCContent() const {
  if (content.empty()) return std::nullopt;
  return content;
}

void TatItem::createFromJsonObj(const json& object) {
  const json* all = jsonMember(object, "atAll");
  // Both true and the integer 1 mean everyone; false, 2 and the text "1" do not. For everyone,
  // username and imid stay unread, so a wrong type there cannot throw.
  atAll = all && ((all->is_boolean() && all->get<bool>()) ||
                  (all->is_number_integer() && all->get<int64_t>() == 1));
  if (atAll) return;
  username = text(object, "username");
  imid = integer(object, "imid");
}

// Serves PersonItemNew and GroupItem alike. The id must come as a text: {"cid": "42"} is read,
// {"cid": 42} throws. A value that is not a map leaves the fields as they were.
void CharacterItem::createFromJsonObj(const json& object) {
  if (!object.is_object()) return;
  cid = IDCAbilityNumColorParser::parseInt(text(object, "cid"));
  name = text(object, "name");
  avatarMD5 = text(object, "avatarMD5");
}

void RichTextItem::createFromJsonObj(const json& object) {
  // The :: reaches the reader at the top of the file, since inside this class text names the
  // member.
  text = ::text(object, "text");
  const json* attr = jsonMember(object, "attr");
  // Required even for a text without any style; an empty map is enough, and then the colour falls
  // back and the flags are off.
  if (!attr || !attr->is_object()) throw CardContentError("richtext \"attr\" is not a map");
  color = colorOr(::text(*attr, "color"), "#3377FF");
  click = ::text(*attr, "click");
  clickData = ::text(*attr, "click_data");
  hover = ::text(*attr, "hover");
  if (const json* data = map(*attr, "hover_data")) hoverData = *data;
  // A flag is set by the text "1" alone; any other value, of any type, clears it.
  auto flag = [&](const char* name) {
    const json* value = jsonMember(*attr, name);
    return value && value->is_string() && value->get_ref<const std::string&>() == "1";
  };
  bold = flag("bold");
  italic = flag("italic");
  lineThrough = flag("line_through");
  underline = flag("underline");
}

// The times must be JSON texts but the display type an integer: "finish_time": 100 throws, and so
// does "display_type": "1".
void CountDownItem::createFromJsonObj(const json& object) {
  originalColor = colorOr(text(object, "original_color"), "#1C1D1F");
  finishTime = IDCAbilityNumColorParser::parseInt(text(object, "finish_time"));
  remindTime = IDCAbilityNumColorParser::parseInt(text(object, "remind_time"));
  remindColor = colorOr(text(object, "remind_color"), "#FF5040");
  displayType = integer(object, "display_type").value_or(0);
  LogUtil::waring("", "finish_time:" + std::to_string(finishTime) +
                          " remindTime:" + std::to_string(remindTime));
}

// Width and height are read as texts, so "120" is parsed and a bare 120 throws.
void DCImageItem::createFromJsonObj(const json& object) {
  url = text(object, "url");
  local = text(object, "local");
  width = IDCAbilityNumColorParser::parseInt(text(object, "width"));
  height = IDCAbilityNumColorParser::parseInt(text(object, "height"));
}

// arrow and displayForced stay unset when absent, so a reader can tell a missing flag from false.
void DCMoreItem::createFromJsonObj(const json& object) {
  content = text(object, "content");
  color = colorOr(text(object, "color"), "#3377FF");
  arrow = truth(object, "arrow");
  displayForced = truth(object, "display_forced");
  click = text(object, "click");
  clickData = text(object, "click_data");
}

void TimerItem::createFromJsonObj(const json& object) {
  const json* attr = jsonMember(object, "attr");
  if (!attr || !attr->is_object()) throw CardContentError("timer \"attr\" is not a map");
  // Must be a text when present, unlike "status" below, which may be a number or a numeric text.
  startTime = IDCAbilityNumColorParser::parseInt(text(*attr, "startTime"));
  // Converted as host values are: a numeric text counts, a real has no integer form.
  const auto s = lenientInteger(*attr, "status");
  if (!s) throw CardContentError("timer without status");
  status = *s;
}

namespace {

// The keys a file entry and a saved selection share, with their defaults.
FileInfo fileBase(const json& map) {
  // The one hard demand on an entry. Missing texts become "", a missing size 0, and allowDownload
  // stays true unless a JSON bool says otherwise. Type and statuses are left to the two callers,
  // which read them differently.
  if (!map.is_object()) throw CardContentError("file entry is not a map");
  FileInfo f;
  f.id = lenientText(map, "id").value_or("");
  f.name = lenientText(map, "name").value_or("");
  f.previewUrl = lenientText(map, "previewUrl").value_or("");
  f.localFilePath = lenientText(map, "localFilePath").value_or("");
  f.size = lenientInteger(map, "size").value_or(0);
  if (const json* allow = jsonMember(map, "allowDownload"); allow && allow->is_boolean()) {
    f.allowDownload = allow->get<bool>();
  }
  return f;
}

}  // namespace

// Reads a type name back through reverseFileType and keeps a name it has no answer for. One state
// sets both directions: "completed" gives done twice, anything else notStarted, so the "loading"
// that toSubmitMap writes comes back as notStarted.
FileInfo FileInfo::fromInfo(const json& map) {
  FileInfo f = fileBase(map);
  const std::string type = lenientText(map, "type").value_or("");
  f.type = DCCloudFileManager::reverseFileType(type).value_or(type);
  const auto status = lenientText(map, "state") == std::optional<std::string>("completed")
                          ? DCFileTransferStatus::done
                          : DCFileTransferStatus::notStarted;
  f.uploadStatus = f.downloadStatus = status;
  return f;
}

// Takes back what toMap writes: the type as it stands and each status as its own number.
// "uploadStatus": 5 gives done, an absent or out-of-range number notStarted, and the text "5"
// throws.
FileInfo FileInfo::fromMap(const json& map) {
  FileInfo f = fileBase(map);
  f.type = lenientText(map, "type").value_or("");
  f.uploadStatus = statusOf(integer(map, "uploadStatus").value_or(0));
  f.downloadStatus = statusOf(integer(map, "downloadStatus").value_or(0));
  return f;
}

// The upload status alone decides the state. An unset one is not equal to done, so it goes out as
// "loading", as do failed and cancelled.
json FileInfo::toSubmitMap() const {
  return json{{"id", id},
              {"name", name},
              {"size", size},
              {"type", DCCloudFileManager::getDCFileContentType(type.value_or(""))},
              {"state", uploadStatus == DCFileTransferStatus::done ? "completed" : "loading"}};
}

// The table is indexed by the enum's number, so it must keep the order of DCFileTransferStatus; a
// member added there without a name here would read past the end.
std::string toString(DCFileTransferStatus status) {
  static const char* const names[] = {
      "notStarted", "inProgress", "paused",       "cancelled",     "failed",
      "done",       "deleted",    "transforming", "transformFail", "transformSuccess"};
  return std::string("DCFileTransferStatus.") + names[static_cast<int>(status)];
}

std::string FileInfo::toString() const {
  auto status = [](const std::optional<DCFileTransferStatus>& s) {
    // The :: is needed because the member toString hides the free function of that name.
    return s ? ::toString(*s) : std::string("null");
  };
  return "id: " + id + ", name: " + name + ", size: " + std::to_string(size) +
         ", type: " + type.value_or("null") + ", previewUrl: " + previewUrl +
         ", localFilePath: " + localFilePath +
         ", allowDownload: " + (allowDownload ? "true" : "false") +
         ", uploadStatus: " + status(uploadStatus) + ", downloadStatus: " + status(downloadStatus);
}

std::string Tag::toString() const { return "Tag{name='" + name + "', value='" + value + "'}"; }

// Statuses are written as numbers, so reordering the enum would change the meaning of maps already
// written. An unset status becomes 0 and comes back from fromMap as notStarted, not as unset.
json FileInfo::toMap() const {
  return json{{"id", id},
              {"name", name},
              {"size", size},
              {"type", type.value_or("")},
              {"previewUrl", previewUrl},
              {"localFilePath", localFilePath},
              {"allowDownload", allowDownload},
              {"uploadStatus", uploadStatus ? static_cast<int>(*uploadStatus) : 0},
              {"downloadStatus", downloadStatus ? static_cast<int>(*downloadStatus) : 0}};
}

// Keeps the list twice, raw in fieldMap and read into files. Without the key a new item has
// fieldMap unset; with an empty list fieldMap is set and files is empty.
void FilesItem::createFromJsonObj(const json& object) {
  const json* list = jsonMember(object, "fieldMap");
  if (!list) return;
  if (!list->is_array()) throw CardContentError("\"fieldMap\" is not a list");
  fieldMap = *list;
  fetchFilesInfo(*list);
}

// Clearing first makes a repeated call replace the files instead of adding to them.
void FilesItem::fetchFilesInfo(const json& list) {
  files.clear();
  for (const auto& entry : list) files.push_back(FileInfo::fromInfo(entry));
}

// Strict on each key it reads. "displayMsg" is read for its type check alone: another type throws,
// and the text is not kept.
ChatInfo ChatInfo::fromMap(const json& map) {
  ChatInfo c;
  c.sMsgid2 = integer(map, "s_msgid2");
  c.sBasemsgid = integer(map, "s_basemsgid");
  c.chatType = integer(map, "msgType");
  // Asked for only when "msgType" is absent; a "msgType" of the wrong type has already thrown by
  // now.
  if (!c.chatType) c.chatType = integer(map, "chat_type");
  c.chatId = integer(map, "chat_id");
  c.eventId = text(map, "event_id").value_or("");
  c.extFunType = text(map, "ext_fun_type").value_or("");
  c.extFun = text(map, "ext_fun").value_or("");
  (void)text(map, "displayMsg");
  return c;
}

// An unset type counts as 0 and so gives 1.
int ChatInfo::chatTypeCode() const {
  const int64_t type = chatType.value_or(0);
  if (type == 2 || type == 6) return 2;
  if (type == 7) return 7;
  return 1;
}

// Made on the first call and kept. Copies of this ChatInfo taken afterwards share the attachment,
// while copies taken before make their own.
MsgAttachment& ChatInfo::initMsgAttachment() {
  if (!attachment_) attachment_ = std::make_shared<MsgAttachment>();
  return *attachment_;
}

namespace {

std::string orNull(const std::optional<std::string>& v) { return v.value_or("null"); }
std::string orNull(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : std::string("null");
}

}  // namespace

std::string TextItem::toString() const {
  return "TextItem{_id=" + orNull(key) + ", mContent=" + content + "}";
}

std::string Selector::toString() const {
  return "Selector{mPlatform='" + orNull(mPlatform) + "', mRef='" + orNull(mRef) +
         "', mOpenType='" + orNull(mOpenType) +
         "', mAppContainer=" + (mAppContainer ? "AppContainer" : "null") + "}";
}

std::string UrlItem::toString() const {
  std::string list = "[";
  for (size_t i = 0; i < mSelectors.size(); ++i) {
    list += (i ? ", " : "") + mSelectors[i].toString();
  }
  return "UrlItem{mContent='" + orNull(title) + "', mSelectors=" + list + "]}";
}

std::string PersonItem::toString() const {
  const QString name = QString::fromStdString(getDisplayName());
  if (name.isEmpty()) return "...";
  // Characters, not bytes or UTF-16 units.
  const auto chars = name.toUcs4();
  // Five characters pass whole, six are cut: "abcde" stays, "abcdef" becomes "abcde...". An empty
  // name has already given "..." alone.
  if (chars.size() < 6) return name.toStdString();
  return QString::fromUcs4(chars.constData(), 5).toStdString() + "...";
}

std::string LabelItem::toString() const {
  return "LabelItem{mContent='" + orNull(mContent) + "', mEn='" + orNull(mEn) + "'}";
}

// The name shown is the field inherited from InfoItem.
std::string AppInfoItem::toString() const {
  return "AppInfoItem{mAppId=" + orNull(mAppId) + ", mAppName='" + orNull(name) +
         "', mRobotUid=" + orNull(mRobotUid) + "}";
}

std::string FuncInfoItem::toString() const {
  return "FuncInfoItem{mFuncId=" + orNull(mFuncId) + ", mFuncEn='" + orNull(mFuncEn) + "'}";
}
