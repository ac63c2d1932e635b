// The rezizodivi tool bar's model in its engine: the item lists per view,
// the drawing attributes sent to the board plugin, the menus' messages,
// undo and redo from the synced sizes, and saving pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/l10n/s.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/zelk_rezizodivi_data.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_state_change_notifier.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using Json = nlohmann::ordered_json;
using Item = RezizOdiviItemType;
using View = RezizOdiviViewType;
using Reply = engine::testing::ScriptedHost::MethodReply;

class RezizOdiviToolStateTest : public EngineStateFixture {
 protected:
  RezizOdiviToolStateTest() {
    S::load(Locale{"en", std::nullopt, std::nullopt});
    ZelkRezizOdiviWrapper::resetInstance();
    host.answerMethods(kRezizOdiviChannel, [this](const channels::MethodCall& call) {
      if (auto it = answers.find(call.method); it != answers.end())
        return Reply::success(it->second);
      return Reply::success(Value(int64_t{0}));
    });
    for (const char* event : {"show_native_toast", "engine_state_sync_register"})
      host.answerHostEvent(event, Value());
    become(ConfFrontEngineType::rezizOdiviTool);
    auto conference = std::make_shared<Conference>();
    conference->cid = 4242;
    ZelkBaseReport::deskReport().conference = conference;
    tool = RezizOdiviToolStateChangeNotifier::create();
    tool->addListener([this] { ++notified; });
    clock.runUntilIdle();
  }
  ~RezizOdiviToolStateTest() override {
    tool->dispose();
    ZelkBaseReport::deskReport().conference.reset();
    ConfEngineBase::resetForTest();
  }

  // The board plugin's calls since the last look, as "method {args}".
  std::vector<std::string> boardCalls() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    const auto calls = host.callsOn(kRezizOdiviChannel);
    for (size_t i = boardSeen; i < calls.size(); ++i)
      out.push_back(calls[i].method + (calls[i].arguments.isNull()
                                           ? ""
                                           : " " + fromEncodable(calls[i].arguments).dump()));
    boardSeen = calls.size();
    return out;
  }
  // The drawing attributes of the last "executeDrawing" call.
  Json lastDrawing() {
    Json last;
    for (const auto& call : host.callsOn(kRezizOdiviChannel))
      if (call.method == "drawing") last = fromEncodable(call.arguments);
    return last.is_object() && last["json"].is_string()
               ? Json::parse(last["json"].get<std::string>())
               : Json();
  }
  // Engine-sync commands to the main engine, as "method {params}".
  std::vector<std::string> relayed() {
    std::vector<std::string> out;
    for (const auto& [name, params] : hostCommands()) {
      if (name != "engine_state_sync") continue;
      const Json& call = params["callParams"];
      out.push_back(params["callMethod"].get<std::string>() +
                    (call.is_null() || call.empty() ? "" : " " + call.dump()));
    }
    host.clearSent();
    return out;
  }
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json data = Json::parse(Json::parse(*m.params).at("data").get<std::string>());
      out.push_back(data.at("rep_id").get<std::string>() + " " + data.at("rep_params").dump());
    }
    return out;
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params).value("message", ""));
    return out;
  }
  void message(const Json& map) {
    DesktopEventBroadcast::fireNativeEvent(RezizOdiviToolStateChangeNotifier::kStateSyncEvent,
                                           map.dump());
    clock.runUntilIdle();
  }
  void update(const Json& map) {
    tool->toFrontCommand("white_board_update_state", toEncodable(map));
    clock.runUntilIdle();
  }

  std::shared_ptr<RezizOdiviToolStateChangeNotifier> tool;
  std::map<std::string, Value> answers;
  size_t boardSeen = 0;
  int notified = 0;
};

