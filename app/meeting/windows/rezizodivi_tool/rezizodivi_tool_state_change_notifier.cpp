/*
 * Keeps the state of the tool bar and turns a choice of tool into settings for the board, usage
 * reports and a notice to its listeners. Changes arrive as clicks in selectBarItemAction, as
 * commands in toFrontCommand and as messages from the menus in onRecivefloatingPanelData; the last
 * two share updateWithMap, which ends in updateSelectItemState. A bad value there throws
 * ToolUpdateError, which both entry points catch and report. Objects are made with create, which
 * runs start once a shared pointer exists, and dispose takes the registrations back.
 */
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_state_change_notifier.h"

#include <QDir>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/zelk_rezizodivi_data.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_menus.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/files_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
using Item = RezizOdiviItemType;

constexpr char kPageImagePrefix[] = "Velacord-RezizOdivi-";

// "#RRGGBB", upper-case: the board takes no alpha.
std::string rgbText(uint32_t argb) { return HexColor::toHex(argb, /*showAlpha=*/false); }

// The value of `key` as a member of an enumeration of `count` members.
// Another kind or a position outside it stops the update there.
template <typename E>
E enumAt(const Json& map, const char* key, int count) {
  // The bound also matters for later table lookups: with a count of 5, "selectLinesType" 0 to 4
  // pass, and each is a valid index into kWidths. A missing key arrives as null and throws too, so
  // callers test map.contains first.
  const auto& v = RezizOdiviToolStateChangeNotifier::valueAt(map, key);
  if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < count)
    return static_cast<E>(v.get<int64_t>());
  throw ToolUpdateError(std::string("tool update: \"") + key + "\" is no index below " +
                        std::to_string(count) + ": " + bounded_json::dump(v));
}

bool truthAt(const Json& map, const char* key) {
  const auto& v = RezizOdiviToolStateChangeNotifier::valueAt(map, key);
  if (v.is_boolean()) return v.get<bool>();
  throw ToolUpdateError(std::string("tool update: \"") + key +
                        "\" is no truth value: " + bounded_json::dump(v));
}

bool contains(const std::vector<Item>& list, Item item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Wraps a board call so that it can be detached. Its result is dropped, so code that needs the
// outcome awaits the call itself, as the page exports do. The task is a parameter because
// parameters live in the coroutine frame, while the temporary lambda does not outlast this call.
void run(QCoro::Task<std::optional<int64_t>> task) {
  engine::detach([](QCoro::Task<std::optional<int64_t>> t) -> QCoro::Task<> {
    co_await std::move(t);
  }(std::move(task)));
}

ZelkRezizOdiviWrapper& board() { return ZelkRezizOdiviWrapper::instance(); }

}  // namespace

RezizOdiviToolStateChangeNotifier::RezizOdiviToolStateChangeNotifier() = default;

// start needs shared_from_this, which cannot work while the constructor is still running, so
// registration is a second step after the shared pointer owns the object.
std::shared_ptr<RezizOdiviToolStateChangeNotifier> RezizOdiviToolStateChangeNotifier::create() {
  std::shared_ptr<RezizOdiviToolStateChangeNotifier> state(new RezizOdiviToolStateChangeNotifier);
  state->start();
  return state;
}

RezizOdiviToolStateChangeNotifier::~RezizOdiviToolStateChangeNotifier() {
  if (stateSyncHandler_)
    DesktopEventBroadcast::unRegisterNativeEvent(kStateSyncEvent, stateSyncHandler_);
}

