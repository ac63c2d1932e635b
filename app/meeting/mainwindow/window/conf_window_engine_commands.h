#pragma once
// The main window's half of the main engine's dispatcher: the commands of
// other windows that the window's state holders carry out (small style,
// main content, board, member panel, barrage, knowledge share, title bar).
#include <memory>

class ConfLumShareStateChangeNotifier;
class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfMessagesStateChangeNotifier;
class ConfRezizOdiviStateChangeNotifier;
class ConfTitleBarViewModel;
class ConfWindowStateChangeNotifier;
class ConferenceMainApp;

// The holders the dispatcher reaches, held weakly: one gone by the time a
// command arrives leaves that command undone.
struct WindowEngineHolders {
  std::weak_ptr<ConfWindowStateChangeNotifier> window;
  std::weak_ptr<ConfMainContentStateChangeNotifier> content;
  std::weak_ptr<ConfRezizOdiviStateChangeNotifier> board;
  std::weak_ptr<ConfMemberListViewModel> members;
  std::weak_ptr<ConfMessagesStateChangeNotifier> messages;
  std::weak_ptr<ConfLumShareStateChangeNotifier> lumShare;
  std::weak_ptr<ConfTitleBarViewModel> titleBar;
};

// Hands the dispatcher what the holders do, and the engine's float pages
// to the screen-share bar's timer relay; each call replaces the previous
// holders (the page makes them anew for every conference).
void installWindowEngineCommands(WindowEngineHolders holders);
// The same for the holders the page has made.
void installWindowEngineCommands(const ConferenceMainApp& page);
