#pragma once
// The zoom bar of a shown shared screen (zoom in, zoom out, fit, and the
// percentage when asked), and the joining of a zoom container to the main
// content state, which the bar's buttons reach it through.
#include <QWidget>
#include <memory>

class ConfMainContentStateChangeNotifier;
class ConfRezizOdiviStateChangeNotifier;
class ConfScaleContainerWidget;
class _HoverImageButtonState;
class QLabel;

class ShareScreenZoomWidget : public QWidget {
 public:
  ShareScreenZoomWidget(std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                        bool showScale, QWidget* parent = nullptr);
  ~ShareScreenZoomWidget() override;

  _HoverImageButtonState* zoomInButton() const { return zoomIn_; }
  _HoverImageButtonState* zoomOutButton() const { return zoomOut_; }
  _HoverImageButtonState* fitButton() const { return fit_; }
  // Null unless the percentage is shown.
  QLabel* scaleLabel() const { return scale_; }

 private:
  void rebuild();
  std::shared_ptr<ConfMainContentStateChangeNotifier> content_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QLabel* scale_ = nullptr;
  _HoverImageButtonState* zoomIn_ = nullptr;
  _HoverImageButtonState* zoomOut_ = nullptr;
  _HoverImageButtonState* fit_ = nullptr;
};

// A zoom container around `child` that registers with `content` for the
// bar's buttons, publishes its scale there, takes no gesture while `board`
// draws, and unregisters when it goes. `board` may be null.
ConfScaleContainerWidget* makeShareScaleContainer(
    QWidget* child, const std::shared_ptr<ConfMainContentStateChangeNotifier>& content,
    const std::shared_ptr<ConfRezizOdiviStateChangeNotifier>& board, QWidget* parent = nullptr);
