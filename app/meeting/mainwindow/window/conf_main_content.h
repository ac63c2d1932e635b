#pragma once
// The view of the main meeting window's content area. It reads the
// content state once, when it is made, and repaints on each of the state's
// notifications while it lives; the views it holds join as the content
// area's parts are built.
#include <QWidget>
#include <memory>

class ConfMainContentStateChangeNotifier;

class ConfMainContent : public QWidget {
  Q_OBJECT

 public:
  // The state's create() has made the engine's shared device manager already.
  explicit ConfMainContent(std::shared_ptr<ConfMainContentStateChangeNotifier> state,
                           QWidget* parent = nullptr);
  ~ConfMainContent() override;

  const std::shared_ptr<ConfMainContentStateChangeNotifier>& state() const { return state_; }
  // How many notifications of the state the view has taken.
  int rebuilds() const { return rebuilds_; }

 private:
  std::shared_ptr<ConfMainContentStateChangeNotifier> state_;
  int rebuilds_ = 0;
};