TEST_F(RezizOdiviToolStateTest, ANewToolBarHasThePenAndTheListsFollowTheViewType) {
  EXPECT_EQ(tool->selectItemType, Item::pen);
  EXPECT_EQ(tool->_selectLinesType(), RezizOdiviLinesType::size_3);
  EXPECT_EQ(tool->undoState, RezizOdiviItemState::disable);
  EXPECT_EQ(tool->redoState, RezizOdiviItemState::disable);
  EXPECT_TRUE(ZelkRezizOdiviWrapper::instance().isOngoning());
  // The pen was applied at once: red-less board black, 4 wide.
  const Json pen = Json::parse(tool->penAttributes());
  EXPECT_EQ(pen["graph"], "freehand");
  EXPECT_EQ(pen["stroke"], "#1A1C1F");
  EXPECT_EQ(pen["stroke-width"], 4);
  const auto first = boardCalls();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().rfind("drawing", 0), 0u) << first.front();

  const std::vector<Item> allLeft = {Item::mouse,     Item::laser,  Item::select, Item::pen,
                                     Item::highlight, Item::eraser, Item::graph,  Item::text};
  const std::vector<Item> allRight = {Item::undo, Item::redo, Item::clear, Item::permission,
                                      Item::save};
  EXPECT_EQ(tool->leftList, allLeft);
  EXPECT_EQ(tool->rightList, allRight);
  struct Case {
    View view;
    std::vector<Item> left, right;
  };
  const std::vector<Item> noLaser = {Item::mouse,  Item::select, Item::pen, Item::highlight,
                                     Item::eraser, Item::graph,  Item::text};
  const std::vector<Item> noPermission = {Item::undo, Item::redo, Item::clear, Item::save};
  const Case cases[] = {
      {View::rezizodiviShare, std::vector<Item>(allLeft.begin() + 1, allLeft.end()), allRight},
      {View::rezizodiviViewer, noLaser, noPermission},
      {View::screenViewer, noLaser, noPermission},
      {View::screenShare, allLeft, allRight},
      {View::none, allLeft, allRight},
  };
  for (const auto& c : cases) {
    update({{"viewType", static_cast<int>(c.view)}});
    EXPECT_EQ(tool->leftList, c.left) << static_cast<int>(c.view);
    EXPECT_EQ(tool->rightList, c.right) << static_cast<int>(c.view);
  }
  // The same view type again rebuilds nothing: a list edited in between stays.
  tool->leftList.pop_back();
  update({{"viewType", static_cast<int>(View::none)}});
  EXPECT_EQ(tool->leftList.size(), allLeft.size() - 1);
}

TEST_F(RezizOdiviToolStateTest, EachToolsAttributesAndColours) {
  // On a screen the pen is red, on a board near black.
  update({{"viewType", static_cast<int>(View::screenShare)}});
  EXPECT_EQ(tool->_selectColor(), RezizOdiviToolStateChangeNotifier::kScreenPenColor);
  EXPECT_EQ(Json::parse(tool->penAttributes())["stroke"], "#FF3A3A");
  update({{"viewType", static_cast<int>(View::rezizodiviShare)}});
  EXPECT_EQ(tool->_selectColor(), RezizOdiviToolStateChangeNotifier::kBoardPenColor);

  // A colour chosen for the pen stays the pen's; the highlighter keeps its own.
  message({{"action", 8}, {"selectColor", 0xFF10A0FFLL}});
  EXPECT_EQ(tool->colorByItem.at(Item::pen), 0xFF10A0FFu);
  update({{"selectItemType", static_cast<int>(Item::highlight)}, {"selectLinesType", 0}});
  const Json highlight = lastDrawing();
  EXPECT_EQ(highlight["graph"], "freehand");
  EXPECT_EQ(highlight["stroke-width"], 18);
  EXPECT_EQ(highlight["stroke-opacity"], 0.4);
  EXPECT_EQ(highlight["stroke-linecap"], "square");
  EXPECT_EQ(highlight["stroke"], "#1A1C1F");

  update({{"selectItemType", static_cast<int>(Item::pen)}, {"selectLinesType", 4}});
  const Json pen = lastDrawing();
  EXPECT_EQ(pen["stroke-width"], 12);
  EXPECT_EQ(pen["stroke-opacity"], 1.0);
  EXPECT_EQ(pen["stroke"], "#10A0FF");

  update({{"selectItemType", static_cast<int>(Item::graph)},
          {"selectGraphType", 3},
          {"selectFillType", 1}});
  const Json hexagon = lastDrawing();
  EXPECT_EQ(hexagon["graph"], "polygon");
  EXPECT_EQ(hexagon["polygon-side-count"], 6);
  EXPECT_EQ(hexagon["fill-opacity"], 0.5);
  EXPECT_EQ(hexagon["stroke"], hexagon["fill"]);
  for (auto [shape, graph] :
       {std::pair{0, "rectangle"}, {1, "ellipse"}, {4, "line"}, {5, "arrow"}}) {
    tool->selectGraphType = static_cast<RezizOdiviGraphType>(shape);
    EXPECT_EQ(Json::parse(tool->graphAttributes())["graph"], graph);
  }
  tool->selectGraphType = RezizOdiviGraphType::triangle;
  EXPECT_EQ(Json::parse(tool->graphAttributes())["polygon-side-count"], 3);

  update({{"selectItemType", static_cast<int>(Item::text)}, {"selectTextType", 2}});
  const Json text = lastDrawing();
  EXPECT_EQ(text["graph"], "text");
  EXPECT_EQ(text["font-size"], 24);

  // The reports carry the tool's colour, width and shape, counted from 1.
  host.clearSent();
  tool->selectBarItemAction(Item::graph);
  clock.runUntilIdle();
  EXPECT_EQ(
      reports(),
      std::vector<std::string>{
          R"(20003.13.7 {"id":"4242","source":"0","shape":"3","transparency":"2","width":"3"})"});
}

