/*
 * Lays out a markdown table as a sideways scrolling view with edge shadows and a thumb.
 * MdStickyTableWidget turns the table node and its rendered cells into settings; StickyTable
 * measures the cells, fixes the column widths and builds the view tree. StickyTableState can be
 * handed from one build of a table to the next and holds the scroll position. Scrolling, a first
 * layout and a changed width all go through its delayed _scrollListener to refresh, which works
 * out the flags from offset and extent and passes them to the views.
 */
#include "app/im/richtext/md_sticky_table.h"

#include <QRectF>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr double kShadowWidth = 8;
constexpr uint32_t kShadowDark = 0x0F11141A;
constexpr uint32_t kShadowLight = 0x0311141A;
constexpr double kThumbThickness = 6;
constexpr double kThumbRadius = 6;
constexpr uint32_t kThumbColor = 0xFFE1E6F0;
// The strip under the table that the thumb lies in, and the thumb's distance
// from the strip's bottom.
constexpr double kBarStrip = 12;
constexpr double kBarBottomGap = 4;
constexpr double kTableRadius = 4;
constexpr double kUnbounded = 1e7;

DCViewPtr node(const char* kind) { return mdNode(kind); }

DCViewPtr shadow(bool left) {
  auto s = node("column");
  s->width = kShadowWidth;
  s->stackAlign = left ? "left" : "right";
  s->hidden = true;
  s->decoration = DCDecoration{};
  s->decoration->gradient =
      ColorGradient{left ? kShadowDark : kShadowLight, left ? kShadowLight : kShadowDark, true};
  return s;
}

// The width a cell's content takes on one line.
double naturalWidth(const DCViewNode& content) {
  double right = 0;
  // The offered width is far beyond any real cell, so lines have no need to wrap. The first placed
  // entry is left out of the maximum; content with no further entry measures 0.
  const auto placed = layoutCardView(content, kUnbounded);
  for (size_t i = 1; i < placed.size(); ++i) right = std::max(right, placed[i].rect.right());
  return right;
}

DCViewPtr errorText(int row, int column, const std::optional<MdTextStyle>& style) {
  MdSpan span;
  span.text = "error:::" + std::to_string(row) + "-" + std::to_string(column);
  span.style = style;
  return MdView::text(std::move(span)).node();
}

}  // namespace

StickyTableState::StickyTableState() : position_(std::make_shared<DCScrollPosition>()) {
  listener_ = position_->addListener([this](double) { _scrollListener(); });
}

// The listener and the timer both capture a bare `this`, and the position is shared and may
// outlive the state, so both have to be taken back here.
StickyTableState::~StickyTableState() {
  position_->removeListener(listener_);
  if (timer_) engine::Scheduler::current().cancel(timer_);
}

// Each call restarts the wait, so a burst ends in one refresh: changes at 0, 100 and 150 ms give a
// single one at 350 ms.
void StickyTableState::_scrollListener() {
  auto& scheduler = engine::Scheduler::current();
  if (timer_) scheduler.cancel(timer_);
  timer_ = scheduler.singleShot(kRefreshDelayMs, [this] {
    // Cleared first, so that a later call does not cancel a timer that has already fired.
    timer_ = 0;
    refresh();
  });
}

void StickyTableState::refresh() {
  const auto extent = position_->maxExtent();
  if (!extent) {
    LogUtil::waring("StickyTable", "scrollControl do not has clients");
    return;
  }
  const double offset = position_->offset();
  // Three flags are declared here. With an extent of 300, offset 0 gives right and bar, offset 120
  // all three, and offset 300 left and bar; extent 0 with offset 0 gives none.
  const bool left = offset > 0, right = offset<*extent, bar = *extent> 0;
  if (left == left_ && right == right_ && bar == bar_) return;
  left_ = left;
  right_ = right;
  bar_ = bar;
  if (auto v = leftView.lock()) v->hidden = !left_;
  if (auto v = rightView.lock()) v->hidden = !right_;
  if (auto v = scrollView.lock(); v && v->fixedThumb) v->fixedThumb->visible = bar_;
  notifyChanged();
}

