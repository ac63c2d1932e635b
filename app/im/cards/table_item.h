#pragma once
// A table inside a rich-text label: a mixed-data content of type "table"
// whose JSON object gives the columns ("fieldMap") and rows ("dataSource").
// The rows are the header row of column descriptions followed by one row of
// typed cells per data-source entry.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"

enum class TableWidgetType { text, link, tag, person, time };
std::string toString(TableWidgetType type);

struct TableTagEntity {
  std::string tagId, name, textColor = "#1C1D1F", bgColor;
  static TableTagEntity fromMap(const nlohmann::ordered_json& map);
  bool operator==(const TableTagEntity&) const = default;
  // The text form of the logs.
  std::string toString() const;
};

struct TablePersonEntity {
  std::string realName, userId;
  static TablePersonEntity fromMap(const nlohmann::ordered_json& map);
  bool operator==(const TablePersonEntity&) const = default;
  std::string toString() const;
};

// The value of a text cell: {"text": ...}.
struct TableTextEntity {
  std::string text;
  static TableTextEntity fromMap(const nlohmann::ordered_json& map);
};

// The target of a link cell: {"url": {"pc": {"url": ..., "openType": ...}}}.
struct TableURLEntity {
  std::string url, openType;
  static TableURLEntity fromMap(const nlohmann::ordered_json& map);
};

// One header or body cell.
class TableWidgetBase {
 public:
  explicit TableWidgetBase(TableWidgetType type) : widgetType(type) {}
  virtual ~TableWidgetBase() = default;
  // A header cell from one column description; none for an unknown "type".
  // Throws CardContentError for a malformed description.
  static std::shared_ptr<TableWidgetBase> fromMap(const nlohmann::ordered_json& map);
  // The body cell of this (header) cell's column for one row's value.
  virtual std::shared_ptr<TableWidgetBase> findWidgetItem(
      const nlohmann::ordered_json& value) const = 0;
  // The text form of the logs: the common fields, then the class's own.
  std::string toString() const;

  TableWidgetType widgetType;
  std::string widgetName;
  std::string widgetKey;
  int64_t widgetWidth = 88;
  bool widgetFreeze = false;
  bool wrap = false;
  bool bold = false;

 protected:
  void copyColumnInto(TableWidgetBase& body) const;
  void readCommon(const nlohmann::ordered_json& map);
  // What follows ", widgetFreeze: " and its value, up to the closing brace.
  virtual std::string ownFields() const;
};

class TableTextItem : public TableWidgetBase {
 public:
  TableTextItem() : TableWidgetBase(TableWidgetType::text) {}
  std::shared_ptr<TableWidgetBase> findWidgetItem(
      const nlohmann::ordered_json& value) const override;
};

class TableLinkItem : public TableWidgetBase {
 public:
  TableLinkItem() : TableWidgetBase(TableWidgetType::link) {}
  std::shared_ptr<TableWidgetBase> findWidgetItem(
      const nlohmann::ordered_json& value) const override;
  bool recognizeLink = false;
  std::string url, openType;

 protected:
  std::string ownFields() const override;
};

class TableTagItem : public TableWidgetBase {
 public:
  TableTagItem() : TableWidgetBase(TableWidgetType::tag) {}
  std::shared_ptr<TableWidgetBase> findWidgetItem(
      const nlohmann::ordered_json& value) const override;
  bool isMulti = false;
  std::vector<TableTagEntity> options;
};

class TablePersonItem : public TableWidgetBase {
 public:
  TablePersonItem() : TableWidgetBase(TableWidgetType::person) {}
  std::shared_ptr<TableWidgetBase> findWidgetItem(
      const nlohmann::ordered_json& value) const override;
  bool isMulti = false;
  std::vector<TablePersonEntity> options;

 protected:
  std::string ownFields() const override;
};

class TableTimeItem : public TableWidgetBase {
 public:
  TableTimeItem() : TableWidgetBase(TableWidgetType::time) {}
  std::shared_ptr<TableWidgetBase> findWidgetItem(
      const nlohmann::ordered_json& value) const override;
  std::string dateFormat = "yyyy-MM-dd HH:mm:ss";

 protected:
  std::string ownFields() const override;
};

using TableRow = std::vector<std::shared_ptr<TableWidgetBase>>;

// What the table view is built from.
struct DCDataTableSpec {
  std::string viewId;
  std::vector<TableRow> rows;
  bool hideHeader = false;
  bool freezeFirstColumn = false;
  int64_t maxDisplayRows = 6;
};

class TableItem : public MixDataItem {
 public:
  using MixDataItem::MixDataItem;
  void createFromJsonObj(const nlohmann::ordered_json& object) override;
  void fetchHeaderTableData(const nlohmann::ordered_json& fieldMap);
  std::vector<TableRow> fetchTableRowsDateSource(const nlohmann::ordered_json& dataSource) const;
  // The data of the table view: view id base message id + "_" + label key +
  // "_" + item key. A table without a first header cell has no frozen column.
  DCDataTableSpec getTableWidget(const ChatInfo& chatInfo, const std::string& labelKey) const;

  std::optional<nlohmann::ordered_json> config, fieldMap, dataSource;
  TableRow header;
  std::vector<TableRow> rows;
  int64_t maxDisplayRows = 6;
  bool hideHeader = false;
};
