#pragma once
// The AI minutes' views of the main meeting window: the docked bar or the
// guide that offers to switch them on, the screenshot button with its hover tip, the smart-record privacy notice
// and the captions' overlay. The page places them; whoever builds them installs their makers
// here. A slot without a maker stays empty.
#include <QWidget>
#include <functional>
#include <memory>

class ConfMainContentStateChangeNotifier;
class ConfToolBarStateChangeNotifier;
class ConfWindowStateChangeNotifier;

// The holders of the window the views are made for.
struct ConfMainWindowAiHolders {
  std::shared_ptr<ConfWindowStateChangeNotifier> window;
  std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content;
};

struct ConfMainWindowAiViews {
  // `onClose` is the bar's own close action: it turns the bar off.
  std::function<QWidget*(const ConfMainWindowAiHolders&, std::function<void()> onClose,
                         QWidget* parent)>
      aigcBar;
  // The strip that offers to switch the AI minutes on, in the bar's slot.
  // `onClose` and `onActivate` are the strip's close and activate actions.
  std::function<QWidget*(const ConfMainWindowAiHolders&, std::function<void()> onClose,
                         std::function<void()> onActivate, QWidget* parent)>
      aigcGuide;
  std::function<QWidget*(const ConfMainWindowAiHolders&, QWidget* parent)> screenShotButton;
  std::function<QWidget*(const ConfMainWindowAiHolders&, QWidget* parent)> screenShotHoverTip;
  std::function<QWidget*(const ConfMainWindowAiHolders&, QWidget* parent)> smartRecordPrivacy;
  // The captions' overlay of the content area, given the whole area.
  std::function<QWidget*(const ConfMainWindowAiHolders&, QWidget* parent)> subtitleOverlay;

  static ConfMainWindowAiViews& installed();
};