TEST_F(RezizOdiviToolStateTest, ClicksSelectToolsAndRunCommands) {
  host.answerHostEvent("get_view_frame_on_screen",
                       Value(R"({"left":300.0,"top":900.0,"width":800.0,"height":66.0})"));
  host.answerHostEvent("get_mouse_location", Value(R"({"x":500,"y":920})"));
  host.answerHostEvent("get_frame_of_screen",
                       Value(R"({"left":0.0,"top":0.0,"width":1920.0,"height":1080.0})"));
  host.answerHostEvent("show_global_float_page", Value());
  // The menus opened, as (selected item of their map, frame).
  auto menus = [this] {
    std::vector<std::pair<int, Json>> out;
    for (const auto& m : host.sentMessages("show_global_float_page")) {
      const Json p = Json::parse(*m.params);
      EXPECT_EQ(p["page"], "conf_white_board_menu");
      EXPECT_EQ(p["keyWindow"], true);
      out.emplace_back(p["param"]["selectItemType"].get<int>(), p["rect"]);
    }
    return out;
  };
  boardCalls();
  relayed();
  // Undo runs on the board and selects nothing.
  tool->selectBarItemAction(Item::undo);
  EXPECT_EQ(tool->selectItemType, Item::pen);
  auto calls = boardCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("command", 0), 0u) << calls[0];
  EXPECT_TRUE(menus().empty());
  EXPECT_TRUE(relayed().empty());

  // The eraser selects and sets the board's mode, the main engine hears it.
  tool->selectBarItemAction(Item::eraser);
  EXPECT_EQ(tool->selectItemType, Item::eraser);
  EXPECT_EQ(relayed(), (std::vector<std::string>{
                           R"(white_board_tool_select_item {"selectItemType":5})",
                           R"(white_board_tool_select_item_to_main {"selectItemType":5})"}));
  // The pen selects and opens its menu; clear only opens its menu.
  tool->selectBarItemAction(Item::pen);
  clock.runUntilIdle();
  DesktopChannelManager::instance().lastShownFloatPage = "blank";
  tool->selectBarItemAction(Item::clear);
  clock.runUntilIdle();
  EXPECT_EQ(tool->selectItemType, Item::pen);
  // Centred under the pointer at 500, right above the tool bar.
  const auto opened = menus();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].first, static_cast<int>(Item::pen));
  EXPECT_EQ(opened[0].second,
            (Json{{"left", 358.0}, {"top", 790.0}, {"width", 284.0}, {"height", 110.0}}));
  EXPECT_EQ(opened[1].first, static_cast<int>(Item::clear));
  EXPECT_EQ(opened[1].second["height"], 48.0);

  // The close button hands the mouse to the main engine; the bar keeps its tool.
  relayed();
  tool->hiddenToolBarAction();
  EXPECT_EQ(tool->selectItemType, Item::pen);
  const auto closing = relayed();
  ASSERT_FALSE(closing.empty());
  EXPECT_EQ(closing.back(), "white_board_tool_hide_window");
}

