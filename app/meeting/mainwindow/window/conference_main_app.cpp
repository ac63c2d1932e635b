/*
 * Builds and runs the meeting window: it routes to a meeting page, creates the shared state
 * holders, joins them to one another and lays the views out on that page. Construction pushes the
 * initial route first; makeStates then creates the holders and, when a meeting page is present,
 * its views. Later changes in the window or tool bar state come back through placeViewsLater to
 * placeViews. The views follow the topmost meeting page and are moved between pages rather than
 * rebuilt. disposeStates takes down the views, then the process-wide callbacks, then the holders,
 * and the reset hook runs it before makeStates on the same page.
 */
#include "app/meeting/mainwindow/window/conference_main_app.h"

#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <QPolygon>
#include <QRegion>

#include "app/meeting/ai/conf_aigc/conf_aigc_manager.h"
#include "app/meeting/ai/conf_subtitle_manager.h"
#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/bars/conf_main_content_toasts.h"
#include "app/meeting/bars/conf_title_bar.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/content/conf_main_small_content.h"
#include "app/meeting/content/conf_right_panel.h"
#include "app/meeting/content/conf_video_list_widgets.h"
#include "app/meeting/content/zelk_conf_net_status_widget.h"
#include "app/meeting/content/members/conf_member_entry_page.h"
#include "app/meeting/extras/gallery/zelk_gallery_page_view_model.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/title/conf_in_mute_toast_manager.h"
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_peers.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/conf_main_window_seams.h"
#include "app/meeting/mainwindow/window/conf_window_engine_commands.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/meeting/windows/conf_chat_manager.h"
#include "app/meeting/windows/conf_network_env_check_manager.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kRouterTag[] = "ConferenceAppRouter";
constexpr int kTitleBarHeight = 40;
constexpr int kToolBarHeight = 52;
constexpr int kRightPanelWidth = 332;
// Equals kToolBarHeight less kArrowHeight (52 - 7), so the panel's body ends at the tool bar's top
// edge and only the arrow reaches into the bar. Change the three together.
constexpr int kRightPanelBottom = 45;
constexpr int kArrowWidth = 14;
constexpr int kArrowHeight = 7;

// Holds the most recently constructed app. The QPointer turns null by itself when that widget is
// destroyed, so current() can return null.
QPointer<ConferenceMainApp>& currentPage() {
  static QPointer<ConferenceMainApp> page;
  return page;
}

// Both arguments are taken by value because the task is detached: the coroutine frame keeps the
// window state alive across the suspension, even if disposeStates drops it meanwhile, while the
// page is only watched and may be gone on resumption.
QCoro::Task<void> takeDefaultSize(QPointer<ConferenceMainApp> page,
                                  std::shared_ptr<ConfWindowStateChangeNotifier> window) {
  try {
    co_await window->changeToDefalutSize();
  } catch (...) {
    // The pending mark is cleared on failure as well, otherwise a reader of the property would
    // wait for a layout that has already ended. The exception still travels on to whoever handles
    // the detached task.
    if (page) page->setProperty(ConferenceMainApp::kLayoutPendingProperty, false);
    throw;
  }
  if (page) page->setProperty(ConferenceMainApp::kLayoutPendingProperty, false);
}

// The subtitle window's manager serves the dispatcher, the window state
// and the tool bar; it follows the window state's shared screen.
void installSubtitleWindow() {
  ConfSubtitleManager::installCommands();
  const auto close = [] { ConfSubtitleManager::instance().closeSubtitleWindow(); };
  ConfWindowStateChangeNotifier::setSubtitleWindowCloser(close);
  auto& minutes = ConfToolBarMinutesActions::installed();
  minutes.closeSubtitleWindow = close;
  // The service is looked up at the time of the call, so a switch that arrives when there is none
  // does nothing.
  minutes.updateASRCaptionsStatus = [](bool on) {
    if (auto record = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>())
      engine::detach(record->updateASRCaptionsStatus(on));
  };
}

