#pragma once
// The main meeting window's title bar: the meeting's title, sharing it to a
// chat, the network mark, the duration, the lock, recording and sharing
// marks, the meeting timer, and the display-mode and feedback buttons,
// fitted to the width. A press on the bar drags the window (unless it went
// to one of the two buttons), a double click zooms it.
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "app/meeting/bars/conf_title_bar_fitting.h"
#include "app/meeting/model/data/member_network_quality.h"

class ConfTitleBarViewModel;
class QHBoxLayout;
class DesktopGestureDetector;
struct HoverTipImage;

// What the bar reads of the window around it; unset entries read as a
// normal window that is not idle.
struct ConfTitleBarWindow {
  std::function<ZelkMeetingWaitingRoomStatus()> waitingRoomStatus;
  std::function<bool()> idleShouldCancel;
  std::function<std::optional<MemberNetworkQuality>()> networkQuality;
  std::function<void()> toggleZoomStyle;
  std::function<void()> dismissMeetingDetail;
  // Makes the network icon, which calls `onClick` with its rectangle;
  // unset, the bar draws the quality mark itself.
  std::function<QWidget*(std::function<void(QRectF)> onClick)> netStatus;
};

class ConfTitleBar : public QWidget {
 public:
  static constexpr char kTag[] = "ConfTitleBar";
  static constexpr int kHeight = 40;

  ConfTitleBar(std::shared_ptr<ConfTitleBarViewModel> model, ConfTitleBarWindow window,
               QWidget* parent = nullptr);
  ~ConfTitleBar() override;

  const ConfTitleBarFitting& fitting() const { return *fitting_; }
  // The element's view while it is on the bar (by its object name
  // "ConfTitle.<type>"), else null.
  QWidget* element(ConfTitleItemType type) const;
  QWidget* leftRow() const { return left_; }
  QWidget* rightRow() const { return right_; }
  bool buttonDown() const { return buttonDown_; }

  // ---- actions ----
  void mouseArgsAction(QRectF rect);
  void shareToChat();
  void showNetworkStatusDialog(QRectF rect);
  void showGridMenueWindow(QRectF rect);
  void _onTimerButtonClick(QRectF rect);
  // The set-up panel, once the host told the window's frame, and the status panel.
  static QCoro::Task<void> showSetupTimerDialog(QPointer<ConfTitleBar> self, QRectF rect);
  void _showSetupTimerDialog(QRectF rect);
  void showTimerStatusDialog(QRectF rect);
  void _onButtonMouseDown() { buttonDown_ = true; }
  void _startDragWindow();
  // A display-mode menu's answer.
  void onGalleryMenuItem(const std::optional<std::string>& argument);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void hideEvent(QHideEvent*) override;
  void showEvent(QShowEvent*) override;
  // The short display-mode and feedback buttons' presses.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The transparent barrier over the window that holds a timer panel.
  QWidget* timerBarrier();
  // The view model's hooks, and what the bar's end does (the pages it opened
  // close); a bar hidden by its window's style has ended and starts again.
  void installHooks();
  void endPart();
  bool hiddenByStyle_ = false;
  void onModelChanged();
  // Any change of the window's metrics, a height alone included.
  void didChangeMetrics();
  std::string shapeKey() const;
  void _buildContentLayout();
  bool idle() const;
  bool inWaitingRoom() const;
  ConfTitleBarContent content() const;

  // A hover container around a child it makes, and makes again whenever it
  // rebuilds: it never holds on to a child it has deleted. The child hears
  // the pointer come and go, and its view named `pressViewName` the presses.
  QWidget* container(std::function<QWidget*(QWidget*)> makeChild,
                     std::function<void(QRectF)> onClick, bool enable, int width,
                     const char* pressViewName = nullptr);
  QWidget* separator(QWidget* parent);
  // A row in the left row that starts with a separator.
  QWidget* separatedBox(const char* name, QHBoxLayout*& row);
  // A separator and a 16 x 16 icon in a 22-wide hover container; `ownsPress`
  // keeps a press on it from dragging the window.
  QWidget* shortMark(const HoverTipImage& icon, std::function<void(QRectF)> click, bool enable,
                     bool ownsPress, const char* name);
  QWidget* _buildConfTitle(const QString& title);
  QWidget* _buildShareButton();
  QWidget* _buildNetStatus();
  QWidget* _buildConfTime();
  QWidget* _buildConfLocked();
  QWidget* _buildConfRecording(bool isShort);
  QWidget* _buildConfSharing(bool isShort);
  QWidget* _buildConfTemplateTimer(bool isShort);
  QWidget* _buildVideoModeButton(bool isShort);
  QWidget* _buildFeedbackButton(bool isShort);

  std::shared_ptr<ConfTitleBarViewModel> model_;
  ConfTitleBarWindow window_;
  std::unique_ptr<ConfTitleBarFitting> fitting_;
  bool buttonDown_ = false;
  std::string shape_;
  DesktopGestureDetector* gestures_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* left_ = nullptr;
  QWidget* right_ = nullptr;
  QWidget* durationLabel_ = nullptr;
  QPointer<QWidget> timerPanel_;
  bool timerPanelOpen_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
