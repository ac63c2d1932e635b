/*
 * Builds the callbacks through which the main engine's dispatcher drives the main window's
 * holders. Five helpers each fill their part of one WindowActions, which is then handed over
 * whole, followed by the feedback hook and the float page access. Many callbacks go through
 * onHolder, which locks a weak pointer at call time; those that return a value or need two holders
 * lock by hand, and a few need no holder. Coroutines started on a holder are detached, so such a
 * command returns without waiting for its work.
 */
#include "app/meeting/mainwindow/window/conf_window_engine_commands.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conference_main_app.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/meeting/service/zelk_meeting_detail_logic.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Runs `act` on the holder while it lives.
template <typename T, typename Fn>
auto onHolder(std::weak_ptr<T> holder, Fn act) {
  // The callable keeps only the weak pointer, so the dispatcher does not prolong a holder's life.
  // Whatever `act` returns is dropped, which is why callbacks that must answer are written out by
  // hand.
  return [holder = std::move(holder), act = std::move(act)](auto&&... args) {
    if (auto held = holder.lock()) act(*held, std::forward<decltype(args)>(args)...);
  };
}

void windowActions(ConfEngineVoipMain::WindowActions& actions, const WindowEngineHolders& h) {
  actions.floatballWindow =
      onHolder(h.window, [](ConfWindowStateChangeNotifier& state, bool enable) {
        // Switching the float ball off leads to the minimized style, not back to the style held
        // before it.
        engine::detach(state.changeSmallWndStyle(enable ? ConfSmallWndStyle::floatball
                                                        : ConfSmallWndStyle::minimize));
      });
  actions.memberClick = onHolder(h.window, [](ConfWindowStateChangeNotifier& state) {
    // The share bar's full-screen button follows the member list.
    if (state.style() == ConfMainWndStyle::screenShare)
      engine::detach(DesktopChannelManager::instance().sendMessage("update_fullscreen_show"));
    // A toggle between two styles: maximum goes to minimize, and any other style, the float ball
    // included, goes to maximum.
    engine::detach(state.changeSmallWndStyle(state.smallStyle() == ConfSmallWndStyle::maximum
                                                 ? ConfSmallWndStyle::minimize
                                                 : ConfSmallWndStyle::maximum));
  });
}

void contentActions(ConfEngineVoipMain::WindowActions& actions, const WindowEngineHolders& h) {
  actions.stopLumShareStream = onHolder(
      h.content, [](ConfMainContentStateChangeNotifier& main) { main.stopSDKLumShareStream(); });
  // Written without onHolder because it returns a value; with the main content gone the answer is
  // false.
  actions.lastShareWasApplication = [content = h.content] {
    auto main = content.lock();
    return main && main->shareSelectorInfo.type == ShareInfoType::application;
  };
}

void boardActions(ConfEngineVoipMain::WindowActions& actions, const WindowEngineHolders& h) {
  actions.saveAnnotateShare =
      onHolder(h.board, [](ConfRezizOdiviStateChangeNotifier& state, std::string filePath) {
        // A list holding one pair that starts with a string becomes a JSON object, here
        // {"filePath": "..."}.
        engine::detach(state.saveAnnotateShare(Json{{"filePath", std::move(filePath)}}));
      });
  actions.annotationPermission =
      onHolder(h.board, [](ConfRezizOdiviStateChangeNotifier& state, const std::string& command) {
        // Any command other than the two named ones, an empty text included, ends in showNickName.
        state.changeAnnotationPermission(command == "allow_add" ? AnnotationPermission::allowAdd
                                         : command == "allow_modify"
                                             ? AnnotationPermission::allowModify
                                             : AnnotationPermission::showNickName);
      });
  actions.recognizeState =
      onHolder(h.board, [](ConfRezizOdiviStateChangeNotifier& state, bool allow) {
        engine::detach(state.changeRecognizeState(allow));
      });
}