// The tool bar's AI-minutes and smart-record buttons act through the two
// services of this engine; an action finds none once they are gone.
void installMinutesActions() {
  // The table is process-wide and is filled in place through the reference. The two lookup lambdas
  // below are copied into the actions, so nothing refers to this function's locals once it
  // returns.
  auto& minutes = ConfToolBarMinutesActions::installed();
  auto aigc = [] { return ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>(); };
  auto record = [] {
    return ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
  };
  minutes.startAigc = [aigc] {
    if (auto s = aigc()) s->startAigc();
  };
  minutes.stopAigc = [aigc] {
    if (auto s = aigc()) s->stopAigc();
  };
  minutes.askAigc = [aigc] {
    if (auto s = aigc()) engine::detach(s->askAigc());
  };
  minutes.replyAigc = [aigc](bool agree) {
    if (auto s = aigc()) engine::detach(s->replyAigc(agree));
  };
  minutes.queryAllAigc = [aigc] {
    if (auto s = aigc()) engine::detach(s->queryAllAigc());
  };
  minutes.queryAllTag = [aigc] {
    if (auto s = aigc()) engine::detach(s->queryAllTag());
  };
  minutes.queryScreenShotList = [aigc](int64_t cid) {
    if (auto s = aigc()) engine::detach(s->queryScreenShotList(cid));
  };
  minutes.smartRecordAction = [record] {
    if (auto s = record()) engine::detach(s->smartRecordAction());
  };
  // An empty optional means there is no record service, which the caller can tell apart from a
  // service that answers false.
  minutes.smartRecordEnable = [record]() -> std::optional<bool> {
    if (auto s = record()) return s->smartRecordEnable();
    return std::nullopt;
  };
  minutes.applySmartRecord = [record] {
    if (auto s = record()) engine::detach(s->applySmartRecord());
  };
  minutes.acceptSmartRecordApply = [record] {
    if (auto s = record()) engine::detach(s->acceptSmartRecordApply());
  };
  minutes.refuseSmartRecordApply = [record](const std::string& uids) {
    if (auto s = record()) engine::detach(s->refuseSmartRecordApply(uids));
  };
  minutes.stopSmartRecordRecoring = [record] {
    if (auto s = record()) engine::detach(s->stopSmartRecordRecoring());
  };
  auto& shots = ConfScreenShotMinutesActions::installed();
  // Without a service the answer is false, so this test needs no third state as smartRecordEnable
  // does.
  shots.isScreenShotOften = [aigc] {
    auto s = aigc();
    return s && s->isScreenShotOften();
  };
  shots.startScreenShot = [aigc](std::string jpeg) {
    if (auto s = aigc()) engine::detach(s->startScreenShot(std::move(jpeg)));
  };
}

// Empties what installMinutesActions filled. The two subtitle entries of the same table are left
// alone here and belong to uninstallSubtitleWindow, so an entry added to one installer must be
// cleared in its own counterpart.
void uninstallMinutesActions() {
  auto& minutes = ConfToolBarMinutesActions::installed();
  // The list holds pointers of a single type, so only the actions that take and return nothing can
  // be cleared in the loop. The ones with other signatures follow one by one.
  for (auto* slot : {&minutes.startAigc, &minutes.stopAigc, &minutes.askAigc,
                     &minutes.queryAllAigc, &minutes.queryAllTag, &minutes.smartRecordAction,
                     &minutes.applySmartRecord, &minutes.acceptSmartRecordApply,
                     &minutes.stopSmartRecordRecoring})
    *slot = nullptr;
  minutes.replyAigc = nullptr;
  minutes.queryScreenShotList = nullptr;
  minutes.smartRecordEnable = nullptr;
  minutes.refuseSmartRecordApply = nullptr;
  ConfScreenShotMinutesActions::installed() = {};
}

// Also clears the shared-screen source, which makeStates sets later than installSubtitleWindow
// because it needs the window state.
void uninstallSubtitleWindow() {
  ConfSubtitleManager::uninstallCommands();
  ConfSubtitleManager::setShareScreenRectSource(nullptr);
  ConfWindowStateChangeNotifier::setSubtitleWindowCloser(nullptr);
  auto& minutes = ConfToolBarMinutesActions::installed();
  minutes.closeSubtitleWindow = nullptr;
  minutes.updateASRCaptionsStatus = nullptr;
}

}  // namespace

ConfMainWindow::ConfMainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConfMainWindow"));
}

ConfMainWindow::~ConfMainWindow() {
  // Runs before QWidget's destructor, while the page still has its children and QPointers to it
  // are still set. That is what lets adopt's callback move the views to another page; any later
  // and they would be deleted with this one.
  if (auto going = std::move(onGoing)) going(this);
}

ConferenceMainApp::ConferenceMainApp(QWidget* parent) : ConferenceMainApp(kPagePath, parent) {}

