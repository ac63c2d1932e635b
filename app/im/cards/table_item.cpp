/*
 * Turns a table's JSON into a header row and typed body rows. Each column description becomes a
 * header cell, and that cell then serves as the pattern for its column: findWidgetItem makes a new
 * cell of the same kind from one row's value and the column's settings. The header must therefore
 * be built before the rows, which createFromJsonObj sees to. Malformed descriptions throw
 * CardContentError, whereas a row value whose JSON kind does not fit its column gives a blank
 * cell.
 */
#include "app/im/cards/table_item.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "app/im/cards/card_json.h"

using json = nlohmann::ordered_json;

namespace {

// The fallback stands in for a missing member only: an empty text is returned as it is, and a
// value of another type throws.
std::string textOr(const json& object, const char* key, const std::string& fallback) {
  const json* value = jsonMember(object, key);
  if (!value) return fallback;
  if (!value->is_string()) throw CardContentError(std::string("\"") + key + "\" is not a text");
  return value->get<std::string>();
}

// Only the integer 1 sets a flag. The values true, "1", 1.0 and 2 read as false without failing.
bool isOne(const json& object, const char* key) {
  const json* value = jsonMember(object, key);
  return value && value->is_number_integer() && value->get<int64_t>() == 1;
}

// Checks every entry before any is used, so callers can pass each one straight to an entity's
// fromMap.
const json& optionsOf(const json& map) {
  const json* options = jsonMember(map, "options");
  if (!options || !options->is_array()) throw CardContentError("\"options\" is not a list");
  for (const auto& o : *options) {
    if (!o.is_object()) throw CardContentError("an option is not a map");
  }
  return *options;
}

// The ids of a tag or people cell: all of them, or the first alone. Every
// id of the list must be a text, the ones not shown too.
std::vector<std::string> idsOf(const json& value, bool multi) {
  std::vector<std::string> ids;
  for (const auto& id : value) {
    if (!id.is_string()) throw CardContentError("an id is not a text");
    if (multi || ids.empty()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

// The instant in local time, written with the date pattern letters of the
// common date-format patterns ("yyyy-MM-dd HH:mm:ss", "EEE", "h:mm a", quoted
// literals ...), names in the interface language.
std::string formatLocalTime(int64_t seconds, const std::string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  // The first call gets the language source and the second asks it, so the language is looked up
  // for each formatted value and not kept.
  const icu::Locale locale = cardUiIsEnglish()() ? icu::Locale::getUS() : icu::Locale::getChina();
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), locale, status);
  if (U_FAILURE(status)) {
    throw CardContentError("\"dateFormat\" " + pattern +
                           " is no date pattern: " + u_errorName(status));
  }
  icu::UnicodeString text;
  // ICU counts dates in milliseconds held in a double: 60 seconds become 60000.0. Converting
  // before multiplying keeps a large count from overflowing int64_t. No zone is set on the
  // formatter, so ICU's default time zone applies.
  format.format(static_cast<UDate>(seconds) * 1000.0, text);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::string toString(TableWidgetType type) {
  // Indexed by the enum's value, so the order must follow the declaration of TableWidgetType and a
  // new kind needs its name here. The person kind is called "people" in the JSON but "person" in
  // this text.
  static const char* names[] = {"text", "link", "tag", "person", "time"};
  return std::string("TableWidgetType.") + names[static_cast<int>(type)];
}

// The texts are matched to the members by position, so reordering the struct's fields would swap
// them without a compile error.
TableTagEntity TableTagEntity::fromMap(const json& map) {
  return {textOr(map, "id", ""), textOr(map, "name", ""), textOr(map, "textColor", "#1C1D1F"),
          textOr(map, "bgColor", "")};
}

TablePersonEntity TablePersonEntity::fromMap(const json& map) {
  return {textOr(map, "realName", ""), textOr(map, "userId", "")};
}

TableTextEntity TableTextEntity::fromMap(const json& map) { return {textOr(map, "text", "")}; }

TableURLEntity TableURLEntity::fromMap(const json& map) {
  // An absent "url" or "pc" reads as an empty map.
  const json* url = jsonMember(map, "url");
  // A "url" or "pc" that is not a map counts as absent, but a non-text "url" or "openType" inside
  // "pc" still throws.
  const json* pc = url && url->is_object() ? jsonMember(*url, "pc") : nullptr;
  // Named so that the reference below has an object to bind to that lives until the return.
  const json empty = json::object();
  const json& target = pc && pc->is_object() ? *pc : empty;
  return {textOr(target, "url", ""), textOr(target, "openType", "")};
}

namespace {
std::string truth(bool value) { return value ? "true" : "false"; }
}  // namespace

std::string TableTagEntity::toString() const {
  return "TableTagEntity{tagId: " + tagId + ", name: " + name + ", textColor: " + textColor +
         ", bgColor: " + bgColor + "}";
}

std::string TablePersonEntity::toString() const {
  return "TablePersonEntity{realName: " + realName + ", userId: " + userId + "}";
}

// The leading :: is needed because the member toString hides the free function. The closing brace
// comes from ownFields, so each override has to end with it.
std::string TableWidgetBase::toString() const {
  return "TableWidgetBase{widgetType: " + ::toString(widgetType) + ", widgetName: " + widgetName +
         ", widgetKey: " + widgetKey + ", widgetWidth: " + std::to_string(widgetWidth) +
         ", widgetFreeze: " + truth(widgetFreeze) + ownFields();
}

std::string TableWidgetBase::ownFields() const {
  return ", wrap: " + truth(wrap) + ", bold: " + truth(bold) + "}";
}

std::string TableLinkItem::ownFields() const {
  return ", wrap: " + truth(wrap) + ", recognizeLink: " + truth(recognizeLink) + ", url: " + url +
         ", openType: " + openType + "}";
}

std::string TablePersonItem::ownFields() const {
  std::string list = "[";
  for (size_t i = 0; i < options.size(); ++i) list += (i ? ", " : "") + options[i].toString();
  return ", isMulti: " + truth(isMulti) + ", options: " + list + "]}";
}

std::string TableTimeItem::ownFields() const { return ", dateFormat: " + dateFormat + "}"; }

void TableWidgetBase::readCommon(const json& map) {
  widgetName = textOr(map, "name", "");
  widgetKey = textOr(map, "key", "");
  // Without a "width" the cell keeps its initial 88.
  if (const json* width = jsonMember(map, "width")) {
    if (!width->is_number_integer()) throw CardContentError("\"width\" is not an integer");
    widgetWidth = width->get<int64_t>();
  }
  widgetFreeze = isOne(map, "freeze");
  wrap = isOne(map, "wrap");
  bold = isOne(map, "bold");
}

// Leaves out widgetName, which holds the column title in a header cell but the shown text in a
// body cell. `bold` is not passed on either, so body cells keep false.
void TableWidgetBase::copyColumnInto(TableWidgetBase& body) const {
  body.widgetKey = widgetKey;
  body.widgetWidth = widgetWidth;
  body.widgetFreeze = widgetFreeze;
  body.wrap = wrap;
}

std::shared_ptr<TableWidgetBase> TableWidgetBase::fromMap(const json& map) {
  if (!map.is_object()) throw CardContentError("a column description is not a map");
  const json* type = jsonMember(map, "type");
  if (!type || !type->is_string()) throw CardContentError("a column without a text \"type\"");
  const std::string kind = type->get<std::string>();
  std::shared_ptr<TableWidgetBase> cell;
  if (kind == "text") {
    cell = std::make_shared<TableTextItem>();
  } else if (kind == "link") {
    auto link = std::make_shared<TableLinkItem>();
    link->recognizeLink = isOne(map, "recognizeLink");
    cell = link;
  } else if (kind == "tag") {
    auto tag = std::make_shared<TableTagItem>();
    tag->isMulti = isOne(map, "isMulti");
    for (const auto& o : optionsOf(map)) tag->options.push_back(TableTagEntity::fromMap(o));
    cell = tag;
  } else if (kind == "people") {
    auto person = std::make_shared<TablePersonItem>();
    person->isMulti = isOne(map, "isMulti");
    for (const auto& o : optionsOf(map)) person->options.push_back(TablePersonEntity::fromMap(o));
    cell = person;
  } else if (kind == "time") {
    auto time = std::make_shared<TableTimeItem>();
    time->dateFormat = textOr(map, "dateFormat", "");
    cell = time;
  } else {
    // An unknown kind is no fault: the null tells fetchHeaderTableData to skip the column. A
    // missing or non-text "type" has already thrown above.
    return nullptr;
  }
  cell->readCommon(map);
  return cell;
}

std::shared_ptr<TableWidgetBase> TableTextItem::findWidgetItem(const json& value) const {
  auto body = std::make_shared<TableTextItem>();
  // Returning before copyColumnInto leaves a blank cell with default settings: no key, width 88
  // and not frozen. The other kinds do the same.
  if (!value.is_object()) return body;
  copyColumnInto(*body);
  body->widgetName = TableTextEntity::fromMap(value).text;
  return body;
}

std::shared_ptr<TableWidgetBase> TableLinkItem::findWidgetItem(const json& value) const {
  auto body = std::make_shared<TableLinkItem>();
  if (!value.is_object()) return body;
  copyColumnInto(*body);
  body->recognizeLink = recognizeLink;
  const TableURLEntity target = TableURLEntity::fromMap(value);
  body->url = target.url;
  body->openType = target.openType;
  // A link without its own "text" shows the column's title, since widgetName here belongs to the
  // header cell.
  body->widgetName = textOr(value, "text", widgetName);
  return body;
}

std::shared_ptr<TableWidgetBase> TableTagItem::findWidgetItem(const json& value) const {
  auto body = std::make_shared<TableTagItem>();
  if (!value.is_array()) return body;
  copyColumnInto(*body);
  body->isMulti = isMulti;
  // The cell follows the order of the ids, not of the options, and unknown ids are dropped. With
  // options 1 and 2, the value ["2","9","1"] gives tags 2 and 1, or tag 2 alone when isMulti is
  // false.
  for (const auto& id : idsOf(value, isMulti)) {
    for (const auto& o : options) {
      if (o.tagId == id) body->options.push_back(o);
    }
  }
  return body;
}

std::shared_ptr<TableWidgetBase> TablePersonItem::findWidgetItem(const json& value) const {
  auto body = std::make_shared<TablePersonItem>();
  if (!value.is_array()) return body;
  copyColumnInto(*body);
  body->isMulti = isMulti;
  // Without isMulti only the first id counts. If no option has it, the cell stays empty even when
  // a later id would match.
  for (const auto& id : idsOf(value, isMulti)) {
    for (const auto& o : options) {
      if (o.userId == id) body->options.push_back(o);
    }
  }
  return body;
}

std::shared_ptr<TableWidgetBase> TableTimeItem::findWidgetItem(const json& value) const {
  auto body = std::make_shared<TableTimeItem>();
  if (!value.is_number_integer()) return body;
  copyColumnInto(*body);
  body->dateFormat = dateFormat;
  // The pattern is first tried here, so a bad "dateFormat" throws when a row is read, not when the
  // column is.
  body->widgetName = formatLocalTime(value.get<int64_t>(), dateFormat);
  return body;
}

void TableItem::createFromJsonObj(const json& object) {
  if (const json* c = jsonMember(object, "config"); c && c->is_object()) config = *c;
  if (config) {
    // Within this block `rows` is the JSON value and hides the member of the same name.
    if (const json* rows = jsonMember(*config, "max_display_rows")) {
      if (!rows->is_number_integer())
        throw CardContentError("\"max_display_rows\" is not an integer");
      maxDisplayRows = rows->get<int64_t>();
    }
    hideHeader = isOne(*config, "hide_header");
  }
  if (const json* f = jsonMember(object, "fieldMap"); f && f->is_array()) fieldMap = *f;
  if (const json* d = jsonMember(object, "dataSource"); d && d->is_array()) dataSource = *d;
  // Must come before the rows, because fetchTableRowsDateSource walks `header` to make them.
  if (fieldMap) fetchHeaderTableData(*fieldMap);
  if (dataSource) {
    rows = fetchTableRowsDateSource(*dataSource);
    // Row 0 is the header from here on: two data entries give three rows. With no usable column
    // the table holds a single empty row.
    rows.insert(rows.begin(), header);
  }
}

void TableItem::fetchHeaderTableData(const json& list) {
  header.clear();
  for (const auto& description : list) {
    if (auto cell = TableWidgetBase::fromMap(description)) header.push_back(cell);
  }
}

std::vector<TableRow> TableItem::fetchTableRowsDateSource(const json& list) const {
  std::vector<TableRow> out;
  // Without columns the entries are not even checked for being maps.
  if (header.empty()) return out;
  for (const auto& entry : list) {
    if (!entry.is_object()) throw CardContentError("a row is not a map");
    TableRow row;
    for (const auto& column : header) {
      const json* value = jsonMember(entry, column->widgetKey.c_str());
      // The blank cell keeps the row as long as the header, so a cell's index still names its
      // column.
      row.push_back(value ? column->findWidgetItem(*value) : std::make_shared<TableTextItem>());
    }
    out.push_back(std::move(row));
  }
  return out;
}

DCDataTableSpec TableItem::getTableWidget(const ChatInfo& chatInfo,
                                          const std::string& labelKey) const {
  DCDataTableSpec spec;
  // Message id 9, label "a" and no item key give "9_a_"; without a message id it is "null_a_".
  spec.viewId = (chatInfo.sBasemsgid ? std::to_string(*chatInfo.sBasemsgid) : "null") + "_" +
                labelKey + "_" + key.value_or("");
  // Copies the pointers only, so the view's cells are the same objects as the item's.
  spec.rows = rows;
  spec.hideHeader = hideHeader;
  // The emptiness checks come first because front() on an empty vector is undefined. The cell
  // asked is the first header cell.
  spec.freezeFirstColumn =
      !rows.empty() && !rows.front().empty() && rows.front().front()->widgetFreeze;
  spec.maxDisplayRows = maxDisplayRows;
  return spec;
}
