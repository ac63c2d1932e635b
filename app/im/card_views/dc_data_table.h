#pragma once
// The data table of a card's rich text: a bordered grid of typed cells
// (text, link, tag, person, time) under a grey header row, at most a
// number of data rows high. Rows grow to their tallest cell; the heights
// measured are kept in the card engine's cache under the table's key, so a
// rebuilt table keeps its size. Link cells can show the title and icon the
// host recognised for their address.
#include <map>
#include <memory>
#include <string>

#include "app/im/card_views/dc_view_node.h"
#include "app/im/cards/table_item.h"

class DynamicCardLogic;

class DCDataTable {
 public:
  static constexpr double kDefaultRowHeight = 36;
  static constexpr uint32_t kLineColor = 0xFFDCDDE0;
  static constexpr uint32_t kHeaderColor = 0xFFF7F8FA;
  static constexpr uint32_t kTextColor = 0xFF1C1D1F;
  static constexpr uint32_t kLinkColor = 0xFF3377FF;

  // The stored row heights of a table: "0" the header, then the data rows.
  static std::map<std::string, double> rowHeights(const DCDataTableSpec& spec);
  // Keeps a measured height when it is larger than the stored one; true when it grew.
  static bool growRow(const DCDataTableSpec& spec, const std::string& rowKey, double height);
  // The key of a data row at `position` among the data rows.
  static std::string dataRowKey(const DCDataTableSpec& spec, size_t position);
  // The height of the box: the header and up to max display rows data rows.
  static double boxHeight(const DCDataTableSpec& spec);
  static DCViewPtr build(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                         DynamicCardLogic* logic);
  // A cell's content.
  static DCViewPtr getTableElementByType(const TableWidgetBase& cell, const ChatInfo& chatInfo,
                                         DynamicCardLogic* logic);
};

DCViewPtr buildDataTableView(const DCDataTableSpec& spec, const ChatInfo& chatInfo,
                             DynamicCardLogic* logic);