DCViewPtr StickyTable::renderTable(const std::shared_ptr<StickyTableState>&) {
  const size_t columnCount = s_.columns.size();
  // Cells first: the widest content of a column gives its width.
  std::vector<std::vector<DCViewPtr>> contents(s_.rows.size());
  std::vector<double> widths(columnCount, 0);
  for (size_t r = 0; r < s_.rows.size(); ++r) {
    for (size_t c = 0; c < columnCount; ++c) {
      DCViewPtr content = s_.columns[c].cellBuilder(s_.columns[c], s_.rows[r], static_cast<int>(r),
                                                    static_cast<int>(c));
      // Measured before the padding goes into the content's margins further down; the widths get
      // the padding separately, so measuring later would count it again.
      widths[c] = std::max(widths[c], naturalWidth(*content));
      contents[r].push_back(std::move(content));
    }
  }
  const MdSizeConstraints limits = s_.cellConstraints.value_or(MdSizeConstraints{});
  for (double& w : widths) {
    // std::clamp needs an upper bound no smaller than the lower one, hence the std::max: if the
    // sheet's maximum is below its minimum, the minimum wins. Content 80 wide with 10 padding on
    // each side asks for 100; with limits of 120 to 300 it gets 120.
    w = std::clamp(w + s_.cellPadding.left + s_.cellPadding.right, limits.minWidth,
                   std::max(limits.minWidth, limits.maxWidth));
  }
  const MdTableBorder border = s_.border.value_or(MdTableBorder{{0, 0}, {0, 0}, std::nullopt});
  const double line = border.inner.width > 0 ? border.inner.width : 1;
  auto table = node("column");
  table->decoration = DCDecoration{};
  // The lines between rows are gaps: the table's fill shows through the margins around the rows,
  // in the outer border's colour but at the inner border's width, or 1 if that is not above 0.
  table->decoration->fill = border.outer.color;
  if (border.radius)
    table->decoration->radius = IDCAbilityImageLoader::Radii{
        (*border.radius)[0], (*border.radius)[1], (*border.radius)[2], (*border.radius)[3]};
  for (size_t r = 0; r < s_.rows.size(); ++r) {
    auto row = node("row");
    // Each row brings the line below it and only the first one the line above, so neighbouring
    // rows do not double it: 3 rows have 4 lines.
    row->margins = DCMargins{line, r == 0 ? line : 0, line, line};
    if (s_.bodyDecoration) row->decoration = mdDecoration(*s_.bodyDecoration);
    for (size_t c = 0; c < columnCount; ++c) {
      auto cell = node("column");
      cell->width = widths[c];
      cell->minHeight = limits.minHeight;
      cell->stretchCross = true;
      cell->mainAxis = "center";
      cell->margins.left = c == 0 ? 0 : line;
      const auto& decoration = r == 0 ? s_.headDecoration : s_.bodyDecoration;
      if (decoration) cell->decoration = mdDecoration(*decoration);
      DCViewPtr content = contents[r][c];
      content->margins.left += s_.cellPadding.left;
      content->margins.top += s_.cellPadding.top;
      content->margins.right += s_.cellPadding.right;
      content->margins.bottom += s_.cellPadding.bottom;
      // Touches on a cell end here, as a tap with no action.
      cell->onTap = [] {};
      cell->children.push_back(std::move(content));
      row->children.push_back(std::move(cell));
    }
    table->children.push_back(std::move(row));
  }
  return table;
}

DCViewPtr StickyTable::build(std::shared_ptr<StickyTableState> state) {
  if (!state) state = std::make_shared<StickyTableState>();
  auto scroll = node("scroll");
  scroll->scrollX = state->position();
  scroll->fixedThumb = DCViewNode::FixedThumb{StickyTableState::kThumbLength,
                                              kThumbThickness,
                                              kThumbRadius,
                                              kThumbColor,
                                              kBarStrip,
                                              kBarBottomGap,
                                              false};
  scroll->children.push_back(renderTable(state));
  // Shadows given in the settings are used as they are, except that their bottom margin and hidden
  // flag are overwritten.
  auto left = s_.leftShadow ? s_.leftShadow : shadow(true);
  auto right = s_.rightShadow ? s_.rightShadow : shadow(false);
  // The shadows cover the table, not the thumb's strip under it.
  left->margins.bottom = right->margins.bottom = kBarStrip;
  left->hidden = !state->leftShadow();
  right->hidden = !state->rightShadow();
  // Held weakly, since the state can live on through rebuilds and must not keep an old build's
  // views alive.
  state->leftView = left;
  state->rightView = right;
  state->scrollView = scroll;
  auto group = node("stack");
  group->children = {scroll, left, right};
  // The table shows inside rounded corners; the thumb's strip under it is
  // the scrolled area's own and stays whole.
  group->clipRadius = kTableRadius;
  group->clipBottomInset = kBarStrip;
  group->live = state;
  std::weak_ptr<StickyTableState> weak = state;
  // Copied out because the handler runs after this object may be gone: MdStickyTableWidget::build
  // uses a temporary StickyTable.
  auto onFirst = s_.onFirstLayout;
  // Every build tells where it lies, once its first layout has run.
  auto builtLaidOut = std::make_shared<bool>(false);
  // Two marks are kept: builtLaidOut belongs to this build, `reported` to the state. A rebuild
  // with the old state calls onFirst again, but this handler asks for a refresh only if the width
  // differs, as a new width can change how far the table scrolls.
  group->onLaidOut = [weak, onFirst, builtLaidOut](const QRectF& inWindow) {
    auto st = weak.lock();
    if (!st) return false;
    if (!*builtLaidOut) {
      *builtLaidOut = true;
      // The strip under the table counts: the scroll bar is dragged there.
      if (onFirst) onFirst(inWindow);
    }
    if (!st->reported) {
      st->reported = true;
      st->lastLayoutWidth = inWindow.width();
      st->_scrollListener();
    } else if (inWindow.width() != st->lastLayoutWidth) {
      st->lastLayoutWidth = inWindow.width();
      st->_scrollListener();
    }
    return false;
  };
  return group;
}

