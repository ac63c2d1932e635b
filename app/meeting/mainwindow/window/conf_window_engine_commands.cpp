#include "app/meeting/mainwindow/window/conf_window_engine_commands.h"

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

void installWindowEngineCommands(std::weak_ptr<ConfWindowStateChangeNotifier> window,
                                 std::weak_ptr<ConfMainContentStateChangeNotifier> content,
                                 std::weak_ptr<ConfRezizOdiviStateChangeNotifier> board,
                                 std::weak_ptr<ConfMemberListViewModel> members) {
  ConfEngineVoipMain::WindowActions actions;
  actions.floatballWindow = [window](bool enable) {
    if (auto state = window.lock())
      engine::detach(state->changeSmallWndStyle(enable ? ConfSmallWndStyle::floatball
                                                       : ConfSmallWndStyle::minimize));
  };
  actions.memberClick = [window] {
    auto state = window.lock();
    if (!state) return;
    // The share bar's full-screen button follows the member list.
    if (state->style() == ConfMainWndStyle::screenShare)
      engine::detach(DesktopChannelManager::instance().sendMessage("update_fullscreen_show"));
    engine::detach(state->changeSmallWndStyle(state->smallStyle() == ConfSmallWndStyle::maximum
                                                  ? ConfSmallWndStyle::minimize
                                                  : ConfSmallWndStyle::maximum));
  };
  actions.stopLumShareStream = [content] {
    if (auto main = content.lock()) main->stopSDKLumShareStream();
  };
  actions.lastShareWasApplication = [content] {
    auto main = content.lock();
    return main && main->shareSelectorInfo.type == ShareInfoType::application;
  };
  actions.saveAnnotateShare = [board](std::string filePath) {
    if (auto state = board.lock())
      engine::detach(state->saveAnnotateShare(Json{{"filePath", std::move(filePath)}}));
  };
  actions.inviteMember = [members] {
    if (auto panel = members.lock()) panel->addMember();
  };
  actions.unForceMaster = [members, content] {
    auto panel = members.lock();
    auto main = content.lock();
    if (panel && main && main->shareMember) panel->unForceMaster(main->shareMember, true, true);
  };
  ConfEngineVoipMain::setWindowActions(std::move(actions));
}