TEST_F(RezizOdiviToolStateTest, TheMenusMessagesClearAndChangePermissions) {
  update({{"viewType", static_cast<int>(View::rezizodiviShare)}});
  boardCalls();
  relayed();
  host.clearSent();
  message({{"action", 0}, {"value", 1}});
  message({{"action", 2}, {"value", 1}});
  auto calls = boardCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                         [](const std::string& c) { return c.rfind("command", 0) == 0; }),
            calls.end());

  // The others-may-modify flag comes from allowModify, whatever allowAdd is.
  auto permission = [this] {
    Json last;
    for (const auto& c : boardCalls())
      if (c.rfind("setPermission ", 0) == 0)
        last = Json::parse(Json::parse(c.substr(14))["permission"].get<std::string>());
    return last;
  };
  message({{"action", 6},
           {"allowAdd", false},
           {"allowModify", true},
           {"allowDisplay", false},
           {"recognize", false}});
  EXPECT_EQ(permission(), (Json{{"CanManipulateOthersElement", true},
                                {"ShowNickNameWhenIDrawing", false},
                                {"ShowNickNameWhenOthersDrawing", false}}));
  message({{"action", 5},
           {"allowAdd", true},
           {"allowModify", false},
           {"allowDisplay", true},
           {"recognize", false}});
  EXPECT_EQ(permission()["CanManipulateOthersElement"], false);
  // Recognition goes to the main engine only.
  message({{"action", 13},
           {"allowAdd", true},
           {"allowModify", false},
           {"allowDisplay", true},
           {"recognize", true}});
  for (const auto& c : boardCalls()) EXPECT_NE(c.rfind("setPermission", 0), 0u) << c;
  const auto sentReports = reports();
  const auto sent = relayed();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "allow_add"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), R"(allow_recognize {"allow":true})"), sent.end());
  EXPECT_TRUE(tool->recognize);
  std::vector<std::string> kinds;
  for (const auto& r : sentReports)
    if (r.rfind("20003.13.8", 0) == 0 || r.rfind("20003.13.9", 0) == 0) kinds.push_back(r);
  EXPECT_EQ(kinds, (std::vector<std::string>{
                       R"(20003.13.8 {"id":"4242","source":"0","clear":"1"})",
                       R"(20003.13.8 {"id":"4242","source":"0","clear":"2"})",
                       R"(20003.13.9 {"id":"4242","source":"0","type":"1","enable":"1"})",
                       R"(20003.13.9 {"id":"4242","source":"0","type":"0","enable":"1"})",
                       R"(20003.13.9 {"id":"4242","source":"0","type":"3","enable":"1"})"}));
}

TEST_F(RezizOdiviToolStateTest, ABadKeyStopsTheUpdateThereAndBadMessagesChangeNothing) {
  // The keys are read in a fixed order (width, then shapes and text size,
  // then the permissions); a bad key stops the update there, with an error
  // for the engine's report, and the keys read before it stay applied.
  const RezizOdiviTextType textBefore = tool->selectTextType;
  update({{"selectLinesType", 0}, {"selectTextType", 9}, {"allowModify", true}});
  EXPECT_EQ(tool->_selectLinesType(), RezizOdiviLinesType::size_1);
  EXPECT_EQ(tool->selectTextType, textBefore);
  EXPECT_FALSE(tool->allowModify);
  ASSERT_EQ(uncaught.size(), 1u);
  update({{"allowAdd", true}, {"allowModify", "yes"}, {"allowDisplay", true}});
  EXPECT_TRUE(tool->allowAdd);
  EXPECT_FALSE(tool->allowModify);
  EXPECT_FALSE(tool->allowDisplay);
  ASSERT_EQ(uncaught.size(), 2u);
  // Without an integer action, a menu's message is ignored.
  message({{"action", "0"}, {"selectTextType", 2}});
  message(Json::array({1, 2}));
  EXPECT_EQ(tool->selectTextType, textBefore);
  EXPECT_EQ(uncaught.size(), 2u);
  // Text that is no JSON reaches the error report; the state stays.
  DesktopEventBroadcast::fireNativeEvent(RezizOdiviToolStateChangeNotifier::kStateSyncEvent,
                                         "{oops");
  EXPECT_EQ(uncaught.size(), 3u);
  // Another engine command is not this model's.
  tool->toFrontCommand("white_board_other", toEncodable(Json{{"selectTextType", 3}}));
  EXPECT_EQ(tool->selectTextType, textBefore);
  // An action outside the toolbar's own: the message's keys stay applied and
  // the engine's error report hears of it.
  for (int action : {14, -1}) {
    tool->selectTextType = textBefore;
    const size_t before = uncaught.size();
    message({{"action", action}, {"selectTextType", 2}});
    EXPECT_EQ(tool->selectTextType, RezizOdiviTextType::big) << action;
    EXPECT_EQ(uncaught.size(), before + 1) << action;
  }
}