ConferenceMainApp::ConferenceMainApp(std::string initialRoute, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConferenceMainApp"));
  currentPage() = this;
  // The navigator is a child widget of the app, and so are the pages shown in it; QWidget's
  // destructor deletes them after this class's own destructor body has run.
  navigator_ = new nav::Navigator(navigatorKey(), &ConferenceMainApp::_generateRoute, this);
  // Page requests that go through the runtime reach this app's navigator.
  AppRuntime::instance().navigatorKey = navigatorKey();
  ConfEngineStateUtil::instance();
  LogUtil::info(kRouterTag, "ConferenceMainApp build");
  for (auto& route : _generateInitialRoutes(initialRoute)) navigator_->push(std::move(route));
  if (const nav::Route* top = navigator_->topRoute())
    page_ = dynamic_cast<ConfMainWindow*>(top->view());
  // page_ stays null when the initial route is not a meeting page. makeStates then creates the
  // holders without views, and moveViewsTo makes the views when a meeting page first appears.
  if (page_) adopt(page_);
  makeStates();
  // Connected only after the initial route is pushed and the states exist, so followTopPage never
  // runs on a half-built app.
  connect(navigator_, &nav::Navigator::routesChanged, this, &ConferenceMainApp::followTopPage);
  // A reset replaces the holders and views but keeps the navigator and its pages. Disposing must
  // come first, since makeStates overwrites the members without releasing the views made earlier.
  // The hook is static, hence the QPointer.
  ConfWindowStateChangeNotifier::setResetHook([page = QPointer<ConferenceMainApp>(this)] {
    if (!page) return;
    page->disposeStates();
    page->makeStates();
  });
  // Set before the task starts: a coroutine that finishes without suspending clears the mark at
  // once, and setting it afterwards would leave it true for good.
  setProperty(kLayoutPendingProperty, true);
  engine::detach(takeDefaultSize(this, window_));
  // After the first frame.
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}

// Detaches the pages first, because they are destroyed later as children and must not call back
// into an app that is being taken down. The static slots are then emptied before the states they
// read are dropped.
ConferenceMainApp::~ConferenceMainApp() {
  for (auto& page : pages_)
    if (page) page->onGoing = nullptr;
  ConfWindowStateChangeNotifier::setResetHook(nullptr);
  ConfEngineBase::setScreenShareStyleSource(nullptr);
  ConfInMuteToastManager::setSharedScreenFrameSource(nullptr);
  ConfWindowStateChangeNotifier::setChatWindowShownSource(nullptr);
  ConfEngineVoipMain::mainContentHooks().openChatPanel = nullptr;
  disposeStates();
}

ConferenceMainApp* ConferenceMainApp::current() { return currentPage(); }

// Safe to repeat: followTopPage calls it on route changes, and a page already known is left as it
// is. pages_ keeps the order of adoption, so its last entry is the latest page still alive.
void ConferenceMainApp::adopt(ConfMainWindow* page) {
  if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.emplace_back(page);
  page->onGoing = [app = QPointer<ConferenceMainApp>(this)](ConfMainWindow* going) {
    if (!app) return;
    // Must run before back() is read below, or the departing page could be picked as its own
    // successor. With pages A and B, B going leaves A, which takes the views; with A alone the
    // list is empty and page_ becomes null.
    std::erase_if(app->pages_, [going](const auto& p) { return !p || p == going; });
    // The page below takes the views back before they go with this one.
    if (app->page_ == going) app->moveViewsTo(app->pages_.empty() ? nullptr : app->pages_.back().data());
  };
}

// Finds the page that should carry the views by walking down from the top of the stack. Dialogs
// are skipped because they lie over a page: with A, B and a dialog stacked, B is chosen. If the
// first other route is no meeting page, the views stay where they are.
void ConferenceMainApp::followTopPage() {
  for (int i = navigator_->depth() - 1; i >= 0; --i) {
    const nav::Route* route = navigator_->routeAt(i);
    if (route->isDialog()) continue;
    auto* page = dynamic_cast<ConfMainWindow*>(route->view());
    if (!page) return;
    adopt(page);
    if (page != page_) moveViewsTo(page);
    return;
  }
}

// Makes the given page the carrier of the views. With null nothing is moved: the views are
// destroyed with the old page, their QPointers turn null, and the next meeting page gets new ones
// through the branch below.
void ConferenceMainApp::moveViewsTo(ConfMainWindow* page) {
  QPointer<ConfMainWindow> from = page_;
  page_ = page;
  if (!page) return;
  if (from) {
    // Direct children are enough, since deeper widgets travel with their parents.
    for (QWidget* view : from->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Read before setParent, which hides the widget. isHidden gives the view's own state,
      // whereas isVisible would also be false when merely an ancestor is hidden, and such a view
      // would then stay hidden after the move.
      const bool shown = !view->isHidden();
      view->setParent(page);
      if (shown) view->show();
    }
  } else if (!toolBarView_ && window_) {
    // Started at another route: the views are made with the first meeting page.
    auto members = read<ConfMemberListViewModel>();
    // The same four calls, in the same order, appear in makeStates. A view added to one place has
    // to be added to the other.
    makeToolBarView(members);
    makeContentArea(members);
    makeRightPanel(members);
    makeOverlays();
  }
  // The new page has to take the app's size first, because placeViews computes everything from the
  // page's width and height.
  page->setGeometry(rect());
  placeViews();
}