void memberActions(ConfEngineVoipMain::WindowActions& actions, const WindowEngineHolders& h) {
  actions.inviteMember =
      onHolder(h.members, [](ConfMemberListViewModel& panel) { panel.addMember(); });
  // Needs two holders at once: the main content knows who is sharing, and the member panel acts on
  // that member. If either is gone or nobody is sharing, nothing happens.
  actions.unForceMaster = [members = h.members, content = h.content] {
    auto panel = members.lock();
    auto main = content.lock();
    if (panel && main && main->shareMember) panel->unForceMaster(main->shareMember, true, true);
  };
  actions.muteAll = onHolder(h.members, [](ConfMemberListViewModel& panel) { panel.muteAll(); });
  actions.unMuteAll =
      onHolder(h.members, [](ConfMemberListViewModel& panel) { panel.unMuteAll(); });
  actions.lockConf = onHolder(h.members, [](ConfMemberListViewModel& panel) { panel.lockConf(); });
}

void otherActions(ConfEngineVoipMain::WindowActions& actions, const WindowEngineHolders& h) {
  actions.barrage = onHolder(h.messages, [](ConfMessagesStateChangeNotifier& state, bool show) {
    state.syncNativeData(Json{{"show", show}});
  });
  actions.lumSharePage =
      onHolder(h.lumShare, [](ConfLumShareStateChangeNotifier& state, bool back) {
        if (back) {
          state.backAction("more menu");
        } else {
          state.refreshPage("more menu");
        }
      });
  actions.showTimerPage =
      onHolder(h.titleBar, [](ConfTitleBarViewModel& title) { title.showTimerPage(); });
  actions.playTimerCountDownAudio =
      onHolder(h.titleBar, [](ConfTitleBarViewModel& title) { title.playTimerCountDownAudio(); });
  // Needs no holder. A missing detail is passed on as nullopt, so the caller can tell it from a
  // detail with empty fields.
  actions.meetingDetail = []() -> QCoro::Task<std::optional<Json>> {
    auto ask = ZelkMeetingDetailLogic::getMeetingDetailEntity();
    const auto detail = co_await std::move(ask);
    if (!detail) co_return std::nullopt;
    co_return detail->toJson();
  };
  // The detail is taken by value, so it lives in the coroutine's frame for as long as the task
  // runs.
  actions.meetingCardText = [](Json detail) -> QCoro::Task<std::string> {
    co_return MeetingDetailEntity::fromJson(detail).toBookingMeetingCardEntity();
  };
  actions.copyText = [](const std::string& text) {
    // Qt may give no clipboard, in which case the text is dropped. The text is read as UTF-8.
    if (auto* clipboard = QGuiApplication::clipboard())
      clipboard->setText(QString::fromStdString(text));
  };
}

}  // namespace

// The helpers only copy weak pointers out of `holders`, so it stays whole for the feedback hook,
// and the order of the five calls does not matter as they fill different slots.
void installWindowEngineCommands(WindowEngineHolders holders) {
  ConfEngineVoipMain::WindowActions actions;
  windowActions(actions, holders);
  contentActions(actions, holders);
  boardActions(actions, holders);
  memberActions(actions, holders);
  otherActions(actions, holders);
  ConfEngineVoipMain::setWindowActions(std::move(actions));
  // The feedback item of another window's more menu.
  ConfEngineVoipMain::mainContentHooks().openFeedbackPage =
      onHolder(holders.titleBar, [](ConfTitleBarViewModel& title) { title.openFeedbackPage(); });
  // Both callbacks look the manager up when they are called, so the float page read is the one
  // last shown at that moment, not at installation.
  ConfEngineDeskTopBar::setFloatPageAccess(
      {[] { return DesktopChannelManager::instance().lastShownFloatPage; },
       [](const std::string& method, const Json& param) {
         engine::detach(DesktopChannelManager::instance().callGlobalFloatPageMethod(method, param));
       }});
}

void installWindowEngineCommands(const ConferenceMainApp& page) {
  // The braces fill WindowEngineHolders by position, so this order has to follow its fields:
  // window, content, board, members, messages, lumShare, titleBar.
  installWindowEngineCommands(
      {page.windowState(), page.mainContent(), page.read<ConfRezizOdiviStateChangeNotifier>(),
       page.read<ConfMemberListViewModel>(), page.read<ConfMessagesStateChangeNotifier>(),
       page.read<ConfLumShareStateChangeNotifier>(), page.read<ConfTitleBarViewModel>()});
}
