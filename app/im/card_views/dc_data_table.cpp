#include "app/im/card_views/dc_data_table.h"

#include <QFontMetricsF>
#include <algorithm>

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/typewriter_text.h"

namespace {

using json = nlohmann::ordered_json;
constexpr double kCellFont = 13;

DCViewPtr textCell(const std::string& text, uint32_t color, bool wrap, int weight = 400,
                   std::function<void()> tap = {}) {
  DCTextStyle style;
  style.fontSize = kCellFont;
  style.color = color;
  style.weight = weight;
  DCRichText rt;
  rt.style = style;
  rt.maxLines = wrap ? 100 : 1;
  DCInlinePiece p{text, style};
  p.onTap = tap;
  p.clickCursor = static_cast<bool>(tap);
  rt.pieces.push_back(std::move(p));
  auto n = std::make_shared<DCViewNode>();
  n->kind = "richtext";
  n->richText = std::make_shared<DCRichText>(std::move(rt));
  n->tipText = text;
  n->hoverTip = !text.empty();
  return n;
}

DCViewPtr vline() {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "column";
  n->width = 1;
  n->stretchCross = true;
  n->decoration = DCDecoration{};
  n->decoration->fill = DCDataTable::kLineColor;
  return n;
}

DCViewPtr hline() {
  auto n = std::make_shared<DCViewNode>();
  n->kind = "line";
  n->color = DCDataTable::kLineColor;
  return n;
}

DCViewPtr tagChip(const TableTagEntity& tag) {
  DCTextStyle style;
  style.fontSize = 12;
  style.color = IDCAbilityNumColorParser::parseColorStatic(tag.textColor);
  DCRichText rt;
  rt.style = style;
  rt.maxLines = 1;
  rt.pieces.push_back({tag.name, style});
  auto label = std::make_shared<DCViewNode>();
  label->kind = "richtext";
  label->richText = std::make_shared<DCRichText>(std::move(rt));
  label->margins = {8, 0, 8, 0};
  auto chip = std::make_shared<DCViewNode>();
  chip->kind = "row";
  chip->crossAxis = "center";
  chip->height = 20;
  chip->decoration = DCDecoration{};
  chip->decoration->fill = IDCAbilityNumColorParser::parseColorStatic(tag.bgColor);
  chip->decoration->radius = IDCAbilityImageLoader::Radii{2, 2, 2, 2};
  chip->children.push_back(label);
  return chip;
}

// Links the host recognised, by address, from the engine's cache.
std::optional<Sentence> recognised(const std::string& address) {
  const auto cached = DynamicEngineLogic::getInstance().queryCacheContent(address);
  if (!cached || !cached->is_object()) return std::nullopt;
  return Sentence::fromMap(*cached);
}

}  // namespace

std::map<std::string, double> DCDataTable::rowHeights(const DCDataTableSpec& spec) {
  std::map<std::string, double> out;
  if (auto cached = DynamicEngineLogic::getInstance().queryCacheContent(spec.viewId);
      cached && cached->is_object()) {
    for (const auto& [k, v] : cached->items()) {
      if (v.is_number()) out[k] = v.get<double>();
    }
    return out;
  }
  for (size_t i = 0; i < spec.rows.size(); ++i) out[std::to_string(i)] = kDefaultRowHeight;
  return out;
}

bool DCDataTable::growRow(const DCDataTableSpec& spec, const std::string& rowKey, double height) {
  auto heights = rowHeights(spec);
  const auto it = heights.find(rowKey);
  const double stored = it == heights.end() ? kDefaultRowHeight : it->second;
  if (height <= stored) return false;
  heights[rowKey] = height;
  json map = json::object();
  for (const auto& [k, v] : heights) map[k] = v;
  DynamicEngineLogic::getInstance().saveOrUpdateCache(spec.viewId, map);
  return true;
}

std::string DCDataTable::dataRowKey(const DCDataTableSpec& spec, size_t position) {
  return std::to_string(spec.hideHeader ? position : position + 1);
}

double DCDataTable::boxHeight(const DCDataTableSpec& spec) {
  const auto heights = rowHeights(spec);
  auto at = [&](size_t key) {
    const auto it = heights.find(std::to_string(key));
    return it == heights.end() ? kDefaultRowHeight : it->second;
  };
  const size_t limit = static_cast<size_t>(std::max<int64_t>(0, spec.maxDisplayRows));
  const size_t dataRows = spec.rows.empty() ? 0 : spec.rows.size() - 1;
  const size_t count =
      spec.hideHeader ? std::min(dataRows, limit) : std::min(spec.rows.size(), limit + 1);
  double total = 0;
  for (size_t k = 0; k < count; ++k) total += at(k);
  return total;
}

