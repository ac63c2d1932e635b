#pragma once
// The main meeting window's page: it owns the window's state holders, makes
// them anew after each conference, and gives the window its default size
// when it opens. The bars and the content area draw into it once they join
// the engine; until then it shows the shell's placeholder of the page.
#include <QWidget>
#include <memory>

class ConfLumShareStateChangeNotifier;
class ConfMainContentStateChangeNotifier;
class ConfRezizOdiviStateChangeNotifier;
class ConfWindowStateChangeNotifier;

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

  const std::shared_ptr<ConfWindowStateChangeNotifier>& windowState() const { return window_; }
  const std::shared_ptr<ConfMainContentStateChangeNotifier>& mainContent() const {
    return content_;
  }
  const std::shared_ptr<ConfLumShareStateChangeNotifier>& lumShare() const { return lumShare_; }
  const std::shared_ptr<ConfRezizOdiviStateChangeNotifier>& rezizOdivi() const {
    return rezizOdivi_;
  }

 private:
  void makeStates();
  void disposeStates();

  std::shared_ptr<ConfWindowStateChangeNotifier> window_;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<ConfLumShareStateChangeNotifier> lumShare_;
  std::shared_ptr<ConfRezizOdiviStateChangeNotifier> rezizOdivi_;
};
