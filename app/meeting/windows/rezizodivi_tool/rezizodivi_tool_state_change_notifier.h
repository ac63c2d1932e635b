#pragma once
// The rezizodivi tool bar's model, one per tool-bar engine. The bar keeps
// only the tools: it applies the chosen one to the shared board through
// this engine's board wrapper, tells the main engine what was chosen by
// engine sync, and takes its menus' choices back through one parent-window
// message ("conf_white_board_tool_bar_state_sync").
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/desktop_event_broadcast.h"

// The tool bar's enumerations travel by position in maps: the order is fixed.
enum class RezizOdiviLinesType { size_1, size_2, size_3, size_4, size_5 };
enum class RezizOdiviGraphType { squaare, circle, triangle, hexagon, line, arrow };
enum class RezizOdiviFillType { border, translucency, fill };
enum class RezizOdiviTextType { small, middle, big, outSize };
enum class RezizOdiviToolBarAction {
  clearAll,
  clearSelf,
  clearOhter,
  saveThis,
  saveAll,
  allowAdd,
  allowModify,
  allowDisplay,
  color,
  lines,
  graph,
  fill,
  text,
  recognize
};
enum class RezizOdiviItemState { normal, selected, disable };

// A tool update whose value has the wrong kind or lies outside its
// enumeration; the update stops at that key, the keys before it applied.
class ToolUpdateError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class RezizOdiviToolStateChangeNotifier
    : public ZelkMeetingBaseViewModel,
      public ZelkMeetingChannelListener,
      public ConfEngineEventListener,
      public std::enable_shared_from_this<RezizOdiviToolStateChangeNotifier> {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr char kStateSyncEvent[] = "conf_white_board_tool_bar_state_sync";
  static constexpr char kLogTag[] = "rezizodivi_tool";
  static constexpr uint32_t kScreenPenColor = 0xFFFF3A3A;
  static constexpr uint32_t kBoardPenColor = 0xFF1A1C1F;

  // Makes the board reachable from this engine, registers with the engine
  // sync, the meeting channel and the menus' message, and applies the pen.
  static std::shared_ptr<RezizOdiviToolStateChangeNotifier> create();
  ~RezizOdiviToolStateChangeNotifier() override;
  void dispose() override;
  std::string runtimeType() const override { return "RezizOdiviToolStateChangeNotifier"; }

  // ---- what the engine delivers ------------------------------------------------------
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  std::string listenerText() const override { return "RezizOdiviToolStateChangeNotifier"; }
  // Undo and redo follow the sizes of the synced board data.
  void confEngineStateSyncEvent() override;
  // A decoded message of a menu; without an integer "action" it is ignored.
  void upddateFloalPanelData(const Json& message);

  // ---- the model -----------------------------------------------------------------------
  // Key by key; a key whose value is of the wrong kind or outside its
  // enumeration is skipped (and logged), the others still apply. Ends by
  // selecting the selected tool again.
  void updateWithMap(const Json& map);
  // Command items (the right list) are never selected.
  void updateSelectItemState(RezizOdiviItemType item);
  // The argument of every menu window, for `item`.
  Json convertToMap(RezizOdiviItemType item) const;
  uint32_t _selectColor() const;
  RezizOdiviLinesType _selectLinesType() const;

  // ---- applying the tools to the board -----------------------------------------------
  void drawingPen();
  void drawingHighlight();
  void drawingGraph();
  void drawingText();
  void drawingLaser();
  double _strokeWidth() const;
  void _updatePermissionConfig();
  // The attribute text the tool sends to the board (tests read it).
  std::string penAttributes() const;
  std::string highlightAttributes() const;
  std::string graphAttributes() const;
  std::string textAttributes() const;

  // ---- user actions ----------------------------------------------------------------------
  // Selects the item, then opens its menu or runs its command.
  void selectBarItemAction(RezizOdiviItemType item);
  void hiddenToolBarAction();
  channels::EncodableValue onRecivefloatingPanelData(const std::string& name,
                                                     const std::optional<std::string>& params);
  QCoro::Task<void> saveThisPageActin();
  QCoro::Task<void> saveAllPageAction();
  QCoro::Task<void> saveCurrentRezizOdivi(std::string path);

  // The items' menus: a float page next to the tool bar, given
  // `convertToMap` of the item.
  QCoro::Task<void> showPenMenu() { return _showMenu(RezizOdiviItemType::pen); }
  QCoro::Task<void> showHighlightMenu() { return _showMenu(RezizOdiviItemType::highlight); }
  QCoro::Task<void> showGrapMenu() { return _showMenu(RezizOdiviItemType::graph); }
  QCoro::Task<void> showTextMenu() { return _showMenu(RezizOdiviItemType::text); }
  QCoro::Task<void> showClearMenu() { return _showMenu(RezizOdiviItemType::clear); }
  QCoro::Task<void> showPermissionMenu() { return _showMenu(RezizOdiviItemType::permission); }
  QCoro::Task<void> showSaveMenu() { return _showMenu(RezizOdiviItemType::save); }

  // ---- fields ----------------------------------------------------------------------------
  bool isEnglish = false;
  RezizOdiviViewType viewType = RezizOdiviViewType::none;
  RezizOdiviItemType selectItemType = RezizOdiviItemType::pen;
  RezizOdiviItemState undoState = RezizOdiviItemState::disable;
  RezizOdiviItemState redoState = RezizOdiviItemState::disable;
  bool allowAdd = false;
  bool allowModify = false;
  bool allowDisplay = false;
  bool recognize = false;
  RezizOdiviGraphType selectGraphType = RezizOdiviGraphType::squaare;
  RezizOdiviFillType selectFillType = RezizOdiviFillType::border;
  RezizOdiviTextType selectTextType = RezizOdiviTextType::middle;
  std::map<RezizOdiviItemType, RezizOdiviLinesType> linesTypeByItem;
  std::map<RezizOdiviItemType, uint32_t> colorByItem;
  std::vector<RezizOdiviItemType> leftList;
  std::vector<RezizOdiviItemType> rightList;

  // "0" on a rezizodivi, "1" when annotating a screen.
  std::string reportSource() const;
  bool onRezizodivi() const {
    return viewType == RezizOdiviViewType::rezizodiviShare ||
           viewType == RezizOdiviViewType::rezizodiviViewer;
  }
  // The value under `key` of a map; null for a missing key or no map.
  static const Json& valueAt(const Json& map, const char* key);
  // The file of page `page` in `folder`; none for a folder that is not absolute.
  static std::optional<std::string> pageImagePath(const std::string& folder, int64_t page);

 private:
  RezizOdiviToolStateChangeNotifier();
  void start();
  void _updateItemList();
  void applyDrawing(std::string attributes);
  QCoro::Task<void> _showMenu(RezizOdiviItemType item);

  NativeEventHandler stateSyncHandler_;
};