// One key serves the whole process, so the runtime and the navigator built in the constructor
// refer to the same one.
const nav::NavigatorKey& ConferenceMainApp::navigatorKey() {
  static const nav::NavigatorKey key;
  return key;
}

// Gives exactly one route for the whole name. A name with several segments is not split into a
// stack, so nothing lies beneath the first page.
std::vector<std::unique_ptr<nav::Route>> ConferenceMainApp::_generateInitialRoutes(
    const std::string& name) {
  LogUtil::waring(kRouterTag, "initialRoute: " + name);
  std::vector<std::unique_ptr<nav::Route>> routes;
  routes.push_back(_generateRoute(nav::RouteSettings{name, {}}));
  return routes;
}

// The page is chosen by the parsed path alone, while the settings keep the full name. An unknown
// path gives a label instead of null, so the navigator always receives a route with a view.
std::unique_ptr<nav::Route> ConferenceMainApp::_generateRoute(const nav::RouteSettings& settings) {
  const std::string name = settings.name.value_or("");
  const std::string path = RouteUri::parse(name).path;
  LogUtil::info(kRouterTag, "generateRoute " + path);
  if (path == kPagePath)
    return std::make_unique<DesktopRouter>(settings, std::make_unique<ConfMainWindow>());
  auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
  label->setObjectName(QStringLiteral("UnknownRoute"));
  label->setAlignment(Qt::AlignCenter);
  return std::make_unique<nav::Route>(settings, std::move(label));
}

ConfMainContent* ConferenceMainApp::contentArea() const { return contentArea_; }

ConfRightPanel* ConferenceMainApp::rightPanel() const { return rightPanel_; }

ConfMainSmallContent* ConferenceMainApp::smallContent() const { return smallContent_; }

// What the page's content was last chosen by.
struct ConferenceMainApp::Shown {
  ConfMainWndStyle style;
  ZelkMeetingWaitingRoomStatus waiting;
  // Compared by address and never dereferenced from here, so it may outlast the object. A
  // different Conference object counts as a change even when its cid is the same.
  const Conference* conference;
  bool operator==(const Shown&) const = default;
};

// Gives the arrow's left edge in the panel's own coordinates; the tip lies 7 further right, so 275
// points at 282 of 332. Without the summary button the answer is 275 whatever is selected.
// Otherwise the first match wins, member before summary before note. The final 200 is not reached
// from placeViews, which asks only while one of the three is selected.
int ConferenceMainApp::rightPanelArrowX(bool summaryButtonShown, bool memberSelected,
                                        bool summarySelected, bool noteSelected) {
  if (!summaryButtonShown) return 275;
  if (memberSelected) return 143;
  if (summarySelected) return 209;
  if (noteSelected) return 275;
  return 200;
}

// Null while there is no content area, that is before a meeting page exists and between
// disposeStates and makeStates.
ConfMainContentToasts* ConferenceMainApp::contentToasts() const {
  return contentArea_ ? contentArea_->toasts() : nullptr;
}

void ConferenceMainApp::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConferenceMainApp", [](const nlohmann::ordered_json& a) {
    // A missing initialRoute, or one that is not a string, falls back to the meeting page. find
    // also returns end() when the arguments are no JSON object, so null arguments take the same
    // way.
    std::string name = kPagePath;
    if (auto it = a.find("initialRoute"); it != a.end() && it->is_string())
      name = it->get<std::string>();
    return std::unique_ptr<QWidget>(new ConferenceMainApp(name));
  });
}