void RezizOdiviToolStateChangeNotifier::start() {
  // The board runs in the main engine; this engine reaches the same plugin.
  board().ongoingElsewhere = true;
  if (auto& tool = ConfEngineStateUtil::instance().rezizOdiviTool)
    tool->registerListener(shared_from_this());
  ZelkMeetingChannel::instance().registerListener(weak_from_this());
  // The handler holds a weak pointer, since a shared one would keep the object alive for as long
  // as the handler exists and the destructor could not run. Once the object is gone, lock fails
  // and the event gets an empty reply.
  std::weak_ptr<RezizOdiviToolStateChangeNotifier> weak = weak_from_this();
  stateSyncHandler_ = makeListener<NativeEventSignature>(
      [weak](const std::string& name, const std::optional<std::string>& params) {
        auto self = weak.lock();
        return self ? self->onRecivefloatingPanelData(name, params) : channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent(kStateSyncEvent, stateSyncHandler_);
  _updateItemList();
}

void RezizOdiviToolStateChangeNotifier::dispose() {
  if (isDisposed()) return;
  if (ZelkMeetingChannel::exists()) ZelkMeetingChannel::instance().unregisterListener(this);
  if (auto& tool = ConfEngineStateUtil::instance().rezizOdiviTool)
    tool->unregisterListener(shared_from_this());
  if (stateSyncHandler_)
    DesktopEventBroadcast::unRegisterNativeEvent(kStateSyncEvent, stateSyncHandler_);
  // The destructor tests this pointer, so after the reset it does not unregister a second time.
  stateSyncHandler_.reset();
  ZelkMeetingBaseViewModel::dispose();
}

void RezizOdiviToolStateChangeNotifier::toFrontCommand(const std::string& command,
                                                       const channels::EncodableValue& params) {
  if (command != "white_board_update_state" || !params.is<channels::EncodableMap>()) return;
  try {
    updateWithMap(fromEncodable(params));
  } catch (...) {
    // The channel's other listeners still hear the command.
    engine::reportUncaught(std::current_exception());
  }
}

void RezizOdiviToolStateChangeNotifier::confEngineStateSyncEvent() {
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  const auto data = conference ? conference->shareData.rezizOdiviData : nullptr;
  // With no conference or no board data the last undo and redo states stay and no listener is
  // told. Otherwise a size of 0 disables the item and 1 or more enables it.
  if (!data) return;
  undoState = data->undoSize < 1 ? RezizOdiviItemState::disable : RezizOdiviItemState::normal;
  redoState = data->redoSize < 1 ? RezizOdiviItemState::disable : RezizOdiviItemState::normal;
  notifyListeners();
}

// ---- the model -----------------------------------------------------------------------

void RezizOdiviToolStateChangeNotifier::_updateItemList() {
  // Both lists are rebuilt in full each time, so what an earlier view type dropped comes back.
  // From 8 left and 5 right items, sharing the board leaves 7 and 5, and both viewer types 7 and
  // 4.
  leftList = {Item::mouse,     Item::laser,  Item::select, Item::pen,
              Item::highlight, Item::eraser, Item::graph,  Item::text};
  rightList = {Item::undo, Item::redo, Item::clear, Item::permission, Item::save};
  auto drop = [](std::vector<Item>& list, Item item) { std::erase(list, item); };
  switch (viewType) {
    case RezizOdiviViewType::rezizodiviShare:
      drop(leftList, Item::mouse);
      break;
    case RezizOdiviViewType::rezizodiviViewer:
    case RezizOdiviViewType::screenViewer:
      drop(leftList, Item::laser);
      drop(rightList, Item::permission);
      break;
    case RezizOdiviViewType::none:
    case RezizOdiviViewType::screenShare:
      break;
  }
  // The pen's default colour depends on the view type, so the board gets the pen's settings again
  // after a change. From start this also applies the pen if it is the initial tool.
  if (selectItemType == Item::pen) drawingPen();
}

// Keys that are absent leave their fields alone. A bad value throws at once: the fields read
// before it keep their new values, and the closing step that applies the tool is not reached.
void RezizOdiviToolStateChangeNotifier::updateWithMap(const Json& map) {
  if (!map.is_object()) return;
  if (map.contains("viewType")) {
    if (const auto v = enumAt<RezizOdiviViewType>(map, "viewType", 5); v != viewType) {
      viewType = v;
      _updateItemList();
    }
  }
  // Comes before colour and line width because those are stored per tool under selectItemType. A
  // message with tool 4 and a colour sets the highlighter's colour and leaves the pen's as it was.
  if (map.contains("selectItemType")) selectItemType = enumAt<Item>(map, "selectItemType", 13);
  if (map.contains("selectColor")) {
    const auto& c = valueAt(map, "selectColor");
    // The range check comes before the cast to 32 bits: 4294967296 throws here instead of wrapping
    // round to 0.
    if (!c.is_number_integer() || c.get<int64_t>() < 0 || c.get<int64_t>() > 0xFFFFFFFFLL)
      throw ToolUpdateError("tool update: \"selectColor\" is no ARGB colour: " +
                            bounded_json::dump(c));
    colorByItem[selectItemType] = static_cast<uint32_t>(c.get<int64_t>());
  }
  if (map.contains("selectLinesType"))
    linesTypeByItem[selectItemType] = enumAt<RezizOdiviLinesType>(map, "selectLinesType", 5);
  if (map.contains("selectGraphType"))
    selectGraphType = enumAt<RezizOdiviGraphType>(map, "selectGraphType", 6);
  if (map.contains("selectFillType"))
    selectFillType = enumAt<RezizOdiviFillType>(map, "selectFillType", 3);
  if (map.contains("selectTextType"))
    selectTextType = enumAt<RezizOdiviTextType>(map, "selectTextType", 4);
  // Only the stored flags change here. The board and the conference hear of them in
  // upddateFloalPanelData, when the message names a permission action.
  for (auto [key, field] : {std::pair{"allowAdd", &allowAdd},
                            {"allowModify", &allowModify},
                            {"allowDisplay", &allowDisplay},
                            {"recognize", &recognize}})
    if (map.contains(key)) *field = truthAt(map, key);
  updateSelectItemState(selectItemType);
}

void RezizOdiviToolStateChangeNotifier::updateSelectItemState(RezizOdiviItemType item) {
  // Right-hand items are commands, not tools: choosing one leaves the current tool and its
  // settings as they are and tells no listener.
  if (contains(rightList, item)) return;
  // Has to be set before anything below: _selectColor, _selectLinesType and _strokeWidth all look
  // up the tool stored here, so a later assignment would send the previous tool's colour and
  // width.
  selectItemType = item;
  if (auto& tool = ConfEngineStateUtil::instance().rezizOdiviTool) tool->selectItemAction(item);
  const std::string source = reportSource();
  const int64_t width = static_cast<int64_t>(_selectLinesType()) + 1;
  switch (item) {
    case Item::mouse:
      run(board().updateBoardMode(ZelkRezizOdiviMode::deactivating));
      RezizOdiviReport::reportRezizodiviMouse(source);
      break;
    case Item::laser:
      drawingLaser();
      break;
    case Item::select:
      run(board().updateBoardMode(ZelkRezizOdiviMode::selecting));
      RezizOdiviReport::reportRezizodiviToolSelect(source);
      break;
    case Item::pen:
      drawingPen();
      RezizOdiviReport::reportRezizodiviPen(source, _selectColor(), width);
      break;
    case Item::highlight:
      drawingHighlight();
      RezizOdiviReport::reportRezizodiviHighlighter(source, _selectColor(), width);
      break;
    case Item::eraser:
      run(board().updateBoardMode(ZelkRezizOdiviMode::erasing));
      RezizOdiviReport::reportRezizodiviEraser(source);
      break;
    case Item::graph:
      drawingGraph();
      RezizOdiviReport::reportRezizodiviGraph(source, static_cast<int64_t>(selectGraphType) + 1,
                                              static_cast<int64_t>(selectFillType) + 1, width);
      break;
    case Item::text:
      drawingText();
      RezizOdiviReport::reportRezizodiviText(source, static_cast<int64_t>(selectTextType) + 1);
      break;
    default:
      break;
  }
  notifyListeners();
}

Json RezizOdiviToolStateChangeNotifier::convertToMap(RezizOdiviItemType item) const {
  // Only "selectItemType" follows the argument; colour and line type belong to the tool in use.
  // Opening the clear menu with the pen active sends item clear with the pen's colour. The
  // enumerations go out as positions, which enumAt can read back.
  return Json{{"showMenu", true},
              {"viewType", static_cast<int>(viewType)},
              {"selectItemType", static_cast<int>(item)},
              {"selectColor", static_cast<int64_t>(_selectColor())},
              {"selectLinesType", static_cast<int>(_selectLinesType())},
              {"selectGraphType", static_cast<int>(selectGraphType)},
              {"selectFillType", static_cast<int>(selectFillType)},
              {"selectTextType", static_cast<int>(selectTextType)},
              {"allowAdd", allowAdd},
              {"allowModify", allowModify},
              {"allowDisplay", allowDisplay},
              {"recognize", recognize}};
}

uint32_t RezizOdiviToolStateChangeNotifier::_selectColor() const {
  // A colour chosen for this tool wins. Without one the view decides: the two screen views get
  // kScreenPenColor, the board views and none get kBoardPenColor.
  if (auto it = colorByItem.find(selectItemType); it != colorByItem.end()) return it->second;
  const bool screen =
      viewType == RezizOdiviViewType::screenShare || viewType == RezizOdiviViewType::screenViewer;
  return screen ? kScreenPenColor : kBoardPenColor;
}

RezizOdiviLinesType RezizOdiviToolStateChangeNotifier::_selectLinesType() const {
  auto it = linesTypeByItem.find(selectItemType);
  return it != linesTypeByItem.end() ? it->second : RezizOdiviLinesType::size_3;
}

std::string RezizOdiviToolStateChangeNotifier::reportSource() const {
  return rezizodiviSource(onRezizodivi());
}

// ---- applying the tools ---------------------------------------------------------------

double RezizOdiviToolStateChangeNotifier::_strokeWidth() const {
  // The highlighter grows in even steps, 18, 22, 26, 30 and 34, while the other tools use the
  // table. Position 3 is thus 30 for the highlighter and 8 for the pen. The table needs one entry
  // per line type.
  const int index = static_cast<int>(_selectLinesType());
  if (selectItemType == Item::highlight) return 18 + 4 * index;
  static constexpr double kWidths[] = {1, 2, 4, 8, 12};
  return kWidths[index];
}

std::string RezizOdiviToolStateChangeNotifier::penAttributes() const {
  return ZKRtcRezizOdiviGraphBuilder()
      .setGraph("freehand")
      .setStrokeOpacity(selectItemType == Item::highlight ? 0.4 : 1.0)
      .setStrokeLineCap("round")
      .setStrokeWidth(_strokeWidth())
      .setStroke(rgbText(_selectColor()))
      .toJsonString();
}

std::string RezizOdiviToolStateChangeNotifier::highlightAttributes() const {
  return ZKRtcRezizOdiviGraphBuilder()
      .setGraph("freehand")
      .setStrokeOpacity(0.4)
      .setStrokeLineCap("square")
      .setStrokeWidth(_strokeWidth())
      .setStroke(rgbText(_selectColor()))
      .toJsonString();
}

std::string RezizOdiviToolStateChangeNotifier::graphAttributes() const {
  ZKRtcRezizOdiviGraphBuilder builder;
  switch (selectGraphType) {
    case RezizOdiviGraphType::squaare:
      builder.setGraph("rectangle");
      break;
    case RezizOdiviGraphType::circle:
      builder.setGraph("ellipse");
      break;
    case RezizOdiviGraphType::triangle:
      builder.setGraph("polygon").setPolygonSideCount(3);
      break;
    case RezizOdiviGraphType::hexagon:
      builder.setGraph("polygon").setPolygonSideCount(6);
      break;
    case RezizOdiviGraphType::line:
      builder.setGraph("line");
      break;
    case RezizOdiviGraphType::arrow:
      builder.setGraph("arrow");
      break;
  }
  // The fill colour is sent in every case and its opacity decides what shows: 0 leaves only the
  // outline, 0.5 gives a half-transparent fill and 1 a solid one. The table needs an entry for
  // each fill type.
  static constexpr double kFillOpacity[] = {0, 0.5, 1};
  const std::string color = rgbText(_selectColor());
  return builder.setStrokeOpacity(selectItemType == Item::highlight ? 0.4 : 1.0)
      .setStrokeLineCap("round")
      .setStroke(color)
      .setFill(color)
      .setStrokeWidth(_strokeWidth())
      .setFillOpacity(kFillOpacity[static_cast<int>(selectFillType)])
      .toJsonString();
}

std::string RezizOdiviToolStateChangeNotifier::textAttributes() const {
  // Text types 0 to 3 give font sizes 16, 20, 24 and 28.
  return ZKRtcRezizOdiviGraphBuilder()
      .setGraph("text")
      .setFontSize(16 + 4 * static_cast<int>(selectTextType))
      .setFontStyle()
      .setFontColor(rgbText(_selectColor()))
      .toJsonString();
}

void RezizOdiviToolStateChangeNotifier::applyDrawing(std::string attributes) {
  run(board().executeDrawing(std::move(attributes)));
}

void RezizOdiviToolStateChangeNotifier::drawingPen() { applyDrawing(penAttributes()); }
void RezizOdiviToolStateChangeNotifier::drawingHighlight() { applyDrawing(highlightAttributes()); }
void RezizOdiviToolStateChangeNotifier::drawingGraph() { applyDrawing(graphAttributes()); }
void RezizOdiviToolStateChangeNotifier::drawingText() { applyDrawing(textAttributes()); }
void RezizOdiviToolStateChangeNotifier::drawingLaser() {
  applyDrawing(ZKRtcRezizOdiviGraphBuilder().setGraph("laser").toJsonString());
}

void RezizOdiviToolStateChangeNotifier::_updatePermissionConfig() {
  // Both flags are sent together whichever one flipped. allowAdd is no part of this call; it is
  // announced through menuActionAlllowAdd.
  engine::detach(board().changePermission(allowModify, allowDisplay));
}

// ---- user actions ----------------------------------------------------------------------

void RezizOdiviToolStateChangeNotifier::selectBarItemAction(RezizOdiviItemType item) {
  // Runs before the menu opens, so that convertToMap describes the newly chosen tool with its own
  // colour and width. For right-hand items it returns early and only the command below takes
  // effect.
  updateSelectItemState(item);
  switch (item) {
    case Item::pen:
      engine::detach(showPenMenu());
      break;
    case Item::highlight:
      engine::detach(showHighlightMenu());
      break;
    case Item::graph:
      engine::detach(showGrapMenu());
      break;
    case Item::text:
      engine::detach(showTextMenu());
      break;
    case Item::clear:
      engine::detach(showClearMenu());
      break;
    case Item::permission:
      engine::detach(showPermissionMenu());
      break;
    case Item::save:
      engine::detach(showSaveMenu());
      break;
    case Item::undo:
      run(board().undo());
      RezizOdiviReport::reportRezizodiviUndo(reportSource());
      break;
    case Item::redo:
      run(board().redo());
      RezizOdiviReport::reportRezizodiviRedo(reportSource());
      break;
    default:
      break;
  }
}

QCoro::Task<void> RezizOdiviToolStateChangeNotifier::_showMenu(RezizOdiviItemType item) {
  // Callers may detach this task, so the local shared pointer keeps the object alive across the
  // four awaits.
  auto self = shared_from_this();
  auto& channel = DesktopChannelManager::instance();
  auto askBar = channel.getViewFrameOnScreen();
  const QRectF bar = co_await std::move(askBar);
  auto askMouse = channel.getMouseLocation();
  const QPointF mouse = co_await std::move(askMouse);
  auto askScreen = channel.getFrameOfScreen();
  const QRectF screen = co_await std::move(askScreen);
  // Worked out after the awaits, from the same item and viewType that convertToMap sends next, so
  // the frame fits the rows the menu will build.
  const QSizeF size = RezizOdiviToolBarMenu::menuSize(item, viewType, isEnglish);
  FloatPageOptions options;
  options.keyWindow = true;
  auto shown = channel.showGlobalFloatPage(
      RezizOdiviToolBarMenu::kPage, convertToMap(item),
      RezizOdiviToolBarMenu::menuFrame(size, bar, mouse, screen), options);
  co_await std::move(shown);
}

void RezizOdiviToolStateChangeNotifier::hiddenToolBarAction() {
  if (auto& tool = ConfEngineStateUtil::instance().rezizOdiviTool) tool->hideWindow();
  RezizOdiviReport::reportRezizodiviExit(reportSource());
}

// The reply is empty in each case, so the sender does not learn of a failure. JSON that is valid
// but no object is dropped without an error report.
channels::EncodableValue RezizOdiviToolStateChangeNotifier::onRecivefloatingPanelData(
    const std::string& name, const std::optional<std::string>& params) {
  LogUtil::waring(kLogTag, "toolStateSync method:" + name + " message:" + params.value_or(""));
  if (name != kStateSyncEvent) return {};
  try {
    const Json message = bounded_json::parseOrThrow<Json>(params.value_or(""));
    if (message.is_object()) upddateFloalPanelData(message);
  } catch (...) {
    // Text that is no JSON at all, or a bad value in it: the engine's error
    // report hears it.
    engine::reportUncaught(std::current_exception());
  }
  return {};
}

void RezizOdiviToolStateChangeNotifier::upddateFloalPanelData(const Json& message) {
  const auto& action = valueAt(message, "action");
  if (!action.is_number_integer()) return;
  // Goes first because the actions below read the updated fields: a flip of allowModify has to be
  // stored before changePermission sends it. If this throws, no action runs.
  updateWithMap(message);
  const std::string source = reportSource();
  using A = RezizOdiviToolBarAction;
  switch (static_cast<A>(action.get<int64_t>())) {
    case A::clearAll:
      run(board().clearAll());
      // The report tells the kinds of clearing apart by number: 1 for all, 0 for one's own, 2 for
      // the others'.
      RezizOdiviReport::reportRezizodiviClear(source, 1);
      break;
    case A::clearSelf:
      run(board().clearSelf());
      RezizOdiviReport::reportRezizodiviClear(source, 0);
      break;
    case A::clearOhter:
      run(board().clearOthers());
      RezizOdiviReport::reportRezizodiviClear(source, 2);
      break;
    case A::saveThis:
      engine::detach(saveThisPageActin());
      RezizOdiviReport::reportRezizodiviSave(source);
      break;
    case A::saveAll:
      engine::detach(saveAllPageAction());
      RezizOdiviReport::reportRezizodiviSave(source);
      break;
    case A::allowAdd:
    case A::allowModify:
    case A::allowDisplay: {
      _updatePermissionConfig();
      const auto a = static_cast<A>(action.get<int64_t>());
      auto& main = ConfEngineStateUtil::instance().voipMain;
      if (main && a == A::allowAdd) main->menuActionAlllowAdd();
      if (main && a == A::allowModify) main->menuActionalllowModify();
      if (main && a == A::allowDisplay) main->menuActionAlllowDisplay();
      // The distance from allowAdd serves as the reported type, 0 for allowAdd itself, so the
      // order of these enumerators is part of the report. Recognition is given 3 by hand below.
      const int64_t type = static_cast<int64_t>(a) - static_cast<int64_t>(A::allowAdd);
      const bool value = a == A::allowAdd      ? allowAdd
                         : a == A::allowModify ? allowModify
                                               : allowDisplay;
      RezizOdiviReport::reportRezizodiviPermission(source, type, value);
      break;
    }
    case A::recognize:
      if (auto& main = ConfEngineStateUtil::instance().voipMain)
        main->menuActionAllowRecognize(recognize);
      RezizOdiviReport::reportRezizodiviPermission(source, 3, recognize);
      break;
    case A::color:
    case A::lines:
    case A::graph:
    case A::fill:
    case A::text:
      break;
    default:
      // The bar's choice above stays; an action no menu sends is reported.
      throw ToolUpdateError("tool update: \"action\" is no toolbar action: " +
                            bounded_json::dump(action));
  }
}

const nlohmann::ordered_json& RezizOdiviToolStateChangeNotifier::valueAt(const Json& map,
                                                                         const char* key) {
  // Every miss returns a reference to this one null value, so callers can test the kind without
  // checking for absence first. A hit refers into `map`, which must outlive the reference.
  static const Json kNone;
  if (!map.is_object()) return kNone;
  auto it = map.find(key);
  return it == map.end() ? kNone : *it;
}

std::optional<std::string> RezizOdiviToolStateChangeNotifier::pageImagePath(
    const std::string& folder, int64_t page) {
  const QString dir = QString::fromStdString(folder);
  // A relative folder would depend on the working directory, so it gives no path. For page 3 in
  // "/a/b/../c" the result lies in "/a/c", with the number 3 between the prefix and ".png".
  if (dir.isEmpty() || !QDir::isAbsolutePath(dir)) return std::nullopt;
  const QString name = QString::fromLatin1(kPageImagePrefix) + QString::number(page) + ".png";
  return QDir::cleanPath(QDir(dir).filePath(name)).toStdString();
}

QCoro::Task<void> RezizOdiviToolStateChangeNotifier::saveThisPageActin() {
  auto self = shared_from_this();
  auto panel = FilesUtil::openSavePanel();
  const auto path = co_await std::move(panel);
  if (!path || path->empty()) co_return;
  if (onRezizodivi()) {
    co_await saveCurrentRezizOdivi(*path);
    co_return;
  }
  // The main engine saves the annotation; the sharer's save is answered here.
  auto& tool = ConfEngineStateUtil::instance().rezizOdiviTool;
  if (!tool) co_return;
  auto saving = tool->saveAnnotate(*path, viewType == RezizOdiviViewType::screenShare);
  if (const auto saved = co_await std::move(saving))
    ToastUtil::show(*saved ? S().save_succeed() : S().Save_failed());
}

QCoro::Task<void> RezizOdiviToolStateChangeNotifier::saveCurrentRezizOdivi(std::string path) {
  auto self = shared_from_this();
  auto current = board().getCurrentPage();
  const int64_t page = (co_await std::move(current)).value_or(0);
  auto exported = board().exportPageImage(page, path);
  const auto result = co_await std::move(exported);
  // Only the status 0 counts as success; an empty result compares unequal to 0 and is shown as
  // failed.
  ToastUtil::showNativeToast(result == int64_t{0} ? S().save_succeed() : S().Save_failed(), true);
}

QCoro::Task<void> RezizOdiviToolStateChangeNotifier::saveAllPageAction() {
  auto self = shared_from_this();
  auto panel = FilesUtil::openSelectPanel();
  const auto folders = co_await std::move(panel);
  if (!folders || folders->empty()) co_return;
  const std::string folder = folders->front();
  auto listed = board().getAllPages();
  const auto pages = co_await std::move(listed);
  // An empty result ends here without a message, while a list with no pages goes on and is shown
  // as failed.
  if (!pages) co_return;
  // Every page must land: one failed export fails the save, and no pages
  // at all save nothing.
  bool saved = !pages->empty();
  for (int64_t page : *pages) {
    const auto path = pageImagePath(folder, page);
    if (!path) {
      LogUtil::waring(kLogTag, "saveAllPage: not an absolute folder " + folder);
      saved = false;
      // The folder is the same for each page, so the remaining ones would fail in the same way.
      break;
    }
    auto exported = board().exportPageImage(page, *path);
    // One failed export does not stop the loop. With pages 1, 2 and 3 and a failure at 2, page 3
    // is still exported and the message at the end reports a failure.
    if ((co_await std::move(exported)) != int64_t{0}) saved = false;
  }
  ToastUtil::showNativeToast(saved ? S().save_succeed() : S().Save_failed(), true);
}