DCViewPtr DCDataTable::getTableElementByType(const TableWidgetBase& cell, const ChatInfo& chatInfo,
                                             DynamicCardLogic* logic) {
  switch (cell.widgetType) {
    case TableWidgetType::text:
    case TableWidgetType::time:
      return textCell(cell.widgetName, kTextColor, cell.wrap);
    case TableWidgetType::person: {
      std::string names;
      if (auto person = dynamic_cast<const TablePersonItem*>(&cell)) {
        for (const auto& p : person->options) names += (names.empty() ? "" : ",") + p.realName;
      }
      return textCell(names, kTextColor, cell.wrap);
    }
    case TableWidgetType::tag: {
      auto box = std::make_shared<DCViewNode>();
      box->kind = cell.wrap ? "wrap" : "row";
      box->rowGap = box->columnGap = 8;
      if (auto tag = dynamic_cast<const TableTagItem*>(&cell)) {
        for (const auto& option : tag->options) {
          auto chip = tagChip(option);
          if (!cell.wrap) chip->margins.right = 8;
          box->children.push_back(chip);
        }
      }
      return box;
    }
    case TableWidgetType::link: {
      const auto* link = dynamic_cast<const TableLinkItem*>(&cell);
      if (!link || link->url.empty()) return textCell(cell.widgetName, kTextColor, cell.wrap);
      const std::string openType = link->openType;
      const auto agent = RichTextSpans::agentId(chatInfo);
      auto open = [chatInfo, openType, agent, logic](const std::string& address) {
        IDCAbilityBrowserJump::jumpToBrowser(address, openType, agent, &chatInfo, logic);
        if (logic) {
          DynamicEngineLogic::getInstance().onClickEventForUrlSpan(std::nullopt, address, openType,
                                                                   *logic, &chatInfo);
        }
      };
      if (link->recognizeLink) {
        const auto known = recognised(link->url);
        if (known && known->hasTransformed) {
          DCTextStyle style;
          style.fontSize = kCellFont;
          style.color = kLinkColor;
          DCRichText rt;
          rt.style = style;
          rt.maxLines = cell.wrap ? 100 : 1;
          const std::string raw = known->rawSentence;
          auto tap = [open, raw] { open(raw); };
          if (known->icon && !known->icon->empty())
            rt.pieces.push_back(TextLinkPieces::iconPiece(*known->icon, tap));
          DCInlinePiece name{known->name.value_or(""), style};
          name.onTap = tap;
          name.clickCursor = true;
          rt.pieces.push_back(std::move(name));
          auto n = std::make_shared<DCViewNode>();
          n->kind = "richtext";
          n->richText = std::make_shared<DCRichText>(std::move(rt));
          n->tipText = known->name.value_or("");
          return n;
        }
        TextLinkUtil::instance().askOnce(link->url);
      }
      const std::string url = link->url;
      return textCell(cell.widgetName, kLinkColor, cell.wrap, 400, [open, url] { open(url); });
    }
  }
  return textCell("", kTextColor, false);
}

DCViewPtr DCDataTable::build(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                             DynamicCardLogic* logic) {
  auto table = std::make_shared<DCViewNode>();
  table->kind = "column";
  table->key = spec.viewId;
  // Without header cells there are no columns: an empty table.
  if (spec.rows.empty() || spec.rows.front().empty()) return table;
  const TableRow& header = spec.rows.front();
  double total = 0;
  for (const auto& c : header) total += static_cast<double>(c->widgetWidth);
  table->width = total + 2;
  table->decoration = DCDecoration{};
  table->decoration->fill = 0xFFFFFFFF;
  table->decoration->borderColor = kLineColor;
  table->decoration->borderWidth = 1;
  const auto heights = rowHeights(spec);
  auto heightOf = [&](const std::string& key) {
    const auto it = heights.find(key);
    return it == heights.end() ? kDefaultRowHeight : it->second;
  };
  auto row = [&](const TableRow& cells, bool isHeader, bool first, const std::string& key) {
    auto r = std::make_shared<DCViewNode>();
    r->kind = "row";
    r->margins = {1, first ? 1.0 : 0.0, 1, 0};
    r->minHeight = heightOf(key);
    if (isHeader) {
      r->decoration = DCDecoration{};
      r->decoration->fill = kHeaderColor;
    }
    for (size_t i = 0; i < header.size(); ++i) {
      auto box = std::make_shared<DCViewNode>();
      box->kind = "column";
      box->mainAxis = "center";
      box->width = static_cast<double>(header[i]->widgetWidth) - (i + 1 < header.size() ? 1 : 0);
      DCViewPtr content;
      if (isHeader) {
        content = textCell(header[i]->widgetName, kTextColor, header[i]->wrap,
                           header[i]->bold ? 700 : 500);
      } else if (i < cells.size() && cells[i]) {
        content = getTableElementByType(*cells[i], chatInfo, logic);
      } else {
        content = textCell("", kTextColor, false);
      }
      const bool tag =
          !isHeader && i < cells.size() && cells[i] && cells[i]->widgetType == TableWidgetType::tag;
      const bool frozen = spec.freezeFirstColumn && i == 0 && !isHeader;
      content->margins = {12, frozen ? 8.0 : 9.0, tag ? 0.0 : 12.0, frozen ? 8.0 : 9.0};
      box->children.push_back(content);
      r->children.push_back(box);
      if (i + 1 < header.size()) r->children.push_back(vline());
    }
    return r;
  };
  bool first = true;
  if (!spec.hideHeader) {
    table->children.push_back(row(header, true, true, "0"));
    first = false;
  }
  const size_t limit = static_cast<size_t>(std::max<int64_t>(0, spec.maxDisplayRows));
  for (size_t i = 1; i < spec.rows.size() && i - 1 < limit; ++i) {
    // A line above every data row but the first.
    if (!first || !spec.hideHeader) table->children.push_back(hline());
    table->children.push_back(row(spec.rows[i], false, first, dataRowKey(spec, i - 1)));
    first = false;
  }
  return table;
}

DCViewPtr buildDataTableView(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                             DynamicCardLogic* logic) {
  return DCDataTable::build(spec, chatInfo, logic);
}