// Builds one full set of holders, joins them, then makes the views and the host channel. A second
// call is valid only after disposeStates. It also works without a page: the view step is skipped
// and placeViews returns at once.
void ConferenceMainApp::makeStates() {
  ConfNetworkEnvCheckManager::installCommands();
  installSubtitleWindow();
  installMinutesActions();
  // Made in the order the window offers them; each registers its service
  // listeners as it is made, so this is also the order they hear in. The
  // seams between them are joined once all are made.
  window_ = ConfWindowStateChangeNotifier::create();
  keep(window_);
  // The tool bar's peer reaches the main content, which comes later: until
  // it is set the peer answers as a plain normal window.
  auto toolBarPeer = std::make_shared<ConfToolBarWindowPeerAdapter>(
      window_, std::weak_ptr<ConfMainContentStateChangeNotifier>());
  toolBar_ = ConfToolBarStateChangeNotifier::create(toolBarPeer);
  keep(toolBar_);
  auto lumShare = ConfLumShareStateChangeNotifier::create();
  keep(lumShare);
  auto titleBar = ConfTitleBarViewModel::create();
  keep(titleBar);
  auto memberList = ConfMemberListViewModel::create();
  keep(memberList);
  content_ = ConfMainContentStateChangeNotifier::create();
  keep(content_);
  keep(ConfMessagesStateChangeNotifier::create());
  keep(ConfRezizOdiviStateChangeNotifier::create());
  auto gallery = ZelkGalleryPageViewModel::create();
  keep(gallery);
  // The gallery tags its tiles with the same speaking text as the panel.
  memberList->setGallerySpeakingSink([gallery = std::weak_ptr(gallery)](const std::string& desc) {
    if (auto shown = gallery.lock()) {
      shown->speakingDesc = desc;
      shown->notifyListeners();
    }
  });

  toolBarPeer->setMainContent(content_);
  window_->setMainContent(content_);
  content_->setWindowState(window_);
  content_->setToolBar(toolBar_);
  ConfAigcManager::installActions(toolBar_);
  // The adapter that lets the window state reach the tool bar through ConfWindowToolBar. It is
  // held as a member and released only after the states have been disposed.
  windowToolBar_ = std::make_shared<ConfWindowToolBarAdapter>(toolBar_);
  window_->setToolBar(windowToolBar_);
  // Holders that call one another through lambdas capture weak pointers: shared ones would form
  // cycles and keep a disposed set alive. Here a vanished content state reads as no share member.
  lumShare->setShareMemberSource([content = std::weak_ptr(content_)] {
    auto shown = content.lock();
    return shown ? shown->shareMember : nullptr;
  });
  // The title bar starts the timer page's timer and follows the share flow.
  content_->setTitleBar(titleBar);
  window_->setTitleBar(titleBar);
  content_->setLumShareState(lumShare);
  // The braces fill the seams by position. The second and fourth lambdas both take nothing and
  // return a bool, so swapping them would still compile and quietly mix up the interview-space
  // test with the microphone test.
  memberList->setMainContent(
      {[content = std::weak_ptr(content_)](MultimediaStatusSelfAction action) {
         if (auto shown = content.lock()) engine::detach(shown->handleShareAction(action));
       },
       [content = std::weak_ptr(content_)] {
         auto shown = content.lock();
         return shown && shown->showInterviewSpace();
       },
       [content = std::weak_ptr(content_)](const std::string& scene) {
         if (auto shown = content.lock()) shown->notifyNoMicException(scene);
       },
       [bar = std::weak_ptr(toolBar_)] {
         auto shown = bar.lock();
         return shown && shown->showMicError();
       },
       [window = std::weak_ptr(window_)](const MeetingDetailEntity& detail, bool anonymousShare,
                                         bool showAnonymousTopTips) {
         if (auto shown = window.lock())
           shown->showMeetingDetailWhenShare(detail, anonymousShare, showAnonymousTopTips);
       }});
  content_->setMemberPanel(memberList);
  LogUtil::info(kRouterTag, "_createConfState");
  // Another route shows no meeting: the holders serve the engine alone.
  if (page_) {
    makeToolBarView(memberList);
    makeContentArea(memberList);
    makeRightPanel(memberList);
    makeOverlays();
  }
  // A small window closes the meeting's details.
  window_->styleChangeCallback = [window = std::weak_ptr(window_)](ConfMainWndStyle style) {
    // The callback is stored in the very object it needs, so capturing a shared pointer would make
    // the window state own itself and never be freed.
    auto shown = window.lock();
    if (shown && style == ConfMainWndStyle::small) shown->dismissMeetingDetail();
  };
  placeViews();
  installWindowEngineCommands(*this);
  // Host events of the window reach the holders from here on.
  nativeChannel_ = std::make_unique<ConfMainWindowChannel>();
  nativeChannel_->registerNativeEvent();
  std::weak_ptr<ConfWindowStateChangeNotifier> weak = window_;
  // Answers false once the window state is gone, so a caller between two sets of states sees an
  // ordinary window.
  ConfEngineBase::setScreenShareStyleSource([weak] {
    auto window = weak.lock();
    return window && window->style() == ConfMainWndStyle::screenShare;
  });
  // Handed to both the mute toasts and the subtitle window, so the two always work from the same
  // rectangle. It is empty when there is no window state.
  const auto sharedScreen = [weak] {
    auto window = weak.lock();
    return window ? window->shareScreenRect : QRectF();
  };
  ConfInMuteToastManager::setSharedScreenFrameSource(sharedScreen);
  ConfSubtitleManager::setShareScreenRectSource(sharedScreen);
  // The chat window's manager listens to the chat from the start; while its
  // window is up, the window state raises no unread marks.
  ConfChatManager::instance();
  // Captures nothing and asks the chat manager on each call, so it does not depend on a particular
  // set of states. hasWindow comes first so that windowShown is asked only when there is a window.
  ConfWindowStateChangeNotifier::setChatWindowShownSource([] {
    const auto& chat = ConfChatManager::instance();
    return chat.hasWindow() && chat.windowShown();
  });
  ConfEngineVoipMain::mainContentHooks().openChatPanel = [](QRectF screenRect, bool independent) {
    engine::detach(ConfChatManager::instance().show(screenRect, independent,
                                                    ConfEngineBase::mainWindowInScreenShare()));
  };
}

