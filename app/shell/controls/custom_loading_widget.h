#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/shell/controls/arrow_edge.h"
#include "app/shell/controls/control_clock.h"

// The sharing-status toast over the meeting window's main stage. Not a view:
// it places its toast in the overlay of the stage's window.
class CustomLoadingWidget {
 public:
  static constexpr double kErrorMs = 3000;
  static constexpr int kTop = 80;

  // `mainStage` answers the meeting window's main stage view, or null while
  // it is not built.
  explicit CustomLoadingWidget(std::function<QWidget*()> mainStage);
  ~CustomLoadingWidget();

  void showLoading();
  void showError();
  void removeToast();

  // The toast that shows, or null.
  QWidget* overlayEntry() const { return overlayEntry_; }
  double _calculateWidth(RequestStatus status) const;

 private:
  void _showToast(QWidget* row, RequestStatus status, std::optional<double> durationMs);
  QWidget* _buildText(RequestStatus status, QWidget* parent) const;
  QWidget* _buildIcon(RequestStatus status, QWidget* parent) const;
  QWidget* row(RequestStatus status) const;

  std::function<QWidget*()> mainStage_;
  QPointer<QWidget> overlayEntry_;
  ControlClock& clock_;
  // The delayed removals still to come: each removes whichever toast shows
  // when it comes.
  std::vector<ControlClock::TimerId> removals_;
};
