#pragma once
// The own network quality as a 16 × 16 icon of the title bar, with the
// quality's tooltip through the host and a click that hands over its place.
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>

class ConfToolBarStateChangeNotifier;
class _HoverTipImageState;

class ZelkConfNetStatusWidget : public QWidget {
 public:
  static constexpr double kIconSize = 16;

  ZelkConfNetStatusWidget(std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar,
                          std::function<void(QRectF)> onClick, bool hasMargin, double margin,
                          QWidget* parent = nullptr);
  ~ZelkConfNetStatusWidget() override;

  _HoverTipImageState* icon() const { return icon_; }

 private:
  void refresh();

  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar_;
  std::function<void(QRectF)> onClick_;
  double margin_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  _HoverTipImageState* icon_ = nullptr;
};