// Makes the tool bar and the title bar as children of page_, which must be set, as must the
// holders. Each callback has an answer for the case that its holder is gone: normal status, no
// quality, or simply no action.
void ConferenceMainApp::makeToolBarView(const std::shared_ptr<ConfMemberListViewModel>& members) {
  const auto waiting = [window = std::weak_ptr(window_)] {
    auto shown = window.lock();
    return shown ? shown->waitingRoomStatus() : ZelkMeetingWaitingRoomStatus::normal;
  };
  ConfToolBarWindow peers;
  peers.waitingRoomStatus = waiting;
  peers.inviteMember = [members = std::weak_ptr(members)] {
    if (auto shown = members.lock()) shown->inviterMemberAction();
  };
  peers.mainContent = [content = std::weak_ptr(content_)] { return content.lock(); };
  auto* bar = new ConfToolBar(toolBar_, std::move(peers), page_);
  toolBarView_ = bar;
  ConfTitleBarWindow around;
  around.waitingRoomStatus = waiting;
  around.idleShouldCancel = [content = std::weak_ptr(content_)] {
    auto shown = content.lock();
    return shown && shown->idleShouldCancel();
  };
  around.networkQuality = [tools = std::weak_ptr(toolBar_)]() -> std::optional<MemberNetworkQuality> {
    auto shown = tools.lock();
    return shown ? std::optional(shown->selfNetworkQuality()) : std::nullopt;
  };
  around.toggleZoomStyle = [window = std::weak_ptr(window_)] {
    if (auto shown = window.lock()) engine::detach(shown->toggleZoomStyle());
  };
  around.dismissMeetingDetail = [window = std::weak_ptr(window_)] {
    if (auto shown = window.lock()) shown->dismissMeetingDetail();
  };
  // Unlike the callbacks around it, this one holds the tool bar state strongly because the widget
  // it makes needs a live one. The hold ends with the title bar, which disposeStates deletes
  // before it disposes the states.
  around.netStatus = [tools = toolBar_](std::function<void(QRectF)> onClick) -> QWidget* {
    return new ZelkConfNetStatusWidget(tools, std::move(onClick), true, 3);
  };
  titleBarView_ = new ConfTitleBar(read<ConfTitleBarViewModel>(), std::move(around), page_);
  // A page outlives its sets of holders: a listener of an old set finds the
  // page placing the views of the new one, which is harmless.
  const auto place = [page = QPointer<ConferenceMainApp>(this)] {
    // Placing is deferred instead of done inside the notification: placeViews may create or remove
    // views, and several notifications in a row end in one layout.
    if (page) page->placeViewsLater();
  };
  window_->addListener(place);
  toolBar_->addListener(place);
}

void ConferenceMainApp::makeContentArea(const std::shared_ptr<ConfMemberListViewModel>& members) {
  // The holders are passed by position, so their order has to follow the aggregate that
  // ConfMainContent declares.
  contentArea_ = new ConfMainContent(
      {window_, content_, toolBar_, members, read<ConfRezizOdiviStateChangeNotifier>(),
       read<ConfLumShareStateChangeNotifier>(), read<ConfMessagesStateChangeNotifier>(),
       read<ConfTitleBarViewModel>(), read<ZelkGalleryPageViewModel>()},
      page_);
}

void ConferenceMainApp::makeRightPanel(const std::shared_ptr<ConfMemberListViewModel>& members) {
  rightPanel_ = rightPanelIn(members, page_);
}

