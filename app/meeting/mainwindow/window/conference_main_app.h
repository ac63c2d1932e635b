#pragma once
// The main meeting window's app: it owns the window's state holders, makes
// them anew after each conference, and gives the window its default size
// when it opens. Its navigator shows the page of "/ConfMainWindow"; the
// title bar, the content area, the tool bar and the right panel are made in
// that page on each set of holders and placed by the window's style, its
// waiting-room status and the tool bar's open panel.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/meeting/service/zelk_meeting_base_view_model.h"

class ConfGuidePopup;
class ConfMainContent;
class ConfMainSmallContent;
class ConfMainContentStateChangeNotifier;
class ConfMainContentToasts;
class ConfMainWindowChannel;
class ConfMemberListViewModel;
class ConfRightPanel;
class ConfToolBarStateChangeNotifier;
class ConfToolBarWindowPeerAdapter;
class ConfWindowStateChangeNotifier;
class ConfWindowToolBarAdapter;
class ZelkTeklSdkListener;
namespace nav {
class Navigator;
class NavigatorKey;
class Route;
struct RouteSettings;
}  // namespace nav

// The page the app's navigator shows for "/ConfMainWindow": the meeting's
// views stand in it, made and placed by the app.
class ConfMainWindow : public QWidget {
 public:
  explicit ConfMainWindow(QWidget* parent = nullptr);
  ~ConfMainWindow() override;
  // Runs while the page goes, before its child views are deleted, so that
  // they can move to another meeting page.
  std::function<void(ConfMainWindow*)> onGoing;
};

class ConferenceMainApp : public QWidget {
  Q_OBJECT

 public:
  // The dynamic property that is true while the window is still being sized
  // (a picture of the window waits for it).
  static constexpr char kLayoutPendingProperty[] = "velacordLayoutPending";

  static constexpr char kPagePath[] = "/ConfMainWindow";

  // Starts at "/ConfMainWindow".
  explicit ConferenceMainApp(QWidget* parent = nullptr);
  explicit ConferenceMainApp(std::string initialRoute, QWidget* parent = nullptr);
  ~ConferenceMainApp() override;

  // The key of the app's navigator; the engine's page requests act on it
  // while the app is up.
  static const nav::NavigatorKey& navigatorKey();
  // The navigator's route factories: the page of "/ConfMainWindow", else a
  // page that names the unknown route.
  static std::vector<std::unique_ptr<nav::Route>> _generateInitialRoutes(const std::string& name);
  static std::unique_ptr<nav::Route> _generateRoute(const nav::RouteSettings& settings);
  nav::Navigator* navigator() const { return navigator_; }
  // The meeting page, null when the app started at another route.
  ConfMainWindow* mainWindow() const { return page_; }

  // The page of the engine's main meeting window, while one is open.
  static ConferenceMainApp* current();
  // Registers the page with the router under its class name.
  static void registerPage();