TEST_F(RezizOdiviToolStateTest, UndoAndRedoFollowTheSyncedSizes) {
  tool->confEngineStateSyncEvent();  // no board data yet: nothing changes
  EXPECT_EQ(tool->undoState, RezizOdiviItemState::disable);
  auto data = std::make_shared<ZelkRezizOdiviData>();
  ConfEngineBase::_currentConf().shareData.rezizOdiviData = data;
  for (auto [undo, redo] : {std::pair{1, 0}, {0, 3}, {2, 2}, {0, 0}}) {
    data->undoSize = undo;
    data->redoSize = redo;
    const int before = notified;
    tool->confEngineStateSyncEvent();
    EXPECT_EQ(tool->undoState, undo ? RezizOdiviItemState::normal : RezizOdiviItemState::disable);
    EXPECT_EQ(tool->redoState, redo ? RezizOdiviItemState::normal : RezizOdiviItemState::disable);
    EXPECT_EQ(notified, before + 1);
  }
}

TEST_F(RezizOdiviToolStateTest, PagesAreSavedIntoTheChosenFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  update({{"viewType", static_cast<int>(View::rezizodiviShare)}});
  answers["getPages"] = Value(R"({"pages":[1,2]})");
  host.answerHostEvent("open_files_select_panel",
                       Value(channels::EncodableList{Value(dir.path().toStdString())}));
  boardCalls();
  host.clearSent();
  message({{"action", 4}, {"value", 1}});
  std::vector<std::string> exports;
  for (const auto& c : boardCalls())
    if (c.rfind("exportPageImage", 0) == 0) exports.push_back(c);
  const std::string folder = QDir::cleanPath(dir.path()).toStdString();
  ASSERT_EQ(exports.size(), 2u);
  EXPECT_NE(exports[0].find("\"filename\":\"" + folder + "/Velacord-RezizOdivi-1.png\""),
            std::string::npos)
      << exports[0];
  EXPECT_NE(exports[1].find("\"filename\":\"" + folder + "/Velacord-RezizOdivi-2.png\""),
            std::string::npos)
      << exports[1];
  EXPECT_EQ(toasts(), std::vector<std::string>{S().save_succeed()});

  // One failed export fails the whole save, even when the last succeeds.
  int exported = 0;
  host.answerMethods(kRezizOdiviChannel, [&](const channels::MethodCall& call) {
    if (call.method == "getPages") return Reply::success(Value(R"({"pages":[1,2]})"));
    if (call.method == "exportPageImage")
      return Reply::success(Value(int64_t{exported++ == 0 ? -1 : 0}));
    return Reply::success(Value(int64_t{0}));
  });
  host.clearSent();
  message({{"action", 4}, {"value", 1}});
  EXPECT_EQ(toasts(), std::vector<std::string>{S().Save_failed()});

  // No pages, or a relative folder: nothing lands, and the save fails.
  for (const char* folderText : {"", "relative/folder"}) {
    host.answerMethods(kRezizOdiviChannel, [&](const channels::MethodCall& call) {
      if (call.method == "getPages")
        return Reply::success(
            Value(std::string(*folderText ? R"({"pages":[1]})" : R"({"pages":[]})")));
      return Reply::success(Value(int64_t{0}));
    });
    host.answerHostEvent(
        "open_files_select_panel",
        Value(channels::EncodableList{Value(std::string(*folderText ? folderText : "/tmp"))}));
    boardCalls();
    host.clearSent();
    message({{"action", 4}, {"value", 1}});
    for (const auto& c : boardCalls()) EXPECT_NE(c.rfind("exportPageImage", 0), 0u) << c;
    EXPECT_EQ(toasts(), std::vector<std::string>{S().Save_failed()}) << folderText;
  }
  // A cancelled panel saves nothing and says nothing.
  host.answerHostEvent("open_files_select_panel", Value());
  host.clearSent();
  message({{"action", 4}, {"value", 1}});
  EXPECT_TRUE(toasts().empty());
}

