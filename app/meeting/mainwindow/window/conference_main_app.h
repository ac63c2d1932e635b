#pragma once
// The main meeting window's page: it owns the window's state holders, makes
// them anew after each conference, and gives the window its default size
// when it opens. The title bar, the content area, the tool bar and the right
// panel are made on each set of holders and placed by the window's style,
// its waiting-room status and the tool bar's open panel.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/meeting/service/zelk_meeting_base_view_model.h"

class ConfMainContent;
class ConfMainContentStateChangeNotifier;
class ConfMainContentToasts;
class ConfMainWindowChannel;
class ConfMemberListViewModel;
class ConfRightPanel;
class ConfToolBarStateChangeNotifier;
class ConfToolBarWindowPeerAdapter;
class ConfWindowStateChangeNotifier;
class ConfWindowToolBarAdapter;

class ConferenceMainApp : public QWidget {
  Q_OBJECT

 public:
  // The dynamic property that is true while the window is still being sized
  // (a picture of the window waits for it).
  static constexpr char kLayoutPendingProperty[] = "velacordLayoutPending";

  explicit ConferenceMainApp(QWidget* parent = nullptr);
  ~ConferenceMainApp() override;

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
  // Places the views for the current style, waiting status and open panel.
  void placeViews();
  // Makes `state` readable by its type and disposed with the others.
  template <class T>
  void keep(const std::shared_ptr<T>& state) {
    states_.emplace_back(std::type_index(typeid(T)),
                         std::static_pointer_cast<ZelkMeetingBaseViewModel>(state));
  }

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
  // Every holder in the order made; disposed in reverse.
  std::vector<std::pair<std::type_index, std::shared_ptr<ZelkMeetingBaseViewModel>>> states_;
};
