#pragma once
// The more-share menu ("conf_more_share_menu_window"), which drops down
// from the share control bar's more button when the bar is too narrow: the
// screen-share and rezizodivi actions, or the knowledge share's, each sent to
// the main meeting engine. While it is open the main engine's zoom and
// knowledge-share button changes keep its rows enabled as on the bar.
#include <QColor>
#include <memory>

#include "app/meeting/bars/float_menu_page.h"
#include "app/meeting/mainwindow/share/share_records.h"
#include "app/services/event_bus.h"

class ConfMainWindowChannel;

class ConfMoreShareMenuWindow : public FloatMenuPage {
 public:
  static constexpr int kWidth = 120;

  explicit ConfMoreShareMenuWindow(ConfMoreShareParams params, QWidget* parent = nullptr);
  ~ConfMoreShareMenuWindow() override;

  bool canZoomIn() const { return canZoomIn_; }
  bool canZoomOut() const { return canZoomOut_; }
  bool canResetScale() const { return canResetScale_; }
  bool backEnable() const { return backEnable_; }
  // How often the rows were built.
  int builds() const { return builds_; }
  // 0xFF545459 for an enabled row, transparent for a disabled one.
  static QColor hoverColorFor(bool enabled);
  static QColor _getTextColor(bool enabled);

 private:
  void _initChannel();
  void build();
  void onScale(const ShareScreenScaleState& state);
  void onLumShareButton(const LUMShareButtonState& state);

  ConfMoreShareParams params_;
  bool canZoomIn_ = false;
  bool canZoomOut_ = false;
  bool canResetScale_ = false;
  bool backEnable_ = false;
  int builds_ = 0;
  std::unique_ptr<ConfMainWindowChannel> channel_;
  EventBus::Subscription scaleEvents_;
  EventBus::Subscription lumShareEvents_;
};