// Makes a new panel on each call, since both the normal page and the small content need one with a
// different parent. Both panels work on the same holders. The factories capture the holders and
// not this app, so they do not depend on its lifetime.
ConfRightPanel* ConferenceMainApp::rightPanelIn(
    const std::shared_ptr<ConfMemberListViewModel>& members, QWidget* parent) {
  ConfRightPanel::Contents contents;
  contents.videoList = [holders = ConfRenderViewHolders{content_, toolBar_, members,
                                                        read<ConfRezizOdiviStateChangeNotifier>()}](
                           QWidget* parent) -> QWidget* {
    return new ZelkMediaVideoListWidget(holders, parent);
  };
  contents.memberEntry = [members, bar = std::weak_ptr(toolBar_),
                          window = std::weak_ptr(window_)](QWidget* parent) -> QWidget* {
    ConfMemberRowPanel panel{members, [bar] {
                               auto shown = bar.lock();
                               return shown && shown->showMicError();
                             }};
    ConfMemberEntryPage::Window around;
    around.dismissMeetingDetail = [window] {
      if (auto shown = window.lock()) shown->dismissMeetingDetail();
    };
    around.showMeetingDetailWhenShare = [window](const MeetingDetailEntity& detail,
                                                 bool anonymous) {
      // The last argument, showAnonymousTopTips, is fixed to false for details opened from the
      // member entry page.
      if (auto shown = window.lock()) shown->showMeetingDetailWhenShare(detail, anonymous, false);
    };
    return new ConfMemberEntryPage(std::move(panel), std::move(around), parent);
  };
  return new ConfRightPanel(toolBar_, window_, content_, members, std::move(contents), parent);
}

void ConferenceMainApp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Placed at once, not by layouts: a hidden window is sized before it shows.
  navigator_->setGeometry(rect());
  // Resized before placeViews, which reads the page's size and not the app's.
  if (page_) page_->setGeometry(rect());
  placeViews();
}

// Chooses between the small content and the normal views. placeViews calls it on every pass, so it
// returns early unless the style, the waiting status or the conference has changed. It needs
// window_ to be set.
void ConferenceMainApp::followShown() {
  const auto style = window_->style();
  const auto waiting = window_->waitingRoomStatus();
  const Conference* conference = window_->displayedConference().get();
  const Shown now{style, waiting, conference};
  if (shown_ && *shown_ == now) return;
  // Recorded before the work below, so a nested placeViews triggered by closing guides or building
  // the content finds nothing new and does not build it twice.
  shown_ = std::make_unique<Shown>(now);
  MeetingLog::info("ConfMainWindow", MeetingContext::ui,
                   "build style:" + enumText(style) + " waitingRoomStatus:" + enumText(waiting) +
                       " currentShowConference:" +
                       (conference ? std::to_string(conference->cid) : std::string("null")));
  if (!conference)
    MeetingLog::info("ConfMainWindow", MeetingContext::ui,
                     "[BlackScreen] currentShowConference is null");
  const bool small = style == ConfMainWndStyle::small || style == ConfMainWndStyle::screenShare;
  // Both conditions count: a small style without a conference falls to the other branch, which
  // removes any small content that is left.
  if (conference && small) {
    // The tool bar is not shown here: its guides go with every build.
    if (toolBar_ && toolBar_->closeAllGuides) toolBar_->closeAllGuides();
    // Going from small to screenShare, or to another conference, keeps the existing small content
    // instead of building it again.
    if (smallContent_) return;
    auto members = read<ConfMemberListViewModel>();
    ConfMainSmallContentHolders holders{
        window_, {content_, toolBar_, members, read<ConfRezizOdiviStateChangeNotifier>()}, {}};
    holders.rightPanel = [page = QPointer<ConferenceMainApp>(this), members](QWidget* parent) {
      return page ? static_cast<QWidget*>(page->rightPanelIn(members, parent)) : nullptr;
    };
    smallContent_ = new ConfMainSmallContent(std::move(holders), page_);
    smallContent_->show();
  } else if (smallContent_) {
    // Its own size switch can be what changed the style.
    smallContent_->hide();
    // Deletion waits for the event loop because the widget's own handler may still be on the call
    // stack. The pointer is cleared at once so that the rest of placeViews and the next
    // followShown treat it as gone.
    smallContent_->deleteLater();
    smallContent_ = nullptr;
  }
}

