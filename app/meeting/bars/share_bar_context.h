#pragma once
// The main window's state holders that the bars over shared content read
// and act on. Any of them may be null in a window that lacks it; a control
// then shows its empty state and does nothing.
#include <memory>

class ConfLumShareStateChangeNotifier;
class ConfMainContentStateChangeNotifier;
class ConfMemberListViewModel;
class ConfRezizOdiviStateChangeNotifier;
class ConfWindowStateChangeNotifier;

struct ShareBarContext {
  std::shared_ptr<ConfMainContentStateChangeNotifier> content;
  std::shared_ptr<ConfLumShareStateChangeNotifier> lumShare;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> board;
  std::shared_ptr<ConfMemberListViewModel> members;
  std::shared_ptr<ConfWindowStateChangeNotifier> window;
};

// Several knowledge-share controls exist only for users of organisation 1.
bool isOrganisationOneUser();