// The table and the sheet are kept as references and must outlive this object. `rows` has to hold
// the rendered cells with the head rows first and the body rows after them, the order in which
// build() joins the two sections.
MdStickyTableWidget::MdStickyTableWidget(std::string key, const MdNode& table,
                                         const MarkdownStyleSheet& sheet, MdTableRows rows,
                                         DynamicCardLogic* logic)
    : key_(std::move(key)), table_(table), sheet_(sheet), rows_(std::move(rows)), logic_(logic) {}

// Only the first section of this name counts. Rows that are not elements are skipped, and a row
// without a child list gives zero cells.
std::vector<TableRowData> MdStickyTableWidget::_getSpecificTableRows(const MdNode& table,
                                                                     const std::string& section) {
  std::vector<TableRowData> out;
  if (!table.isElement() || table.tag != "table" || !table.children) return out;
  for (const auto& child : *table.children) {
    if (!child->isElement() || child->tag != section) continue;
    if (!child->children) return out;
    for (const auto& row : *child->children) {
      if (!row->isElement()) continue;
      out.push_back(TableRowData{row->children.value_or(MdNodeList{})});
    }
    return out;
  }
  return out;
}

DCViewPtr MdStickyTableWidget::build(std::shared_ptr<StickyTableState> state) {
  const auto head = _getSpecificTableRows(table_, "thead");
  const auto body = _getSpecificTableRows(table_, "tbody");
  auto describe = [](const std::vector<TableRowData>& rows) {
    std::string out = "[";
    for (const auto& r : rows) out += std::to_string(r.cells.size()) + " cells,";
    return out + "]";
  };
  LogUtil::waring("mdTable", "_buildStickyTable::headRowData=" + describe(head) +
                                 ",headBodyData=" + describe(body));
  if (head.empty()) return mdColumn({});
  std::vector<TableRowData> all = head;
  all.insert(all.end(), body.begin(), body.end());
  const MdTableRows& rendered = rows_;
  const MarkdownStyleSheet& sheet = sheet_;
  StickyTable::Settings settings;
  // The first head row sets the number of columns: further cells of a longer row are not shown,
  // and a shorter row gets error texts. With one head row of 3 cells, a first body row of 2 ends
  // in "error:::1-2".
  for (size_t c = 0; c < head.front().cells.size(); ++c) {
    StickyTableColumn column;
    // References are enough, since StickyTable::build calls the builders before it returns.
    column.cellBuilder = [&rendered, &sheet](const StickyTableColumn&, const TableRowData& row,
                                             int r, int ci) -> DCViewPtr {
      const std::optional<MdTextStyle> style = r == 0 ? sheet.tableHead : sheet.tableBody;
      if (ci < 0 || static_cast<size_t>(ci) >= row.cells.size() ||
          static_cast<size_t>(r) >= rendered.size() ||
          static_cast<size_t>(ci) >= rendered[r].size()) {
        return errorText(r, ci, style);
      }
      const auto merged = mergeInlineChildren(tableDataToWidget(rendered[r][ci]), style,
                                              sheet.textScaleFactor.value_or(1));
      auto run = std::make_shared<DCViewNode>();
      run->kind = "wrap";
      run->crossAxis = "center";
      for (const auto& v : merged) run->children.push_back(v.node());
      return run;
    };
    settings.columns.push_back(std::move(column));
  }
  settings.rows = std::move(all);
  settings.cellPadding = sheet.tableCellsPadding;
  settings.cellConstraints = sheet.tableCellConstraints;
  settings.headDecoration = sheet.tableHeadDecoration;
  settings.bodyDecoration = sheet.tableBodyDecoration;
  settings.border = sheet.tableBodyBorder;
  DynamicCardLogic* logic = logic_;
  const std::string key = key_;
  // Runs at layout, when this object may be gone, so the key and the pointer are captured by
  // value; without a logic nothing is sent.
  settings.onFirstLayout = [logic, key](const QRectF& rect) {
    if (logic) DynamicEngineLogic::getInstance().sendRectEventWithScene(*logic, 1, key, rect);
  };
  return StickyTable(std::move(settings)).build(std::move(state));
}
