#pragma once
// Named starting states of the development host (`--scenario NAME`): each one
// puts the scripted world and the host's stand-ins into a state a developer or
// a picture needs (a meeting in screen share, an incoming call, a linked room
// device), before or as the first window opens. Each area adds its own
// scenarios in one registration function, listed in host_scenarios.cpp.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace service {
class ScenarioWorld;
class CardFileStore;
class DynamicConfig;
class MinutesWebRoutes;
}  // namespace service

namespace devhost {

class CastLinkBoxStandin;
class DevHost;
class FilePanelEvents;
class HostApiService;
class MultiWindowService;
class NotePanelPicture;
class ToolBarEvents;
class WindowEvents;
class WirelessWindowEvents;
struct ScriptedAudioDriver;

// What a scenario may change: the host and its services, already installed.
// A colleague's board in a conference: its rezizodivi id, its sponsor (the
// colleague, its master) and the strokes the colleague draws on it.
struct BoardShare {
  int64_t cid = 0;
  std::string board;
  int64_t sponsor = 0;
  std::string nickname;  // the name the windows show
  int strokes = 3;
};

// The name a colleague's board shows for `uid`: the world's name in its
// language, "Colleague" for nobody the world knows.
std::string colleagueNickname(const service::ScenarioWorld* world, int64_t uid);

// `uid`'s name in `lang` as the world gives it; the uid's digits without a
// world or for nobody it knows.
std::string personName(const service::ScenarioWorld* world, int64_t uid, const std::string& lang);
// The same in the world's own language.
std::string personName(const service::ScenarioWorld* world, int64_t uid);

// The boards a scenario plays with: the colleague's process on the boards'
// message bus and the user's board in the host's board plugin.
class ScenarioBoards {
 public:
  virtual ~ScenarioBoards() = default;
  // The colleague's process starts and masters the board and draws its
  // strokes, and the media room reports the board.
  virtual void colleagueShares(const BoardShare& share) = 0;
  // Whether the user's board is in its window and has painted at the
  // window's size, so that pointer input given in that size lands where it
  // is given.
  virtual bool userBoardShown() const = 0;
  // The texture of the user's board, 0 without one: a board opened again
  // has a new one.
  virtual int64_t userBoardTexture() const = 0;
  // One stroke of the user's pen through the points, given as fractions of
  // the board window's width and height, fed as the window's pointer input;
  // false without a board window.
  virtual bool userDraws(const std::vector<std::pair<double, double>>& points) = 0;
  // The strokes (shapes and text boxes too) the user's board holds; -1
  // without a board.
  virtual int userStrokes() = 0;
  // The colleague of `board` draws its `index`th stroke.
  virtual void colleagueDraws(const std::string& board, int index) = 0;
  // The strokes (shapes and text boxes too) the colleague's board holds, -1
  // when it cannot tell.
  virtual void colleagueStrokes(const std::string& board, std::function<void(int)> done) = 0;
  // The user's own board, open in the host's board window: its id and
  // conference; an empty id without one.
  virtual std::pair<std::string, int64_t> userOwnBoard() const = 0;
  // The colleague `uid` joins the user's own board `share.board` (whose
  // sponsor is the user) in a process of its own; it draws nothing yet.
  virtual void colleagueJoins(const BoardShare& share, int64_t uid) = 0;
  // Whether the colleague of `board` holds the board's content.
  virtual bool colleagueHasContent(const std::string& board) const = 0;
  // The host's board window's last picture written to the host's board
  // picture, when it was given one.
  virtual void keepUserBoardPicture() = 0;

  // The host's board window opens the running board `share.board` as the
  // user's: a colleague's as a participant, the user's own (sponsor the
  // user) as its master, an annotation when `annotate`. False when the media
  // room has no such board or it does not open.
  virtual bool openUserBoard(const BoardShare& share, bool annotate) = 0;
  // As userDraws, with the pen the board has: the pointer input alone.
  virtual bool userPointer(const std::vector<std::pair<double, double>>& points) = 0;
  // Text typed into the host's board window, as its keyboard commits it;
  // false without a board window.
  virtual bool userTypes(const std::string& text) = 0;
  // The undo and redo depths the host's board reports, after each change.
  virtual void onUserBoardDepths(std::function<void(int64_t undo, int64_t redo)> heard) = 0;
  // As keepUserBoardPicture, with the window of the PNG `overlay` floating
  // centred near its bottom, as the screen shows them; an annotation's board
  // lies over the shared screen. False when nothing was written.
  virtual bool keepUserBoardPictureUnder(const std::string& overlay, bool annotation) = 0;
};

struct ScenarioContext {
  DevHost& host;
  HostApiService& hostApi;
  WindowEvents& windows;
  service::ScenarioWorld* world;  // null when the host talks to another backend
  // The casting plugin's scripted audio driver; null in a host without
  // casting or whose plugin drives the real installer.
  ScriptedAudioDriver* castingAudioDriver = nullptr;
  // The engines' windows; null in a host without them.
  MultiWindowService* multiWindows = nullptr;
  // The cards' file store; null in a host without it.
  service::CardFileStore* cardFiles = nullptr;
  // The service's dynamic configuration, read by the engines when they ask.
  service::DynamicConfig* dynamicConfig = nullptr;
  // What the AI-minutes endpoints answer; null in a host without them.
  service::MinutesWebRoutes* minutesWeb = nullptr;
  // The tool bar's host events (layout switches); null in a host without them.
  ToolBarEvents* toolBarEvents = nullptr;
  // The casting window's host events, and the control-link end of the
  // receiver box; null in a host without them.
  WirelessWindowEvents* wirelessWindow = nullptr;
  CastLinkBoxStandin* castLinkBox = nullptr;
  // The cast codes of the dev room's receiver boxes, the main box first;
  // empty in a host without them.
  std::vector<std::string> castCodes;
  // The boards; null in a host without the board library.
  ScenarioBoards* boards = nullptr;
  // What the host draws of the AI notes; null in a host without it.
  NotePanelPicture* notePanel = nullptr;
  // The host's file panels; null in a host without them.
  const FilePanelEvents* filePanels = nullptr;
  // The file the first window's picture goes to (--screenshot); empty
  // without one. Other pictures of the scenario go beside it.
  std::string picture;
};

// What a scenario's picture waits for: the window it ends in shows each of
// `views` (by their object names) once the scenario's state is there; `what`
// names that state in the log when it never comes.
struct ScenarioState {
  std::vector<std::string> views;
  std::string what;
};

struct HostScenario {
  std::string name;
  // One line, shown by --help, naming each page the scenario plays in as
  // "--page PATH", the path perhaps quoted and followed by a query.
  std::string description;
  std::function<void(ScenarioContext&)> setUp;
  ScenarioState state;
  // The scenario sets what the casting plugin's audio driver answers, so the
  // host gives the plugin its scripted driver in place of the real installer.
  bool scriptsAudioDriver = false;

  // The route paths the description names after "--page", in its order;
  // the host refuses the scenario with any other first page.
  std::vector<std::string> pages() const;
};

// Raised for a second scenario of the same name, or one without a set-up.
class ScenarioRegistrationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class HostScenarios {
 public:
  void add(HostScenario scenario);
  // Null for a name no area registered.
  const HostScenario* find(const std::string& name) const;
  // Sorted by name.
  std::vector<const HostScenario*> all() const;

 private:
  std::map<std::string, HostScenario> byName_;
};

// Every area's scenarios.
void registerHostScenarios(HostScenarios& scenarios);

}  // namespace devhost
