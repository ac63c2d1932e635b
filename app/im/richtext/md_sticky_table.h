#pragma once
// A markdown table in a card: it keeps its columns at their natural widths
// (within the sheet's cell limits) and scrolls sideways in a rounded frame,
// with soft shadows at the edges beyond which more columns lie and a thumb
// under it that can be dragged. Once laid out it tells the host where it is,
// so that the host leaves touches there to the card.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/im/richtext/markdown_builder.h"

class DCScrollPosition;
class DynamicCardLogic;

// One row of the table element: its cells, in order.
struct TableRowData {
  MdNodeList cells;
};

struct StickyTableColumn {
  // (column, row data, row index, column index) to the cell's content.
  std::function<DCViewPtr(const StickyTableColumn&, const TableRowData&, int, int)> cellBuilder;
};

// The scroll state of one shown table: shadows and thumb follow the offset,
// refreshed 200 ms after the last change.
class StickyTableState : public DCLiveText {
 public:
  static constexpr int64_t kRefreshDelayMs = 200;
  static constexpr double kThumbLength = 216;
  StickyTableState();
  ~StickyTableState() override;
  DCRichText content(double) override { return {}; }

  void _scrollListener();
  const std::shared_ptr<DCScrollPosition>& position() const { return position_; }
  bool leftShadow() const { return left_; }
  bool rightShadow() const { return right_; }
  bool scrollBar() const { return bar_; }
  // The views whose showing the flags decide.
  std::weak_ptr<DCViewNode> leftView, rightView, scrollView;
  // The width of the last layout (0 before the first).
  double lastLayoutWidth = 0;
  // The first layout of the table has run (its first refresh is due).
  bool reported = false;

 private:
  void refresh();
  std::shared_ptr<DCScrollPosition> position_;
  int64_t listener_ = 0;
  uint64_t timer_ = 0;
  bool left_ = false, right_ = false, bar_ = false;
};

class StickyTable {
 public:
  struct Settings {
    std::vector<TableRowData> rows;
    std::vector<StickyTableColumn> columns;
    MdInsets cellPadding;
    std::optional<MdSizeConstraints> cellConstraints;
    std::optional<MdBoxDecoration> headDecoration, bodyDecoration;
    std::optional<MdTableBorder> border;
    DCViewPtr leftShadow, rightShadow;
    // Runs once after the first layout with the table's place in its window.
    std::function<void(const QRectF&)> onFirstLayout;
  };
  explicit StickyTable(Settings settings) : s_(std::move(settings)) {}
  // The table with its scroll bar; its state rides on the returned view. A
  // rebuild of the same shown table passes the state it had, so that where
  // it was scrolled to, its shadows and its bar stay.
  DCViewPtr build(std::shared_ptr<StickyTableState> state = nullptr);

 private:
  DCViewPtr renderTable(const std::shared_ptr<StickyTableState>& state);
  Settings s_;
};

class MdStickyTableWidget {
 public:
  MdStickyTableWidget(std::string key, const MdNode& table, const MarkdownStyleSheet& sheet,
                      MdTableRows rows, DynamicCardLogic* logic);
  // `state`: the one the table had in the previous build of its view.
  DCViewPtr build(std::shared_ptr<StickyTableState> state = nullptr);
  // The rows of one section ("thead" or "tbody") of a "table" element.
  static std::vector<TableRowData> _getSpecificTableRows(const MdNode& table,
                                                         const std::string& section);
  static std::vector<MdView> tableDataToWidget(const MdTableCell& cell) { return cell.children; }

 private:
  std::string key_;
  const MdNode& table_;
  const MarkdownStyleSheet& sheet_;
  MdTableRows rows_;
  DynamicCardLogic* logic_;
};