TEST_F(RezizOdiviToolStateTest, ThisPageOnABoardOrAnAnnotation) {
  update({{"viewType", static_cast<int>(View::rezizodiviViewer)}});
  answers["getCurrentPage"] = Value(int64_t{3});
  host.answerHostEvent("open_file_save_panel", Value(std::string("/tmp/board.png")));
  boardCalls();
  host.clearSent();
  message({{"action", 3}, {"value", 1}});
  const auto calls = boardCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(
      calls.back(),
      R"(exportPageImage {"index":3,"filename":"/tmp/board.png","keepViewSize":true,"keepPanZoom":false})");
  EXPECT_EQ(toasts(), std::vector<std::string>{S().save_succeed()});

  // A viewer's annotation: the main engine saves it and shows how it went
  // over the main window; the tool bar sends the save at once and shows
  // nothing.
  update({{"viewType", static_cast<int>(View::screenViewer)}});
  relayed();
  host.clearSent();
  message({{"action", 3}, {"value", 1}});
  EXPECT_TRUE(toasts().empty());
  const auto viewer = relayed();
  EXPECT_NE(std::find(viewer.begin(), viewer.end(),
                      R"(white_board_tool_save_annotate_viewer {"filePath":"/tmp/board.png"})"),
            viewer.end());
  clock.advance(ConfEngineRezizOdiviTool::kSaveAnswerMs + 1000);
  EXPECT_TRUE(toasts().empty()) << "no wait for an answer";

  // A shared screen's annotation: the main engine saves it and answers how
  // it went, and the tool bar shows that.
  update({{"viewType", static_cast<int>(View::screenShare)}});
  relayed();
  // The main engine's part: it answers the relayed save as it lands, first
  // for another file (not this save's), then for this one.
  std::optional<Json> mainAnswer;
  host.answer(kMeetingToHostCommand, [&](const Value& v) {
    const auto& args = v.as<channels::EncodableList>();
    const Json sync = fromEncodable(args.at(1));
    if (args.at(0).as<std::string>() == "engine_state_sync" && mainAnswer &&
        sync.value("callMethod", "") == "white_board_tool_save_annotate_share") {
      for (const Json& reply :
           {Json{{"filePath", "/tmp/other.png"}, {"succeed", true}}, *mainAnswer})
        engine::Scheduler::current().post([reply] {
          ConfEngineStateUtil::instance().rezizOdiviTool->toFrontCommand(
              "white_board_tool_save_annotate_result", toEncodable(reply));
        });
    }
    return std::optional<Value>(channels::EncodableList{Value()});
  });
  struct Case {
    const char* what;
    std::optional<Json> answer;
    std::string toast;
  };
  const std::vector<Case> cases{
      {"saved", Json{{"filePath", "/tmp/board.png"}, {"succeed", true}}, S().save_succeed()},
      {"failed", Json{{"filePath", "/tmp/board.png"}, {"succeed", false}}, S().Save_failed()},
      // An answer without its outcome is a failure, never a success.
      {"malformed", Json{{"filePath", "/tmp/board.png"}, {"succeed", "yes"}}, S().Save_failed()},
      // No answer at all: the save counts as failed once the wait is over.
      {"no answer", std::nullopt, S().Save_failed()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mainAnswer = c.answer;
    host.clearSent();
    message({{"action", 3}, {"value", 1}});
    clock.runUntilIdle();
    // Read before relayed(), which forgets what was sent.
    EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
    const auto sent = relayed();
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        R"(white_board_tool_save_annotate_share {"filePath":"/tmp/board.png"})"),
              sent.end());
  }
}

}  // namespace