// Computes visibility and geometry of all views from the current state, so it can be called at any
// time and repeated without harm. It does nothing while the states or the page are absent, which
// also covers a posted call that arrives after disposal.
void ConferenceMainApp::placeViews() {
  if (!window_ || !toolBar_ || !page_) return;
  captureLocale();
  followShown();
  const int w = page_->width();
  const int h = page_->height();
  const auto style = window_->style();
  const auto waiting = window_->waitingRoomStatus();
  const bool shown = window_->displayedConference() != nullptr;
  // The small and screen-share styles show the small content alone.
  const bool small = style == ConfMainWndStyle::small || style == ConfMainWndStyle::screenShare;
  if (smallContent_) smallContent_->setGeometry(0, 0, w, h);
  const bool waitingRoom = waiting == ZelkMeetingWaitingRoomStatus::calleeWaiting ||
                           waiting == ZelkMeetingWaitingRoomStatus::linking;
  const auto& bar = *toolBar_;
  // The member panel needs only its selection, but summary and note count only while their buttons
  // are shown. A selection whose button has disappeared therefore closes the panel and gives the
  // content its full width.
  const bool panel = shown && !small && !waitingRoom &&
                     (bar.selectMember() || (bar.selectSummary() && bar.showSummaryBtn()) ||
                      (bar.selectNote() && bar.showNoteBtn()));
  const int right = panel ? kRightPanelWidth : 0;
  // This only shortens the content; the tool bar view itself keeps 52. For a page 700 high with a
  // title of 40, the content gets 568 with the AI bar shown and 608 without it.
  const int bottom = bar.isShowAIGCEntry() && bar.showAigcBar() ? 92 : kToolBarHeight;
  const int title = waitingRoom ? 30 : kTitleBarHeight;
  if (titleBarView_) {
    titleBarView_->setVisible(shown && !small);
    // The bar keeps its own height unless the page gives it another.
    titleBarView_->setFixedHeight(title);
    titleBarView_->setGeometry(0, 0, w, title);
  }
  if (toolBarView_) {
    toolBarView_->setVisible(shown && !small);
    toolBarView_->setGeometry(0, h - kToolBarHeight, w, kToolBarHeight);
  }
  if (contentArea_) {
    contentArea_->setVisible(shown && !small);
    // In the waiting room the content takes the full width and ignores the AI bar: at 700 high it
    // gets 700 - 30 - 52 = 618. The max calls here and below keep a very small page from producing
    // negative sizes.
    if (waitingRoom)
      contentArea_->setGeometry(0, title, w, std::max(0, h - title - kToolBarHeight));
    else
      contentArea_->setGeometry(0, title, std::max(0, w - right),
                                std::max(0, h - title - bottom));
  }
  if (rightPanel_) {
    rightPanel_->setVisible(panel);
    if (panel) {
      // The panel stops 7 above the tool bar but for the arrow that points
      // at the button of the open panel.
      const int panelHeight = std::max(0, h - kTitleBarHeight - kRightPanelBottom);
      // For a page 1000 by 700 the panel starts at x 668 and y 40 and is 615 high. Its body of 608
      // ends at y 648, the tool bar's top edge, and the arrow runs on to 655.
      rightPanel_->setGeometry(w - kRightPanelWidth, kTitleBarHeight, kRightPanelWidth,
                               panelHeight);
      const int x = rightPanelArrowX(bar.showSummaryBtn(), bar.selectMember(),
                                     bar.selectSummary(), bar.selectNote());
      const int cut = std::max(0, panelHeight - kArrowHeight);
      QRegion shape(0, 0, kRightPanelWidth, cut);
      shape += QRegion(QPolygon({QPoint(x, cut), QPoint(x + kArrowWidth, cut),
                                 QPoint(x + kArrowWidth / 2, panelHeight)}));
      // The mask cuts away the strip beside the arrow for painting and for the mouse, so the top 7
      // pixels of the tool bar there stay visible and clickable.
      rightPanel_->setMask(shape);
      // The arrow overlaps the tool bar, so the panel has to lie above it among the page's
      // children.
      rightPanel_->raise();
    }
  }
  placeOverlays(shown && !small && !waitingRoom, right);
}

// Folds any number of requests into one placement on a later turn of the event loop.
void ConferenceMainApp::placeViewsLater() {
  if (placePending_) return;
  placePending_ = true;
  engine::post([page = QPointer<ConferenceMainApp>(this)] {
    if (!page) return;
    // Cleared before placing, so a change that happens during placeViews can still ask for another
    // pass.
    page->placePending_ = false;
    page->placeViews();
  });
}

void ConferenceMainApp::disposeStates() {
  // The bars read the holders: they go first.
  delete smallContent_.data();
  // Forgets the last choice. Without this, an unchanged style and conference would make
  // followShown return early after a reset, and the deleted small content would not be made again.
  shown_.reset();
  dropOverlays();
  if (window_) window_->styleChangeCallback = nullptr;
  // These are guarded pointers: a view already destroyed with its page reads as null, and deleting
  // null does nothing. Afterwards they are null as well, which moveViewsTo relies on to decide
  // whether views must be made.
  delete rightPanel_.data();
  delete contentArea_.data();
  delete toolBarView_.data();
  delete titleBarView_.data();
  uninstallSubtitleWindow();
  uninstallMinutesActions();
  ConfAigcManager::uninstallActions();
  // Dropped before the states are disposed, so that no host event is delivered to a holder that
  // has already shut down.
  nativeChannel_.reset();
  // Disposal is explicit because releasing the pointers may not destroy the holders: the task in
  // takeDefaultSize, for one, can still own the window state.
  for (const auto& state : states_) state.second->dispose();
  states_.clear();
  windowToolBar_.reset();
  toolBar_.reset();
  window_.reset();
  content_.reset();
  LogUtil::info(kRouterTag, "_disposeConfState");
}