  // The window's state holder of type T, without listening to it; null when
  // the window has none of that type.
  template <class T>
  std::shared_ptr<T> read() const {
    for (const auto& [type, state] : states_)
      if (type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(state);
    return nullptr;
  }

  const std::shared_ptr<ConfWindowStateChangeNotifier>& windowState() const { return window_; }
  const std::shared_ptr<ConfMainContentStateChangeNotifier>& mainContent() const {
    return content_;
  }
  const std::shared_ptr<ConfToolBarStateChangeNotifier>& toolBar() const { return toolBar_; }
  ConfMainContent* contentArea() const;
  // The notices over the content area, while the holders live.
  ConfMainContentToasts* contentToasts() const;
  QWidget* titleBarView() const { return titleBarView_; }
  QWidget* toolBarView() const { return toolBarView_; }
  ConfRightPanel* rightPanel() const;
  // The small window's content while the style is small or screen share.
  ConfMainSmallContent* smallContent() const;

  // ---- overlays (conference_main_app_overlays.cpp) ----
  // The status notices, centred 80 below the top over the content.
  QWidget* statusNotices() const { return statusNotices_; }
  // The AI minutes' views while they are placed, else null.
  QWidget* aigcBar() const { return aigcBar_; }
  QWidget* aigcGuide() const { return aigcGuide_; }
  QWidget* screenShotButton() const { return shotButton_; }
  QWidget* screenShotHoverTip() const { return shotTip_; }
  QWidget* smartRecordPrivacy() const { return privacy_; }
  // The speak-while-muted toast shown in the window, or null.
  ConfGuidePopup* inMuteToast() const { return inMuteToast_.get(); }
  // The RTC engine heard the user speak while muted: once per change of
  // the microphone, and only once a conference was seen on the page.
  void teklAudioLocalSpeakInMute();
  // The locale of the engine's start page, taken at the first page; none
  // before that.
  static const std::optional<std::string>& meetingAppLocale();
  // Whether the page's language is English ("zh" while unknown).
  static bool englishLocale();

  // Where the right panel's arrow starts, from the panel's left edge: under
  // the tool bar button of the open panel.
  static int rightPanelArrowX(bool summaryButtonShown, bool memberSelected, bool summarySelected,
                              bool noteSelected);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void makeStates();
  void disposeStates();
  // The title bar along the top and the tool bar along the bottom, on the
  // holders just made.
  void makeToolBarView(const std::shared_ptr<ConfMemberListViewModel>& members);
  // The content area between the bars, with the notices over it.
  void makeContentArea(const std::shared_ptr<ConfMemberListViewModel>& members);
  // The panel beside the content area, with the member page and the video
  // list as its contents.
  void makeRightPanel(const std::shared_ptr<ConfMemberListViewModel>& members);
  ConfRightPanel* rightPanelIn(const std::shared_ptr<ConfMemberListViewModel>& members,
                               QWidget* parent);
  // Follows the style, the waiting-room status and the shown conference:
  // the small content comes and goes with the small styles.
  void followShown();
  // Places the views for the current style, waiting status and open panel.
  void placeViews();
  // The holders' listeners place the views a turn later, once for all the
  // changes of a turn: a holder can be telling of a service's notification,
  // and the views that placing makes listen to the services in turn.
  void placeViewsLater();
  // The notices and the AI views over the normal layout, `right` and
  // `bottom` the content area's insets.
  void makeOverlays();
  // Takes `meetingAppLocale` from the start page the page stands in.
  void captureLocale();
  // The meeting's views stand in the top meeting page of the navigator: a
  // second "/ConfMainWindow" takes them over, and they go back when it goes.
  void followTopPage();
  void moveViewsTo(ConfMainWindow* page);
  void adopt(ConfMainWindow* page);
  std::vector<QPointer<ConfMainWindow>> pages_;
  void placeOverlays(bool normalLayout, int right);
  void dropOverlays();
  QCoro::Task<void> showInWindowToast();
  // Makes `state` readable by its type and disposed with the others.
  template <class T>
  void keep(const std::shared_ptr<T>& state) {
    states_.emplace_back(std::type_index(typeid(T)),
                         std::static_pointer_cast<ZelkMeetingBaseViewModel>(state));
  }

  nav::Navigator* navigator_ = nullptr;
  QPointer<ConfMainWindow> page_;
  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  // The seams between them; the holders keep them weakly.
  std::shared_ptr<ConfWindowToolBarAdapter> windowToolBar_;
  // The window's host events, registered while the holders live.
  std::unique_ptr<ConfMainWindowChannel> nativeChannel_;
  QPointer<QWidget> toolBarView_;
  QPointer<QWidget> titleBarView_;
  QPointer<ConfMainContent> contentArea_;
  QPointer<ConfRightPanel> rightPanel_;
  QPointer<ConfMainSmallContent> smallContent_;
  struct Shown;
  std::unique_ptr<Shown> shown_;
  bool placePending_ = false;
  QPointer<QWidget> statusNotices_;
  QPointer<QWidget> aigcBar_;
  QPointer<QWidget> aigcGuide_;
  QPointer<QWidget> shotButton_;
  QPointer<QWidget> shotTip_;
  QPointer<QWidget> privacy_;
  std::unique_ptr<ConfGuidePopup> inMuteToast_;
  std::shared_ptr<ZelkTeklSdkListener> rtcListener_;
  // Every holder in the order made, which is also the order they are disposed in.
  std::vector<std::pair<std::type_index, std::shared_ptr<ZelkMeetingBaseViewModel>>> states_;
};
