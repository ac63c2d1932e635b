#pragma once
// The main window's half of the main engine's dispatcher: the commands of
// other windows that change the window's small style or the main content.
#include <memory>

class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfRezizOdiviStateChangeNotifier;
class ConfWindowStateChangeNotifier;

// Hands the dispatcher what the window state and the main content do; each
// call replaces the previous holders (the page makes them anew for every
// conference). Holders gone by the time a command arrives leave it undone.
// The board state, when given, saves the sharer's annotated page; the
// member panel invites and unpins.
void installWindowEngineCommands(std::weak_ptr<ConfWindowStateChangeNotifier> window,
                                 std::weak_ptr<ConfMainContentStateChangeNotifier> content,
                                 std::weak_ptr<ConfRezizOdiviStateChangeNotifier> board = {},
                                 std::weak_ptr<ConfMemberListViewModel> members = {});
